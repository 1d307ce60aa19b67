// The module graph: every module includes only its own headers and those of the modules it
// declares, the declared graph has no loop, the engine uses no game code, and only the window's
// modules use the window's modules. The check runs
// over the real tree and, to show it can fail, over a small tree with one of each fault.
#include "codebase/module_graph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace cc::codebase {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(ModuleGraph, TheTreeKeepsToTheDeclaredGraph) {
  ModuleGraph graph = ReadModuleGraph(CITYCALL_BUILD_DIR "/module_graph.txt");
  ASSERT_EQ(graph.error, "");
  // The graph names the modules of both layers, so an empty or partial file cannot pass.
  for (const char* library : {"cc_core", "cc_physics", "cc_missions", "cc_vehicles", "cc_gametypes"})
    EXPECT_NE(graph.ByLibrary(library), nullptr) << library;
  EXPECT_EQ(FindLoop(graph), "");
  std::vector<std::string> faults = CheckIncludes(graph, CITYCALL_SOURCE_DIR);
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(ModuleGraph, TheCheckNamesEveryKindOfFault) {
  test::TempDir tree;
  tree.Write("graph.txt",
             "# module folder [WINDOWED] dependencies...\n"
             "cc_core engine/core\n"
             "cc_sound engine/sound cc_core cc_city\n"  // engine using game code
             "cc_window engine/window WINDOWED cc_core\n"
             "cc_city city cc_core cc_cars\n"
             "cc_cars cars cc_core cc_city cc_gone cc_window\n");  // a loop, a missing module, the window
  tree.Write("engine/core/core.h", "#pragma once\n");
  tree.Write("engine/window/window.h", "#pragma once\n");
  tree.Write("engine/sound/sound.cpp", "#include \"engine/core/core.h\"\n#include <vector>\n");
  tree.Write("city/city.cpp",
             "#include \"city/city.h\"\n"
             "#include \"engine/core/core.h\"\n"
             "#include \"cars/car.h\"\n"
             "  #  include \"engine/sound/sound.h\"\n"  // not declared by city
             "#include \"json/json.h\"\n");            // a library's header
  tree.Write("city/city.h", "#pragma once\n");
  tree.Write("cars/car.h", "#pragma once\n");

  ModuleGraph graph = ReadModuleGraph(tree.path() / "graph.txt");
  ASSERT_EQ(graph.error, "");
  EXPECT_THAT(CheckIncludes(graph, tree.path()),
              ElementsAre("engine/sound: an engine module may not use game code (city)",
                          "cars: uses cc_gone, which is no module",
                          "cars: uses engine/window, a module of the window, so headless programs would link it",
                          "city/city.cpp:4: includes \"engine/sound/sound.h\", but city does not name cc_sound "
                          "(engine/sound) among its dependencies"));
  EXPECT_EQ(FindLoop(graph), "cc_city -> cc_cars -> cc_city");
}

TEST(ModuleGraph, AMissingGraphFileIsAnError) {
  test::TempDir tree;
  EXPECT_THAT(ReadModuleGraph(tree.path() / "graph.txt").error, HasSubstr("cannot read"));
}

}  // namespace
}  // namespace cc::codebase
