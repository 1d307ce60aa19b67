#pragma once
// Running the game: the command line, the data dir, and the headless runner.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cc {

class DataDirLock;
class Engine;
struct EngineOptions;
struct TimeState;

// The longest path or scene name the command line takes.
constexpr size_t kLongestPath = 4096;
// A run that asked for N seconds ends after N + this many seconds of real time even when the
// game's clock stands still (paused).
constexpr double kRealTimeSlack = 60;

struct RunOptions {
  bool headless = false;
  std::string scene;              // name, build index or scene file; empty: build index 0
  float seconds = -1;             // game seconds to run, then exit; <= 0: until the game quits
  std::filesystem::path dataDir;  // empty: the default data dir
  std::filesystem::path script;   // input script
  uint64_t seed = 0;
  bool seeded = false;            // --seed was given
  std::filesystem::path screenshot;
  float screenshotAt = -1;
  std::filesystem::path report;   // the run report, written when the run ends
  std::vector<std::string> setPrefs;  // --set-pref KEY=VALUE, as given; the game checks them
};

enum ExitCode { kExitOk = 0, kExitBadArguments = 2, kExitContentError = 3, kExitNoDisplay = 4 };

// Parses argv; false with a one-line message for bad arguments.
bool ParseCommandLine(const std::vector<std::string>& args, RunOptions& options, std::string& error);
std::string Usage();
// --data-dir, else $XDG_DATA_HOME/citycall, else ~/.local/share/citycall.
std::filesystem::path DefaultDataDir();
// The assets folder found from the program (Assets::FindFrom): ../assets from build/citycall.
std::filesystem::path FindAssets(const std::filesystem::path& programPath);

// Takes the data dir's one-game lock; false (and logged) when another game holds it.
bool LockDataDir(const RunOptions& options, DataDirLock& lock);
// Whether a run of `seconds` is over: game time reached them, or real time passed them by the slack.
bool RunIsOver(const TimeState& t, float seconds);

int RunHeadless(const RunOptions& options, const std::filesystem::path& assetsDir);

// What both runners share: the engine's options for a run, and its start (the build list
// and the chosen scene), which logs the trouble and answers an exit code, kExitOk when the
// scene is loaded.
EngineOptions EngineOptionsFor(const RunOptions& options, const std::filesystem::path& assetsDir, bool headless);
int StartRun(Engine& engine, const RunOptions& options);
// The end of a run that started: writes the run report when one was asked for; answers the
// run's exit code, or kExitBadArguments when the report cannot be written.
int EndRun(Engine& engine, const RunOptions& options, int code);
// Ctrl-C and SIGTERM end a run between two frames.
void StopOnSignals();
bool StopSignalled();

// The windowed runner, when the desktop backends are linked in; null otherwise.
using WindowedRunner = int (*)(const RunOptions& options, const std::filesystem::path& assetsDir);
void SetWindowedRunner(WindowedRunner runner);
WindowedRunner GetWindowedRunner();

}  // namespace cc
