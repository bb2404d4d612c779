#include "platform/prefs/Prefs.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace wf::prefs {
namespace {

// How long a write waits for another program's lock before the values are held in memory.
constexpr int kWriteBusyMs = 250;
// At open the game is not drawing yet, so a brief lock of another instance is waited out.
constexpr int kOpenBusyMs = 2000;
// Unscaled game seconds between tries to write values that wait.
constexpr float kRetrySeconds = 5.0f;

enum Kind { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<int, float, std::string>;

// A cached key. No value: deleted (a tombstone until the delete reaches the file).
struct Entry {
    std::optional<Value> value;
    bool dirty = false;  // changed in memory, not in the file yet
};
using Cache = std::map<std::string, Entry, std::less<>>;

// What went wrong with the file, which decides what happens to it.
enum class Trouble { None, Corrupt, Busy, Full, ReadOnly, Other };

struct Failure {
    Trouble trouble = Trouble::None;
    std::string detail;  // SQLite's words
    explicit operator bool() const { return trouble != Trouble::None; }
};

// One change made inside a Transaction. `it == cache.end()` records the delete-all flag.
struct Undo {
    Cache::iterator it;
    Entry before;
};

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    std::string path;
    Cache cache;
    std::vector<Cache::iterator> dirty;  // may hold entries no longer dirty; they are skipped
    bool clearAll = false;               // a delete-all waits to reach the file
    bool tombstones = false;
    // The file's values were read, or there was no file: writing ours cannot hide saved progress.
    bool mayWrite = false;
    bool waiting = false;  // a write failed; changes wait for the retry
    Trouble lastTrouble = Trouble::None;
    int depth = 0;
    std::vector<Undo> undo;
    size_t commits = 0;
    size_t killAtCommit = 0;
    Engine* retryEngine = nullptr;
    uint64_t retryId = 0;
};

Store& store() {
    static Store s;
    return s;
}

// ---- SQLite helpers ----------------------------------------------------------------------------

Trouble classify(sqlite3* db, int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Trouble::Corrupt;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Trouble::Busy;
        case SQLITE_FULL:
            return Trouble::Full;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return Trouble::ReadOnly;
        default:
            // Some file systems report a full disk as a plain write error.
            if (db && sqlite3_system_errno(db) == ENOSPC) return Trouble::Full;
            if (db && sqlite3_system_errno(db) == EROFS) return Trouble::ReadOnly;
            return Trouble::Other;
    }
}

Failure failure(sqlite3* db, int rc) {
    return {classify(db, rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

const char* reason(Trouble t) {
    switch (t) {
        case Trouble::Corrupt:
            return "it is damaged";
        case Trouble::Busy:
            return "another program holds it locked";
        case Trouble::Full:
            return "the disk is full";
        case Trouble::ReadOnly:
            return "it or its folder is read-only";
        default:
            return "the file cannot be used";
    }
}

std::string describe(const Failure& f) {
    return std::string(reason(f.trouble)) + " (" + f.detail + ")";
}

Failure exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc);
    return {};
}

void disconnect(Store& s) {
    if (s.upsert) sqlite3_finalize(s.upsert);
    if (s.remove) sqlite3_finalize(s.remove);
    s.upsert = s.remove = nullptr;
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
}

// ---- connecting and reading --------------------------------------------------------------------

Failure checkIntegrity(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    Failure f;
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(check, 0);
        std::string verdict = t ? reinterpret_cast<const char*>(t) : "";
        if (verdict != "ok") f = {Trouble::Corrupt, verdict};
    } else {
        f = failure(db, rc);
    }
    sqlite3_finalize(check);
    return f;
}

enum class Check { Integrity, WritableOnly };

