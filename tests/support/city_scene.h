#pragma once
// The real city scene played headless by an input script. `LoadCity` loads it with a script;
// the `CityScene` fixture's script first skips the opening story: `Start` loads GamePlay with
// the script and runs until the director has placed the character (null when it never does),
// `RunTo` runs to a script time, calling `each` after every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "missions/game_manager.h"
#include "support/temp_dir.h"

namespace cc::test {

// GamePlay loaded headless from the project's assets, played by `script` (written into `dir`,
// whose data folder the run keeps); null, with the failure reported, when it does not load.
inline std::unique_ptr<Engine> LoadCity(const TempDir& dir, const std::string& script) {
  dir.Write("script.jsonl", script);
  EngineOptions options;
  options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
  options.dataDir = dir.path() / "data";
  options.scriptFile = dir.path() / "script.jsonl";
  auto engine = std::make_unique<Engine>(options);
  EXPECT_EQ(engine->startupError(), "");
  std::string error;
  const bool loaded =
      engine->ReadBuildList("build.json", error) && engine->LoadSceneNow(*engine->FindScene("GamePlay"), error);
  EXPECT_TRUE(loaded) << error;
  return loaded ? std::move(engine) : nullptr;
}

class CityScene : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
  }
  void TearDown() override { SetLogToStderr(true); }

  GameManager* Start(const std::string& script) {
    engine = LoadCity(dir, R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n" + script);
    if (!engine) return nullptr;
    GameManager* gm = GameManager::instance;
    if (!gm) return nullptr;
    for (int frame = 0; frame < 4 * 60 && !gm->activePlayer; ++frame) engine->Frame(1.0f / 60);
    return gm->activePlayer ? gm : nullptr;
  }

  void RunTo(double t, const std::function<void()>& each = [] {}) {
    while (engine->time().unscaledTime < t) {
      engine->Frame(1.0f / 60);
      each();
    }
  }

  TempDir dir;
  std::unique_ptr<Engine> engine;
};

}  // namespace cc::test
