// Transforms, angles, the numeric helpers and the random source.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/random.h"

namespace cc {
namespace {

// Compares component by component, so a failure shows which axis is off. The default tolerance
// suits positions and unit vectors; checks on angles in degrees or on settling motion pass a wider
// one.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// These signs fix the convention the other pose checks rest on: +Z is forward, +X is right, +Y is
// up, and a positive yaw carries forward onto right.
TEST(Space, LeftHandedAxesAndEulerOrder) {
  ExpectNear(mathf::Euler(0, 90, 0) * Vector3(0, 0, 1), {1, 0, 0});   // yaw turns forward to right
  ExpectNear(mathf::Euler(90, 0, 0) * Vector3(0, 0, 1), {0, -1, 0});  // pitch turns forward down
  ExpectNear(mathf::Euler(0, 0, 90) * Vector3(1, 0, 0), {0, 1, 0});
  // Z first, then X, then Y.
  Quaternion q = mathf::Euler(30, 45, 60);
  // A quaternion product applies its rightmost factor first, so the roll of 60 stands last here
  // and the yaw of 45 first.
  Quaternion manual = mathf::AngleAxis(45, {0, 1, 0}) * mathf::AngleAxis(30, {1, 0, 0}) * mathf::AngleAxis(60, {0, 0, 1});
  // q and -q are the same rotation, so the dot product may come out as 1 or -1; the absolute value
  // accepts both.
  EXPECT_NEAR(std::fabs(glm::dot(q, manual)), 1.0f, 1e-6);
  // Read back in [0, 360).
  const Vector3 cases[] = {{30, 45, 60}, {-10, -20, -30}, {0, 359.5f, 0}, {80, 200, 10}};
  // Negative inputs come back one turn higher: -10, -20, -30 read as 350, 340, 330. The other rows
  // are in range already and return unchanged.
  const Vector3 expected[] = {{30, 45, 60}, {350, 340, 330}, {0, 359.5f, 0}, {80, 200, 10}};
  for (size_t i = 0; i < 4; ++i) ExpectNear(mathf::EulerAngles(mathf::Euler(cases[i])), expected[i], 2e-3f);
  EXPECT_NEAR(mathf::EulerAngles(mathf::LookRotation({1, 0, 0})).y, 90, 1e-3);
}

TEST(Space, ParentingWithAndWithoutKeepingTheWorldPose) {
  Engine engine;
  GameObject* parent = engine.CreateObject("Parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetRotation(mathf::Euler(0, 90, 0));
  GameObject* child = engine.CreateObject("Child");
  child->transform().SetPosition({10, 0, 5});

  // The child sits 5 ahead of the parent in world space. Undoing the parent's yaw of 90 turns that
  // offset (0, 0, 5) into (-5, 0, 0), and the child's unturned world rotation becomes a local yaw
  // of -90, read back as 270.
  child->transform().SetParent(&parent->transform());  // keeps the world pose
  ExpectNear(child->transform().position(), {10, 0, 5});
  ExpectNear(child->transform().localPosition(), {-5, 0, 0});
  EXPECT_NEAR(child->transform().localEulerAngles().y, 270, 1e-3);

  // Detaching first makes local and world pose the same, so the next line sets a known local
  // position. Kept under the parent, (0, 0, 1) is turned to (1, 0, 0) and added to 10, which gives
  // 11.
  child->transform().SetParent(nullptr);
  child->transform().SetLocalPosition({0, 0, 1});
  child->transform().SetParent(&parent->transform(), false);  // keeps the local pose
  ExpectNear(child->transform().position(), {11, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});
  ExpectNear(parent->transform().InverseTransformPoint({11, 0, 0}), {0, 0, 1});

  // The parent's scale stretches the child's offset from 1 to 2, so its world x goes from 11 to 12
  // though its local position stays as it was.
  parent->transform().SetLocalScale({2, 2, 2});
  ExpectNear(child->transform().position(), {12, 0, 0});
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  child->transform().SetParent(nullptr);
  EXPECT_TRUE(child->activeInHierarchy()) << "re-parenting refreshes active-in-hierarchy";
}

TEST(Space, WatchedTransformsAreListedOnceWhenThemselvesOrAnAncestorChange) {
  Engine engine;
  GameObject* yard = engine.CreateObject("Yard");
  GameObject* shed = engine.CreateObject("Shed", &yard->transform());
  GameObject* door = engine.CreateObject("Door", &shed->transform());
  GameObject* tree = engine.CreateObject("Tree");
  TransformWatch watch;
  watch.Watch(door->transform());
  watch.Watch(tree->transform());
  // TakeMoved hands over the list and empties it, so each call to names() reports just the changes
  // since the call before.
  auto names = [&] {
    std::vector<std::string> n;
    for (Transform* t : watch.TakeMoved()) n.push_back(t->gameObject().name);
    return n;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(), Names{});
  // Moves of an ancestor and of the object itself, a new parent, a new layer, a touch; twice
  // in a row counts once, in the order they first changed.
  yard->transform().SetPosition({1, 0, 0});
  // The door is listed already through the yard's move, so its own change adds no second entry.
  door->transform().SetLocalScale({2, 2, 2});
  EXPECT_EQ(names(), Names{"Door"});
  tree->transform().SetParent(&shed->transform());
  shed->transform().SetLocalRotation(mathf::Euler(0, 90, 0));
  EXPECT_EQ(names(), (Names{"Tree", "Door"}));
  tree->layer = 5;
  tree->layer = 5;
  door->transform().Touched();
  EXPECT_EQ(names(), (Names{"Tree", "Door"}));
  EXPECT_EQ(tree->layer, 5);
  // Objects nobody watches, and a change of nothing, list nothing.
  yard->layer = 3;
  // The yard's new layer lists neither the door nor the tree below it: a layer, unlike a pose, is
  // not passed down. The tree is given the value it already has.
  tree->layer = 5;
  EXPECT_EQ(names(), Names{});
  // Unwatched, or destroyed while listed, it is gone from the list.
  shed->transform().SetPosition({0, 0, 4});
  watch.Unwatch(tree->transform());
  engine.Destroy(door);
  engine.RunFrames(1);
  EXPECT_EQ(names(), Names{});
  tree->transform().SetPosition({0, 0, 0});
  EXPECT_EQ(names(), Names{});
  EXPECT_FALSE(watch.Watches(tree->transform()));
  // Two watches hear the same change, each once.
  TransformWatch other;
  watch.Watch(tree->transform());
  other.Watch(tree->transform());
  yard->transform().SetPosition({2, 0, 0});
  EXPECT_EQ(names(), Names{"Tree"});
  EXPECT_EQ(other.TakeMoved().size(), 1u);
}

// Differences take the short way, so 10 to 350 is -20. LerpAngle adds half of +20 to 350 and gives
// 360 without wrapping it to 0, while Repeat does wrap: -370 plus two turns is 350.
TEST(Numbers, AngleHelpers) {
  EXPECT_FLOAT_EQ(mathf::DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(mathf::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(mathf::LerpAngle(350, 10, 0.5f), 360);
  EXPECT_FLOAT_EQ(mathf::Repeat(-370, 360), 350);
  EXPECT_FLOAT_EQ(mathf::Repeat(370, 360), 10);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(9, 10, 3), 10);
  EXPECT_FLOAT_EQ(mathf::Lerp(0, 10, 2), 10) << "lerp clamps t";
  EXPECT_FLOAT_EQ(mathf::SmoothStep(0, 1, 0.5f), 0.5f);
  ExpectNear(mathf::MoveTowards(Vector3(0), Vector3(0, 0, 10), 4), {0, 0, 4});
  EXPECT_NEAR(mathf::Angle(mathf::Identity(), mathf::RotateTowards(mathf::Identity(), mathf::Euler(0, 90, 0), 30)), 30, 1e-3);
}

TEST(Numbers, SmoothDampSettlesWithoutOvershoot) {
  // v carries the speed from one call to the next, so it must outlive the loop body. The peak is
  // taken at each step because the final value alone would hide an overshoot that had died away.
  float v = 0, x = 0, peak = 0;
  for (int i = 0; i < 300; ++i) {
    x = mathf::SmoothDamp(x, 10, v, 0.3f, 1.0f / 60);
    peak = std::max(peak, x);
  }
  EXPECT_NEAR(x, 10, 1e-3);
  EXPECT_LE(peak, 10.0f);
  float a = 350, av = 0;
  for (int i = 0; i < 300; ++i) a = mathf::SmoothDampAngle(a, 10, av, 0.2f, 1.0f / 60);
  // The damped angle may end outside one turn, for example at 370, so it is folded into [0, 360)
  // before the comparison.
  EXPECT_NEAR(mathf::Repeat(a, 360), 10, 1e-2) << "the short way round through 360";
  Vector3 p(0), pv(0);
  for (int i = 0; i < 300; ++i) p = mathf::SmoothDamp(p, Vector3(3, 0, 4), pv, 0.2f, 1.0f / 60);
  ExpectNear(p, {3, 0, 4}, 1e-3f);
}

TEST(Numbers, RandomRangesAndSeeding) {
  Random::InitState(42);
  bool sawTop = false;
  for (int i = 0; i < 2000; ++i) {
    // The whole-number range leaves out its upper end and the float range may reach it. Seeing a 2
    // at least once proves that the largest allowed value, 3 - 1, does turn up.
    int n = Random::Range(0, 3);
    EXPECT_TRUE(n >= 0 && n < 3);
    float f = Random::Range(1.0f, 2.0f);
    EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
    Vector3 p = Random::insideUnitSphere();
    EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
    sawTop |= n == 2;
  }
  EXPECT_TRUE(sawTop);
  // An empty range returns its lower end.
  EXPECT_EQ(Random::Range(5, 5), 5);
  Random::InitState(7);
  int a = Random::Range(0, 1000000);
  Random::InitState(7);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

}  // namespace
}  // namespace cc