// Opens the file for reading and writing. At start the file's integrity is checked; a reconnect
// for writing fails when the file can only be read.
Failure connect(Store& s, Check check, int busyMs) {
    int rc =
        sqlite3_open_v2(s.path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Failure f;
    if (rc != SQLITE_OK) {
        f = failure(s.db, rc);
        disconnect(s);
        return f;
    }
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, busyMs);
    if (check == Check::Integrity) f = checkIntegrity(s.db);
    if (!f) f = exec(s.db, "PRAGMA journal_mode=WAL");
    if (!f) f = exec(s.db, "PRAGMA synchronous=FULL");
    if (!f)
        f = exec(s.db,
                 "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                 "kind INTEGER NOT NULL, value)");
    if (!f && check == Check::WritableOnly && sqlite3_db_readonly(s.db, "main") == 1)
        f = {Trouble::ReadOnly, "opened read-only"};
    if (!f) {
        rc = sqlite3_prepare_v2(s.db,
                                "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = ?2, value = ?3",
                                -1, &s.upsert, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?1", -1, &s.remove,
                                    nullptr);
        if (rc != SQLITE_OK) f = failure(s.db, rc);
    }
    if (f) disconnect(s);
    return f;
}

Failure readValues(sqlite3* db, Cache& cache) {
    sqlite3_stmt* all = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &all, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc);
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(all, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k));
        switch (sqlite3_column_int(all, 1)) {
            case kInt:
                cache[key].value = static_cast<int>(sqlite3_column_int64(all, 2));
                break;
            case kFloat:
                cache[key].value = static_cast<float>(sqlite3_column_double(all, 2));
                break;
            case kString: {
                const unsigned char* t = sqlite3_column_text(all, 2);
                cache[key].value = std::string(t ? reinterpret_cast<const char*>(t) : "");
                break;
            }
            default:
                break;  // unknown kinds from a newer build are left alone
        }
    }
    Failure f;
    if (rc != SQLITE_DONE) {
        f = failure(db, rc);
        cache.clear();
    }
    sqlite3_finalize(all);
    return f;
}

// Reads a file that cannot be opened for writing (a read-only folder, a full disk).
Failure readWithoutWriting(const std::string& path, Cache& cache) {
    auto readWith = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        Failure f;
        if (rc != SQLITE_OK) f = failure(db, rc);
        if (!f) f = checkIntegrity(db);
        if (!f) f = readValues(db, cache);
        sqlite3_close(db);
        return f;
    };
    Failure f = readWith(path, SQLITE_OPEN_READONLY);
    if (!f) return f;
    // Without its locks the file is read as it lies on disk: right only while no write-ahead
    // log holds values that the main file lacks.
    std::error_code ec;
    auto walSize = std::filesystem::file_size(path + "-wal", ec);
    if (!ec && walSize > 0) return f;
    return readWith("file:" + path + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

// The aside name, or nothing when the file could not be moved (it is then left where it is).
std::optional<std::string> moveAside(const std::string& path) {
    auto stamp = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    std::string aside = path + ".corrupt-" + stamp;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path + suffix;
        std::error_code ec;
        if (!std::filesystem::exists(from, ec)) continue;
        std::filesystem::rename(from, aside + suffix, ec);
        if (ec) {
            log::error("prefs: cannot move " + from + " aside: " + ec.message());
            if (*suffix == '\0') return std::nullopt;
        }
    }
    return aside;
}

// ---- writing -----------------------------------------------------------------------------------

