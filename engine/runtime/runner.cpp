#include "engine/runtime/runner.h"

#include <csignal>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace cc {
namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
WindowedRunner gWindowed = nullptr;

bool ParseFloat(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}
}  // namespace

void SetWindowedRunner(WindowedRunner runner) { gWindowed = runner; }
WindowedRunner GetWindowedRunner() { return gWindowed; }

std::string Usage() {
  return "usage: citycall [--headless] [--scene NAME|INDEX|FILE] [--seconds N] [--data-dir DIR]\n"
         "                [--script FILE] [--seed N] [--screenshot FILE --at SECONDS]";
}

bool ParseCommandLine(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseFloat(v, o.seconds) || o.seconds < 0) {
        error = "--seconds takes a number of seconds, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      o.dataDir = v;
    } else if (a == "--script") {
      if (!value(v)) return false;
      o.script = v;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.seed = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0') {
        error = "--seed takes a whole number, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--at") {
      if (!value(v)) return false;
      if (!ParseFloat(v, o.screenshotAt) || o.screenshotAt < 0) {
        error = "--at takes a number of seconds, not \"" + v + "\"";
        return false;
      }
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (!o.screenshot.empty() && o.screenshotAt < 0) {
    error = "--screenshot needs --at SECONDS";
    return false;
  }
  if (o.screenshot.empty() && o.screenshotAt >= 0) {
    error = "--at goes with --screenshot FILE";
    return false;
  }
  if (!o.screenshot.empty() && o.headless) {
    error = "--screenshot renders in a window; leave out --headless";
    return false;
  }
  return true;
}

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "citycall";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "citycall";
  return std::filesystem::current_path() / "citycall-data";
}

std::filesystem::path FindAssets(const std::filesystem::path& programPath) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = programPath;
  for (auto dir : {exe.parent_path().parent_path() / "assets", exe.parent_path() / "assets"})
    if (std::filesystem::exists(dir / "build.json")) return dir;
  return std::filesystem::current_path() / "assets";
}

EngineOptions EngineOptionsFor(const RunOptions& options, const std::filesystem::path& assetsDir, bool headless) {
  EngineOptions eo;
  eo.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  eo.assetsDir = assetsDir;
  eo.scriptFile = options.script;
  eo.seed = options.seed;
  eo.headless = headless;
  return eo;
}

int StartRun(Engine& engine, const RunOptions& options) {
  if (!engine.startupError().empty()) {
    Log(engine.startupError());
    return kExitBadArguments;
  }
  std::string error;
  if (!engine.ReadBuildList("build.json", error)) {
    Log(error);
    return kExitContentError;
  }
  SceneEntry scene;
  if (options.scene.empty()) {
    if (engine.buildList().empty()) {
      Log("build.json lists no scenes");
      return kExitContentError;
    }
    scene = engine.buildList().front();
  } else if (const SceneEntry* s = engine.FindScene(options.scene)) {
    scene = *s;
  } else if (std::filesystem::is_regular_file(options.scene)) {
    scene = {-1, std::filesystem::path(options.scene).stem().string(),
             std::filesystem::absolute(options.scene).string()};
  } else {
    Log("--scene: no scene named \"" + options.scene + "\" in the build list, and no such file");
    return kExitBadArguments;
  }
  if (!engine.LoadSceneNow(scene, error)) {
    Log(error);
    return kExitContentError;
  }
  return kExitOk;
}

void StopOnSignals() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

bool StopSignalled() { return gStop != 0; }

int RunHeadless(const RunOptions& options, const std::filesystem::path& assetsDir) {
  Engine engine(EngineOptionsFor(options, assetsDir, true));
  if (int code = StartRun(engine, options); code != kExitOk) return code;

  StopOnSignals();
  const float frame = 1.0f / 60.0f;
  auto& t = engine.time();
  while (!gStop && !engine.quitRequested()) {
    // A paused game still ends: the run counts real time when game time stands still.
    if (options.seconds >= 0 && (t.time >= options.seconds - 1e-6 || t.unscaledTime >= options.seconds + 60))
      break;
    engine.Frame(frame);
  }
  Log("Headless run ended at game time " + std::to_string(t.time) + " s after " + std::to_string(t.frameCount) +
      " frames");
  return kExitOk;
}

}  // namespace cc
