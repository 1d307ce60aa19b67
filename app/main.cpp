// The game's entry point: reads the command line and picks the runner.
#include <iostream>

#include "engine/runtime/runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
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
  std::filesystem::path assets = cc::FindAssets(argv[0]);
  if (options.headless) return cc::RunHeadless(options, assets);
  if (cc::WindowedRunner windowed = cc::GetWindowedRunner()) return windowed(options, assets);
  std::cerr << "citycall: this build has no window yet; run it with --headless\n";
  return cc::kExitNoDisplay;
}
