// The chapter bots: each plays its chapter in the real game program, headless, from an input
// script of player input alone, with a fixed seed, in a data dir prepared with --set-pref so
// that the chapter is the one the next call starts. A bot wins when the store afterwards shows
// the chapter won, and it wins the same way every time: two runs end alike.
//
// A bot plays its chapter in a city entered the way the career enters every city after the
// first, without the opening story: the run skips the story, pauses, restarts the level and
// plays the bot from the restarted city's load. So a chapter's bot is the same script in its
// own run and in the career's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "bot_run.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

struct Chapter {
  const char* name;
  const char* script;             // under tests/bots/
  std::vector<std::string> prefs;  // KEY=VALUE set before the run
  int seconds;                     // game seconds after the city's load the run may take
  int levelsDone, currentLevel, cashReward, gameCompleted;  // the store afterwards
};

void PrintTo(const Chapter& c, std::ostream* os) { *os << c.name << " (" << c.script << ")"; }

test::BotRun Play(const Chapter& c) {
  test::TempDir dir;
  const std::string data = (dir.path() / "data").string();
  if (!c.prefs.empty()) {
    std::vector<std::string> args = {"--data-dir", data};
    for (const std::string& p : c.prefs) args.insert(args.end(), {"--set-pref", p});
    auto prepared = test::RunGame(args);
    EXPECT_EQ(prepared.exitCode, 0) << prepared.output;
  }
  // The restarted city loads about 7 s into the run, so the run is given 7 s more.
  const std::filesystem::path restart = dir.path() / "restart.jsonl";
  {
    std::ofstream out(restart);
    out << R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
        << R"({"t": 4.0, "click": "HUD/PauseButton"})" "\n"
        << R"({"t": 4.5, "click": "HUD/PauseScreen/Restart"})" "\n"
        << R"({"t": 4.5, "afterLoad": "GamePlay"})" "\n"
        << R"({"t": 0, "play": ")" << CITYCALL_SOURCE_DIR << "/tests/bots/" << c.script << "\"}\n";
  }
  auto run = test::RunGame({"--headless", "--scene", "GamePlay", "--seconds", std::to_string(c.seconds + 7), "--seed",
                            "17", "--script", restart.string(), "--data-dir", data});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const test::BotRun out = test::ReadBotRun(run.output, data);
  EXPECT_EQ(out.cityLoads, 2) << "the city, then the restarted city";
  return out;
}

class ChapterBot : public ::testing::TestWithParam<Chapter> {};

TEST_P(ChapterBot, WinsItsChapterTheSameWayTwice) {
  const Chapter& c = GetParam();
  const test::BotRun first = Play(c);
  EXPECT_EQ(first.levelsDone, c.levelsDone);
  EXPECT_EQ(first.currentLevel, c.currentLevel);
  EXPECT_EQ(first.cashReward, c.cashReward);
  EXPECT_EQ(first.gameCompleted, c.gameCompleted);
  EXPECT_FALSE(first.endLine.empty());
  const test::BotRun second = Play(c);
  EXPECT_EQ(second.endLine, first.endLine) << "the same seed and script end on the same frame";
  EXPECT_EQ(second.cashReward, first.cashReward);
  EXPECT_EQ(second.levelsDone, first.levelsDone);
}

// The career plays the bots one after the other in one run, so what a bot still holds at its
// end (a key down, a stick or axis pushed) would still be held in the next chapter.
TEST_P(ChapterBot, LetsGoOfEverythingByItsLastLine) {
  const Chapter& c = GetParam();
  std::ifstream in(std::string(CITYCALL_SOURCE_DIR) + "/tests/bots/" + c.script);
  ASSERT_TRUE(in) << c.script;
  std::map<std::string, std::string> held;  // what is held -> the line that holds it
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const nlohmann::json e = nlohmann::json::parse(line);
    const std::string where = std::string(c.script) + ":" + std::to_string(number);
    for (const char* kind : {"key", "button", "kitButton"})
      if (e.contains(kind)) {
        const std::string what = std::string(kind) + " " + e[kind].get<std::string>();
        const std::string state = e.value("state", "tap");
        if (state == "down") held[what] = where;
        if (state == "up") held.erase(what);
      }
    for (const char* kind : {"axis", "padAxis", "kitAxis"})
      if (e.contains(kind)) {
        const std::string what = std::string(kind) + " " + e[kind].dump();
        if (e.value("value", 0.0) != 0.0)
          held[what] = where;
        else
          held.erase(what);
      }
  }
  for (const auto& [what, where] : held) ADD_FAILURE() << what << " is still held at the end (" << where << ")";
}

// A won chapter pays its reward and unlocks the next one.
INSTANTIATE_TEST_SUITE_P(Chapters, ChapterBot,
                         ::testing::Values(Chapter{"Chapter1", "chapter1.jsonl", {"CurrentLevel=0"}, 64, 1, 1, 500, 0},
                                           Chapter{"Chapter2", "chapter2.jsonl",
                                                   {"CurrentLevel=1", "LevelsDone=1", "CashReward=500"}, 85, 2, 2, 1100, 0},
                                           Chapter{"Chapter3", "chapter3.jsonl",
                                                   {"CurrentLevel=2", "LevelsDone=2", "CashReward=1100"}, 119, 3, 3, 1900, 0},
                                           Chapter{"Chapter4", "chapter4.jsonl",
                                                   {"CurrentLevel=3", "LevelsDone=3", "CashReward=1900"}, 119, 4, 4, 2800, 0},
                                           Chapter{"Chapter5", "chapter5.jsonl",
                                                   {"CurrentLevel=4", "LevelsDone=4", "CashReward=2800"}, 117, 5, 5, 3800, 0},
                                           Chapter{"Chapter6", "chapter6.jsonl",
                                                   {"CurrentLevel=5", "LevelsDone=5", "CashReward=3800"}, 113, 6, 6, 4900, 0},
                                           Chapter{"Chapter7", "chapter7.jsonl",
                                                   {"CurrentLevel=6", "LevelsDone=6", "CashReward=4900"}, 111, 7, 7, 6200, 0},
                                           Chapter{"Chapter8", "chapter8.jsonl", {"CurrentLevel=7", "LevelsDone=7"}, 92, 8, 8,
                                                   1500, 0},
                                           Chapter{"Chapter9", "chapter9.jsonl", {"CurrentLevel=8", "LevelsDone=8"}, 112, 9, 9,
                                                   1700, 0},
                                           // The last chapter ends the career: the progress stays
                                           // where it is and the reset dialog is offered.
                                           Chapter{"Chapter10", "chapter10.jsonl", {"CurrentLevel=9", "LevelsDone=9"}, 92, 9,
                                                   9, 2500, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cc
