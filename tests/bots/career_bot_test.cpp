// The career bot: the game program from a fresh install (an empty data dir), driven by
// tests/bots/career.jsonl through the consent dialog, the menu, the shop and the chapter
// list into the city, where it plays the chapters in order with their own bots, moving on
// with the win screen's next-level button. The store afterwards shows the career's progress,
// and a second run from another fresh install ends on the same frame.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "engine/core/prefs.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

struct Career {
  int levelsDone = -1, currentLevel = -1, cashReward = -1, gameCompleted = -1;
  int cityLoads = 0;    // "Scene GamePlay ... loaded" lines
  std::string endLine;  // "Headless run ended at game time ... after ... frames"
};

Career PlayCareer(const char* seconds) {
  test::TempDir dir;
  const std::string data = (dir.path() / "data").string();
  auto run = test::RunGame({"--headless", "--seconds", seconds, "--seed", "17", "--script",
                            std::string(CITYCALL_SOURCE_DIR) + "/tests/bots/career.jsonl", "--data-dir", data});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  Career out;
  std::smatch m;
  if (std::regex_search(run.output, m, std::regex("Headless run ended at[^\n]*"))) out.endLine = m.str();
  const std::regex load("Scene GamePlay \\(build index \\d+\\) loaded");
  out.cityLoads = static_cast<int>(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), load),
                                                 std::sregex_iterator()));
  // A bot line that found nothing to click is a bot that lost its way. Only the opening
  // story's skip button is missing on purpose: the story plays in the first city of a run,
  // and every chapter's own bot skips it.
  const std::regex missed("[\\w.]+\\.jsonl:\\d+: (.*)");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), missed); it != std::sregex_iterator(); ++it)
    EXPECT_EQ((*it)[1].str(), "no clickable widget at \"Story/StoryOverlay/SkipButton\"") << it->str();
  PrefsStore store(dir.path() / "data" / "prefs.db");
  out.levelsDone = store.GetInt("LevelsDone");
  out.currentLevel = store.GetInt("CurrentLevel");
  out.cashReward = store.GetInt("CashReward");
  out.gameCompleted = store.GetInt("GameCompleted");
  return out;
}

TEST(CareerBot, PlaysTheChaptersInOrderFromAFreshInstallTheSameWayTwice) {
  // Both runs at once: each is a program of its own on a data dir of its own.
  auto again = std::async(std::launch::async, [] { return PlayCareer("1200"); });
  const Career first = PlayCareer("1200");
  // All ten chapters won: the last one leaves the progress at chapter 10 and ends the career.
  EXPECT_EQ(first.levelsDone, 9);
  EXPECT_EQ(first.currentLevel, 9);
  EXPECT_EQ(first.cashReward, 500 + 600 + 800 + 900 + 1000 + 1100 + 1300 + 1500 + 1700 + 2500);
  EXPECT_EQ(first.gameCompleted, 1);
  EXPECT_EQ(first.cityLoads, 10) << "chapter 1's city, then one more for each next-level button";
  EXPECT_FALSE(first.endLine.empty());
  const Career second = again.get();
  EXPECT_EQ(second.endLine, first.endLine) << "the same seed and script end on the same frame";
  EXPECT_EQ(second.cashReward, first.cashReward);
  EXPECT_EQ(second.levelsDone, first.levelsDone);
}

}  // namespace
}  // namespace cc
