#pragma once
// Runs the game program (build/citycall) with arguments and collects what it printed.
#include <string>
#include <vector>

namespace cc::test {

struct GameRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

GameRun RunGame(const std::vector<std::string>& args);

}  // namespace cc::test
