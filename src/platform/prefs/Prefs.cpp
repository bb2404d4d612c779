#include "platform/prefs/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <variant>

#include "platform/core/Log.h"

namespace wf::prefs {
namespace {

enum Kind { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<int, float, std::string>;

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    std::string path;
    std::map<std::string, Value, std::less<>> cache;
};

Store& store() {
    static Store s;
    return s;
}

void finalizeAll(Store& s) {
    if (s.upsert) sqlite3_finalize(s.upsert);
    if (s.remove) sqlite3_finalize(s.remove);
    s.upsert = s.remove = nullptr;
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
}

bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        log::error(std::string("prefs: ") + sql + ": " + (err ? err : "error"));
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Opens the file and reads every value; false when the file is unusable.
bool tryOpen(Store& s, const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        log::error("prefs: cannot open " + path + ": " +
                   (s.db ? sqlite3_errmsg(s.db) : "out of memory"));
        finalizeAll(s);
        return false;
    }
    sqlite3_busy_timeout(s.db, 2000);
    sqlite3_stmt* check = nullptr;
    bool healthy =
        sqlite3_prepare_v2(s.db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!healthy) {
        log::error("prefs: " + path + " is corrupt: " + sqlite3_errmsg(s.db));
        finalizeAll(s);
        return false;
    }
    if (!exec(s.db, "PRAGMA journal_mode=WAL") || !exec(s.db, "PRAGMA synchronous=FULL") ||
        !exec(s.db,
              "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
              "kind INTEGER NOT NULL, value)")) {
        finalizeAll(s);
        return false;
    }
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT key, kind, value FROM prefs", -1, &all, nullptr) !=
        SQLITE_OK) {
        log::error(std::string("prefs: cannot read the store: ") + sqlite3_errmsg(s.db));
        finalizeAll(s);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(all, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k));
        switch (sqlite3_column_int(all, 1)) {
            case kInt:
                s.cache[key] = static_cast<int>(sqlite3_column_int64(all, 2));
                break;
            case kFloat:
                s.cache[key] = static_cast<float>(sqlite3_column_double(all, 2));
                break;
            case kString: {
                const unsigned char* t = sqlite3_column_text(all, 2);
                s.cache[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
                break;
            }
            default:
                break;  // unknown kinds from a newer build are left alone
        }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) {
        log::error("prefs: " + path + " could not be read whole: " + sqlite3_errmsg(s.db));
        s.cache.clear();
        finalizeAll(s);
        return false;
    }
    if (sqlite3_prepare_v2(s.db,
                           "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = ?2, value = ?3",
                           -1, &s.upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?1", -1, &s.remove, nullptr) !=
            SQLITE_OK) {
        log::error(std::string("prefs: cannot prepare statements: ") + sqlite3_errmsg(s.db));
        finalizeAll(s);
        return false;
    }
    return true;
}

void moveAside(const std::string& path) {
    auto stamp = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = path + suffix;
        std::error_code ec;
        if (!std::filesystem::exists(from, ec)) continue;
        std::string to = path + ".corrupt-" + stamp + suffix;
        std::filesystem::rename(from, to, ec);
        if (ec) {
            log::error("prefs: cannot move " + from + " aside: " + ec.message());
            std::filesystem::remove(from, ec);
        } else {
            log::error("prefs: moved the unusable store to " + to +
                       "; starting with an empty store");
        }
    }
}

void persist(std::string_view key, int kind, const Value& v) {
    Store& s = store();
    if (!s.upsert) return;
    sqlite3_reset(s.upsert);
    sqlite3_bind_text(s.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s.upsert, 2, kind);
    if (kind == kInt)
        sqlite3_bind_int64(s.upsert, 3, std::get<int>(v));
    else if (kind == kFloat)
        sqlite3_bind_double(s.upsert, 3, std::get<float>(v));
    else {
        const std::string& t = std::get<std::string>(v);
        sqlite3_bind_text(s.upsert, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(s.upsert) != SQLITE_DONE)
        log::error("prefs: could not save " + std::string(key) + ": " + sqlite3_errmsg(s.db));
    sqlite3_reset(s.upsert);
}

template <typename T>
void setValue(std::string_view key, int kind, T value) {
    Store& s = store();
    auto it = s.cache.find(key);
    if (it == s.cache.end()) {
        it = s.cache.emplace(std::string(key), Value(std::move(value))).first;
    } else {
        it->second = Value(std::move(value));
    }
    persist(key, kind, it->second);
}

}  // namespace

bool open(const std::string& dataDir) {
    close();
    Store& s = store();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    s.path = (std::filesystem::path(dataDir) / "prefs.sqlite3").string();
    if (tryOpen(s, s.path)) return true;
    moveAside(s.path);
    s.cache.clear();
    if (tryOpen(s, s.path)) return true;
    log::error("prefs: the store at " + s.path + " cannot be used; values will not be kept");
    s.path.clear();
    return false;
}

void close() {
    Store& s = store();
    finalizeAll(s);
    s.cache.clear();
    s.path.clear();
}

bool isOpen() {
    return store().db != nullptr;
}
std::string databasePath() {
    return store().db ? store().path : std::string();
}

int getInt(std::string_view key, int d) {
    auto& c = store().cache;
    auto it = c.find(key);
    if (it == c.end()) return d;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return d;
}

float getFloat(std::string_view key, float d) {
    auto& c = store().cache;
    auto it = c.find(key);
    if (it == c.end()) return d;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return d;
}

std::string getString(std::string_view key, std::string_view d) {
    auto& c = store().cache;
    auto it = c.find(key);
    if (it == c.end()) return std::string(d);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(d);
}

void setInt(std::string_view key, int value) {
    setValue(key, kInt, value);
}
void setFloat(std::string_view key, float value) {
    setValue(key, kFloat, value);
}
void setString(std::string_view key, std::string_view value) {
    setValue(key, kString, std::string(value));
}

bool hasKey(std::string_view key) {
    return store().cache.find(key) != store().cache.end();
}

void deleteKey(std::string_view key) {
    Store& s = store();
    auto it = s.cache.find(key);
    if (it != s.cache.end()) s.cache.erase(it);
    if (!s.remove) return;
    sqlite3_reset(s.remove);
    sqlite3_bind_text(s.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.remove) != SQLITE_DONE)
        log::error("prefs: could not delete " + std::string(key) + ": " + sqlite3_errmsg(s.db));
    sqlite3_reset(s.remove);
}

void deleteAll() {
    Store& s = store();
    s.cache.clear();
    if (s.db) exec(s.db, "DELETE FROM prefs");
}

std::vector<std::string> keys() {
    std::vector<std::string> k;
    for (auto& [key, v] : store().cache) k.push_back(key);
    return k;
}

}  // namespace wf::prefs
