// The examples in docs/ run. A fenced block whose info string says what it is gets loaded the
// way the game would load it:
//   ```json scene      a scene file (its includes are read beside the city's fragments)
//   ```json prefab     a prefab file, built once
//   ```json animator   an animator controller file
//   ```jsonl script    an input script, checked against the input map and played in the city
//                      (```jsonl script NAME also saves it as NAME, for later examples to play)
// Other blocks (snippets, command lines) are left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

namespace fs = std::filesystem;

struct Block {
  std::string kind;   // scene, prefab, animator, script
  std::string name;   // the file name a script example is saved as, if it names one
  std::string where;  // docs/x.md:12
  std::string text;
};

std::vector<Block> MarkedBlocks() {
  std::vector<Block> blocks;
  const fs::path docs = fs::path(CITYCALL_SOURCE_DIR) / "docs";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(docs))
    if (entry.path().extension() == ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  static const std::regex opening(R"(^```\s*jsonl?\s+(scene|prefab|animator|script)(\s+[\w.-]+\.jsonl)?\s*$)");
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::string line;
    Block* open = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (open) {
        if (line.rfind("```", 0) == 0)
          open = nullptr;
        else
          open->text += line + "\n";
      } else if (std::regex_match(line, match, opening)) {
        std::string name = match[2];
        name.erase(0, name.find_first_not_of(" \t"));
        blocks.push_back({match[1], name, "docs/" + file.filename().string() + ":" + std::to_string(number), ""});
        open = &blocks.back();
      } else if (line.rfind("```", 0) == 0) {
        // An unmarked block: skip to its end.
        while (std::getline(in, line) && line.rfind("```", 0) != 0) ++number;
        ++number;
      }
    }
  }
  return blocks;
}

// The game's assets with room for the examples: each folder of assets/ is a real folder of
// links to the real files, so an example written into it reads its includes, bases and
// clips beside the real ones and the real files stay untouched.
fs::path MirrorAssets(const test::TempDir& dir) {
  const fs::path real = Assets::FindFrom();
  const fs::path mirror = dir.path() / "assets";
  fs::create_directories(mirror);
  for (const auto& entry : fs::directory_iterator(real)) {
    const fs::path to = mirror / entry.path().filename();
    if (entry.is_directory()) {
      fs::create_directories(to);
      for (const auto& inner : fs::directory_iterator(entry.path())) fs::create_symlink(inner.path(), to / inner.path().filename());
    } else {
      fs::create_symlink(entry.path(), to);
    }
  }
  return mirror;
}

TEST(Docs, EveryMarkedExampleRuns) {
  const std::vector<Block> blocks = MarkedBlocks();
  // The guides to scene files, prefab variants, UI, animators and input scripts each show one.
  for (const char* kind : {"scene", "prefab", "animator", "script"})
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const Block& b) { return b.kind == kind; }))
        << "no " << kind << " example found in docs/";

  test::TempDir dir;
  const fs::path assets = MirrorAssets(dir);
  int count = 0;
  for (const Block& block : blocks) {
    SCOPED_TRACE(block.where);
    const std::string name = "doc-example-" + std::to_string(++count) + ".json";
    if (block.kind == "animator") {
      AnimatorControllerLoad load = AnimatorController::Parse(block.text, block.where);
      EXPECT_TRUE(load) << load.error;
    } else if (block.kind == "scene" || block.kind == "prefab") {
      const std::string path = (block.kind == "scene" ? "scenes/" : "prefabs/") + name;
      std::ofstream(assets / path) << block.text;
      EngineOptions options;
      options.assetsDir = assets;
      Engine engine(options);
      LogCapture log;
      try {
        if (block.kind == "scene") {
          SceneFile::Load(engine, path);
        } else {
          std::string error;
          auto prefab = Assets::Load<Prefab>(path, error);
          ASSERT_TRUE(prefab) << error;
          EXPECT_NE(SceneFile::Instantiate(engine, *prefab, {0, 0, 0}, mathf::Identity(), nullptr), nullptr);
        }
        engine.RunFrames(2);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      // A component that fails in its first frames is logged, and the frame goes on.
      for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Exception"), std::string::npos) << line;
    } else {
      // Saved where the examples that play it find it by name.
      const fs::path scripts = dir.path() / "scripts";
      fs::create_directories(scripts);
      if (!block.name.empty()) std::ofstream(scripts / block.name) << block.text;
      std::string error;
      auto script = InputScript::Parse(block.text, block.where, error, scripts);
      ASSERT_TRUE(script) << error;
      auto map = InputMap::LoadFile((Assets::FindFrom() / "input.json").string(), error);
      ASSERT_TRUE(map) << error;
      EXPECT_TRUE(script->Validate(*map, error)) << error;
      // Played in the city: a click on a widget that is not there, or not clickable then, is
      // logged with the script's name and line.
      const fs::path file = scripts / ("doc-example-" + std::to_string(count) + ".jsonl");
      std::ofstream(file) << block.text;
      // Long enough for every part: each one's last line, or the line that ends it, and 4 s
      // for the scene load it waits for (a loading screen takes 3).
      double seconds = 1;
      const auto& parts = script->Parts();
      for (size_t p = 0; p < parts.size(); ++p) {
        double last = p + 1 < parts.size() ? parts[p + 1].armTime : 0;
        for (const InputEvent& e : script->Events())
          if (e.part == static_cast<int>(p)) last = std::max(last, e.time);
        seconds += last + (p > 0 ? 4 : 0);
      }
      test::GameRun run = test::RunGame({"--headless", "--scene", "GamePlay", "--seconds", std::to_string(seconds),
                                         "--script", file.string(), "--data-dir", (dir.path() / "data").string()});
      EXPECT_EQ(run.exitCode, 0) << run.output;
      // No line of the example, or of a script it plays, missed its widget.
      EXPECT_EQ(run.output.find(file.filename().string() + ":"), std::string::npos) << run.output;
      for (const std::string& source : script->Sources())
        EXPECT_EQ(run.output.find(fs::path(source).filename().string() + ":"), std::string::npos) << run.output;
      // Every part started: a scene load for the run's start and one for each later part.
      size_t loads = 0;
      for (size_t at = run.output.find(") loaded"); at != std::string::npos; at = run.output.find(") loaded", at + 1))
        ++loads;
      EXPECT_GE(loads, parts.size()) << run.output;
    }
  }
}

}  // namespace
}  // namespace cc
