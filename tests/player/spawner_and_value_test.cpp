// The cartridge spawner's pace while the mouse button is held and let go, and the
// three-number value's equality, hash and conversions.
#include <gtest/gtest.h>

#include <tuple>
#include <unordered_set>

#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "player/fp_shooting.h"
#include "player/new_struct.h"

namespace cc {
namespace {

int CountNamed(Engine& engine, const std::string& name) {
  int n = 0;
  for (auto& object : engine.objects())
    if (object->name.rfind(name, 0) == 0) ++n;  // the template and its copies
  return n;
}

TEST(CartridgeSpawner, OneAtOnceThenOneAPauseAndALetGoDoesNotCutTheWait) {
  Engine engine;
  GameObject* cartridge = engine.CreateObject("Cartridge");
  GameObject* spawn = engine.CreateObject("Spawn");
  spawn->transform().SetPosition({0, 1, 0});
  spawn->transform().SetEulerAngles({0, 90, 0});  // its right axis points down -Z
  auto* spawner = engine.CreateObject("Gun")->AddComponent<FP_Shooting>();
  spawner->ShootingSlowness = 0.5f;
  spawner->SpawnPositionCar = spawn;
  spawner->Cardridge = cartridge;
  InputState& input = engine.System<InputSystem>().State();

  engine.RunFrames(2);
  EXPECT_EQ(CountNamed(engine, "Cartridge"), 1);  // only the template
  input.PressKey(KeyCode::Mouse0);
  engine.RunFrames(2);
  ASSERT_EQ(CountNamed(engine, "Cartridge"), 2);
  GameObject* copy = engine.objects().back().get();
  EXPECT_NEAR(copy->transform().position().z, -1, 1e-4f);
  EXPECT_NEAR(copy->transform().position().y, 1, 1e-4f);

  engine.RunSeconds(0.55f);  // one pause and a frame: the second copy
  EXPECT_EQ(CountNamed(engine, "Cartridge"), 3);

  input.ReleaseKey(KeyCode::Mouse0);  // let go during the wait
  engine.RunSeconds(1.5f);
  EXPECT_EQ(CountNamed(engine, "Cartridge"), 3);  // the wait ran out; nothing is held now
  input.PressKey(KeyCode::Mouse0);
  engine.RunFrames(2);
  EXPECT_EQ(CountNamed(engine, "Cartridge"), 4);
}

TEST(ThreeNumbers, EqualityHashAndConversions) {
  NewStruct a(1, 2, 3);
  EXPECT_EQ(a, NewStruct(1, 2, 3));
  EXPECT_NE(a, NewStruct(3, 2, 1));
  EXPECT_EQ(std::hash<NewStruct>{}(a), std::hash<NewStruct>{}(NewStruct(1, 2, 3)));
  std::unordered_set<NewStruct> set{a, NewStruct(3, 2, 1), NewStruct(2, 1, 3), NewStruct(1, 2, 3)};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_NE(a.GetHashCode(), NewStruct(3, 2, 1).GetHashCode());

  std::tuple<int32_t, int32_t, int32_t> t = a;
  EXPECT_EQ(t, std::make_tuple(1, 2, 3));
  NewStruct back = std::make_tuple(7, -8, 9);
  auto [x, y, z] = back;
  EXPECT_EQ(x + y + z, 8);
  int32_t p, q, r;
  back.Deconstruct(p, q, r);
  EXPECT_EQ(std::make_tuple(p, q, r), std::make_tuple(7, -8, 9));
}

}  // namespace
}  // namespace cc
