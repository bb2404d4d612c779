// The key-value preference store: integers, floats and texts with defaults, on SQLite.
//
// Every set is durable when it returns (WAL with full sync), so a killed process loses nothing
// already set. Reads come from an in-memory copy, so per-frame reads cost a map lookup. A
// database that cannot be opened or is corrupt is moved aside with an error line and the game
// starts with an empty store. Reading a key as the wrong type returns the default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wf::prefs {

// Opens (or creates) <dataDir>/prefs.sqlite3. Without an open store, values live in memory only.
bool open(const std::string& dataDir);
void close();
bool isOpen();
// Full path of the database file of the open store (empty when none).
std::string databasePath();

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

}  // namespace wf::prefs
