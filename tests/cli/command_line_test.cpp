// The game program's command line, exit codes and what a headless run leaves on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <set>

#include "engine/core/prefs.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// The run has already exited when the checks start, so they read what it left on disk. A failed
// run stops the test at once, since the later steps need its files.
TEST(CommandLine, HeadlessRunOfTheCityLeavesTheSavedProgressTable) {
  test::TempDir dir;
  auto run = test::RunGame({"--headless", "--scene", "GamePlay", "--seconds", "5", "--data-dir", dir.path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  sqlite3* db = nullptr;
  // Opening read-only, without the create flag, makes a missing prefs.db an error here; a plain
  // open would make an empty file and fail later with a less useful message.
  ASSERT_EQ(sqlite3_open_v2((dir.path() / "prefs.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // SQLite keeps the text of the CREATE statement and normalises only its opening words, so the
  // comparison depends on spacing and column order too. Any change to the table's definition has
  // to be repeated here.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'prefs'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The text belongs to the statement and is gone once that is finalized, so it is compared first.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
               "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
  // The statement goes before the connection, because sqlite3_close refuses to close while a
  // statement is still open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "citycall.log"));
}

TEST(CommandLine, ExitCodesForBadArgumentsAndBrokenScenes) {
  test::TempDir dir;
  // This is well-formed JSON that names a component type nobody registered, so it fails as content
  // with exit 3, not as a bad argument with exit 2.
  auto broken = dir.Write("broken.json", R"({"objects": [{"name": "Car", "components": [{"type": "NoSuchPart"}]}]})");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    // A part of the expected output, not the whole of it, so file paths in front of the message do
    // not matter.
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
  // The checks in the loop do not stop the test, so one failing case does not hide those after it.
  for (const Case& c : cases) {
    auto run = test::RunGame(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

// Whatever comes in from outside ends with one clear line and exit 2 (the command line, an
// input script) or 3 (content), never a signal, a hang or memory without end.
TEST(CommandLine, BadInputsEndWithALineAndAnExitCode) {
  test::TempDir dir;
  const std::string data = dir.path().string();
  // Both helpers write into the shared folder and return the path, so a case makes its own file
  // while the table is being built. One file can then name another by its bare name, as the
  // include and play cases do with zero.json.
  auto scene = [&](const std::string& name, const std::string& text) { return dir.Write(name, text).string(); };
  auto script = [&](const std::string& name, const std::string& text) { return dir.Write(name, text).string(); };
  // Each of the 10000 objects adds two levels, itself and its children list. With the outer object
  // and list that makes 20002 levels against a limit of 64.
  std::string deepChildren = R"({"objects": [)";
  for (int i = 0; i < 10000; ++i) deepChildren += R"({"name": "A", "children": [)";
  for (int i = 0; i < 10000; ++i) deepChildren += "]}";
  deepChildren += "]}";
  // The link has an ordinary name but leads to a device that never ends, so a reader that did not
  // check the file's kind after following it would read forever.
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.json");
  const std::string big = dir.Write("big.json", "").string();
  // Stretches the empty file to 17825792 bytes, just above the 16777216 of 16 MB, without building
  // its content in memory.
  std::filesystem::resize_file(big, 17u << 20);
  // The expected text is a std::string here because one case joins it from the temporary folder's
  // path, and a pointer into that joined text would dangle.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  };
  // Several numbers would look valid after a careless conversion. Cut to 32 bits, 4294967304
  // becomes layer 8 and 4294967296 becomes price or pad 0. 1e300 fits a double but not a float,
  // while 1e999 and 1e309 overflow even a double. The C library's strtod accepts nan, inf and
  // 0x10, so the options need checks of their own. The seed of twenty nines is above the largest
  // 64-bit number.
  const Case cases[] = {
      {{"--scene", scene("huge.json", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})")}, 3,
       "huge.json: a number out of range (number overflow parsing '1e999')"},
      {{"--scene", scene("far.json", R"({"objects": [{"name": "A", "position": [1e300, 0, 0]}]})")}, 3,
       "far.json: A: position: expected a list of 3 numbers within +-3.4e38"},
      {{"--scene", scene("layer.json", R"({"objects": [{"name": "A", "layer": 4294967304}]})")}, 3,
       "layer.json: A: layer: a layer is 0 to 31"},
      {{"--scene", scene("price.json", R"({"objects": [{"name": "A", "components": [{"type": "VehicleStats", "pointsPrice": 4294967296}]}]})")},
       3, "price.json: A: VehicleStats.pointsPrice: expected a whole number from -2147483648 to 2147483647"},
      {{"--scene", scene("deep.json", deepChildren)}, 3, "deep.json: lists and objects nested deeper than 64 levels"},
      {{"--scene", scene("passwd.json", R"({"include": ["/etc/passwd"]})")}, 3,
       "passwd.json: an include is a scene file relative to this one, not \"/etc/passwd\""},
      {{"--scene", scene("zero-include.json", R"({"include": ["zero.json"]})")}, 3,
       "cannot read the scene file (not a regular file)"},
      {{"--scene", big}, 3, "big.json: cannot read the scene file (larger than 16 MB)"},
      {{"--script", "/dev/zero"}, 2, "/dev/zero: cannot open the input script (not a regular file)"},
      {{"--script", data}, 2, "cannot open the input script (a folder, not a file)"},
      {{"--script", script("huge.jsonl", R"({"t": 1e999, "key": "W", "state": "down"})")}, 2,
       "huge.jsonl:1: a number out of range"},
      {{"--script", script("far.jsonl", R"({"t": 1, "kitAxis": "Steer", "value": 1e300})")}, 2,
       "far.jsonl:1: \"value\" must be a number within +-3.4e38"},
      {{"--script", script("pad.jsonl", R"({"t": 1, "padAxis": "LeftX", "value": 1, "pad": 4294967296})")}, 2,
       "pad.jsonl:1: \"pad\" must be 0.."},
      {{"--script", script("loop.jsonl", R"({"t": 1, "play": "loop.jsonl"})")}, 2,
       "loop.jsonl:1: \"loop.jsonl\" is already playing here"},
      {{"--script", script("zero-play.jsonl", R"({"t": 1, "play": "zero.json"})")}, 2,
       "zero-play.jsonl:1: \"play\": " + dir.path().string() + "/zero.json: cannot open the input script (not a regular file)"},
      {{"--script", script("scene.jsonl", "{\"t\": 1, \"afterLoad\": \"Gameplay\"}\n")}, 2,
       "scene.jsonl:1: no scene named \"Gameplay\" in the build list"},
      {{"--scene", std::string(5000, 'a')}, 2, "--scene takes a scene name, build index or file path of 1 to 4096"},
      {{"--seconds", "nan"}, 2, "--seconds takes a number of seconds above 0"},
      {{"--seconds", "inf"}, 2, "--seconds takes a number of seconds above 0"},
      {{"--seconds", "1e309"}, 2, "--seconds takes a number of seconds above 0"},
      {{"--seconds", "0x10"}, 2, "--seconds takes a number of seconds above 0"},
      {{"--seconds", "-1"}, 2, "--seconds takes a number of seconds above 0"},
      {{"--seconds", "2000000"}, 2, "--seconds takes a number of seconds above 0 and up to 1000000"},
      {{"--seed", "0x10"}, 2, "--seed takes a whole number"},
      {{"--seed", "-1"}, 2, "--seed takes a whole number"},
      {{"--seed", "99999999999999999999"}, 2, "--seed takes a whole number"},
      {{"--screenshot", "x.png", "--at", "nan"}, 2, "--at takes a number of seconds above 0"},
  };
  for (const Case& c : cases) {
    // The short run time bounds a case that is accepted by mistake.
    std::vector<std::string> args = {"--headless", "--data-dir", data, "--seconds", "1"};
    // A screenshot is refused together with --headless, and that message would hide the one about
    // --at.
    if (c.args.front() == "--screenshot") args = {"--data-dir", data};
    // The default --seconds is left out here, so the value under test is the only one given.
    if (c.args.front() == "--seconds") args = {"--headless", "--data-dir", data};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = test::RunGame(args);
    // The last argument is the one under test; cutting it to 80 characters keeps the 5000-letter
    // scene name out of the failure text.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back().substr(0, 80) << ":\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args.back().substr(0, 80) << ":\n" << run.output;
  }
}

TEST(CommandLine, EveryBuildListSceneLoadsHeadless) {
  test::TempDir dir;
  // The build indexes are written out, so a scene added to the build list is covered only once its
  // index is added here. The runs share one data folder, so each later run meets the files of
  // those before it.
  for (const char* scene : {"0", "1", "2", "3", "4", "5"}) {
    auto run = test::RunGame({"--headless", "--scene", scene, "--seconds", "1", "--data-dir", dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << "scene " << scene << ":\n" << run.output;
  }
}

// The window draws the city: a screenshot at 2 s of game time is written and is not blank.
// --set-pref prepares a data dir: every assignment is checked first, and a bad one writes none.
TEST(CommandLine, SetPrefWritesCheckedKeysThroughTheStore) {
  test::TempDir dir;
  // This folder does not exist yet, so the run has to create it before it can write the store.
  const std::string data = (dir.path() / "data").string();
  auto run = test::RunGame({"--data-dir", data, "--set-pref", "LevelsDone=4", "--set-pref", "CurrentLevel=4",
                            "--set-pref", "name=Ray Vance", "--set-pref", "Vehicle2Unlocked=1", "--set-pref",
                            "CashReward=-20"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  {
    // The inner scope ends this store before the refused runs below use the same file.
    PrefsStore store(dir.path() / "data" / "prefs.db");
    EXPECT_EQ(store.GetInt("LevelsDone"), 4);
    EXPECT_EQ(store.GetInt("CurrentLevel"), 4);
    EXPECT_EQ(store.GetString("name"), "Ray Vance");
    EXPECT_EQ(store.GetInt("Vehicle2Unlocked"), 1);
    EXPECT_EQ(store.GetInt("CashReward"), -20);
  }
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Most of these are near misses: Levelsdone differs from a real key only in case, and 2147483648
  // is one more than a signed 32-bit number holds.
  for (const Case& c : std::vector<Case>{
           {{"--set-pref", "LevelsDone"}, "takes KEY=VALUE"},
           {{"--set-pref", "=3"}, "takes KEY=VALUE"},
           {{"--set-pref", "Levelsdone=3"}, "\"Levelsdone\" is not a key of the saved progress"},
           {{"--set-pref", "Vehicle01Unlocked=1"}, "not a key"},
           {{"--set-pref", "LevelsDone=three"}, "takes a whole number within 32 bits"},
           {{"--set-pref", "LevelsDone=2147483648"}, "within 32 bits"},
           {{"--set-pref", "LevelsDone=1", "--headless"}, "goes with --data-dir only"},
       }) {
    // A good assignment goes in front of each bad one. If values were written as they were read,
    // CurrentLevel would turn from 4 to 9 before the bad argument was met.
    std::vector<std::string> args = {"--data-dir", data, "--set-pref", "CurrentLevel=9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto bad = test::RunGame(args);
    EXPECT_EQ(bad.exitCode, 2) << c.args.back();
    EXPECT_NE(bad.output.find(c.says), std::string::npos) << bad.output;
  }
  // One look after all the refused runs is enough, since any of them that wrote would have left 9.
  PrefsStore store(dir.path() / "data" / "prefs.db");
  EXPECT_EQ(store.GetInt("CurrentLevel"), 4) << "a refused command line writes nothing";
}

TEST(CommandLine, ScreenshotOfTheCityInAWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs this under xvfb-run)";
  test::TempDir dir;
  auto png = dir.path() / "city.png";
  auto run = test::RunGame({"--screenshot", png.string(), "--at", "2", "--scene", "GamePlay", "--data-dir",
                            dir.path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int w = 0, h = 0, n = 0;
  // Asking for 3 channels makes the buffer three bytes a pixel whatever the file holds; n still
  // reports the file's own count, so it must not be used as the stride.
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(pixels) << "not a readable PNG";
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // Not blank: more than a handful of distinct colours across the picture.
  std::set<uint32_t> colours;
  // Samples every 97th pixel instead of all of them: a picture of 1280 by 720 has 921600 pixels
  // and gives 9502 samples. Each colour is packed into one number so that the set can count it.
  for (int i = 0; i < w * h; i += 97)
    colours.insert(pixels[i * 3] << 16 | pixels[i * 3 + 1] << 8 | pixels[i * 3 + 2]);
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 8u);
}

}  // namespace
}  // namespace cc
