/*
 * Turns a text list of modules into a graph and judges it in two ways: whether declared uses and
 * quoted includes keep to the rules, and whether the declarations form a loop. Reading comes
 * first, and the caller must look at the graph's error before trusting either check, because a
 * graph without modules passes both. The include check matches source lines as text, without a
 * preprocessor, and maps each included path to the module that holds it. The loop search looks at
 * the declarations alone. Faults come back as text for the caller to report.
 */
#include "codebase/module_graph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace cc::codebase {

namespace fs = std::filesystem;

namespace {

// The slash keeps neighbours apart: "city" holds "city/a.h" but not "citycall/a.h", nor "city"
// itself. The size test comes first so that the index stays in range.
bool Inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool IsEngine(const Module& module) { return Inside(module.folder, "engine"); }

}  // namespace

const Module* ModuleGraph::ByLibrary(const std::string& library) const {
  for (const Module& module : modules)
    if (module.library == library) return &module;
  return nullptr;
}

// All candidates are prefixes of one path, so the longest folder is the deepest. The pointer leads
// into modules and lasts only while that vector is unchanged.
const Module* ModuleGraph::Holding(const std::string& path) const {
  const Module* best = nullptr;
  for (const Module& module : modules)
    if (Inside(path, module.folder) && (!best || module.folder.size() > best->folder.size())) best = &module;
  return best;
}

ModuleGraph ReadModuleGraph(const fs::path& file) {
  ModuleGraph graph;
  std::ifstream in(file);
  if (!in) {
    graph.error = "cannot read " + file.string() + " (it is written when the build is configured)";
    return graph;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Module module;
    // A line with fewer than two words is skipped without an error.
    if (!(words >> module.library >> module.folder)) continue;
    for (std::string use; words >> use;) {
      if (use == "WINDOWED")
        module.windowed = true;
      else
        module.uses.push_back(use);
    }
    graph.modules.push_back(std::move(module));
  }
  if (graph.modules.empty()) graph.error = file.string() + " names no modules";
  return graph;
}

std::vector<std::string> CheckIncludes(const ModuleGraph& graph, const fs::path& sourceRoot) {
  std::vector<std::string> faults;
  for (const Module& module : graph.modules)
    for (const std::string& use : module.uses) {
      // Each use gives at most one fault, the first that applies, so an engine module that uses a
      // windowed game module is reported only for using game code.
      const Module* used = graph.ByLibrary(use);
      if (!used)
        faults.push_back(module.folder + ": uses " + use + ", which is no module");
      else if (IsEngine(module) && !IsEngine(*used))
        faults.push_back(module.folder + ": an engine module may not use game code (" + used->folder + ")");
      else if (used->windowed && !module.windowed)
        faults.push_back(module.folder + ": uses " + used->folder + ", a module of the window, so headless programs would link it");
    }

  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const Module& module : graph.modules) {
    const fs::path folder = sourceRoot / module.folder;
    if (!fs::is_directory(folder)) {
      faults.push_back(module.folder + ": no such folder");
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the faults in the same order on every machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string relative = fs::relative(file, sourceRoot).generic_string();
      if (graph.Holding(relative) != &module) continue;  // a module folder inside this one
      std::ifstream in(file);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string target = match[1];
        const Module* owner = graph.Holding(target);
        if (!owner || owner == &module) continue;  // a library's header, or our own
        // Only direct uses count: a module reached through another one must still be declared
        // here.
        if (std::find(module.uses.begin(), module.uses.end(), owner->library) != module.uses.end()) continue;
        faults.push_back(relative + ":" + std::to_string(number) + ": includes \"" + target + "\", but " +
                         module.folder + " does not name " + owner->library + " (" + owner->folder +
                         ") among its dependencies");
      }
    }
  }
  return faults;
}

std::string FindLoop(const ModuleGraph& graph) {
  // Depth-first walk; a module met again while it is still on the path closes a loop.
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string loop;
  std::function<bool(const Module&)> visit = [&](const Module& module) {
    state[module.library] = 1;
    path.push_back(module.library);
    for (const std::string& use : module.uses) {
      const Module* used = graph.ByLibrary(use);
      if (!used) continue;
      // The loop begins where this module stands on the path, and whatever led up to it is
      // dropped. With cc_city and cc_cars on the path, a use of cc_city gives "cc_city -> cc_cars
      // -> cc_city".
      if (state[use] == 1) {
        auto start = std::find(path.begin(), path.end(), use);
        for (auto it = start; it != path.end(); ++it) loop += *it + " -> ";
        loop += use;
        return true;
      }
      if (state[use] == 0 && visit(*used)) return true;
    }
    path.pop_back();
    state[module.library] = 2;
    return false;
  };
  for (const Module& module : graph.modules)
    if (state[module.library] == 0 && visit(module)) return loop;
  return "";
}

}  // namespace cc::codebase
