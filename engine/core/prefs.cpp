/*
 * Keeps preferences in one SQLite table and falls back step by step when the file cannot be used:
 * retry while locked, rename aside when damaged, in memory when nothing can be written. The
 * constructor drives this through Open and SetAside; later reads and writes pass through Ready,
 * which finishes a preparation that a lock cut short. Both share two prepared statements, reset
 * after each use. Batches are one SQL transaction guarded by a depth counter and a failure flag,
 * and PlayerPrefs forwards to the current engine's store while counting its writes.
 */
#include "engine/core/prefs.h"

#include <atomic>

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace cc {
namespace {

// How long one statement waits for another program's lock, and how often the open tries
// again before it settles for a file it could not check.
constexpr int kBusyTimeoutMs = 500;
constexpr int kOpenAttempts = 4;

bool IsBusy(int code) {
  // The low byte is the primary result code, so extended codes match too: SQLITE_BUSY_SNAPSHOT is
  // 517, and 517 & 0xff gives 5, which is SQLITE_BUSY.
  code &= 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Leaves a statement ready for its next use, whichever way the use ended.
struct ResetOnExit {
  // A statement left mid-row would keep its read transaction open. Resetting also invalidates
  // column pointers, so callers must copy text out before this runs; a return value is built
  // before the destructor, which makes returning a std::string fine.
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

PrefsStore::PrefsStore(const std::filesystem::path& file) : file_(file) {
  std::string error;
  if (file_.empty()) {
    Open(error, false);
    return;
  }
  // Each attempt starts from a closed handle and ends at the first statement that gives up on the
  // lock, so a file locked throughout costs up to about 4 x 500 ms here.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    OpenResult result = Open(error, true);
    if (result == OpenResult::Ok) return;
    Close();
    if (result == OpenResult::Damaged) {
      SetAside(error);
      return;
    }
  }
  // Another program holds the file. It is sound as far as anyone knows, so it stays where
  // it is; the statements wait for the lock each time they run.
  Log("Saved progress at " + file_.string() + " is in use by another program (" + error +
      "); keeping it as it is");
  // A failure that still leaves a handle is not logged, because Ready tries Prepare again at each
  // access.
  if (Open(error, false) != OpenResult::Ok && !db_) Log("Saved progress cannot be opened (" + error + ")");
}

PrefsStore::~PrefsStore() {
  // A batch still open here never reached its end, so it is dropped. Setting the depth to 1 makes
  // this single EndBatch the outermost one, however deep the nesting was.
  if (batchDepth_ > 0) {
    batchDepth_ = 1;
    EndBatch(false);
  }
  if (db_) FlushNow();
  Close();
}

bool PrefsStore::Exec(const char* sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  // SQLite allocates the message, so it is copied before being freed; sqlite3_free accepts null.
  error = msg ? msg : sqlite3_errmsg(db_);
  sqlite3_free(msg);
  return false;
}

// On failure db_ may still be set, so the caller has to Close before opening again. With check
// false the file's content is not examined, which suits a new file, the in-memory store and a file
// that stayed locked.
PrefsStore::OpenResult PrefsStore::Open(std::string& error, bool check) {
  std::string name = file_.empty() ? ":memory:" : file_.string();
  if (!file_.empty() && file_.has_parent_path()) {
    // The error code is dropped on purpose: a folder that could not be made shows up as a failure
    // of the open below.
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
  }
  int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = db_ ? sqlite3_errmsg(db_) : "cannot open";
    return IsBusy(rc) ? OpenResult::Busy : OpenResult::Damaged;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  auto failed = [&](int code) {
    error = sqlite3_errmsg(db_);
    return IsBusy(code) ? OpenResult::Busy : OpenResult::Damaged;
  };
  if (check) {
    // The integrity check reads every page, so a damaged file is found now and not later.
    sqlite3_stmt* statement = nullptr;
    if ((rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &statement, nullptr)) != SQLITE_OK)
      return failed(rc);
    rc = sqlite3_step(statement);
    const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(statement, 0) : nullptr;
    bool ok = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
    // The message has to be read before the finalize, which may replace it. A verdict other than
    // "ok" arrives as SQLITE_ROW, which is not a busy code and so counts as Damaged; the error
    // text is then only a status phrase, replaced below.
    OpenResult result = ok ? OpenResult::Ok : failed(rc);
    sqlite3_finalize(statement);
    if (!ok) {
      if (result == OpenResult::Damaged && (error.empty() || error == "not an error" || error == "another row available"))
        error = "integrity check failed";
      return result;
    }
    // A prefs table someone else made, without our columns, is as good as damaged.
    if ((rc = sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info('prefs')", -1, &statement, nullptr)) !=
        SQLITE_OK)
      return failed(rc);
    // No columns means the table does not exist yet, as in a new file, and Prepare will create it.
    // Extra columns are accepted: key, kind, value and note give 4 and 3, which passes, while key
    // and value alone give 2 and 2, which is Damaged.
    int columns = 0, ours = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      ++columns;
      const unsigned char* column = sqlite3_column_text(statement, 0);
      std::string c = column ? reinterpret_cast<const char*>(column) : "";
      if (c == "key" || c == "kind" || c == "value") ++ours;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return failed(rc);
    if (columns > 0 && ours != 3) {
      error = "its prefs table has another shape";
      return OpenResult::Damaged;
    }
  }
  if (!Prepare(error)) return IsBusy(sqlite3_errcode(db_)) ? OpenResult::Busy : OpenResult::Damaged;
  return OpenResult::Ok;
}

// Can be called repeatedly: it returns at once when both statements exist, and on failure leaves
// neither, so the next call starts over.
bool PrefsStore::Prepare(std::string& error) {
  if (read_ && write_) return true;
  if (!db_) return false;
  // With WAL and synchronous=NORMAL a commit does not wait for the disk, which is why Flush exists
  // as a separate step. For an in-memory database the WAL request is not an error; SQLite just
  // keeps its own journal mode.
  if (!Exec("PRAGMA journal_mode=WAL", error) || !Exec("PRAGMA synchronous=NORMAL", error) ||
      !Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)", error))
    return false;
  if (sqlite3_prepare_v2(db_, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &read_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                         -1, &write_, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    sqlite3_finalize(read_);
    sqlite3_finalize(write_);
    read_ = write_ = nullptr;
    return false;
  }
  return true;
}

// Runs before each access, so a store opened while another program held the lock starts working
// once the lock is gone. The error text is discarded; callers return a default or log for
// themselves.
bool PrefsStore::Ready() {
  std::string error;
  return Prepare(error);
}

// Expects the database to be closed already, since some platforms refuse to rename an open file.
// The UTC timestamp is appended to the whole name, so prefs.db becomes prefs.db.damaged- followed
// by the time.
void PrefsStore::SetAside(const std::string& error) {
  // The file is damaged: keep it for whoever wants to look, and start with defaults.
  auto stamp = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::gmtime(&stamp));
  std::filesystem::path aside = file_;
  aside += std::string(".damaged-") + buf;
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  const std::string problem = "Saved progress at " + file_.string() + " could not be read (" + error + "); ";
  if (ec) {
    // Nothing can be written beside it either (a read-only folder, most likely): say so, and
    // leave the file exactly as it was.
    Log(problem + "it could not be moved aside (" + ec.message() + ") and stays where it is; progress is kept in memory");
    // An empty path makes Open choose ":memory:" and makes FlushNow do nothing.
    file_.clear();
    std::string again;
    Open(again, false);
    return;
  }
  // SQLite finds the log and its index by the database's name. They move along because the log may
  // hold commits not yet copied into the old file, and it must not lie beside the new one.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file_;
    side += suffix;
    std::filesystem::path sideAside = aside;
    sideAside += suffix;
    std::error_code sideError;
    if (std::filesystem::exists(side, sideError)) std::filesystem::rename(side, sideAside, sideError);
  }
  setAside_ = aside;
  Log(problem + "moved it to " + aside.string() + " and started with defaults");
  std::string again;
  if (Open(again, false) != OpenResult::Ok) {
    Log("Saved progress cannot be written at " + file_.string() + " (" + again + "); keeping it in memory");
    Close();
    file_.clear();
    Open(again, false);
  }
}

// Statements go first, because sqlite3_close refuses a connection that still has unfinalized ones.
// Everything is nulled, so a second call does nothing and Prepare knows to build the statements
// again.
void PrefsStore::Close() {
  sqlite3_finalize(read_);
  sqlite3_finalize(write_);
  read_ = write_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) {
  if (!Ready()) return defaultValue;
  ResetOnExit reset{read_};
  sqlite3_bind_text(read_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(read_) != SQLITE_ROW) return defaultValue;
  // A row of some other shape (no kind, or another kind) reads as the default.
  const unsigned char* kind = sqlite3_column_text(read_, 0);
  if (!kind || std::string(reinterpret_cast<const char*>(kind)) != "int") return defaultValue;
  return static_cast<int>(sqlite3_column_int64(read_, 1));
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
  if (!Ready()) return defaultValue;
  ResetOnExit reset{read_};
  sqlite3_bind_text(read_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(read_) != SQLITE_ROW) return defaultValue;
  const unsigned char* kind = sqlite3_column_text(read_, 0);
  if (!kind || std::string(reinterpret_cast<const char*>(kind)) != "text") return defaultValue;
  const unsigned char* text = sqlite3_column_text(read_, 1);
  // The text is fetched before its byte count, so the count describes that same UTF-8 form.
  // Passing the length keeps embedded zero bytes; a NULL value under kind "text" reads as an empty
  // string, not as the default.
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(read_, 1)) : std::string();
}

std::vector<PrefEntry> PrefsStore::Entries() {
  std::vector<PrefEntry> out;
  if (!Ready()) return out;
  sqlite3_stmt* all = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &all, nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(all) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(all, 0);
    const unsigned char* kind = sqlite3_column_text(all, 1);
    // SQLite allows NULL in a TEXT primary key, so a row can come without one.
    if (!key || !kind) continue;
    PrefEntry e;
    e.key = reinterpret_cast<const char*>(key);
    const std::string k = reinterpret_cast<const char*>(kind);
    if (k == "int") {
      e.isInt = true;
      e.number = static_cast<int>(sqlite3_column_int64(all, 2));
    } else if (k == "text") {
      const unsigned char* text = sqlite3_column_text(all, 2);
      if (text) e.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(all, 2)));
    } else {
      continue;  // a row of another shape reads as missing, as GetInt and GetString treat it
    }
    out.push_back(std::move(e));
  }
  sqlite3_finalize(all);
  return out;
}

