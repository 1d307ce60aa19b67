// The game program's command line, exit codes and what a headless run leaves on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

TEST(CommandLine, HeadlessRunOfTheCityLeavesTheSavedProgressTable) {
  test::TempDir dir;
  auto run = test::RunGame({"--headless", "--scene", "GamePlay", "--seconds", "5", "--data-dir", dir.path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir.path() / "prefs.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'prefs'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
               "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "citycall.log"));
}

TEST(CommandLine, ExitCodesForBadArgumentsAndBrokenScenes) {
  test::TempDir dir;
  auto broken = dir.Write("broken.json", R"({"objects": [{"name": "Car", "components": [{"type": "NoSuchPart"}]}]})");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  const std::string data = dir.path().string();
  const Case cases[] = {
      {{"--headless", "--scene", broken.string(), "--data-dir", data}, 3, "broken.json: Car: unknown component \"NoSuchPart\""},
      {{"--headless", "--scene", "Nowhere", "--data-dir", data}, 2, "no scene named \"Nowhere\""},
      {{"--headless", "--seconds", "soon"}, 2, "--seconds takes a number of seconds"},
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--headless", "--screenshot", "x.png", "--at", "2"}, 2, "leave out --headless"},
      {{"--headless", "--script", (dir.path() / "none.jsonl").string(), "--data-dir", data}, 2, "none.jsonl"},
  };
  for (const Case& c : cases) {
    auto run = test::RunGame(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

TEST(CommandLine, EveryBuildListSceneLoadsHeadless) {
  test::TempDir dir;
  for (const char* scene : {"0", "1", "2", "3", "4", "5"}) {
    auto run = test::RunGame({"--headless", "--scene", scene, "--seconds", "1", "--data-dir", dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << "scene " << scene << ":\n" << run.output;
  }
}

}  // namespace
}  // namespace cc
