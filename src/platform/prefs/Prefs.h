// The key-value preference store: integers, floats and texts with defaults, on SQLite.
//
// Contract
// - Reads come from an in-memory copy, so per-frame reads cost a map lookup. Reading a key as
//   the wrong type returns the default.
// - Every set is durable when it returns (WAL with full sync), so a killed process loses nothing
//   already set. Inside a Transaction the sets of the whole scope reach the file in one commit
//   when the outermost scope ends: a kill leaves either all of them or none.
// - A file that SQLite reports as corrupt or not a database is moved aside with an error line and
//   the game starts with an empty store. Nothing else moves it: when the file is locked by another
//   program, the disk is full or the file or its folder is read-only, the file stays where it is,
//   one error line says why, the game plays on with the values held in memory, and the store
//   tries to write them again every few seconds of unscaled game time (never per frame) and at
//   close. Newer values set meanwhile are the ones written.
// - A file that exists but cannot be read at all (locked, unreadable) is kept as it is and never
//   written by this session: its values are unknown, and writing what the session derived from
//   the defaults would put them over the saved progress.
//
// Usage
//   prefs::open(dataDir);
//   {
//       prefs::Transaction tx;              // coins and level land together or not at all
//       prefs::setInt("Currency", coins - price);
//       prefs::setInt("_EngineLevel", level + 1);
//   }
//
// For crash-consistency tests, WF_PREFS_KILL_AT_COMMIT=N in the environment ends the process with
// SIGKILL right after the N-th commit since open.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wf::prefs {

// ---- opening ---------------------------------------------------------------------------------

// Opens (or creates) <dataDir>/prefs.sqlite3. False when the values will not reach a file now
// (the reason is logged); the store then runs on memory as described above.
bool open(const std::string& dataDir);
// Writes what waits (one last try) and closes; the in-memory values are dropped.
void close();
// True while a database connection is in use.
bool isOpen();
// Full path of the database file of the open store (empty when none).
std::string databasePath();

// ---- values ----------------------------------------------------------------------------------

int getInt(std::string_view key, int defaultValue = 0);
float getFloat(std::string_view key, float defaultValue = 0.0f);
std::string getString(std::string_view key, std::string_view defaultValue = {});
void setInt(std::string_view key, int value);
void setFloat(std::string_view key, float value);
void setString(std::string_view key, std::string_view value);
bool hasKey(std::string_view key);
void deleteKey(std::string_view key);
void deleteAll();
// Keys currently stored (diagnostics and tests).
std::vector<std::string> keys();

// ---- commits ---------------------------------------------------------------------------------

// Sets made while one lives commit together when the outermost one ends. Nested scopes join the
// outer one. A scope left by an exception restores the values it changed, in memory too, and
// logs it. A commit that fails is rolled back in the file and logged; its values stay in memory
// and are written with the next successful commit.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    size_t undoMark_;
    int exceptionsAtStart_;
};

// Writes the values that wait for a failed write now (outside any Transaction). True when
// nothing waits afterwards.
bool flush();
// Changes held in memory that have not reached the file yet.
size_t pendingCount();
// Commits since open (diagnostics and the crash tests).
size_t commitCount();

}  // namespace wf::prefs
