// Every purchase, unlock and run result of the game reaches the file in one commit, so a kill
// can never keep one half of it (coins spent without the level, a flag without its price).
#include <sqlite3.h>

#include <functional>
#include <optional>

#include "FlowFixture.h"
#include "game/data/C_API.h"
#include "game/vehicle/SessionPort.h"
#include "platform/prefs/Prefs.h"

using namespace wf;
using flowtest::FlowTest;

namespace {

// What a restart would read for `key`.
std::optional<double> inFile(const char* key) {
    // A separate read-only connection sees only what has been committed, so a value still held in
    // memory or in an open transaction comes back empty, just like an absent key or a failed open
    // or query.
    sqlite3* c = nullptr;
    std::optional<double> out;
    if (sqlite3_open_v2(prefs::databasePath().c_str(), &c, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_double(st, 0);
        }
        // Finalizing must come before the close, which would otherwise refuse as busy; a null
        // statement from a failed prepare is harmless here.
        sqlite3_finalize(st);
    }
    // Outside the open check, because a failed open can still hand back a handle that needs
    // closing.
    sqlite3_close(c);
    return out;
}

struct Expected {
    const char* key;
    double value;
};

}  // namespace

TEST_F(FlowTest, EachPurchaseUnlockAndRunResultCommitsAllItsKeysAtOnce) {
    struct Case {
        const char* name;
        // Commits made by prepare are not counted; act alone must produce exactly one.
        std::function<void()> prepare, act;
        std::vector<Expected> written;
    };
    int price = 0;  // of the upgrade, read before it moves on
    const Case cases[] = {
        {"buying a vehicle",
         [&] {
             // The second vehicle costs 1500 in the catalogue below, so 2000 coins leave 500.
             prefs::setInt("Currency", 2000);
             gm().NextVehicle();
         },
         [&] { gm().BuyVehicle(); },
         {{"Currency", 500}, {"Car1", 1}}},
        {"an upgrade paid with coins",
         [&] {
             prefs::setInt("Currency", 5000);
             prefs::setInt("_BoostLevel", 4);
             price = car().nextPriceForBoostUpgrade();
         },
         [&] {
             gm().UpgradeBoost();
             // From here price holds the coins left, not the cost: a cost of 300 would become
             // 4700.
             price = 5000 - price;
         },
         {{"Currency", -1}, {"_BoostLevel", 5}}},
        {"the last video that unlocks a vehicle",
         [&] {
             // One video short of the two this vehicle needs, so the next finished one both counts
             // and unlocks.
             prefs::setInt("Watch_2", 1);
             gm().NextVehicle();
             gm().NextVehicle();
             gm().WatchVideoToGetCarClicked();
         },
         [&] { ads.finishVideo(true); },
         {{"Watch_2", 2}, {"Car2", 1}}},
        {"a run that reaches the finish",
         [&] {
             // The crash and the finish come before the count starts, so the single commit has to
             // fall within the 4.1 seconds that act plays.
             crashAt(80, 0);
             Port<SessionPort>::get().finishReached();
         },
         [&] { h.seconds(4.1); },
         {{"Theme2", 1}, {"Highestdistance2", 80}}},
        {"the developer unlock of every vehicle",
         [] {},
         [&] { gm().UnlockVehicles(); },
         {{"Car1", 1}, {"Car2", 1}}},
    };
    useCatalogue({0, 1500, 3000}, {0, 0, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the theme loads, so nothing saved by the previous case carries over.
        prefs::deleteAll();
        loadTheme(1);
        c.prepare();
        size_t before = prefs::commitCount();
        c.act();
        // Zero would mean nothing was saved, and two would leave a gap where a kill keeps half.
        EXPECT_EQ(prefs::commitCount() - before, 1u);
        for (const Expected& e : c.written) {
            double want = e.value < 0 ? price : e.value;  // -1: the coins left after the upgrade
            auto v = inFile(e.key);
            ASSERT_TRUE(v.has_value()) << e.key;
            EXPECT_NEAR(*v, want, 0.01) << e.key;
        }
    }
}
