// Bodies, colliders, layers, queries and contact reports of the physics world.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/physics/physics_world.h"
#include "vehicle_rigs.h"

namespace cc {
namespace {

using test::kStep;
using test::MakeGround;
using test::Simulate;

// Small builders put bodies and colliders into a PhysicsWorld, and the tests below read the
// outcome back through the `user` numbers given to them. A test builds its own world, moves it on
// in steps of kStep (0.02 s) and compares positions, velocities, query hits or contact reports
// with values worked out by hand. Contact tests advance with RunTally rather than Simulate,
// because the reports have to be collected after each step. The number passed to Dynamic belongs
// to the body, the one passed to Box or Sphere to the collider, and reports and hits carry both
// kinds or the collider's.
BodyId Dynamic(PhysicsWorld& w, glm::vec3 pos, float mass = 1.0f, std::uintptr_t user = 0) {
  BodyDesc d;
  d.position = pos;
  d.mass = mass;
  d.user = user;
  return w.CreateBody(d);
}

BodyId Static(PhysicsWorld& w, glm::vec3 pos) {
  BodyDesc d;
  d.type = BodyType::Static;
  d.position = pos;
  return w.CreateBody(d);
}

// Sets no shape, so it depends on ColliderDesc starting out as a box. Callers that need `center`
// must spell out layer and trigger first.
ColliderId Box(PhysicsWorld& w, BodyId b, glm::vec3 size, std::uintptr_t user, int layer = 0, bool trigger = false,
               glm::vec3 center = glm::vec3(0.0f)) {
  ColliderDesc c;
  c.size = size;
  c.user = user;
  c.layer = layer;
  c.isTrigger = trigger;
  c.center = center;
  return w.AddCollider(b, c);
}

ColliderId Sphere(PhysicsWorld& w, BodyId b, float radius, std::uintptr_t user, int layer = 0, bool trigger = false,
                  glm::vec3 center = glm::vec3(0.0f)) {
  ColliderDesc c;
  c.shape = ShapeType::Sphere;
  c.radius = radius;
  c.user = user;
  c.layer = layer;
  c.isTrigger = trigger;
  c.center = center;
  return w.AddCollider(b, c);
}

// Counts what the world reported, per pair of user handles and phase.
struct Tally {
  // The key holds the lower user number, the higher one, the phase and the trigger flag, so a
  // solid contact and a trigger overlap of the same pair are counted apart.
  std::map<std::tuple<std::uintptr_t, std::uintptr_t, ContactPhase, bool>, int> counts;
  std::vector<ContactEvent> enters;
  // Adds whatever ContactEvents() holds at the moment, so call it once after each Step. A second
  // call without a step between would count the same events twice.
  void Take(const PhysicsWorld& w) {
    for (const ContactEvent& e : w.ContactEvents()) {
      // Either collider may be reported as side A. Sorting puts (2, 1) and (1, 2) under the same
      // key.
      auto a = std::min(e.userA, e.userB), b = std::max(e.userA, e.userB);
      counts[{a, b, e.phase, e.trigger}]++;
      // The counts drop velocity, points and sides, so Enter events are also kept whole for tests
      // that look at them.
      if (e.phase == ContactPhase::Enter) enters.push_back(e);
    }
  }
  // Takes the pair in either order, and gives 0 for a pair that was not reported in that phase.
  // The trigger flag must match too: left out, it asks for solid contacts.
  int Count(std::uintptr_t a, std::uintptr_t b, ContactPhase p, bool trigger = false) const {
    auto it = counts.find({std::min(a, b), std::max(a, b), p, trigger});
    return it == counts.end() ? 0 : it->second;
  }
};

// Rounds the time to whole steps, so 0.5 s is 25 steps even if the float division lands just
// under. Counts add up over repeated calls with the same Tally.
void RunTally(PhysicsWorld& w, Tally& t, float seconds) {
  for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
    w.Step(kStep);
    t.Take(w);
  }
}

// The box's underside starts at y = 1.5 and reaches the ground after about 0.55 s, near step 28 of
// 100. That leaves roughly 70 steps of resting contact, well over the 50 Stay reports asked for.
TEST(PhysicsContacts, LandingBoxEntersOnceStaysThenExitsOnceWhenLifted) {
  PhysicsWorld w;
  MakeGround(w);  // ground collider user 1
  BodyId box = Dynamic(w, {0, 2, 0}, 5.0f, 50);
  Box(w, box, glm::vec3(1.0f), 2);
  Tally t;
  RunTally(w, t, 2.0f);
  ASSERT_EQ(t.Count(1, 2, ContactPhase::Enter), 1);
  EXPECT_GT(t.Count(1, 2, ContactPhase::Stay), 50);
  EXPECT_EQ(t.Count(1, 2, ContactPhase::Exit), 0);
  // This refers into t.enters, so use it only before the next RunTally: another Enter could make
  // the vector reallocate. The ASSERT above guarantees there is a first element.
  const ContactEvent& e = t.enters.front();
  // Both sides are named, with their bodies.
  EXPECT_TRUE((e.userA == 1 && e.userB == 2) || (e.userA == 2 && e.userB == 1));
  // 50 is the body's user number, while 2 is the collider's. Both have to come from the same side
  // of the event.
  EXPECT_EQ(e.userA == 2 ? e.bodyUserA : e.bodyUserB, 50u);
  // Dropped 1.5 m: it meets the ground at about 5.4 m/s, downward relative to it.
  glm::vec3 boxVsGround = e.userA == 2 ? e.relativeVelocity : -e.relativeVelocity;
  // Gravity adds about 0.2 m/s per step, so the tolerance allows for contact being found a step or
  // two early or late.
  EXPECT_NEAR(boxVsGround.y, -5.4f, 0.4f);
  ASSERT_FALSE(e.points.empty());
  // Normals point toward side A, so the sign is turned when the box is side B. Without that the
  // check would depend on the order in which the pair is reported.
  for (const ContactSample& p : e.points) {
    glm::vec3 towardBox = e.userA == 2 ? p.normal : -p.normal;
    EXPECT_GT(towardBox.y, 0.99f);
    EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
  }
  EXPECT_NEAR(w.Position(box).y, 0.5f, 0.02f);

  // Moving the body away by hand must end the contact just as a bounce would: the Exit arrives
  // during the following steps.
  w.SetPose(box, {0, 5, 0}, glm::quat(1, 0, 0, 0));
  w.SetUseGravity(box, false);
  RunTally(w, t, 0.5f);
  EXPECT_EQ(t.Count(1, 2, ContactPhase::Enter), 1);
  EXPECT_EQ(t.Count(1, 2, ContactPhase::Exit), 1);
  // The list covers the latest step only, so long after the Exit it has to be empty.
  EXPECT_TRUE(w.ContactEvents().empty());
}

TEST(PhysicsContacts, EachColliderOfACompoundBodyReportsItsOwnPairs) {
  PhysicsWorld w;
  MakeGround(w);
  // A dumbbell lying along X: a box under its right end, a sphere at its left end
  // resting on a pillar. Only those pairs may be reported.
  BodyId pillar = Static(w, {-2, 0.5f, 0});
  Box(w, pillar, glm::vec3(1.0f), 3);
  BodyId bell = Dynamic(w, {0, 1.6f, 0}, 10.0f);
  // The box's centre is at 1.6 - 1.3 = 0.3 with a half size of 0.3, so it just touches the ground
  // at y = 0. The sphere's centre is at 1.3 with radius 0.3, so it just touches the pillar's top
  // at y = 1.
  Box(w, bell, glm::vec3(0.6f), 10, 0, false, {2, -1.3f, 0});
  Sphere(w, bell, 0.3f, 11, 0, false, {-2, -0.3f, 0});
  Tally t;
  RunTally(w, t, 1.5f);
  EXPECT_EQ(t.Count(1, 10, ContactPhase::Enter), 1);
  EXPECT_EQ(t.Count(3, 11, ContactPhase::Enter), 1);
  EXPECT_EQ(t.Count(1, 11, ContactPhase::Enter), 0);
  EXPECT_EQ(t.Count(3, 10, ContactPhase::Enter), 0);
  // The total catches any further pair or repeated Enter that the four counts above would not
  // show.
  EXPECT_EQ(t.enters.size(), 2u);
}

// The zone spans y = -2 to 2 and the ball has radius 0.25, so they overlap while its centre falls
// from 2.25 to -2.25. That lasts from about 0.60 s to 1.13 s, some 26 steps, and the 2 s run ends
// well clear of it.
TEST(PhysicsContacts, TriggerReportsOverlapOnceEachWayAndNeverPushes) {
  PhysicsWorld w;
  BodyId zone = Static(w, {0, 0, 0});
  Box(w, zone, glm::vec3(4.0f), 7, 0, true);
  BodyId ball = Dynamic(w, {0, 4, 0}, 1.0f);
  Sphere(w, ball, 0.25f, 8);
  Tally t;
  RunTally(w, t, 2.0f);
  EXPECT_EQ(t.Count(7, 8, ContactPhase::Enter, true), 1);
  EXPECT_GT(t.Count(7, 8, ContactPhase::Stay, true), 5);
  EXPECT_EQ(t.Count(7, 8, ContactPhase::Exit, true), 1);
  EXPECT_EQ(t.Count(7, 8, ContactPhase::Enter, false), 0);
  // Free fall all the way through: 2 s at 9.81 m/s².
  EXPECT_NEAR(w.Velocity(ball).y, -19.62f, 0.1f);
  ASSERT_EQ(t.enters.size(), 1u);
  // A trigger's Enter carries no contact points, so code handling these events must not read the
  // first point unchecked.
  EXPECT_TRUE(t.enters[0].points.empty());
}

TEST(PhysicsContacts, TriggerRidingOnAMovingBodyMeetsStaticAndMovingColliders) {
  PhysicsWorld w;
  MakeGround(w);
  // A car-like body carrying a trigger volume drives past a static post and a
  // kinematic marker, both inside its reach for a while.
  BodyDesc d;
  d.position = {-10, 0.5f, 0};
  d.useGravity = false;
  d.canSleep = false;
  BodyId car = w.CreateBody(d);
  Box(w, car, glm::vec3(1.0f), 20);
  // The trigger reaches up to y = 2.0 while the solid box stops at 1.0. Post and marker begin at y
  // = 1.55, so the trigger sweeps through them and the solid box passes below.
  Box(w, car, glm::vec3(3.0f), 21, 0, true);
  BodyId post = Static(w, {0, 1.8f, 0});
  Box(w, post, glm::vec3(0.5f), 30);
  BodyDesc k;
  k.type = BodyType::Kinematic;
  k.position = {5, 1.8f, 0};
  BodyId marker = w.CreateBody(k);
  Box(w, marker, glm::vec3(0.5f), 31);
  // At 5 m/s the trigger overlaps the post while the car is within 1.75 m of it, from about 1.65 s
  // to 2.35 s. The marker follows from about 2.65 s to 3.35 s.
  w.SetVelocity(car, {5, 0, 0});
  Tally t;
  RunTally(w, t, 5.0f);
  EXPECT_EQ(t.Count(21, 30, ContactPhase::Enter, true), 1);
  EXPECT_EQ(t.Count(21, 30, ContactPhase::Exit, true), 1);
  EXPECT_EQ(t.Count(21, 31, ContactPhase::Enter, true), 1);
  EXPECT_EQ(t.Count(21, 31, ContactPhase::Exit, true), 1);
  // Its own solid box never counts as touching its own trigger.
  EXPECT_EQ(t.Count(20, 21, ContactPhase::Enter, true), 0);
  // 5 m/s for 5 s from x = -10 gives 15, which shows that nothing along the way slowed the car.
  EXPECT_NEAR(w.Position(car).x, 15.0f, 0.1f);
}

TEST(PhysicsContacts, DisabledOrRemovedColliderEndsItsContactsWithAnExit) {
  PhysicsWorld w;
  MakeGround(w);
  BodyId a = Dynamic(w, {-3, 0.5f, 0});
  ColliderId ca = Box(w, a, glm::vec3(1.0f), 2);
  BodyId b = Dynamic(w, {3, 0.5f, 0});
  Box(w, b, glm::vec3(1.0f), 3);
  Tally t;
  RunTally(w, t, 0.5f);
  ASSERT_EQ(t.Count(1, 2, ContactPhase::Enter), 1);
  ASSERT_EQ(t.Count(1, 3, ContactPhase::Enter), 1);
  // Both contacts end between steps, one by switching off the collider and one by destroying the
  // body. The Exit still has to come in the steps after, and still name user 3 although its body
  // is gone.
  w.SetColliderEnabled(ca, false);
  w.DestroyBody(b);
  EXPECT_FALSE(w.IsValid(b));
  RunTally(w, t, 0.5f);
  EXPECT_EQ(t.Count(1, 2, ContactPhase::Exit), 1);
  EXPECT_EQ(t.Count(1, 3, ContactPhase::Exit), 1);
  // Without its collider the body falls through the ground.
  EXPECT_LT(w.Position(a).y, -0.5f);
  w.SetColliderEnabled(ca, true);
  // By now the body is under the ground and falling at about 4.9 m/s. Both pose and velocity must
  // be put back, or it would hit the ground at speed or start below it.
  w.SetPose(a, {-3, 0.5f, 0}, glm::quat(1, 0, 0, 0));
  w.SetVelocity(a, glm::vec3(0.0f));
  RunTally(w, t, 0.5f);
  // The tally runs through the whole test, so 2 means the first landing plus this one.
  EXPECT_EQ(t.Count(1, 2, ContactPhase::Enter), 2);
  EXPECT_NEAR(w.Position(a).y, 0.5f, 0.02f);
}

TEST(PhysicsLayers, CollisionMatrixLetsALayerPassThroughAnother) {
  PhysicsWorld w;
  MakeGround(w);  // layer 0
  BodyId ghost = Dynamic(w, {-2, 1, 0});
  Box(w, ghost, glm::vec3(1.0f), 2, 8);
  BodyId solid = Dynamic(w, {2, 1, 0});
  Box(w, solid, glm::vec3(1.0f), 3, 9);
  // Set as (8, 0) and read as (0, 8), then switched back on the other way round: the order of the
  // two layers must not matter.
  w.SetLayerCollision(8, 0, false);
  EXPECT_FALSE(w.LayersCollide(0, 8));
  EXPECT_TRUE(w.LayersCollide(9, 0));
  Simulate(w, 1.0f);
  EXPECT_LT(w.Position(ghost).y, -1.0f);
  EXPECT_NEAR(w.Position(solid).y, 0.5f, 0.02f);
  // Switched back on, the next body on layer 8 lands again.
  w.SetLayerCollision(0, 8, true);
  // After a second of falling the ghost is near y = -3.9 at 9.8 m/s, so it needs a new pose and
  // zero velocity before it can land.
  w.SetPose(ghost, {-2, 1, 0}, glm::quat(1, 0, 0, 0));
  w.SetVelocity(ghost, glm::vec3(0.0f));
  Simulate(w, 1.0f);
  EXPECT_NEAR(w.Position(ghost).y, 0.5f, 0.02f);
}

// A row of thin walls along +X at x = 2, 4, 6, 8: layer 9, layer 0, layer 2, a trigger.
struct RayScene {
  PhysicsWorld w;
  // The walls are 0.2 thick, so their near faces lie at x = 1.9, 3.9, 5.9 and 7.9, with users 10
  // to 13 in that order. Only the last, user 13, is a trigger.
  RayScene() {
    const int layers[] = {9, 0, 2, 0};
    for (int i = 0; i < 4; ++i) {
      BodyId wall = Static(w, {2.0f * (i + 1), 0, 0});
      Box(w, wall, {0.2f, 4, 4}, 10 + i, layers[i], i == 3);
    }
  }
};

TEST(PhysicsQueries, RaycastHonoursLayerMaskAndTriggerFlag) {
  struct Case {
    const char* what;
    std::uint32_t mask;
    bool hitTriggers;
    std::uintptr_t expected;  // 0: no hit
    float distance;
  };
  const Case cases[] = {
      {"default mask stops at the layer-9 wall", kDefaultRaycastLayers, true, 10, 1.9f},
      {"a mask without layer 9 goes through it", ~(1u << 9), true, 11, 3.9f},
      {"only layer 2 is asked for", 1u << 2, true, 12, 5.9f},
      {"layer 0 without triggers", 1u << 0, false, 11, 3.9f},
      {"a layer nothing lies on", 1u << 31, true, 0, 0},
  };
  RayScene s;
  for (const Case& c : cases) {
    auto hit = s.w.Raycast({0, 0, 0}, {1, 0, 0}, std::numeric_limits<float>::infinity(), c.mask, c.hitTriggers);
    // 0 can stand for no hit because the walls' users start at 10.
    if (c.expected == 0) {
      EXPECT_FALSE(hit.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << c.what;
    EXPECT_EQ(hit->user, c.expected) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit->point.x, c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f) << c.what;
  }
  // The default mask skips layer 2 even when it is the only thing in the way.
  auto behind = s.w.Raycast({5, 0, 0}, {1, 0, 0});
  // From x = 5 the next wall is on layer 2, which the default mask leaves out. The ray goes on to
  // the trigger at 7.9, and with triggers refused as well it finds nothing.
  ASSERT_TRUE(behind.has_value());
  EXPECT_EQ(behind->user, 13u);
  EXPECT_FALSE(s.w.Raycast({5, 0, 0}, {1, 0, 0}, 100.0f, kDefaultRaycastLayers, false).has_value());
  // Limited length.
  EXPECT_FALSE(s.w.Raycast({0, 0, 0}, {1, 0, 0}, 1.8f).has_value());
}

TEST(PhysicsQueries, RaycastAllListsEveryHitNearestFirst) {
  RayScene s;
  // kAllLayers is needed for four hits: the default mask would leave out the layer-2 wall.
  auto all = s.w.RaycastAll({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers);
  ASSERT_EQ(all.size(), 4u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].user, 10 + i);
    EXPECT_NEAR(all[i].distance, 2.0f * (i + 1) - 0.1f, 1e-3f);
  }
  // The mask drops the layer-9 wall and the flag drops the trigger. Layer 2 stays in, since a mask
  // built by hand does not exclude it.
  auto noNine = s.w.RaycastAll({0, 0, 0}, {1, 0, 0}, 100.0f, ~(1u << 9), false);
  ASSERT_EQ(noNine.size(), 2u);
  EXPECT_EQ(noNine[0].user, 11u);
  EXPECT_EQ(noNine[1].user, 12u);
}

TEST(PhysicsQueries, RayStartingInsideAColliderDoesNotHitIt) {
  PhysicsWorld w;
  BodyId a = Static(w, {0, 0, 0});
  Box(w, a, glm::vec3(2.0f), 1);
  BodyId b = Static(w, {5, 0, 0});
  Box(w, b, glm::vec3(1.0f), 2);
  // The origin is the centre of the first box, and its far face at x = 1 must not count on the way
  // out. The hit is the second box, at x = 4.5.
  auto hit = w.Raycast({0, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->user, 2u);
}

TEST(PhysicsQueries, RayLooksPastTheBodyItIsToldToIgnore) {
  PhysicsWorld w;
  BodyDesc d;
  d.position = {0, 0, 0};
  d.useGravity = false;
  BodyId car = w.CreateBody(d);
  Box(w, car, {2, 1, 1}, 1);                         // the body the ray starts against
  Box(w, car, {0.5f, 0.5f, 0.5f}, 2, 0, false, {-2, 0, 0});  // a second collider of it, behind
  BodyId wall = Static(w, {-5, 0, 0});
  Box(w, wall, glm::vec3(1.0f), 3);
  auto own = w.Raycast({1.5f, 0, 0}, {-1, 0, 0}, 10.0f);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->user, 1u);
  // Ignoring works on the whole body, so both of its colliders are skipped. The wall's near face
  // is at x = -4.5, which is 6 m from the start at 1.5.
  auto past = w.Raycast({1.5f, 0, 0}, {-1, 0, 0}, 10.0f, kDefaultRaycastLayers, true, car);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->user, 3u);
  EXPECT_NEAR(past->distance, 6.0f, 1e-3f);
  // 5 m ends at x = -3.5, beyond both of the car's colliders but short of the wall, so a hit here
  // could only be one that should have been ignored.
  EXPECT_FALSE(w.Raycast({1.5f, 0, 0}, {-1, 0, 0}, 5.0f, kDefaultRaycastLayers, true, car).has_value());
}

