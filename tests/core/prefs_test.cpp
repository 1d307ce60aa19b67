// The preference store: types, defaults, durability and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

TEST(Prefs, TypesDefaultsAndReopen) {
  test::TempDir dir;
  auto file = dir.path() / "prefs.db";
  {
    PrefsStore store(file);
    EXPECT_EQ(store.GetInt("CashReward"), 0);
    EXPECT_EQ(store.GetInt("IsFirstTime", 0), 0);
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetString("name"), "");
    store.SetInt("CashReward", 1200);
    store.SetInt("Low", INT32_MIN);
    store.SetString("name", "Player6969");
    store.SetString("quote", "it's \"; DROP TABLE prefs; --");
    store.SetInt("CashReward", 700);  // overwrite
    EXPECT_EQ(store.GetString("CashReward"), "") << "a key is read with the type it was written with";
  }
  PrefsStore again(file);
  EXPECT_EQ(again.GetInt("CashReward"), 700);
  EXPECT_EQ(again.GetInt("Low"), INT32_MIN);
  EXPECT_EQ(again.GetString("name"), "Player6969");
  EXPECT_EQ(again.GetString("quote"), "it's \"; DROP TABLE prefs; --");
}

// A child writes and is killed with SIGKILL at once; the parent finds every write.
TEST(Prefs, WritesSurviveAKilledProcess) {
  for (bool flush : {false, true}) {
    test::TempDir dir;
    auto file = dir.path() / "prefs.db";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      PrefsStore store(file);
      store.SetInt("CashReward", 500);
      store.SetString("LastPlayedDate", "12/23/2026 10:00:00 AM");
      if (flush) store.Flush();
      char ok = 1;
      (void)!write(ready[1], &ok, 1);
      pause();
      _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(ready[0]);
    close(ready[1]);
    PrefsStore store(file);
    EXPECT_EQ(store.GetInt("CashReward"), 500) << "flush " << flush;
    EXPECT_EQ(store.GetString("LastPlayedDate"), "12/23/2026 10:00:00 AM") << "flush " << flush;
  }
}

TEST(Prefs, DamagedFileIsSetAsideAndDefaultsRead) {
  test::TempDir dir;
  auto file = dir.Write("prefs.db", std::string(4096, 'x'));
  LogCapture log;
  PrefsStore store(file);
  EXPECT_FALSE(store.setAside().empty());
  EXPECT_TRUE(std::filesystem::exists(store.setAside()));
  EXPECT_EQ(store.GetInt("CashReward"), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("moved it to"), std::string::npos);
  store.SetInt("CashReward", 3);
  EXPECT_EQ(store.GetInt("CashReward"), 3) << "the fresh store works";
}

TEST(Prefs, TheEngineOpensTheStoreInItsDataDirAndPlayerPrefsReachesIt) {
  test::TempDir dir;
  {
    EngineOptions o;
    o.dataDir = dir.path();
    Engine engine(o);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.db"));
    PlayerPrefs::SetInt("LevelsDone", 4);
    PlayerPrefs::Save();
  }
  PrefsStore store(dir.path() / "prefs.db");
  EXPECT_EQ(store.GetInt("LevelsDone"), 4);
}


// Another program's connection to a store file, for making files of other shapes and for
// holding locks.
struct RawDb {
  sqlite3* db = nullptr;
  explicit RawDb(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
  ~RawDb() { sqlite3_close(db); }
  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  int Int(const std::string& key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT value FROM prefs WHERE key = '" + key + "'").c_str(), -1, &st, nullptr);
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
  }
};

TEST(Prefs, ABatchCommitsAllItsWritesOrNone) {
  test::TempDir dir;
  auto file = dir.path() / "prefs.db";
  PrefsStore store(file);
  store.SetInt("CashReward", 700);
  store.BeginBatch();
  store.SetInt("Vehicle1Unlocked", 1);
  store.SetInt("CashReward", 200);
  EXPECT_EQ(store.GetInt("CashReward"), 200) << "a batch reads its own writes";
  store.EndBatch(false);
  EXPECT_EQ(store.GetInt("CashReward"), 700);
  EXPECT_EQ(store.GetInt("Vehicle1Unlocked"), 0);

  // Nested batches commit at the outermost end; another reader sees nothing before that.
  RawDb reader(file);
  store.BeginBatch();
  store.BeginBatch();
  store.SetInt("CashReward", 200);
  store.EndBatch();
  store.SetInt("Vehicle1Unlocked", 1);
  store.Flush();  // waits for the commit
  EXPECT_EQ(reader.Int("CashReward"), 700);
  store.EndBatch();
  EXPECT_EQ(reader.Int("CashReward"), 200);
  EXPECT_EQ(reader.Int("Vehicle1Unlocked"), 1);

  // The game's batch drops its writes when an exception leaves it.
  test::TempDir data;
  EngineOptions o;
  o.dataDir = data.path();
  Engine engine(o);
  PlayerPrefs::SetInt("CashReward", 700);
  try {
    PlayerPrefs::Batch purchase;
    PlayerPrefs::SetInt("CashReward", 200);
    throw std::runtime_error("the shop fell over");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), 700);
  {
    PlayerPrefs::Batch purchase;
    PlayerPrefs::SetInt("CashReward", 200);
  }
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), 200);
}

