// The career bot: the game program from a fresh install (an empty data dir), driven by
// tests/bots/career.jsonl through the consent dialog, the menu, the shop and the chapter
// list into the city, where it plays the chapters in order with their own bots, moving on
// with the win screen's next-level button. The store afterwards shows the career's progress,
// and a second run from another fresh install ends on the same frame.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "bot_run.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

test::BotRun PlayCareer(const char* seconds) {
  test::TempDir dir;
  const std::string data = (dir.path() / "data").string();
  auto run = test::RunGame({"--headless", "--seconds", seconds, "--seed", "17", "--script",
                            std::string(CITYCALL_SOURCE_DIR) + "/tests/bots/career.jsonl", "--data-dir", data});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // A bot line that found nothing to click is a bot that lost its way. Only the opening
  // story's skip button is missing on purpose: the story plays in the first city of a run
  // only, and the bots that win with and without it skip it.
  const std::regex missed("[\\w.]+\\.jsonl:\\d+: (.*)");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), missed); it != std::sregex_iterator(); ++it)
    EXPECT_EQ((*it)[1].str(), "no clickable widget at \"Story/StoryOverlay/SkipButton\"") << it->str();
  return test::ReadBotRun(run.output, data);
}

TEST(CareerBot, PlaysTheChaptersInOrderFromAFreshInstallTheSameWayTwice) {
  // Both runs at once: each is a program of its own on a data dir of its own.
  auto again = std::async(std::launch::async, [] { return PlayCareer("1200"); });
  const test::BotRun first = PlayCareer("1200");
  // All ten chapters won: the last one leaves the progress at chapter 10 and ends the career.
  EXPECT_EQ(first.levelsDone, 9);
  EXPECT_EQ(first.currentLevel, 9);
  EXPECT_EQ(first.cashReward, 500 + 600 + 800 + 900 + 1000 + 1100 + 1300 + 1500 + 1700 + 2500);
  EXPECT_EQ(first.gameCompleted, 1);
  EXPECT_EQ(first.cityLoads, 10) << "chapter 1's city, then one more for each next-level button";
  EXPECT_FALSE(first.endLine.empty());
  const test::BotRun second = again.get();
  EXPECT_EQ(second.endLine, first.endLine) << "the same seed and script end on the same frame";
  EXPECT_EQ(second.cashReward, first.cashReward);
  EXPECT_EQ(second.levelsDone, first.levelsDone);
}

}  // namespace
}  // namespace cc
