#pragma once
// The preference store: 32-bit integers and texts by key, kept in SQLite at
// <data dir>/prefs.db, table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value).
// Every write is committed at once (WAL): it survives a crash of the game. Flush makes
// every write so far durable on disk now. A file that fails to open or fails its
// integrity check is renamed aside with a timestamp and reported, and the store starts
// empty.
#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace cc {

class PrefsStore {
 public:
  // An empty path keeps the store in memory (tests that need no disk).
  explicit PrefsStore(const std::filesystem::path& file);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int GetInt(const std::string& key, int defaultValue = 0);
  void SetInt(const std::string& key, int value);
  std::string GetString(const std::string& key, const std::string& defaultValue = "");
  void SetString(const std::string& key, const std::string& value);
  void Flush();

  const std::filesystem::path& file() const { return file_; }
  // Where a damaged file was moved on open (empty when the file was sound).
  const std::filesystem::path& setAside() const { return setAside_; }

 private:
  bool Open(std::string& error);
  void Close();
  void Write(const std::string& key, const char* kind, const std::string* text, int64_t number);

  std::filesystem::path file_;
  std::filesystem::path setAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
};

// The game's view of the running engine's store.
class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static void Save();  // flush
};

}  // namespace cc
