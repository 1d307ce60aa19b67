#pragma once
// What the bot tests read from a finished run of the game program: the progress in its store,
// its end line and how often it loaded the city.
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

#include "engine/core/prefs.h"

namespace cc::test {

struct BotRun {
  int levelsDone = -1, currentLevel = -1, cashReward = -1, gameCompleted = -1;
  int cityLoads = 0;    // "Scene GamePlay ... loaded" lines
  std::string endLine;  // "Headless run ended at game time ... after ... frames"
};

// `output` is what the run printed; `dataDir` the data dir it played in.
inline BotRun ReadBotRun(const std::string& output, const std::filesystem::path& dataDir) {
  BotRun out;
  std::smatch m;
  if (std::regex_search(output, m, std::regex("Headless run ended at[^\n]*"))) out.endLine = m.str();
  const std::regex load("Scene GamePlay \\(build index \\d+\\) loaded");
  out.cityLoads =
      static_cast<int>(std::distance(std::sregex_iterator(output.begin(), output.end(), load), std::sregex_iterator()));
  PrefsStore store(dataDir / "prefs.db");
  out.levelsDone = store.GetInt("LevelsDone");
  out.currentLevel = store.GetInt("CurrentLevel");
  out.cashReward = store.GetInt("CashReward");
  out.gameCompleted = store.GetInt("GameCompleted");
  return out;
}

}  // namespace cc::test
