#pragma once
// The preference store: 32-bit integers and texts by key, kept in SQLite at
// <data dir>/prefs.db, table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value).
// Every write is committed at once (WAL): it survives a crash of the game. Writes that
// belong together (a purchase takes the cash and unlocks the entry) go in one batch, which
// commits all of them or none. Flush makes every write so far durable on disk now.
//
// A file that fails to open, fails its integrity check or holds a prefs table of another
// shape is renamed aside with a timestamp and reported, and the store starts empty. A file
// that another program holds locked is not damaged: the store waits for it, and if it stays
// locked uses it as it is, never setting it aside.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cc {

// One key of the store with its value, as Entries lists them.
struct PrefEntry {
  std::string key;
  bool isInt = false;
  int number = 0;    // when isInt
  std::string text;  // otherwise
};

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
  // Inside a batch the flush waits for the batch's commit.
  void Flush();
  // Every key of either kind with its value, in key order (for the run report).
  std::vector<PrefEntry> Entries();

  // Batches nest; the outermost end commits every write since the outermost begin, or, when
  // `commit` is false (the writer gave up half-way), drops them all.
  void BeginBatch();
  void EndBatch(bool commit = true);
  bool inBatch() const { return batchDepth_ > 0; }

  const std::filesystem::path& file() const { return file_; }
  // Where a damaged file was moved on open (empty when the file was sound or stayed put).
  const std::filesystem::path& setAside() const { return setAside_; }

 private:
  enum class OpenResult { Ok, Busy, Damaged };
  OpenResult Open(std::string& error, bool check);
  bool Prepare(std::string& error);  // the table and the statements, once the file is free
  bool Ready();
  void Close();
  void SetAside(const std::string& error);
  bool Exec(const char* sql, std::string& error);
  void Write(const std::string& key, const char* kind, const std::string* text, int64_t number);
  void FlushNow();

  std::filesystem::path file_;
  std::filesystem::path setAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
  int batchDepth_ = 0;
  bool batchFailed_ = false;
  bool flushAfterBatch_ = false;
};

// The game's view of the running engine's store.
class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static void Save();  // flush
  // Grows with every write through this facade, so a reader keeping a stored setting knows
  // when to read it again without asking the store every frame.
  static unsigned Revision();

  // Every write while it lives lands together or not at all: committed when it goes out of
  // scope, dropped when an exception leaves the scope.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    PrefsStore* store_;
    int exceptions_;
  };
};

}  // namespace cc
