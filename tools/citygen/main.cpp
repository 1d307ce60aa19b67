// citygen: writes the city's fragments of "GamePlay" from the layout file, then loads the
// whole scene through the game's own loader to check what it wrote.
//   citygen [--layout FILE] [--assets DIR]
// Exit codes: 0 written and loaded; 3 the layout cannot be honoured or the scene does not
// load (the files are put back as they were); 2 bad arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "tools/citygen/city_scene.h"

namespace {

bool ReadFile(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path layoutFile = "tools/citygen/layout.json", assets = "assets";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--layout" || a == "--assets") && i + 1 < argc) {
      (a == "--layout" ? layoutFile : assets) = argv[++i];
    } else {
      std::fprintf(stderr, "usage: citygen [--layout FILE] [--assets DIR]\n");
      return 2;
    }
  }
  std::string layout;
  if (!ReadFile(layoutFile, layout)) {
    std::fprintf(stderr, "%s: cannot read the layout\n", layoutFile.string().c_str());
    return 3;
  }
  std::string cityText, roadText, error;
  if (!cc::city::Generate(layout, cityText, roadText, error)) {
    std::fprintf(stderr, "%s: %s\n", layoutFile.string().c_str(), error.c_str());
    return 3;
  }
  const std::filesystem::path cityFile = assets / "scenes/gameplay/city.json";
  const std::filesystem::path roadFile = assets / "scenes/gameplay/city_roads.json";
  std::string oldCity, oldRoads;
  const bool hadCity = ReadFile(cityFile, oldCity), hadRoads = ReadFile(roadFile, oldRoads);
  if (!WriteFile(cityFile, cityText) || !WriteFile(roadFile, roadText)) {
    std::fprintf(stderr, "cannot write %s\n", cityFile.parent_path().string().c_str());
    return 3;
  }
  // Load the scene the game loads, with every component registered, to check the result.
  cc::SetLogToStderr(false);
  cc::EngineOptions options;
  options.assetsDir = assets;
  options.headless = true;
  std::string problem;
  {
    cc::Engine engine(options);
    const cc::SceneEntry* scene = nullptr;
    if (engine.ReadBuildList("build.json", problem) && !(scene = engine.FindScene("GamePlay")))
      problem = "the build list has no GamePlay";
    if (scene && !engine.LoadSceneNow(*scene, problem) && problem.empty()) problem = "GamePlay did not load";
  }
  if (!problem.empty()) {
    hadCity ? (void)WriteFile(cityFile, oldCity) : (void)std::filesystem::remove(cityFile);
    hadRoads ? (void)WriteFile(roadFile, oldRoads) : (void)std::filesystem::remove(roadFile);
    std::fprintf(stderr, "the written city does not load: %s\n", problem.c_str());
    return 3;
  }
  std::printf("wrote %s and %s\n", cityFile.string().c_str(), roadFile.string().c_str());
  return 0;
}
