#pragma once
// Shared pieces of the UI tests: a component whose bound methods record what they were
// called with, and an engine reading assets from a test folder.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_file.h"

namespace cc::test {

struct Receiver : Behaviour {
  std::vector<int> taken;
  std::vector<std::string> said;
  int pokes = 0;
  void Take(int n) { taken.push_back(n); }
  void Say(std::string s) { said.push_back(std::move(s)); }
  void Poke() { ++pokes; }
};

inline EngineOptions WithAssets(const std::filesystem::path& dir) {
  EngineOptions options;
  options.assetsDir = dir;
  return options;
}

}  // namespace cc::test