// Many static and moving colliders, a long street of them in a row as a city loads them:
// whatever order the world's trees keep them in, the closest hit of a ray is the first of
// all its hits, and of two at the same distance the older collider.
TEST(PhysicsQueries, ClosestHitIsTheFirstOfAllHitsAmongManyColliders) {
  PhysicsWorld w;
  std::uintptr_t user = 1;
  for (int i = 0; i < 400; ++i) {
    // A grid of 40 by 10 at 3 m spacing, with every third collider a sphere and the boxes in four
    // sizes, so that neighbours differ.
    BodyId b = Static(w, {static_cast<float>(i % 40) * 3.0f, 0, static_cast<float>(i / 40) * 3.0f});
    if (i % 3 == 0)
      Sphere(w, b, 0.6f, user++);
    else
      Box(w, b, glm::vec3(0.8f + 0.1f * static_cast<float>(i % 4)), user++);
  }
  for (int i = 0; i < 60; ++i) {
    BodyId b = Dynamic(w, {static_cast<float>(i) * 2.0f, 1.5f, 15.0f});
    Box(w, b, glm::vec3(1.0f), user++);
  }
  MakeGround(w);
  // Stepping moves the dynamic boxes away from where they were created, so the rays also test
  // colliders whose places have been updated.
  Simulate(w, 0.5f);
  int hits = 0;
  for (int k = 0; k < 300; ++k) {
    const float t = static_cast<float>(k);
    // Origin, direction and reach come from the ray's index alone, so a failing ray number names
    // the same ray on the next run.
    const glm::vec3 from{std::fmod(t * 7.3f, 120.0f), 0.2f + std::fmod(t * 0.37f, 2.0f), std::fmod(t * 3.1f, 30.0f)};
    const glm::vec3 dir{std::cos(t), std::sin(t * 0.7f) * 0.3f, std::sin(t)};
    const float reach = 2.0f + std::fmod(t, 25.0f);
    auto first = w.Raycast(from, dir, reach, kAllLayers);
    auto all = w.RaycastAll(from, dir, reach, kAllLayers);
    // Stops the test if the two queries disagree on whether anything was hit, so front() below is
    // not called on an empty list.
    ASSERT_EQ(first.has_value(), !all.empty()) << "ray " << k;
    if (!first) continue;
    ++hits;
    EXPECT_EQ(first->user, all.front().user) << "ray " << k;
    EXPECT_FLOAT_EQ(first->distance, all.front().distance) << "ray " << k;
  }
  // Guards against a run in which nearly all rays miss and the comparisons above prove little.
  EXPECT_GT(hits, 100);

  // Two boxes overlapping in height with their near faces level: where a ray meets both
  // faces at once it takes the older box.
  BodyId older = Static(w, {0, 10, 5});
  Box(w, older, glm::vec3(1.0f), 900, 0, false, {0, 0.3f, 0});
  BodyId newer = Static(w, {0, 10, 5});
  Box(w, newer, glm::vec3(1.0f), 901, 0, false, {0, -0.3f, 0});
  // The older box covers y = 9.8 to 10.8 and the newer one 9.2 to 10.2, both with a near face at z
  // = 4.5. At 10.0 the ray meets both, at 10.5 only the older, at 9.5 only the newer.
  const std::pair<float, std::uintptr_t> heights[] = {{10.0f, 900}, {10.5f, 900}, {9.5f, 901}};
  for (auto [y, expected] : heights) {
    auto hit = w.Raycast({0, y, 0}, {0, 0, 1}, 20.0f, kAllLayers);
    ASSERT_TRUE(hit.has_value()) << y;
    EXPECT_EQ(hit->user, expected) << y;
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f) << y;
  }
}