// A file another program holds locked is busy, not damaged: it stays where it is, and once
// the lock goes the store reads and writes it as usual.
TEST(Prefs, AStoreLockedByAnotherProgramIsKeptAndUsedOnceFree) {
  test::TempDir dir;
  auto file = dir.path() / "prefs.db";
  {
    PrefsStore store(file);
    store.SetInt("CashReward", 900);
  }
  auto other = std::make_unique<RawDb>(file);
  // A rollback journal and an exclusive transaction: even readers have to wait.
  other->Exec("PRAGMA journal_mode=DELETE");
  other->Exec("BEGIN EXCLUSIVE");
  other->Exec("UPDATE prefs SET value = 901 WHERE key = 'CashReward'");
  LogCapture log;
  PrefsStore store(file);
  EXPECT_TRUE(store.setAside().empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("is in use by another program (database is locked); keeping it as it is"),
            std::string::npos)
      << log.Lines()[0];
  other->Exec("ROLLBACK");
  other.reset();
  EXPECT_EQ(store.GetInt("CashReward"), 900);
  store.SetInt("CashReward", 950);
  EXPECT_EQ(store.GetInt("CashReward"), 950);
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
}

// A table someone else made: rows without our kind read as defaults and never leave the
// store stuck; a table without our columns is damaged.
TEST(Prefs, TablesAndRowsOfAnotherShape) {
  struct Case {
    const char* what;
    const char* sql;
    bool setAside;
  };
  const Case cases[] = {
      {"rows without a kind",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value);"
       "INSERT INTO prefs VALUES('CashReward', NULL, 5), ('name', NULL, 'Ann')",
       false},
      {"rows of an unknown kind",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value);"
       "INSERT INTO prefs VALUES('CashReward', 'float', 5.5), ('name', 'blob', x'00')",
       false},
      {"a table of other columns", "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    auto file = dir.path() / "prefs.db";
    RawDb(file).Exec(c.sql);
    LogCapture log;
    PrefsStore store(file);
    EXPECT_EQ(!store.setAside().empty(), c.setAside);
    for (int i = 0; i < 2; ++i) {  // twice: the first read leaves nothing half-done
      EXPECT_EQ(store.GetInt("CashReward"), 0);
      EXPECT_EQ(store.GetString("name"), "");
    }
    store.SetInt("CashReward", 7);
    EXPECT_EQ(store.GetInt("CashReward"), 7);
  }
}

// When a damaged file cannot be moved (a read-only folder; here the name it would take is
// a folder already) the log says so and the file stays as it was.
TEST(Prefs, ADamagedFileThatCannotBeMovedIsReportedAsLeftInPlace) {
  test::TempDir dir;
  const std::string damaged(4096, 'x');
  auto file = dir.Write("prefs.db", damaged);
  const auto now = std::chrono::system_clock::now();
  for (int s = -2; s <= 30; ++s) {
    auto stamp = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::gmtime(&stamp));
    std::filesystem::create_directories(dir.path() / (std::string("prefs.db.damaged-") + buf) / "taken");
  }
  LogCapture log;
  PrefsStore store(file);
  EXPECT_TRUE(store.setAside().empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("it could not be moved aside ("), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("and stays where it is; progress is kept in memory"), std::string::npos);
  EXPECT_EQ(log.Lines()[0].find("moved it to"), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), damaged);
  store.SetInt("CashReward", 3);
  EXPECT_EQ(store.GetInt("CashReward"), 3);
}

}  // namespace
}  // namespace cc
