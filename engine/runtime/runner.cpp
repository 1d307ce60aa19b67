/*
 * Turns the command line into a RunOptions and carries a run from start to exit code. Both runners
 * take the same path: lock the data dir, build an Engine from EngineOptionsFor, call StartRun to
 * load the first scene, step frames until the run is over, then call EndRun. The headless loop
 * lives here; the windowed one is reached through a registered function pointer. A signal flag
 * shared by both loops asks them to stop between frames. Failures are logged and come back as exit
 * codes.
 */
#include "engine/runtime/runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_report.h"
#include "engine/input/input_system.h"
#include "engine/platform/ad_network.h"
#include "engine/runtime/data_dir_lock.h"

namespace cc {
namespace {
// A volatile sig_atomic_t is what the standard lets a signal handler write, so the handler does
// nothing but set this flag and the frame loops poll it.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
// Constant-initialized, so it is already null before a static initializer elsewhere calls
// SetWindowedRunner; the registration cannot be overwritten by this line.
WindowedRunner gWindowed = nullptr;

// The longest run the command line asks for: a little over eleven days of game time.
constexpr float kLongestRun = 1e6f;

// Plain decimals only ("12", "0.5", ".5"): no signs, exponents, hex, "inf" or "nan", so a
// time is always finite and means what it looks like.
bool ParseSeconds(const std::string& s, float& out) {
  size_t digits = 0, dots = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++dots;
    else
      return false;
  }
  // Needs at least one digit, so "." fails, and "1.2.3" fails on its dots. At 32 characters the
  // largest value is about 1e32, which still fits a float.
  if (digits == 0 || dots > 1 || s.size() > 32) return false;
  out = std::strtof(s.c_str(), nullptr);
  // The range check turns down "0" and "1000001". The output has been written by then, so callers
  // must go by the result.
  return out > 0 && out <= kLongestRun;
}
}  // namespace

void SetWindowedRunner(WindowedRunner runner) { gWindowed = runner; }
WindowedRunner GetWindowedRunner() { return gWindowed; }

std::string Usage() {
  return "usage: citycall [--headless] [--scene NAME|INDEX|FILE] [--seconds N] [--data-dir DIR]\n"
         "                [--script FILE] [--seed N] [--screenshot FILE --at SECONDS] [--report FILE]\n"
         "       citycall [--data-dir DIR] --set-pref KEY=VALUE [--set-pref KEY=VALUE ...]";
}