bool bindAndStep(Store& s, const std::string& key, const Entry& e, int& rc) {
    sqlite3_stmt* st = e.value ? s.upsert : s.remove;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (e.value) {
        const Value& v = *e.value;
        sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
        if (auto* i = std::get_if<int>(&v))
            sqlite3_bind_int64(st, 3, *i);
        else if (auto* f = std::get_if<float>(&v))
            sqlite3_bind_double(st, 3, *f);
        else {
            const std::string& t = std::get<std::string>(v);
            sqlite3_bind_text(st, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        }
    }
    rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

void sweepTombstones(Store& s) {
    if (!s.tombstones) return;
    for (auto it = s.cache.begin(); it != s.cache.end();)
        it = !it->second.value && !it->second.dirty ? s.cache.erase(it) : std::next(it);
    s.tombstones = false;
}

// Writes every change that waits in one commit; the file keeps its old values on failure.
Failure commitPending(Store& s) {
    bool any = s.clearAll;
    for (auto it : s.dirty) any = any || it->second.dirty;
    if (!any) {
        s.dirty.clear();
        return {};
    }
    Failure f = exec(s.db, "BEGIN IMMEDIATE");
    if (!f && s.clearAll) f = exec(s.db, "DELETE FROM prefs");
    for (size_t i = 0; !f && i < s.dirty.size(); ++i) {
        auto it = s.dirty[i];
        if (!it->second.dirty) continue;
        int rc = SQLITE_OK;
        if (!bindAndStep(s, it->first, it->second, rc)) f = failure(s.db, rc);
    }
    if (!f) f = exec(s.db, "COMMIT");
    if (f) {
        // SQLite may have rolled back already (a full disk does).
        if (!sqlite3_get_autocommit(s.db)) exec(s.db, "ROLLBACK");
        return f;
    }
    for (auto it : s.dirty) it->second.dirty = false;
    s.dirty.clear();
    s.clearAll = false;
    sweepTombstones(s);
    ++s.commits;
    if (s.killAtCommit != 0 && s.commits == s.killAtCommit) std::raise(SIGKILL);
    return {};
}

size_t countPending(const Store& s) {
    size_t n = s.clearAll ? 1 : 0;
    for (auto& [key, e] : s.cache) n += e.dirty ? 1 : 0;
    return n;
}

void retryFromTimer();

void scheduleRetry(Store& s) {
    Engine* engine = Engine::instance();
    if (!engine) return;  // no frame loop: flush() and close() write what waits
    if (s.retryEngine == engine && engine->isScheduled(s.retryId)) return;
    s.retryEngine = engine;
    s.retryId = engine->scheduleCall(nullptr, retryFromTimer, kRetrySeconds, true).id;
}

void cancelRetry(Store& s) {
    if (s.retryEngine && s.retryEngine == Engine::instance())
        s.retryEngine->stopScheduled(s.retryId);
    s.retryEngine = nullptr;
    s.retryId = 0;
}

void markDirty(Store& s, Cache::iterator it) {
    if (it->second.dirty) return;
    it->second.dirty = true;
    s.dirty.push_back(it);
}

void markAllDirty(Store& s) {
    s.dirty.clear();
    for (auto it = s.cache.begin(); it != s.cache.end(); ++it) {
        it->second.dirty = false;
        if (it->second.value) markDirty(s, it);
    }
}

// A file that turned bad under a running game: the values in memory are the player's progress,
// so they go into a fresh file instead of waiting for the next start to throw them away.
Failure replaceDamagedFile(Store& s, const Failure& f) {
    disconnect(s);
    std::optional<std::string> aside = moveAside(s.path);
    if (!aside) {
        s.mayWrite = false;
        log::error("prefs: " + s.path + " became unusable: " + describe(f) +
                   "; it stays where it is and this session's values will not be saved");
        return f;
    }
    log::error("prefs: " + s.path + " became unusable: " + describe(f) + "; moved it to " + *aside +
               " and saving the values held in memory to a fresh store");
    s.clearAll = false;
    markAllDirty(s);
    Failure again = connect(s, Check::WritableOnly, kWriteBusyMs);
    if (!again) again = commitPending(s);
    return again;
}

// Tries to bring what waits to the file. Quiet when it fails for the reason already logged.
bool attemptWrite(Store& s, int busyMs) {
    if (!s.mayWrite || s.path.empty()) return false;
    Failure f;
    if (!s.db) f = connect(s, Check::WritableOnly, busyMs);
    if (s.db) {
        sqlite3_busy_timeout(s.db, busyMs);
        f = commitPending(s);
        sqlite3_busy_timeout(s.db, kWriteBusyMs);
    }
    if (f.trouble == Trouble::Corrupt) {
        f = replaceDamagedFile(s, f);
        if (!s.mayWrite) return false;  // said so; no retries
    }
    if (!f) {
        if (s.waiting)
            log::info("prefs: " + s.path +
                      " can be written again; the changes held in memory "
                      "are saved");
        s.waiting = false;
        s.lastTrouble = Trouble::None;
        cancelRetry(s);
        return true;
    }
    // Reconnect on the next try: a connection that met a read-only file stays read-only.
    disconnect(s);
    if (!s.waiting || f.trouble != s.lastTrouble)
        log::error("prefs: cannot save to " + s.path + ": " + describe(f) +
                   "; the file is kept, the game plays on with the values held in memory and "
                   "tries again every " +
                   std::to_string(static_cast<int>(kRetrySeconds)) + " s");
    s.waiting = true;
    s.lastTrouble = f.trouble;
    scheduleRetry(s);
    return false;
}

void retryFromTimer() {
    Store& s = store();
    s.retryEngine = nullptr;
    if (!s.waiting || s.depth > 0) return;
    // A zero wait: a file still locked must not stall the frame.
    attemptWrite(s, 0);
}

// After a change outside any Transaction, or when the outermost one ends.
void save(Store& s) {
    if (s.depth > 0 || !s.mayWrite) return;
    if (s.waiting) {
        scheduleRetry(s);  // the retry writes it; trying on every set would stall each one
        return;
    }
    attemptWrite(s, kWriteBusyMs);
}

void recordUndo(Store& s, Cache::iterator it) {
    if (s.depth > 0) s.undo.push_back({it, it->second});
}

template <typename T>
void setValue(std::string_view key, T value) {
    Store& s = store();
    auto it = s.cache.find(key);
    if (it == s.cache.end()) {
        it = s.cache.emplace(std::string(key), Entry{}).first;
    } else if (it->second.value && *it->second.value == Value(value)) {
        return;  // the file has it already, or it waits there
    }
    recordUndo(s, it);
    it->second.value = Value(std::move(value));
    markDirty(s, it);
    save(s);
}

const Value* find(std::string_view key) {
    auto& c = store().cache;
    auto it = c.find(key);
    if (it == c.end() || !it->second.value) return nullptr;
    return &*it->second.value;
}

}  // namespace

// ---- opening -----------------------------------------------------------------------------------

bool open(const std::string& dataDir) {
    close();
    Store& s = store();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    s.path = (std::filesystem::path(dataDir) / "prefs.sqlite3").string();
    s.killAtCommit = 0;
    if (const char* k = std::getenv("WF_PREFS_KILL_AT_COMMIT"))
        s.killAtCommit = std::strtoull(k, nullptr, 10);
    s.dirty.reserve(64);

    Failure f = connect(s, Check::Integrity, kOpenBusyMs);
    if (!f) f = readValues(s.db, s.cache);
    if (f.trouble == Trouble::Corrupt) {
        disconnect(s);
        s.cache.clear();
        std::optional<std::string> aside = moveAside(s.path);
        if (!aside) {
            log::error("prefs: " + s.path + " is damaged: " + describe(f) +
                       "; it cannot be moved aside, so this session plays on values held in "
                       "memory that will not be saved");
            return false;
        }
        log::error("prefs: " + s.path + " is damaged: " + describe(f) + "; moved it to " + *aside +
                   " and starting with an empty store");
        f = connect(s, Check::Integrity, kOpenBusyMs);
        if (!f) f = readValues(s.db, s.cache);
    }
    bool valuesRead = !f;
    // A file that opened read-only has been read whole; only its writes must wait.
    if (!f && sqlite3_db_readonly(s.db, "main") == 1) f = {Trouble::ReadOnly, "opened read-only"};
    if (!f) {
        s.mayWrite = true;
        return true;
    }
    disconnect(s);
    if (!valuesRead) {
        s.cache.clear();
        // An empty file (one SQLite just created) holds nothing that writes could hide.
        auto size = std::filesystem::file_size(s.path, ec);
        if (!ec && size > 0) {
            // Never read a file that another program is writing to without its locks.
            Failure r = f.trouble == Trouble::Busy ? f : readWithoutWriting(s.path, s.cache);
            if (r) {
                s.cache.clear();
                log::error("prefs: cannot read " + s.path + ": " + describe(f) +
                           "; the file is kept as it is, and this session plays on values held "
                           "in memory that will not be saved");
                return false;
            }
        }
    }
    s.mayWrite = true;
    s.waiting = true;
    s.lastTrouble = f.trouble;
    log::error("prefs: cannot write " + s.path + ": " + describe(f) +
               "; the file is kept, changes are held in memory and saved when it can be "
               "written again (tried every " +
               std::to_string(static_cast<int>(kRetrySeconds)) + " s)");
    scheduleRetry(s);
    return false;
}

void close() {
    Store& s = store();
    if (s.depth == 0 && s.mayWrite && countPending(s) > 0) {
        attemptWrite(s, kWriteBusyMs);
        if (size_t n = countPending(s))
            log::error("prefs: " + std::to_string(n) + " changes could not be saved to " + s.path);
    }
    if (!s.path.empty())
        log::info("prefs: closed " + s.path + " after " + std::to_string(s.commits) + " commits");
    cancelRetry(s);
    disconnect(s);
    s.cache.clear();
    s.dirty.clear();
    s.undo.clear();
    s.path.clear();
    s.clearAll = s.tombstones = s.mayWrite = s.waiting = false;
    s.lastTrouble = Trouble::None;
    s.commits = 0;
}

bool isOpen() {
    return store().db != nullptr;
}

std::string databasePath() {
    return store().db ? store().path : std::string();
}

// ---- values ------------------------------------------------------------------------------------

int getInt(std::string_view key, int d) {
    const Value* v = find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : d;
}

float getFloat(std::string_view key, float d) {
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : d;
}

std::string getString(std::string_view key, std::string_view d) {
    const Value* v = find(key);
    const std::string* t = v ? std::get_if<std::string>(v) : nullptr;
    return t ? *t : std::string(d);
}

void setInt(std::string_view key, int value) {
    setValue(key, value);
}
void setFloat(std::string_view key, float value) {
    setValue(key, value);
}
void setString(std::string_view key, std::string_view value) {
    setValue(key, std::string(value));
}

bool hasKey(std::string_view key) {
    return find(key) != nullptr;
}

void deleteKey(std::string_view key) {
    Store& s = store();
    auto it = s.cache.find(key);
    if (it == s.cache.end())
        it = s.cache.emplace(std::string(key), Entry{}).first;  // may be a kind we do not read
    else if (!it->second.value)
        return;
    recordUndo(s, it);
    it->second.value.reset();
    s.tombstones = true;
    markDirty(s, it);
    save(s);
}

void deleteAll() {
    Store& s = store();
    if (s.depth > 0) s.undo.push_back({s.cache.end(), Entry{std::nullopt, s.clearAll}});
    for (auto it = s.cache.begin(); it != s.cache.end(); ++it) {
        recordUndo(s, it);
        it->second.value.reset();
        it->second.dirty = false;
    }
    s.clearAll = true;
    s.tombstones = true;
    save(s);
}

std::vector<std::string> keys() {
    std::vector<std::string> k;
    for (auto& [key, e] : store().cache)
        if (e.value) k.push_back(key);
    return k;
}

// ---- commits -----------------------------------------------------------------------------------

Transaction::Transaction()
    : undoMark_(store().undo.size()), exceptionsAtStart_(std::uncaught_exceptions()) {
    ++store().depth;
}

Transaction::~Transaction() {
    Store& s = store();
    if (std::uncaught_exceptions() > exceptionsAtStart_ && s.undo.size() > undoMark_) {
        for (size_t i = s.undo.size(); i-- > undoMark_;) {
            Undo& u = s.undo[i];
            if (u.it == s.cache.end()) {
                s.clearAll = u.before.dirty;
                continue;
            }
            bool wasListed = u.it->second.dirty;
            u.it->second = std::move(u.before);
            // Still listed from this scope's change; the list skips entries no longer dirty.
            if (u.it->second.dirty && !wasListed) s.dirty.push_back(u.it);
        }
        log::error("prefs: an operation failed part-way; its " +
                   std::to_string(s.undo.size() - undoMark_) + " changes were undone");
        s.undo.resize(undoMark_);
    }
    if (--s.depth == 0) {
        s.undo.clear();
        save(s);
    }
}

bool flush() {
    Store& s = store();
    if (s.depth > 0) return false;
    if (countPending(s) == 0) return true;
    return attemptWrite(s, kWriteBusyMs);
}

size_t pendingCount() {
    return countPending(store());
}

size_t commitCount() {
    return store().commits;
}

}  // namespace wf::prefs
