#pragma once
// The module graph as the build declares it (build/module_graph.txt, one line per module: its
// library, its folder, WINDOWED for the window's modules, and the libraries it names in DEPS), and the check that every quoted
// include of a module's sources stays inside the module or a module it names.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cc::codebase {

struct Module {
  std::string library;  // cc_physics
  std::string folder;   // engine/physics
  bool windowed = false;  // a module of the desktop window (SDL, OpenGL)
  std::vector<std::string> uses;
};

struct ModuleGraph {
  std::vector<Module> modules;
  std::string error;  // why the file could not be read; empty when it was

  const Module* ByLibrary(const std::string& library) const;
  // The module whose folder holds `path` (relative to the source tree), the deepest one.
  const Module* Holding(const std::string& path) const;
};

ModuleGraph ReadModuleGraph(const std::filesystem::path& file);

// One line per fault: an include outside the declared dependencies ("file:line: ..."), a
// dependency on a module that does not exist, an engine module that uses game code, a module
// outside the window that uses one of the window's modules (headless programs would link SDL).
std::vector<std::string> CheckIncludes(const ModuleGraph& graph, const std::filesystem::path& sourceRoot);

// The modules of a loop in the declared graph ("a -> b -> a"), or empty when there is none.
std::string FindLoop(const ModuleGraph& graph);

}  // namespace cc::codebase