bool ParseCommandLine(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop continues
    // after it. Whatever follows is taken, even another option: "--scene --headless" asks for a
    // scene called "--headless".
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
      if (o.scene.empty() || o.scene.size() > kLongestPath) {
        error = "--scene takes a scene name, build index or file path of 1 to " + std::to_string(kLongestPath) +
                " characters";
        return false;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseSeconds(v, o.seconds)) {
        error = "--seconds takes a number of seconds above 0 and up to 1000000, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--data-dir" || a == "--script" || a == "--screenshot" || a == "--report") {
      if (!value(v)) return false;
      if (v.empty() || v.size() > kLongestPath) {
        error = a + " takes a path of 1 to " + std::to_string(kLongestPath) + " characters";
        return false;
      }
      (a == "--data-dir" ? o.dataDir : a == "--script" ? o.script : a == "--report" ? o.report : o.screenshot) = v;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
      // reject a good seed.
      errno = 0;
      // strtoull alone would accept leading spaces and signs and turn "-1" into
      // 18446744073709551615. The digit test stops that, and ERANGE catches 18446744073709551616
      // and above.
      const bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
      o.seed = digits ? std::strtoull(v.c_str(), &end, 10) : 0;
      o.seeded = true;
      if (!digits || errno == ERANGE) {
        error = "--seed takes a whole number, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--set-pref") {
      if (!value(v)) return false;
      // Repeats add up here, while for the other options that take a value the last one given
      // wins.
      o.setPrefs.push_back(v);
    } else if (a == "--at") {
      if (!value(v)) return false;
      if (!ParseSeconds(v, o.screenshotAt)) {
        error = "--at takes a number of seconds above 0 and up to 1000000, not \"" + v + "\"";
        return false;
      }
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  // Combinations are checked after the loop, so the order of the options does not matter. A stray
  // --at beside --set-pref is caught further down, by the check that it comes with --screenshot.
  if (!o.setPrefs.empty() && (o.headless || !o.scene.empty() || o.seconds > 0 || !o.script.empty() ||
                              !o.screenshot.empty() || !o.report.empty() || o.seeded)) {
    error = "--set-pref writes the saved progress and exits; it goes with --data-dir only";
    return false;
  }
  // The time starts at -1 and ParseSeconds accepts nothing at or below 0, so this means --at was
  // not given.
  if (!o.screenshot.empty() && o.screenshotAt <= 0) {
    error = "--screenshot needs --at SECONDS";
    return false;
  }
  if (o.screenshot.empty() && o.screenshotAt > 0) {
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
  // A variable that is set but empty counts as unset; otherwise the path would become relative to
  // the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "citycall";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "citycall";
  return std::filesystem::current_path() / "citycall-data";
}

std::filesystem::path FindAssets(const std::filesystem::path& programPath) {
  std::error_code ec;
  // Resolves the link to the running binary, so the assets are found even when the program was
  // started through PATH or a symlink. The error_code form does not throw on failure; programPath
  // then stands in.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  return Assets::FindFrom(ec ? programPath : exe);
}

EngineOptions EngineOptionsFor(const RunOptions& options, const std::filesystem::path& assetsDir, bool headless) {
  EngineOptions eo;
  // Must choose the same folder as LockDataDir, or the lock would guard a different one from the
  // one the engine uses.
  eo.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  eo.assetsDir = assetsDir;
  eo.scriptFile = options.script;
  eo.seed = options.seed;
  // Follows whether --seed was given, not its value, so "--seed 0" differs from no seed at all.
  eo.startScenesAlike = options.seeded;
  eo.headless = headless;
  return eo;
}

// The shipped game's ad network behaves like a real one: assets/ad_network.json sets its fill
// rate and paces its interstitials. Engines made by tests keep whatever settings they give.
static int ConfigureAdNetwork() {
  std::error_code ec;
  const std::filesystem::path file = Assets::Resolve("ad_network.json");
  if (file.empty() || !std::filesystem::exists(file, ec)) return kExitOk;
  std::string text, error;
  SimulatedAdNetwork& network = SimulatedAdNetwork::Default();
  // Reads into a copy, so a file that fails to parse leaves the network as it was. A missing file
  // is no error and keeps the current settings.
  AdNetworkSettings settings = network.Settings();
  if (!Assets::ReadText("ad_network.json", text, error) ||
      !ReadAdNetworkSettings(text, "ad_network.json", settings, error)) {
    Log(error);
    return kExitContentError;
  }
  network.Reset(settings);
  return kExitOk;
}

int StartRun(Engine& engine, const RunOptions& options) {
  if (!engine.startupError().empty()) {
    Log(engine.startupError());
    return kExitBadArguments;
  }
  if (int code = ConfigureAdNetwork(); code != kExitOk) return code;
  std::string error;
  // Comes before the script check and the choice of scene, since both look scenes up in this list.
  if (!engine.ReadBuildList("build.json", error)) {
    Log(error);
    return kExitContentError;
  }
  // A script part waiting for a scene the build cannot load would wait for ever.
  if (const InputSystem* input = engine.FindSystem<InputSystem>(); input && input->Script()) {
    auto inBuild = [&](const std::string& name) {
      const SceneEntry* s = engine.FindScene(name);
      // FindScene also serves --scene, which may give a build index, so the name is compared as
      // well: a script naming "0" must not pass because some scene has that index.
      return s && s->index >= 0 && s->name == name;
    };
    if (!input->Script()->CheckScenes(inBuild, error)) {
      Log(error);
      return kExitBadArguments;
    }
  }
  SceneEntry scene;
  if (options.scene.empty()) {
    if (engine.buildList().empty()) {
      Log("build.json lists no scenes");
      return kExitContentError;
    }
    // The build list is tried before the disk, so a listed scene wins over a file of the same
    // name.
    scene = engine.buildList().front();
  } else if (const SceneEntry* s = engine.FindScene(options.scene)) {
    scene = *s;
  } else if (std::error_code ec; std::filesystem::is_regular_file(options.scene, ec)) {
    std::filesystem::path file = std::filesystem::absolute(options.scene, ec);
    if (ec) {
      Log("--scene: cannot use the file \"" + options.scene + "\": " + ec.message());
      return kExitBadArguments;
    }
    // Index -1 marks a scene outside the build list. Its name is the file name without extension:
    // "levels/test.json" becomes "test".
    scene = {-1, std::filesystem::path(options.scene).stem().string(), file.string()};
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

int EndRun(Engine& engine, const RunOptions& options, int code) {
  if (options.report.empty()) return code;
  std::string error;
  if (!RunReport::Write(engine, options.report, error)) {
    Log("citycall: " + error);
    // A failed report replaces only a successful code, so an earlier failure still reaches the
    // caller.
    return code == kExitOk ? kExitBadArguments : code;
  }
  return code;
}

bool RunIsOver(const TimeState& t, float seconds) {
  // The small tolerance absorbs rounding in the summed frame times, which could otherwise cost an
  // extra frame. With seconds at 10, a paused run ends once unscaled time reaches 70.
  return t.time >= seconds - 1e-6 || t.unscaledTime >= static_cast<double>(seconds) + kRealTimeSlack;
}

// Called after StartRun succeeds, so until then Ctrl-C keeps its default action and can interrupt
// a long load.
void StopOnSignals() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

bool StopSignalled() { return gStop != 0; }

bool LockDataDir(const RunOptions& options, DataDirLock& lock) {
  std::string error;
  if (lock.Acquire(options.dataDir.empty() ? DefaultDataDir() : options.dataDir, error)) return true;
  Log("citycall: " + error);
  return false;
}

int RunHeadless(const RunOptions& options, const std::filesystem::path& assetsDir) {
  // Declared before the engine so that it outlives it: the engine flushes saved progress as it
  // closes, and the lock object must still exist then.
  DataDirLock lock;
  if (!LockDataDir(options, lock)) return kExitBadArguments;
  Engine engine(EngineOptionsFor(options, assetsDir, true));
  // A run that fails to start returns here, without EndRun, so no report is written.
  if (int code = StartRun(engine, options); code != kExitOk) return code;

  StopOnSignals();
  // A fixed step with no waiting: game time does not depend on the machine's speed, and 10 seconds
  // at normal time scale take about 600 frames.
  const float frame = 1.0f / 60.0f;
  // A reference, so the checks in the loop see the clock as Frame advances it.
  auto& t = engine.time();
  while (!gStop && !engine.quitRequested()) {
    // A paused game still ends: the run counts real time when game time stands still.
    if (options.seconds > 0 && RunIsOver(t, options.seconds)) break;
    engine.Frame(frame);
  }
  Log("Headless run ended at game time " + std::to_string(t.time) + " s after " + std::to_string(t.frameCount) +
      " frames");
  return EndRun(engine, options, kExitOk);
}

}  // namespace cc
