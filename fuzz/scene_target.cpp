// Scene and prefab files: each input is loaded as a scene of the game's assets and made as
// a prefab, with every component of the game registered.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "driver.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"

namespace {
std::filesystem::path gRoot;
const std::string kInput = "scenes/fuzz-input.json";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cc::SetLogToStderr(false);
  // The game's assets seen through a folder of links, with room in scenes/ for the input:
  // includes, prefabs, clips and controllers resolve as they do for the real scenes.
  const std::filesystem::path assets = CITYCALL_SOURCE_DIR "/assets";
  gRoot = std::filesystem::temp_directory_path() / ("citycall-fuzz-scene-" + std::to_string(getpid()));
  std::filesystem::remove_all(gRoot);
  std::filesystem::create_directories(gRoot / "scenes");
  for (auto& e : std::filesystem::directory_iterator(assets)) {
    if (e.path().filename() == "scenes") continue;
    std::filesystem::create_symlink(e.path(), gRoot / e.path().filename());
  }
  for (auto& e : std::filesystem::directory_iterator(assets / "scenes"))
    std::filesystem::create_symlink(e.path(), gRoot / "scenes" / e.path().filename());
  cc::Assets::SetRoot(gRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(gRoot / kInput, std::ios::binary);
    out << text;
  }
  cc::EngineOptions options;  // no assets dir: the root set above and its cache stay
  options.headless = true;
  cc::Engine engine(options);
  std::string outcome = "scene loaded";
  try {
    cc::SceneFile::Load(engine, kInput);
  } catch (const cc::ContentError& e) {
    outcome = e.what();
  }
  // The same text as a prefab, made twice (the second copy from the first one's file).
  std::string error;
  if (auto root = cc::ParseJsonText(text, error); root && root->is_object()) {
    cc::Prefab prefab{kInput, std::move(*root)};
    cc::LogCapture log;
    for (int i = 0; i < 2; ++i) engine.Instantiate(prefab, cc::Vector3(0), cc::mathf::Identity(), nullptr);
    outcome += log.Lines().empty() ? " / prefab made" : " / " + log.Lines().front();
  }
  cc::fuzz::FuzzOutcome(outcome);
  return 0;
}