TEST(PhysicsQueries, SphereCastAndOverlapFindWhatARayMisses) {
  PhysicsWorld w;
  BodyId post = Static(w, {10, 0.6f, 0});  // its edge is 0.35 off the ray line
  Box(w, post, {0.5f, 0.5f, 0.5f}, 1);
  BodyId hidden = Static(w, {10, -0.6f, 0});
  Box(w, hidden, {0.5f, 0.5f, 0.5f}, 2, kIgnoreRaycastLayer);
  EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}).has_value());
  // The 0.5 sphere reaches the post's lower edge at y = 0.35 when its centre is at about x = 9.39.
  // The second box is just as close but on the ignored layer, so it must not be reported.
  auto hit = w.SphereCast({0, 0, 0}, 0.5f, {1, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->user, 1u);
  // The sphere touches the post's near face at x = 9.75, so its centre stops short of it.
  EXPECT_GT(hit->distance, 9.0f);
  EXPECT_LT(hit->distance, 9.75f);
  EXPECT_NEAR(hit->point.x, 9.75f, 0.05f);
  EXPECT_FALSE(w.SphereCast({0, 0, 0}, 0.2f, {1, 0, 0}).has_value());

  struct Case {
    glm::vec3 center;
    float radius;
    std::uint32_t mask;
    std::vector<std::uintptr_t> expected;
  };
  const Case cases[] = {
      {{10, 0, 0}, 0.5f, kDefaultRaycastLayers, {1}},
      {{10, 0, 0}, 0.5f, kAllLayers, {1, 2}},
      {{10, 0, 0}, 0.3f, kAllLayers, {}},
      {{10, 0.6f, 0}, 0.1f, kAllLayers, {1}},  // wholly inside
      {{0, 0, 0}, 3.0f, kAllLayers, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uintptr_t> got;
    for (ColliderId id : w.OverlapSphere(c.center, c.radius, c.mask)) got.push_back(w.ColliderUser(id));
    // The vectors are compared in order, so {1, 2} also requires the older collider to be listed
    // first.
    EXPECT_EQ(got, c.expected) << c.center.x << "," << c.center.y << " r " << c.radius;
  }
}

TEST(PhysicsQueries, QueriesSeeBodiesWhereTheyAreAfterAStep) {
  PhysicsWorld w;
  BodyDesc d;
  d.position = {0, 0, 0};
  d.useGravity = false;
  BodyId mover = w.CreateBody(d);
  Box(w, mover, glm::vec3(1.0f), 5);
  w.SetVelocity(mover, {10, 0, 0});
  Simulate(w, 1.0f);  // now at x = 10
  auto hit = w.Raycast({10, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->user, 5u);
  // The place the body started from must be empty. A query tree still holding the old bounds would
  // be caught here or by the hit above.
  EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, -1, 0}).has_value());
  ASSERT_EQ(w.OverlapSphere({10, 0, 0}, 0.2f).size(), 1u);
}

