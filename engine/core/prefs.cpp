#include "engine/core/prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace cc {

PrefsStore::PrefsStore(const std::filesystem::path& file) : file_(file) {
  std::string error;
  if (Open(error)) return;
  Close();
  // The file is damaged: keep it for whoever wants to look, and start with defaults.
  auto stamp = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::gmtime(&stamp));
  std::filesystem::path aside = file_;
  aside += std::string(".damaged-") + buf;
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file_;
    side += suffix;
    std::filesystem::path sideAside = aside;
    sideAside += suffix;
    std::filesystem::rename(side, sideAside, ec);
  }
  setAside_ = aside;
  Log("Saved progress at " + file_.string() + " could not be read (" + error + "); moved it to " + aside.string() +
      " and started with defaults");
  std::string again;
  if (!Open(again)) {
    Log("Saved progress cannot be written at " + file_.string() + " (" + again + "); keeping it in memory");
    Close();
    file_.clear();
    Open(again);
  }
}

PrefsStore::~PrefsStore() {
  if (db_) Flush();
  Close();
}

bool PrefsStore::Open(std::string& error) {
  std::string name = file_.empty() ? ":memory:" : file_.string();
  if (!file_.empty() && file_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
  }
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = db_ ? sqlite3_errmsg(db_) : "cannot open";
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  auto exec = [&](const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      error = msg ? msg : sqlite3_errmsg(db_);
      sqlite3_free(msg);
      return false;
    }
    return true;
  };
  // The integrity check reads every page, so a damaged file is found now and not later.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  bool ok = sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  if (!ok) error = sqlite3_errmsg(db_);
  sqlite3_finalize(check);
  if (!ok) {
    if (error.empty() || error == "not an error") error = "integrity check failed";
    return false;
  }
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
      !exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"))
    return false;
  if (sqlite3_prepare_v2(db_, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &read_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                         -1, &write_, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

void PrefsStore::Close() {
  sqlite3_finalize(read_);
  sqlite3_finalize(write_);
  read_ = write_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) {
  if (!read_) return defaultValue;
  sqlite3_reset(read_);
  sqlite3_bind_text(read_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int result = defaultValue;
  if (sqlite3_step(read_) == SQLITE_ROW &&
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(read_, 0))) == "int")
    result = static_cast<int>(sqlite3_column_int64(read_, 1));
  sqlite3_reset(read_);
  return result;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
  if (!read_) return defaultValue;
  sqlite3_reset(read_);
  sqlite3_bind_text(read_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::string result = defaultValue;
  if (sqlite3_step(read_) == SQLITE_ROW &&
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(read_, 0))) == "text") {
    const unsigned char* text = sqlite3_column_text(read_, 1);
    result.assign(text ? reinterpret_cast<const char*>(text) : "", sqlite3_column_bytes(read_, 1));
  }
  sqlite3_reset(read_);
  return result;
}

void PrefsStore::Write(const std::string& key, const char* kind, const std::string* text, int64_t number) {
  if (!write_) return;
  sqlite3_reset(write_);
  sqlite3_bind_text(write_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(write_, 2, kind, -1, SQLITE_STATIC);
  if (text)
    sqlite3_bind_text(write_, 3, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  else
    sqlite3_bind_int64(write_, 3, number);
  if (sqlite3_step(write_) != SQLITE_DONE) Log("Saved progress: writing \"" + key + "\" failed: " + sqlite3_errmsg(db_));
  sqlite3_reset(write_);
}

void PrefsStore::SetInt(const std::string& key, int value) { Write(key, "int", nullptr, value); }
void PrefsStore::SetString(const std::string& key, const std::string& value) { Write(key, "text", &value, 0); }

void PrefsStore::Flush() {
  if (!db_ || file_.empty()) return;
  // A full checkpoint syncs the log and copies it into the database file, both on disk.
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr) != SQLITE_OK)
    Log(std::string("Saved progress: flush failed: ") + sqlite3_errmsg(db_));
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  return Engine::Current().prefs().GetInt(key, defaultValue);
}
void PlayerPrefs::SetInt(const std::string& key, int value) { Engine::Current().prefs().SetInt(key, value); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Engine::Current().prefs().GetString(key, defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Engine::Current().prefs().SetString(key, value);
}
void PlayerPrefs::Save() { Engine::Current().prefs().Flush(); }

}  // namespace cc
