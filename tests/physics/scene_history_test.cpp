// A seeded run plays a scene the same whatever scenes it loaded before: the physics world,
// which lives as long as the engine, starts each scene from the state a run starts in.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// A heap of boxes tumbling onto each other and a ramp, and a yard of still boxes with a few
// bodies dropped among them.
std::string Heap() {
  std::ostringstream s;
  s << R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
    {"name": "Ramp", "position": [0, 1, 0], "rotation": [0, 0, 20], "components": [{"type": "BoxCollider", "size": [8, 0.5, 8]}]})";
  for (int i = 0; i < 40; ++i)
    s << R"(, {"name": "Box)" << i << R"(", "position": [)" << (i % 5) * 0.7 - 1.4 << ", " << 3 + i / 5 * 1.1 << ", "
      << (i % 3) * 0.6 - 0.6 << R"(], "rotation": [)" << i * 7 << ", " << i * 13 << R"(, 0],
      "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]})";
  s << "]}";
  return s.str();
}

std::string Yard() {
  std::ostringstream s;
  s << R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]})";
  for (int i = 0; i < 300; ++i)
    s << R"(, {"name": "Post)" << i << R"(", "position": [)" << (i % 20) * 9 - 90 << ", 1, " << (i / 20) * 9 - 70
      << R"(], "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]})";
  for (int i = 0; i < 12; ++i)
    s << R"(, {"name": "Drop)" << i << R"(", "position": [)" << i * 9 - 50 << R"(, 4, 0.5],
      "components": [{"type": "SphereCollider"}, {"type": "Rigidbody"}]})";
  s << "]}";
  return s.str();
}

// Where the heap's boxes lie 4 s after the heap's load, having loaded `before` first.
std::map<std::string, Vector3> HeapAfter(const test::TempDir& dir, const std::vector<std::string>& before) {
  EngineOptions o;
  o.assetsDir = dir.path();
  o.dataDir = dir.path() / "data";
  o.seed = 3;
  o.startScenesAlike = true;
  Engine engine(o);
  std::string error;
  EXPECT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  for (const std::string& scene : before) {
    EXPECT_TRUE(engine.LoadSceneNow(*engine.FindScene(scene), error)) << error;
    engine.RunSeconds(2.5f);
  }
  EXPECT_TRUE(engine.LoadSceneNow(*engine.FindScene("Heap"), error)) << error;
  engine.RunSeconds(4);
  std::map<std::string, Vector3> at;
  for (auto& object : engine.objects())
    if (object->GetComponent<Rigidbody>()) at[object->name] = object->transform().position();
  return at;
}

TEST(SceneHistory, AHeapOfBoxesFallsAlikeAfterOtherScenesAsInAFreshRun) {
  SetLogToStderr(false);
  test::TempDir dir;
  dir.Write("build.json", R"({"scenes": [{"name": "Heap", "file": "heap.json"}, {"name": "Yard", "file": "yard.json"}]})");
  dir.Write("heap.json", Heap());
  dir.Write("yard.json", Yard());
  const auto fresh = HeapAfter(dir, {});
  ASSERT_EQ(fresh.size(), 40u);
  int moved = 0;
  for (const auto& [name, p] : fresh) moved += p.y < 2.5f;
  EXPECT_GT(moved, 30) << "the heap has fallen";
  for (const auto& before : std::vector<std::vector<std::string>>{{"Yard"}, {"Heap", "Yard"}, {"Yard", "Heap", "Yard"}}) {
    const auto after = HeapAfter(dir, before);
    ASSERT_EQ(after.size(), fresh.size());
    for (const auto& [name, p] : fresh) EXPECT_EQ(after.at(name), p) << name << " after " << before.size() << " scenes";
  }
  SetLogToStderr(true);
}

}  // namespace
}  // namespace cc