TEST(PhysicsBodies, ForceModesChangeVelocityByTheirRule) {
  struct Case {
    ForceMode mode;
    glm::vec3 value;
    glm::vec3 expected;  // velocity after one 0.02 s step, 4 kg body
  };
  // For the 4 kg body: 40 N gives 40 / 4 · 0.02 = 0.2 m/s, and an acceleration of 10 gives the
  // same whatever the mass. An impulse of 8 gives 8 / 4 = 2, and a velocity change is taken as it
  // stands.
  const Case cases[] = {
      {ForceMode::Force, {40, 0, 0}, {0.2f, 0, 0}},
      {ForceMode::Acceleration, {10, 0, 0}, {0.2f, 0, 0}},
      {ForceMode::Impulse, {0, 8, 0}, {0, 2, 0}},
      {ForceMode::VelocityChange, {0, 0, 3}, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    PhysicsWorld w;
    BodyDesc d;
    d.mass = 4.0f;
    d.useGravity = false;
    d.angularDrag = 0.0f;
    BodyId b = w.CreateBody(d);
    Box(w, b, glm::vec3(1.0f), 1);
    w.AddForce(b, c.value, c.mode);
    w.Step(kStep);
    glm::vec3 v = w.Velocity(b);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << int(c.mode);
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << int(c.mode);
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << int(c.mode);
    // Forces last one step; impulses are kept.
    w.Step(kStep);
    // A force still acting in the second step would double the first two cases to 0.4 m/s.
    EXPECT_NEAR(glm::length(w.Velocity(b)), glm::length(c.expected), 1e-4f);
  }
}

TEST(PhysicsBodies, TorqueModesAndAngularVelocityInDegrees) {
  PhysicsWorld w;
  BodyDesc d;
  d.mass = 6.0f;
  d.useGravity = false;
  d.angularDrag = 0.0f;
  BodyId b = w.CreateBody(d);
  Box(w, b, glm::vec3(1.0f), 1);  // inertia 1 kg·m² about every axis
  EXPECT_NEAR(w.InertiaTensor(b).y, 1.0f, 1e-5f);
  // The units differ by mode: a velocity change is given in degrees per second, as AngularVelocity
  // reports it, while the impulse below is in N·m·s and so needs radians.
  w.AddTorque(b, {0, 90, 0}, ForceMode::VelocityChange);
  w.Step(kStep);
  EXPECT_NEAR(w.AngularVelocity(b).y, 90.0f, 1e-3f);
  w.AddTorque(b, {0, glm::radians(90.0f), 0}, ForceMode::Impulse);  // 1 kg·m²: +90 deg/s
  w.Step(kStep);
  EXPECT_NEAR(w.AngularVelocity(b).y, 180.0f, 1e-2f);
  // Two steps are already done, so 48 more make one second. The yaw ends at 1.8 + 176.4 = 178.2
  // degrees, just under the 180 at which YawDegrees would wrap to negative.
  Simulate(w, 1.0f - 2 * kStep);
  // A second's spin at 90 deg/s then 180 deg/s: yaw at about 90·0.02 + 180·0.98.
  EXPECT_NEAR(test::YawDegrees(w.Rotation(b)), 90.0f * 0.02f + 180.0f * 0.98f, 1.0f);
}

TEST(PhysicsBodies, FrozenAxesStayFrozenUnderOffCentreHits) {
  PhysicsWorld w;
  BodyDesc d;
  d.useGravity = true;
  d.constraints = kFreezeRotationX | kFreezeRotationZ | kFreezePositionY;
  BodyId b = w.CreateBody(d);
  Box(w, b, glm::vec3(1.0f), 1);
  // The push at (0.5, 0.5, 0) gives a turning impulse of (2.5, -2.5, 0). The X part is frozen and
  // must vanish, leaving a negative spin about Y.
  w.AddForceAtPosition(b, {0, 0, 5}, {0.5f, 0.5f, 0}, ForceMode::Impulse);
  Simulate(w, 1.0f);
  glm::vec3 spin = w.AngularVelocity(b);
  // Compared exactly, not within a tolerance: a frozen axis has to stay at zero, or small errors
  // would add up to a lean over time.
  EXPECT_EQ(spin.x, 0.0f);
  EXPECT_EQ(spin.z, 0.0f);
  EXPECT_LT(spin.y, -10.0f);  // the free axis turns: a push forward at the right side yaws left
  EXPECT_EQ(w.Position(b).y, 0.0f);
  EXPECT_GT(w.Position(b).z, 4.0f);
}

TEST(PhysicsBodies, DragSlowsByItsShareEachStep) {
  PhysicsWorld w;
  BodyDesc d;
  d.useGravity = false;
  d.drag = 0.5f;
  BodyId b = w.CreateBody(d);
  Box(w, b, glm::vec3(1.0f), 1);
  w.SetVelocity(b, {10, 0, 0});
  Simulate(w, 1.0f);
  // Each step keeps 1 - 0.5 · 0.02 = 0.99 of the speed, so 50 steps leave about 6.05 m/s. Smooth
  // exponential decay would give 6.07, which the tolerance is tight enough to tell apart.
  EXPECT_NEAR(w.Velocity(b).x, 10.0f * std::pow(1.0f - 0.5f * kStep, 50.0f), 0.01f);
}

TEST(PhysicsBodies, CentreOfMassFollowsCollidersUntilSet) {
  PhysicsWorld w;
  BodyDesc d;
  d.useGravity = false;
  d.angularDrag = 0.0f;
  BodyId b = w.CreateBody(d);
  Box(w, b, glm::vec3(1.0f), 1, 0, false, {1, 0, 0});
  Box(w, b, glm::vec3(1.0f), 2, 0, false, {-1, 0, 0});
  Box(w, b, glm::vec3(1.0f), 3, 0, false, {-1, 1, 0});
  Box(w, b, glm::vec3(1.0f), 4, 0, true, {10, 10, 10});  // triggers weigh nothing
  // Three boxes of equal size average to x = (1 - 1 - 1) / 3 and y = (0 + 0 + 1) / 3. Counting the
  // trigger as a fourth would pull x up to 2.25.
  EXPECT_NEAR(w.CenterOfMass(b).x, -1.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(w.CenterOfMass(b).y, 1.0f / 3.0f, 1e-5f);
  w.SetCenterOfMass(b, {0, -0.5f, 0});
  EXPECT_EQ(w.CenterOfMass(b), glm::vec3(0, -0.5f, 0));
  // A push through the centre of mass moves without turning.
  w.AddForceAtPosition(b, {0, 0, 3}, w.WorldCenterOfMass(b), ForceMode::Impulse);
  Simulate(w, 1.0f);
  EXPECT_LT(glm::length(w.AngularVelocity(b)), 1e-3f);
  EXPECT_NEAR(w.Position(b).z, 3.0f, 0.01f);
  EXPECT_NEAR(w.Position(b).y, 0.0f, 1e-4f);
  // Drops the value set by hand and goes back to the one worked out from the colliders.
  w.ResetCenterOfMass(b);
  EXPECT_NEAR(w.CenterOfMass(b).x, -1.0f / 3.0f, 1e-5f);
}

TEST(PhysicsBodies, KinematicBodyFollowsItsMovesPushesAndSwitchesToDynamic) {
  PhysicsWorld w;
  MakeGround(w);
  BodyDesc k;
  k.type = BodyType::Kinematic;
  k.position = {-3, 0.5f, 0};
  BodyId pusher = w.CreateBody(k);
  Box(w, pusher, glm::vec3(1.0f), 2);
  BodyId crate = Dynamic(w, {0, 0.5f, 0}, 2.0f);
  Box(w, crate, glm::vec3(1.0f), 3);
  Simulate(w, 0.5f);
  EXPECT_NEAR(w.Position(pusher).y, 0.5f, 1e-5f);  // no gravity on a kinematic body
  // Drive it at 2 m/s into the crate.
  glm::vec3 p = w.Position(pusher);
  for (int i = 0; i < 100; ++i) {
    p.x += 2.0f * kStep;
    // The target is given before each Step, and the step carries the body there. The velocity
    // comes from that motion: 0.04 m in 0.02 s is the 2 m/s checked below.
    w.MoveKinematic(pusher, p, glm::quat(1, 0, 0, 0));
    w.Step(kStep);
  }
  EXPECT_NEAR(w.Position(pusher).x, 1.0f, 1e-4f);
  EXPECT_NEAR(w.Velocity(pusher).x, 2.0f, 1e-3f);
  // The pusher's front face ends at x = 1.5, so a crate of half size 0.5 pushed ahead of it has
  // its centre at 2.0 or beyond.
  EXPECT_GT(w.Position(crate).x, 1.9f);  // pushed ahead of it
  // Dynamic: it falls when the ground goes away from under it.
  w.SetKinematic(pusher, false);
  EXPECT_FALSE(w.IsKinematic(pusher));
  w.SetPose(pusher, {-10, 5, 0}, glm::quat(1, 0, 0, 0));
  Simulate(w, 0.5f);
  EXPECT_LT(w.Position(pusher).y, 4.0f);
  // And kinematic again: it stays where it is.
  w.SetKinematic(pusher, true);
  glm::vec3 held = w.Position(pusher);
  Simulate(w, 0.5f);
  EXPECT_EQ(w.Position(pusher), held);
  // It was falling at about 4.9 m/s when switched, and none of that speed may remain.
  EXPECT_EQ(w.Velocity(pusher), glm::vec3(0.0f));
}

TEST(PhysicsColliders, RunTimeResizeMovesWhatRestsOnIt) {
  PhysicsWorld w;
  MakeGround(w);
  BodyId ball = Dynamic(w, {0, 0.5f, 0});
  ColliderId sphere = Sphere(w, ball, 0.5f, 2);
  BodyId pill = Dynamic(w, {3, 1.0f, 0});
  ColliderDesc c;
  c.shape = ShapeType::Capsule;
  c.radius = 0.25f;
  c.height = 2.0f;
  ColliderId capsule = w.AddCollider(pill, c);
  // Keeps the capsule upright; if it tipped over, the heights checked below would mean nothing.
  w.SetConstraints(pill, kFreezeRotation);
  Simulate(w, 0.5f);
  EXPECT_NEAR(w.Position(ball).y, 0.5f, 0.02f);
  EXPECT_NEAR(w.Position(pill).y, 1.0f, 0.02f);
  // The ball now reaches 0.5 m into the ground and has to be pushed up to its new radius. The
  // capsule's lower end is lifted to y = 1, so that body has to drop, even if it had come to rest.
  w.SetSphereRadius(sphere, 1.0f);
  w.SetCapsule(capsule, 0.25f, 1.0f);
  w.SetColliderCenter(capsule, {0, 0.5f, 0});
  Simulate(w, 1.5f);
  EXPECT_NEAR(w.Position(ball).y, 1.0f, 0.02f);
  // Half the height, lifted by half a metre inside the body: the body sinks to 0.
  EXPECT_NEAR(w.Position(pill).y, 0.0f, 0.02f);
  EXPECT_EQ(w.Describe(sphere)->radius, 1.0f);
}

TEST(PhysicsColliders, MeshGroundCarriesBodiesAndBadMeshesAreRefused) {
  PhysicsWorld w;
  BodyId floor = Static(w, {0, 0, 0});
  ColliderDesc m;
  m.shape = ShapeType::Mesh;
  m.vertices = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
  // Two triangles make the square. Both are wound so that (b - a) × (c - a) points up, the side
  // the ball lands on and the ray comes from.
  m.indices = {0, 1, 2, 0, 2, 3};
  m.user = 9;
  ASSERT_TRUE(w.AddCollider(floor, m));
  BodyId ball = Dynamic(w, {2, 2, 3});
  Sphere(w, ball, 0.5f, 2);
  Simulate(w, 2.0f);
  EXPECT_NEAR(w.Position(ball).y, 0.5f, 0.02f);
  auto hit = w.Raycast({5, 10, 5}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->user, 9u);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);

  struct Case {
    ColliderDesc desc;
    BodyType body;
    const char* fragment;
  };
  // Each bad description differs from a usable one in a single point, so the message found can
  // only be about that point.
  ColliderDesc outOfRange = m;
  outOfRange.indices = {0, 1, 7};
  ColliderDesc partial = m;
  partial.indices = {0, 1};
  ColliderDesc badBox;
  badBox.size = {1, 0, 1};
  ColliderDesc badLayer;
  badLayer.layer = 32;
  const Case cases[] = {
      {outOfRange, BodyType::Static, "out of range"},
      {partial, BodyType::Static, "whole triangles"},
      {m, BodyType::Dynamic, "static body"},
      {badBox, BodyType::Dynamic, "box size"},
      {badLayer, BodyType::Static, "layer"},
  };
  BodyId dyn = Dynamic(w, {0, 10, 0});
  for (const Case& c : cases) {
    // The check needs the body type because the same mesh is accepted on a static body and refused
    // on a dynamic one. Only a fragment of the message is compared, so its wording may change
    // around it.
    std::string why = PhysicsWorld::CheckCollider(c.desc, c.body);
    EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
    // Refusal shows as a handle that tests false, so callers can check the result of AddCollider
    // directly.
    EXPECT_FALSE(w.AddCollider(c.body == BodyType::Static ? floor : dyn, c.desc)) << c.fragment;
  }
  EXPECT_EQ(PhysicsWorld::CheckCollider(m, BodyType::Static), "");
}

TEST(PhysicsBodies, StaleHandlesAreHarmless) {
  PhysicsWorld w;
  BodyId b = Dynamic(w, {0, 0, 0});
  ColliderId c = Box(w, b, glm::vec3(1.0f), 1);
  w.DestroyBody(b);
  EXPECT_FALSE(w.IsValid(b));
  // Destroying a body takes its colliders with it, so their handles go stale as well.
  EXPECT_FALSE(w.IsValid(c));
  // Writes through stale handles must do nothing, and the read below gives zero.
  w.SetVelocity(b, {1, 1, 1});
  w.SetSphereRadius(c, 2.0f);
  EXPECT_EQ(w.Velocity(b), glm::vec3(0.0f));
  BodyId again = Dynamic(w, {0, 0, 0});
  EXPECT_FALSE(again == b);  // a new body never takes an old handle
  // The new body has no collider and the old one's is gone, so any hit here would be a collider
  // left behind.
  EXPECT_FALSE(w.Raycast({0, 5, 0}, {0, -1, 0}).has_value());
}

TEST(PhysicsBodies, BodyAtRestFallsAsleepAndAForceWakesIt) {
  PhysicsWorld w;
  MakeGround(w);
  BodyId b = Dynamic(w, {0, 0.5f, 0});
  Box(w, b, glm::vec3(1.0f), 2);
  Simulate(w, 3.0f);
  EXPECT_TRUE(w.IsSleeping(b));
  w.AddForce(b, {0, 0, 100}, ForceMode::Impulse);
  // Asked before any step: the impulse itself must wake the body, as a body still asleep would not
  // be moved by it.
  EXPECT_FALSE(w.IsSleeping(b));
  Simulate(w, 0.2f);
  EXPECT_GT(w.Position(b).z, 1.0f);
}

}  // namespace
}  // namespace cc
