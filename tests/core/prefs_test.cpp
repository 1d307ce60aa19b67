// The preference store: types, defaults, durability and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/engine.h"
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

}  // namespace
}  // namespace cc
