// The game program's command line, exit codes and what a headless run leaves on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <set>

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

// The window draws the city: a screenshot at 2 s of game time is written and is not blank.
TEST(CommandLine, ScreenshotOfTheCityInAWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs this under xvfb-run)";
  test::TempDir dir;
  auto png = dir.path() / "city.png";
  auto run = test::RunGame({"--screenshot", png.string(), "--at", "2", "--scene", "GamePlay", "--data-dir",
                            dir.path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(pixels) << "not a readable PNG";
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // Not blank: more than a handful of distinct colours across the picture.
  std::set<uint32_t> colours;
  for (int i = 0; i < w * h; i += 97)
    colours.insert(pixels[i * 3] << 16 | pixels[i * 3 + 1] << 8 | pixels[i * 3 + 2]);
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 8u);
}

}  // namespace
}  // namespace cc
