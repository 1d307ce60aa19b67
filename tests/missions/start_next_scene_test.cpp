// The timed scene starter: build index 1 six seconds of game time after the scene starts,
// standing still while the game is paused.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "missions/start_next_scene.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

TEST(StartNextScene, LoadsBuildIndexOneAfterSixSecondsOfGameTime) {
  test::TempDir dir;
  dir.Write("build.json", R"({"scenes": [{"name": "Splash", "file": "scenes/splash.json"},
                                          {"name": "Menu", "file": "scenes/menu.json"}]})");
  dir.Write("scenes/splash.json", R"({"objects": [{"name": "Starter", "components": [{"type": "StartNextScene"}]}]})");
  dir.Write("scenes/menu.json", R"({"objects": []})");
  EngineOptions options;
  options.assetsDir = dir.path();
  Engine engine(options);
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  ASSERT_TRUE(engine.LoadSceneNow(*engine.FindScene("Splash"), error)) << error;

  engine.RunFrames(30);
  Time::SetTimeScale(0);
  engine.RunRealSeconds(20);  // paused: the wait stands still
  EXPECT_EQ(engine.activeScene().name, "Splash");
  Time::SetTimeScale(1);
  engine.RunSeconds(5.3f);
  EXPECT_EQ(engine.activeScene().name, "Splash");
  engine.RunSeconds(0.3f);
  EXPECT_EQ(engine.activeScene().name, "Menu");
  EXPECT_EQ(engine.activeScene().index, 1);
}

}  // namespace
}  // namespace cc