// A null text selects the number as the value. Failures are logged rather than thrown, and inside
// a batch they mark it so that the outermost end rolls back. The kind is bound without a copy, so
// it must outlive the step; the callers pass literals.
void PrefsStore::Write(const std::string& key, const char* kind, const std::string* text, int64_t number) {
  if (!Ready()) {
    Log("Saved progress: writing \"" + key + "\" failed: the store is not available");
    if (batchDepth_ > 0) batchFailed_ = true;
    return;
  }
  ResetOnExit reset{write_};
  sqlite3_bind_text(write_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(write_, 2, kind, -1, SQLITE_STATIC);
  if (text)
    sqlite3_bind_text(write_, 3, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  else
    sqlite3_bind_int64(write_, 3, number);
  if (sqlite3_step(write_) != SQLITE_DONE) {
    Log("Saved progress: writing \"" + key + "\" failed: " + sqlite3_errmsg(db_));
    if (batchDepth_ > 0) batchFailed_ = true;
  }
}

void PrefsStore::SetInt(const std::string& key, int value) { Write(key, "int", nullptr, value); }
void PrefsStore::SetString(const std::string& key, const std::string& value) { Write(key, "text", &value, 0); }

void PrefsStore::BeginBatch() {
  if (batchDepth_++ > 0) return;
  batchFailed_ = false;
  std::string error;
  // IMMEDIATE takes the write lock now, so the batch cannot fail half-way for want of it.
  if (!db_ || !Exec("BEGIN IMMEDIATE", error)) {
    Log("Saved progress: cannot start a batch of writes (" + (db_ ? error : std::string("no store")) + ")");
    batchFailed_ = true;
  }
}

void PrefsStore::EndBatch(bool commit) {
  // Only the outermost end goes on: after two begins the first end takes the depth from 2 to 1 and
  // returns, the second takes it to 0. An end without a begin is ignored.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  std::string error;
  // Autocommit is off only inside a transaction. It is on here if BEGIN failed or SQLite already
  // rolled back by itself after a serious error, and then there is nothing to end.
  if (db_ && !sqlite3_get_autocommit(db_)) {
    if (commit && !batchFailed_) {
      if (!Exec("COMMIT", error)) {
        Log("Saved progress: a batch of writes could not be committed (" + error + "); none of it is kept");
        Exec("ROLLBACK", error);
      }
    } else {
      Exec("ROLLBACK", error);
      Log("Saved progress: a batch of writes was dropped as a whole");
    }
  }
  batchFailed_ = false;
  if (flushAfterBatch_) {
    flushAfterBatch_ = false;
    FlushNow();
  }
}

void PrefsStore::Flush() {
  // A checkpoint fails while its own connection has a transaction open, so the request is
  // remembered and EndBatch carries it out.
  if (batchDepth_ > 0) {
    flushAfterBatch_ = true;
    return;
  }
  FlushNow();
}

void PrefsStore::FlushNow() {
  if (!db_ || file_.empty()) return;
  // A full checkpoint syncs the log and copies it into the database file, both on disk.
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr) != SQLITE_OK)
    Log(std::string("Saved progress: flush failed: ") + sqlite3_errmsg(db_));
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  return Engine::Current().prefs().GetInt(key, defaultValue);
}
namespace {
std::atomic<unsigned> prefsRevision{0};
}  // namespace

unsigned PlayerPrefs::Revision() { return prefsRevision; }

void PlayerPrefs::SetInt(const std::string& key, int value) {
  Engine::Current().prefs().SetInt(key, value);
  // Raised after the write, so a reader that sees the new number also finds the new value. It
  // rises even if the write failed, and writes made directly on the store do not count.
  ++prefsRevision;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Engine::Current().prefs().GetString(key, defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Engine::Current().prefs().SetString(key, value);
  ++prefsRevision;
}
void PlayerPrefs::Save() { Engine::Current().prefs().Flush(); }

PlayerPrefs::Batch::Batch() : store_(&Engine::Current().prefs()), exceptions_(std::uncaught_exceptions()) {
  store_->BeginBatch();
}
// Comparing counts, rather than asking whether any exception is in flight, lets a batch made
// during unwinding commit: it starts at 1 and ends at 1. An exception leaving its own scope makes
// the count differ, and the batch is dropped.
PlayerPrefs::Batch::~Batch() { store_->EndBatch(std::uncaught_exceptions() == exceptions_); }

}  // namespace cc
