// The game's entry point: reads the command line and picks the runner.
#include <iostream>

#include "engine/core/prefs.h"
#include "engine/runtime/data_dir_lock.h"
#include "engine/runtime/runner.h"
#include "frontend/saved_keys.h"

namespace {

// --set-pref: every assignment is checked before any is written, and all land together.
int SetPrefs(const cc::RunOptions& options) {
  // Parsing comes before the lock and the store, so a malformed assignment returns without
  // touching the data directory.
  std::vector<cc::SavedPref> prefs;
  for (const std::string& assignment : options.setPrefs) {
    cc::SavedPref pref;
    std::string error;
    if (!cc::ParseSavedPref(assignment, pref, error)) {
      std::cerr << "citycall: " << error << "\n";
      return cc::kExitBadArguments;
    }
    prefs.push_back(pref);
  }
  // Declared before the store, the lock is destroyed after it and so covers the store's whole
  // life.
  cc::DataDirLock lock;
  if (!cc::LockDataDir(options, lock)) return cc::kExitBadArguments;
  const std::filesystem::path dir = options.dataDir.empty() ? cc::DefaultDataDir() : options.dataDir;
  cc::PrefsStore store(dir / "prefs.db");
  store.BeginBatch();
  for (const cc::SavedPref& pref : prefs) {
    if (pref.isText)
      store.SetString(pref.key, pref.text);
    else
      store.SetInt(pref.key, pref.number);
  }
  // The batch is closed and flushed before anything is printed, so the echoed values come after
  // the write.
  store.EndBatch();
  store.Flush();
  for (const cc::SavedPref& pref : prefs)
    std::cout << pref.key << " = " << (pref.isText ? pref.text : std::to_string(pref.number)) << "\n";
  return cc::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help is looked for ahead of parsing, so it wins in any position, even beside arguments the
  // parser would reject.
  for (auto& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << cc::Usage() << "\n";
      return cc::kExitOk;
    }
  cc::RunOptions options;
  std::string error;
  if (!cc::ParseCommandLine(args, options, error)) {
    std::cerr << "citycall: " << error << "\n" << cc::Usage() << "\n";
    return cc::kExitBadArguments;
  }
  // Setting preferences ends the run here, before the assets are looked up or a runner is chosen.
  if (!options.setPrefs.empty()) return SetPrefs(options);
  std::filesystem::path assets = cc::FindAssets(argv[0]);
  if (options.headless) return cc::RunHeadless(options, assets);
  // A null runner means there is no window support, and control falls through to the message and
  // kExitNoDisplay. Headless runs have already returned by this point.
  if (cc::WindowedRunner windowed = cc::GetWindowedRunner()) return windowed(options, assets);
  std::cerr << "citycall: this build has no window yet; run it with --headless\n";
  return cc::kExitNoDisplay;
}
