// The physics components in a headless engine: bodies and colliders kept in step with
// their objects, contact and trigger callbacks on both sides, the Physics queries, wheels
// built from components, and scene files setting it all.
#include <gtest/gtest.h>

#include <functional>

#include <map>
#include <optional>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "support/temp_dir.h"
#include "vehicle_rigs.h"

namespace cc {
namespace {

// Writes down every contact callback its object hears.
class ContactLog : public Component {
 public:
  // One callback as it was heard. The other object's name is copied, so entries can still be
  // counted after that object is destroyed. Trigger callbacks carry no contact data and leave the
  // collision empty.
  struct Entry {
    std::string what;   // "enter", "stay", "exit", "trigger enter", ...
    std::string other;  // the other collider's object
    Collision collision;
  };
  std::vector<Entry> entries;

  void OnCollisionEnter(const Collision& c) override { entries.push_back({"enter", c.gameObject->name, c}); }
  void OnCollisionStay(const Collision& c) override { entries.push_back({"stay", c.gameObject->name, c}); }
  void OnCollisionExit(const Collision& c) override { entries.push_back({"exit", c.gameObject->name, c}); }
  void OnTriggerEnter(Collider& o) override { entries.push_back({"trigger enter", o.gameObject().name, {}}); }
  void OnTriggerStay(Collider& o) override { entries.push_back({"trigger stay", o.gameObject().name, {}}); }
  void OnTriggerExit(Collider& o) override { entries.push_back({"trigger exit", o.gameObject().name, {}}); }

  // Adds one for each entry whose kind and object name both match exactly; a misspelt kind simply
  // counts as 0.
  int Count(const std::string& what, const std::string& other) const {
    int n = 0;
    for (const Entry& e : entries) n += e.what == what && e.other == other;
    return n;
  }
  // The pointer leads into the entries vector, so the next recorded callback may invalidate it. It
  // is null when nothing matches, which is why callers assert a count before they dereference it.
  const Entry* First(const std::string& what) const {
    for (const Entry& e : entries)
      if (e.what == what) return &e;
    return nullptr;
  }
};

// Moves its object at a steady speed, one physics step at a time.
class Conveyor : public Component {
 public:
  Vector3 speed{0.0f};
  // Moving in FixedUpdate ties the distance to the number of physics steps and not to the frame
  // rate: at 2 m/s and steps of 0.02 s it advances 0.04 m a step.
  void FixedUpdate() override { transform().Translate(speed * Time::fixedDeltaTime(), true); }
};

// The position is in world space even when a parent is given: a rider made at y = 4.5 under a cart
// at y = 3 ends up with a local y of 1.5.
GameObject* Object(Engine& engine, const char* name, Vector3 at, Transform* parent = nullptr) {
  GameObject* o = engine.CreateObject(name, parent);
  o->transform().SetPosition(at);
  return o;
}

// Hands the collider back so that a caller can go on setting it, as the car test does with its
// centre.
BoxCollider* Box(GameObject* o, Vector3 size, bool trigger = false) {
  auto* box = o->AddComponent<BoxCollider>();
  box->size = size;
  box->isTrigger = trigger;
  return box;
}

// A floor whose top lies at y = 0.
GameObject* Ground(Engine& engine) {
  // The box is 1 m thick, so its centre has to lie half a metre down for the top to be at 0.
  GameObject* g = Object(engine, "Ground", {0, -0.5f, 0});
  Box(g, {400, 1, 400});
  return g;
}

TEST(PhysicsComponents, LandingIsReportedOnceToBothObjectsWithTheOtherSide) {
  Engine engine;
  GameObject* ground = Ground(engine);
  auto* groundLog = ground->AddComponent<ContactLog>();
  // The underside of the 1 m box starts at y = 1.5, so it falls 1.5 m and lands at about sqrt(2 *
  // 9.81 * 1.5) = 5.4 m/s, coming to rest with its centre at 0.5.
  GameObject* crate = Object(engine, "Crate", {0, 2, 0});
  auto* body = crate->AddComponent<Rigidbody>();
  body->mass = 5.0f;
  Box(crate, Vector3(1.0f));
  auto* crateLog = crate->AddComponent<ContactLog>();
  // The fall takes about 0.55 s. The remaining 1.45 s are some 70 steps of 0.02 s, enough for the
  // more than 50 stay callbacks expected below.
  engine.RunSeconds(2.0f);

  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  // These are assertions and not expectations because First() is dereferenced below and would be
  // null without an enter entry.
  ASSERT_EQ(crateLog->Count("enter", "Ground"), 1);
  ASSERT_EQ(groundLog->Count("enter", "Crate"), 1);
  EXPECT_GT(crateLog->Count("stay", "Ground"), 50);
  EXPECT_EQ(crateLog->entries.size(), groundLog->entries.size());
  // Each side sees the other: the crate meets a static collider, the ground a body, at the
  // 5.4 m/s a 1.5 m drop gives, the normals pointing from the other side to this one.
  const Collision& seenByCrate = crateLog->First("enter")->collision;
  const Collision& seenByGround = groundLog->First("enter")->collision;
  EXPECT_EQ(seenByCrate.collider, ground->GetComponent<BoxCollider>());
  EXPECT_EQ(seenByCrate.rigidbody, nullptr);
  EXPECT_EQ(seenByGround.rigidbody, body);
  EXPECT_EQ(seenByGround.transform, &crate->transform());
  // The sign depends on who is listening: each side gets its own velocity minus the other's, so
  // the falling crate reads -5.4 and the resting ground +5.4.
  EXPECT_NEAR(seenByCrate.relativeVelocity.y, -5.4f, 0.4f);
  EXPECT_NEAR(seenByGround.relativeVelocity.y, 5.4f, 0.4f);
  ASSERT_GT(seenByCrate.contactCount(), 0);
  EXPECT_GT(seenByCrate.GetContact(0).normal.y, 0.99f);
  EXPECT_LT(seenByGround.GetContact(0).normal.y, -0.99f);
  EXPECT_EQ(seenByGround.GetContact(0).thisCollider, ground->GetComponent<BoxCollider>());

  // Lifted away by its transform: one exit on each side.
  crate->transform().SetPosition({0, 10, 0});
  // Long enough for the lost contact to be noticed, while the crate falls only about 0.2 m from
  // its new height and cannot land a second time.
  engine.RunSeconds(0.2f);
  EXPECT_EQ(crateLog->Count("exit", "Ground"), 1);
  EXPECT_EQ(groundLog->Count("exit", "Crate"), 1);
  EXPECT_EQ(crateLog->Count("enter", "Ground"), 1);
  EXPECT_TRUE(crateLog->entries.back().collision.contacts.empty());
}

TEST(PhysicsComponents, TriggerOnAChildReachesItsBodyAndBothSidesOncePerEntry) {
  Engine engine;
  GameObject* zone = Object(engine, "Zone", {0, 2, 0});
  Box(zone, Vector3(4.0f), true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* mover = Object(engine, "Mover", {-6, 2, 0});
  // The body sits on the parent without a collider and the collider on the child without a body,
  // so the callbacks have to reach two different objects on the moving side.
  mover->AddComponent<Rigidbody>()->isKinematic = true;
  auto* moverLog = mover->AddComponent<ContactLog>();
  GameObject* sensor = Object(engine, "Sensor", {-6, 2, 0}, &mover->transform());
  sensor->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* sensorLog = sensor->AddComponent<ContactLog>();
  // At 0.1 m a frame the mover goes from x = -6 to 9. The sphere overlaps the zone while its
  // centre is between -2.5 and 2.5, which takes 50 frames or about 40 physics steps, well over the
  // 10 stays asked for.
  for (int frame = 0; frame < 150; ++frame) {  // 2.5 s at 6 m/s: through the zone and out
    mover->transform().Translate({6.0f / 60.0f, 0, 0}, true);
    engine.RunFrames(1);
  }
  EXPECT_GT(mover->transform().position().x, 8.0f);
  // The zone is told of Sensor, the object holding the collider, and not of Mover, which holds the
  // body. The plain enter count must stay 0, since a trigger gives no contact callbacks.
  for (auto [log, other] : {std::pair{zoneLog, "Sensor"}, {sensorLog, "Zone"}, {moverLog, "Zone"}}) {
    EXPECT_EQ(log->Count("trigger enter", other), 1) << other;
    EXPECT_EQ(log->Count("trigger exit", other), 1) << other;
    EXPECT_GT(log->Count("trigger stay", other), 10) << other;
    EXPECT_EQ(log->Count("enter", other), 0) << other;
  }
}

TEST(PhysicsComponents, KinematicBodyFollowsItsTransformPushesAndSwitches) {
  Engine engine;
  Ground(engine);
  GameObject* pusher = Object(engine, "Pusher", {-3, 0.5f, 0});
  auto* pusherBody = pusher->AddComponent<Rigidbody>();
  pusherBody->isKinematic = true;
  Box(pusher, Vector3(1.0f));
  GameObject* crate = Object(engine, "Crate", {0, 0.5f, 0});
  crate->AddComponent<Rigidbody>()->mass = 2.0f;
  Box(crate, Vector3(1.0f));
  auto* belt = pusher->AddComponent<Conveyor>();
  belt->speed = {2, 0, 0};
  // The pusher goes from x = -3 to 1 in these two seconds. The boxes meet halfway through, when it
  // reaches -1, and from then on the crate's centre is at least a metre ahead, so it ends near 2.
  engine.RunSeconds(2.0f);
  belt->speed = Vector3(0.0f);
  EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-4f);  // no gravity for it
  // Nothing sets this velocity; it follows from how far the transform was moved in a step.
  EXPECT_NEAR(pusherBody->velocity().x, 2.0f, 1e-3f);
  EXPECT_GT(crate->transform().position().x, 1.9f);  // shoved ahead of it
  EXPECT_NEAR(crate->GetComponent<Rigidbody>()->velocity().x, 2.0f, 0.1f);

  // Dynamic: it falls. Kinematic again: it hangs where it is.
  pusher->transform().SetPosition({-20, 5, 0});
  pusherBody->isKinematic = false;
  engine.RunSeconds(0.5f);
  // Half a second of free fall is about 1.2 m, from 5 to roughly 3.8.
  EXPECT_LT(pusher->transform().position().y, 4.0f);
  pusherBody->isKinematic = true;
  // The switch back gets one frame to take effect before the pose is noted; the comparison after
  // it is exact, so any later creep would show.
  engine.RunFrames(1);
  Vector3 held = pusher->transform().position();
  engine.RunSeconds(0.5f);
  EXPECT_EQ(pusher->transform().position(), held);
}

// A kinematic body riding on a dynamic one (a seated driver in a car) goes where its
// parent takes it; the physics sync must not write its old pose back.
TEST(PhysicsComponents, KinematicChildRidesOnAMovingDynamicParent) {
  Engine engine;
  Ground(engine);
  GameObject* cart = Object(engine, "Cart", {0, 3.0f, 0});  // clear of the ground
  auto* cartBody = cart->AddComponent<Rigidbody>();
  cartBody->mass = 100.0f;
  cartBody->useGravity = false;
  Box(cart, Vector3(2.0f, 1.0f, 2.0f));
  // The rider's underside is at 4.25 and the cart's top at 3.5, so the boxes never touch and only
  // the parenting can carry the rider along.
  GameObject* rider = Object(engine, "Rider", {0, 4.5f, 0}, &cart->transform());
  rider->AddComponent<Rigidbody>()->isKinematic = true;
  Box(rider, Vector3(0.5f));
  // One frame at rest brings both bodies into the world at x = 0. If the sync then wrote the
  // rider's old pose back, it would be left behind near there.
  engine.RunFrames(1);
  cartBody->SetVelocity({5, 0, 0});
  engine.RunSeconds(1.0f);
  // Without this a cart that never moved would pass the comparison below, both being at 0.
  ASSERT_GT(cart->transform().position().x, 3.0f);
  EXPECT_NEAR(rider->transform().position().x, cart->transform().position().x, 1e-3f);
  EXPECT_NEAR(rider->transform().localPosition().y, 1.5f, 1e-3f);
}

TEST(PhysicsComponents, ParentingCarriesCollidersAndLosingTheBodyLeavesThemStatic) {
  Engine engine;
  Ground(engine);
  // A static collider under a plain object goes where its parent goes.
  GameObject* stand = Object(engine, "Stand", {0, 0, 0});
  GameObject* post = Object(engine, "Post", {0, 1, 0}, &stand->transform());
  Box(post, {0.5f, 2, 0.5f});
  stand->transform().SetPosition({10, 0, 0});
  engine.RunFrames(2);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform, &post->transform());
  // From y = 5 a reach of 4.5 ends at y = 0.5. That would meet a post 2 m tall but stops short of
  // the ground, so a miss means the post has left. The later misses use the same reach.
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 4.5f));
  // Moved two levels up once it is in the world, and again under another object.
  GameObject* yard = Object(engine, "Yard", {0, 0, 0});
  stand->transform().SetParent(&yard->transform());
  engine.RunFrames(1);
  yard->transform().SetPosition({0, 0, 20});
  engine.RunFrames(1);
  ASSERT_TRUE(Physics::Raycast({10, 5, 20}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform, &post->transform());
  EXPECT_FALSE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit, 4.5f));
  GameObject* cart = Object(engine, "Cart", {30, 0, 0});
  // With false the stand keeps its local pose of (10, 0, 0) instead of its place in the world, so
  // under a cart at x = 30 the post lands at x = 40, z = 0.
  stand->transform().SetParent(&cart->transform(), false);
  engine.RunFrames(1);
  ASSERT_TRUE(Physics::Raycast({40, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform, &post->transform());
  EXPECT_FALSE(Physics::Raycast({10, 5, 20}, {0, -1, 0}, hit, 4.5f));

  // A collider given to a falling body falls with it, on the body's shape.
  GameObject* ball = Object(engine, "Ball", {-10, 20, 0});
  auto* ballBody = ball->AddComponent<Rigidbody>();
  // Without gravity both objects hold still while they enter the world apart, the fin still as a
  // static collider; the parenting then has to move that collider over to the ball's body.
  ballBody->useGravity = false;
  ball->AddComponent<SphereCollider>();
  GameObject* fin = Object(engine, "Fin", {-10, 21, 0});
  Box(fin, {0.2f, 1, 0.2f});
  engine.RunFrames(2);
  fin->transform().SetParent(&ball->transform());
  ballBody->useGravity = true;
  engine.RunSeconds(0.5f);
  EXPECT_EQ(fin->GetComponent<BoxCollider>()->attachedRigidbody(), ballBody);
  float y = ball->transform().position().y;
  EXPECT_LT(y, 19.0f);
  EXPECT_NEAR(fin->transform().position().y, y + 1.0f, 1e-3f);
  // The ray from above meets the fin first: it is centred 1 m above the ball and reaches half a
  // metre further, hence y + 1.5. The collider reported is the fin's, the rigidbody the ball's.
  ASSERT_TRUE(Physics::Raycast({-10, 30, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, fin->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, ballBody);
  EXPECT_NEAR(hit.point.y, y + 1.5f, 0.01f);

  // Its Rigidbody destroyed, the ball and its fin stop where they are, static.
  Destroy(ballBody);
  // The removal gets a frame to go through before the resting pose is noted.
  engine.RunFrames(1);
  Vector3 stopped = ball->transform().position();
  engine.RunSeconds(0.5f);
  EXPECT_EQ(ball->transform().position(), stopped);
  EXPECT_EQ(ball->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
  ASSERT_TRUE(Physics::Raycast({-10, 30, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, fin->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST(PhysicsComponents, DeactivatedAndDestroyedObjectsLeaveTheWorld) {
  Engine engine;
  GameObject* ground = Ground(engine);
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* crate = Object(engine, "Crate", {0, 0.5f, 0});
  crate->AddComponent<Rigidbody>();
  Box(crate, Vector3(1.0f));
  engine.RunSeconds(0.5f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform, &crate->transform());

  // Switched off: out of the world; the ground hears it go.
  crate->SetActive(false);
  engine.RunFrames(2);
  // The ray now reaches the ground through the spot the crate held, which shows that its collider
  // went along with the object.
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform, &ground->transform());
  EXPECT_EQ(groundLog->Count("exit", "Crate"), 1);
  // Back on: where it was, touching again.
  crate->SetActive(true);
  engine.RunSeconds(0.2f);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  // Coming back counts as a fresh contact, so this is the second enter after the one from the
  // first landing.
  EXPECT_EQ(groundLog->Count("enter", "Crate"), 2);
  // Destroyed: gone; a collider that no longer exists is not reported to anyone.
  Destroy(crate);
  engine.RunFrames(3);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.transform, &ground->transform());
  // Still the one exit from the deactivation: destroying the crate adds none, unlike switching it
  // off.
  EXPECT_EQ(groundLog->Count("exit", "Crate"), 1);
}

TEST(PhysicsComponents, QueriesAnswerWithComponentsByLayerAndTriggerRule) {
  Engine engine;
  // Walls across the +X axis: layer 9 at 2, a kinematic body at 4, a trigger at 6, layer 2 at 8.
  struct Wall {
    const char* name;
    int layer;
    bool trigger, body;
  };
  const Wall walls[] = {{"Nine", 9, false, false}, {"Moving", 0, false, true}, {"Zone", 0, true, false}, {"Hidden", 2, false, false}};
  for (int i = 0; i < 4; ++i) {
    // The centres are at x = 2, 4, 6 and 8. The walls are 0.2 m thick, so a ray along +X meets
    // their faces at 1.9, 3.9, 5.9 and 7.9.
    GameObject* w = Object(engine, walls[i].name, {2.0f * (i + 1), 0, 0});
    w->layer = walls[i].layer;
    if (walls[i].body) w->AddComponent<Rigidbody>()->isKinematic = true;
    Box(w, {0.2f, 4, 4}, walls[i].trigger);
  }
  engine.RunFrames(1);
  struct Case {
    int mask;
    QueryTriggerInteraction triggers;
    const char* first;
  };
  // Each row names the nearest wall its mask lets through. Leaving out layer 9 uncovers Moving.
  // Layer 0 alone holds both Moving and the trigger Zone, and Moving is nearer. Layer 2 alone
  // leaves Hidden.
  const Case cases[] = {
      {Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, "Nine"},
      {~(1 << 9), QueryTriggerInteraction::UseGlobal, "Moving"},
      {(1 << 0), QueryTriggerInteraction::Collide, "Moving"},
      {(1 << 2), QueryTriggerInteraction::UseGlobal, "Hidden"},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, c.mask, c.triggers)) << c.first;
    EXPECT_EQ(hit.transform->gameObject().name, c.first);
    // The hit must hand back the very component on the object, not just something that belongs to
    // it.
    EXPECT_EQ(hit.collider, hit.transform->gameObject().GetComponent<Collider>());
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit, 100.0f, ~(1 << 9)));
  EXPECT_EQ(hit.rigidbody, GameObject::Find("Moving")->GetComponent<Rigidbody>());
  EXPECT_NEAR(hit.distance, 3.9f, 1e-3f);
  // Triggers: hit by default, skipped when asked or when the global rule says so.
  auto names = [](const std::vector<RaycastHit>& hits) {
    std::vector<std::string> n;
    for (const RaycastHit& h : hits) n.push_back(h.transform->gameObject().name);
    return n;
  };
  // Starting at x = 5, past the first two walls, leaves Zone and Hidden, expected in order of
  // distance. All layers are asked for so that both layer 0 and layer 2 are covered.
  EXPECT_EQ(names(Physics::RaycastAll({5, 0, 0}, {1, 0, 0}, 10.0f, Physics::AllLayers)),
            (std::vector<std::string>{"Zone", "Hidden"}));
  EXPECT_EQ(names(Physics::RaycastAll({5, 0, 0}, {1, 0, 0}, 10.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"Hidden"}));
  // This global rule applies to queries that name no trigger rule of their own and lasts until it
  // is set back below. The second query overrides it with Collide.
  Physics::SetQueriesHitTriggers(false);
  // A reach of 2.5 ends at x = 7.5, past the trigger at 5.9 but short of Hidden at 7.9, so the
  // trigger alone decides the answer.
  EXPECT_FALSE(Physics::Raycast({5, 0, 0}, {1, 0, 0}, 2.5f));
  EXPECT_TRUE(Physics::Raycast({5, 0, 0}, {1, 0, 0}, 2.5f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide));
  Physics::SetQueriesHitTriggers(true);
  // A sphere reaches what a ray passes over; overlaps list colliders.
  EXPECT_FALSE(Physics::Raycast({0, 2.3f, 0}, {1, 0, 0}, 3.0f));
  // The walls end at y = 2. A ray at 2.3 clears them, but a sphere of radius 0.5 at that height
  // reaches down to 1.8 and catches the first one.
  ASSERT_TRUE(Physics::SphereCast({0, 2.3f, 0}, 0.5f, {1, 0, 0}, hit, 3.0f));
  EXPECT_EQ(hit.transform->gameObject().name, "Nine");
  // The sphere spans x from 1.5 to 4.5 and so covers the walls at 2 and 4 but not the trigger at
  // 6. The size is asserted before the results are indexed.
  std::vector<Collider*> near = Physics::OverlapSphere({3, 0, 0}, 1.5f, Physics::AllLayers);
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(near[0]->gameObject().name, "Nine");
  EXPECT_EQ(near[1]->gameObject().name, "Moving");
}

TEST(PhysicsComponents, LayerMatrixAndGravityComeFromTheFacade) {
  Engine engine;
  Ground(engine);
  GameObject* ghost = Object(engine, "Ghost", {-2, 1, 0});
  ghost->layer = 8;
  ghost->AddComponent<Rigidbody>();
  Box(ghost, Vector3(1.0f));
  GameObject* crate = Object(engine, "Crate", {2, 1, 0});
  crate->AddComponent<Rigidbody>();
  Box(crate, Vector3(1.0f));
  // Set as (8, 0) and read back as (0, 8): the order of the two layers must not matter. The ground
  // and the crate keep the default layer, so only the ghost loses its floor.
  Physics::IgnoreLayerCollision(8, 0);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 8));
  Physics::SetGravity({0, -2, 0});
  EXPECT_EQ(Physics::gravity(), Vector3(0, -2, 0));
  engine.RunSeconds(1.0f);
  // 1 s at 2 m/s²: a metre down, through the ground for the layer-8 box.
  EXPECT_NEAR(ghost->transform().position().y, 0.0f, 0.05f);
  // After 2 s the ghost has fallen 0.5 * 2 * 2² = 4 m, to about -3, while the crate stopped after
  // half a metre on the ground.
  engine.RunSeconds(1.0f);
  EXPECT_LT(ghost->transform().position().y, -1.5f);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsComponents, RunTimeChangesToCollidersTakeEffectAtTheNextStep) {
  Engine engine;
  Ground(engine);
  GameObject* ball = Object(engine, "Ball", {0, 0.5f, 0});
  ball->AddComponent<Rigidbody>();
  auto* sphere = ball->AddComponent<SphereCollider>();
  GameObject* pill = Object(engine, "Pill", {3, 1, 0});
  // With its rotation frozen the capsule stays upright, so its resting height depends on its
  // height and centre alone.
  pill->AddComponent<Rigidbody>()->constraints = kFreezeRotation;
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->radius = 0.25f;
  engine.RunSeconds(0.5f);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(pill->transform().position().y, 1.0f, 0.02f);

  // The wider sphere starts half a metre deep in the ground, its centre still at 0.5, and has to
  // be pushed out to rest at 1.0.
  sphere->radius = 1.0f;
  capsule->height = 1.0f;
  // The shape now reaches from the object's own origin to a metre above it, so the pill rests with
  // its origin on the ground at y = 0.
  capsule->center = {0, 0.5f, 0};
  engine.RunSeconds(1.0f);
  EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.02f);
  EXPECT_NEAR(pill->transform().position().y, 0.0f, 0.02f);  // half as tall, lifted by half a metre
  // Scale counts: the sphere's object doubled, its radius 2 m.
  ball->transform().SetLocalScale(Vector3(2.0f));
  engine.RunSeconds(1.0f);
  EXPECT_NEAR(ball->transform().position().y, 2.0f, 0.02f);
  // Switched off, the ball drops through the floor.
  sphere->SetEnabled(false);
  engine.RunSeconds(1.0f);
  EXPECT_LT(ball->transform().position().y, -1.0f);
}

// Colliders without a body are looked at only when something about them changed: each kind
// of change still reaches the world by the next frame's queries.
TEST(PhysicsComponents, RunTimeChangesToStandingCollidersReachTheWorld) {
  Engine engine;
  GameObject* yard = Object(engine, "Yard", {0, 0, 0});
  GameObject* wall = Object(engine, "Wall", {5, 0, 0}, &yard->transform());
  // The wall is 1 m deep and centred at x = 5, so its near face is 4.5 m from the origin. The
  // expected distances below all start from this.
  BoxCollider* box = Box(wall, {1, 1, 1});
  GameObject* post = Object(engine, "Post", {0, 0, 5});
  auto* pin = post->AddComponent<SphereCollider>();
  GameObject* hill = Object(engine, "Hill", {0, 0, -5});
  auto* slope = hill->AddComponent<CapsuleCollider>();
  slope->height = 6.0f;
  engine.RunFrames(3);
  RaycastHit hit;
  // Writes to the shared hit, so the checks below must call this before they read the distance;
  // the order around && matters. Triggers are ignored, which makes a collider turned into one read
  // as a miss.
  auto hitAt = [&](Vector3 from, Vector3 direction, float reach = 10.0f, int mask = Physics::DefaultRaycastLayers) {
    return Physics::Raycast(from, direction, hit, reach, mask, QueryTriggerInteraction::Ignore);
  };
  ASSERT_TRUE(hitAt({0, 0, 0}, {1, 0, 0}));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  // A change to make and a test that it has reached the world, kept together so that a failure can
  // name the change.
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool()> seen;
  };
  // The rows build on each other and must stay in order. A size of 3 brings the face to 5 - 1.5 =
  // 3.5, and the centre moved by 1 takes it back to 4.5. Once the parent is at z = 2 the wall is
  // found only there, and the layer row aims at that place. Turned along X, the 6 m capsule is met
  // at x = 2.5, where the upright one, 0.5 m in radius, would be missed.
  const Change changes[] = {
      {"a new size", [&] { box->size = {3, 1, 1}; }, [&] { return hitAt({0, 0, 0}, {1, 0, 0}) && std::fabs(hit.distance - 3.5f) < 1e-3f; }},
      {"a new centre", [&] { box->center = {1, 0, 0}; }, [&] { return hitAt({0, 0, 0}, {1, 0, 0}) && std::fabs(hit.distance - 4.5f) < 1e-3f; }},
      {"its parent moved", [&] { yard->transform().SetPosition({0, 0, 2}); }, [&] { return !hitAt({0, 0, 0}, {1, 0, 0}) && hitAt({0, 0, 2}, {1, 0, 0}); }},
      {"a new layer", [&] { wall->layer = 9; }, [&] { return !hitAt({0, 0, 2}, {1, 0, 0}, 10.0f, ~(1 << 9)); }},
      {"made a trigger", [&] { pin->isTrigger = true; }, [&] { return !hitAt({0, 0, 0}, {0, 0, 1}); }},
      {"a wider radius", [&] { slope->radius = 2.0f; }, [&] { return hitAt({0, 0, 0}, {0, 0, -1}) && std::fabs(hit.distance - 3.0f) < 1e-3f; }},
      {"turned along X", [&] { slope->direction = 0; slope->radius = 0.5f; slope->height = 6.0f; },
       [&] { return hitAt({2.5f, 0, 0}, {0, 0, -1}) && std::fabs(hit.distance - 4.5f) < 1e-3f; }},
  };
  for (const Change& c : changes) {
    c.make();
    engine.RunFrames(1, 0.005f);  // short frames: mostly no physics step, only the frame's sync
    EXPECT_TRUE(c.seen()) << c.what;
  }
}

TEST(PhysicsComponents, AColliderMovedOnItsMovingBodyFollowsAndTheBodyStaysInTheWorld) {
  Engine engine;
  GameObject* raft = Object(engine, "Raft", {0, 5, 0});
  auto* body = raft->AddComponent<Rigidbody>();
  body->useGravity = false;
  Box(raft, {4, 0.2f, 4});
  GameObject* mast = Object(engine, "Mast", {0, 6, 0}, &raft->transform());
  BoxCollider* pole = Box(mast, {0.2f, 2, 0.2f});
  engine.RunFrames(1);
  body->SetVelocity({0, 0, 4});
  const PhysicsWorld& world = engine.System<PhysicsSystem>().world();
  // The counter is noted once the raft is in the world. Finding it unchanged later shows that
  // neither flying nor moving a child collider made the body be built again.
  const std::uint64_t rebuilds = world.BodyRebuilds();
  engine.RunSeconds(1);
  EXPECT_GT(raft->transform().position().z, 3.5f);
  EXPECT_EQ(world.BodyRebuilds(), rebuilds) << "moving, its shapes unchanged";

  // Where the ray meets the mast, straight down at a point beside the raft's middle.
  auto mastTopAt = [&](float x) -> std::optional<float> {
    // Measures from the raft's present position, since it keeps flying between the calls. An empty
    // result means that the ray met nothing or something other than the mast, such as the deck.
    RaycastHit hit;
    const Vector3 middle = raft->transform().position();
    if (!Physics::Raycast({middle.x + x, 20, middle.z}, {0, -1, 0}, hit) || hit.collider != pole) return std::nullopt;
    return hit.point.y - middle.y;
  };
  ASSERT_TRUE(mastTopAt(0).has_value());
  // The mast is centred 1 m above the raft's middle and is 2 m tall, so its top is 2 m up.
  EXPECT_NEAR(*mastTopAt(0), 2, 0.01f);
  // At x = 3 the mast stands beyond the deck, which ends at 2, but it still belongs to the same
  // body. A ray down the middle now finds the deck instead.
  mast->transform().SetLocalPosition({3, 1, 0});
  engine.RunFrames(3);
  EXPECT_FALSE(mastTopAt(0).has_value());
  ASSERT_TRUE(mastTopAt(3).has_value());
  EXPECT_NEAR(*mastTopAt(3), 2, 0.01f);
  mast->transform().SetLocalEulerAngles({0, 0, 90});  // lying along the raft's x axis now
  engine.RunFrames(3);
  // Lying down, the pole covers x from 2 to 4 at a height of 1 m, its top 0.1 m higher. A ray at
  // 3.9 finds it only after the turn, because upright it spans 2.9 to 3.1.
  ASSERT_TRUE(mastTopAt(3.9f).has_value());
  EXPECT_NEAR(*mastTopAt(3.9f), 1.1f, 0.01f);
  EXPECT_EQ(world.BodyRebuilds(), rebuilds) << "moved on its body: updated in place";
  EXPECT_NEAR(body->velocity().z, 4, 1e-3f);
}

TEST(PhysicsComponents, SettingsCountAtOnceAndShapeChangesKeepTheMotion) {
  Engine engine;
  GameObject* round = Object(engine, "Round", {0, 5, 0});
  auto* body = round->AddComponent<Rigidbody>();
  body->useGravity = false;
  auto* sphere = round->AddComponent<SphereCollider>();
  sphere->radius = 0.05f;
  auto* fin = round->AddComponent<BoxCollider>();
  // A mass set just before a push counts for it: 5 N·s on half a kilogram.
  body->mass = 0.5f;
  body->AddForce({0, 0, 5}, ForceMode::Impulse);
  // Read before any frame has run: both the new mass and the impulse must already count, 5 / 0.5 =
  // 10 m/s.
  EXPECT_NEAR(body->velocity().z, 10.0f, 1e-4f);
  // The shape is rebuilt as its colliders change; the body flies on.
  engine.RunFrames(3);
  // Removing the box leaves only a small sphere, and turning it on again changes the shape once
  // more. Neither may alter the speed the push gave.
  fin->SetEnabled(false);
  sphere->radius = 0.1f;
  engine.RunFrames(3);
  fin->SetEnabled(true);
  engine.RunSeconds(1.0f);
  EXPECT_NEAR(body->velocity().z, 10.0f, 1e-3f);
  // Compared with the time the physics has stepped through and not with the time asked for. The
  // tolerance of 0.25 m is little more than one step, 10 * 0.02 = 0.2 m.
  EXPECT_NEAR(round->transform().position().z, 10.0f * engine.time().fixedTime, 0.25f);
}

TEST(PhysicsComponents, BadShapesAreLoggedOnceAndTakeNoPart) {
  Engine engine;
  LogCapture log;
  Ground(engine);
  GameObject* crate = Object(engine, "Crate", {0, 3, 0});
  crate->AddComponent<Rigidbody>();
  // Two shapes that must be refused for different reasons: a triangle mesh on a body that moves,
  // and a box without height.
  auto* mesh = crate->AddComponent<MeshCollider>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh->triangles = {0, 1, 2};
  auto* flat = crate->AddComponent<BoxCollider>();
  flat->size = {1, 0, 1};
  engine.RunSeconds(1.0f);
  // A count of exactly 1 after a second of steps shows that a refused shape is not reported again
  // at each step.
  EXPECT_EQ(log.Count("Crate: MeshCollider: a mesh collider needs a static body (no rigid body)"), 1);
  EXPECT_EQ(log.Count("Crate: BoxCollider: box size must be positive"), 1);
  EXPECT_LT(crate->transform().position().y, -1.0f);  // nothing held it
  // Given a real size, the box joins.
  flat->size = {1, 1, 1};
  crate->transform().SetPosition({0, 3, 0});
  // The crate has been falling for a second, so its speed is cleared as well as its position;
  // otherwise it would hit the ground at far more than a 2.5 m drop gives.
  crate->GetComponent<Rigidbody>()->SetVelocity(Vector3(0.0f));
  engine.RunSeconds(2.0f);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsComponents, InterpolatedBodiesAreDrawnBetweenSteps) {
  Engine engine;
  GameObject* smooth = Object(engine, "Smooth", {0, 0, 0});
  auto* a = smooth->AddComponent<Rigidbody>();
  a->useGravity = false;
  a->interpolation = RigidbodyInterpolation::Interpolate;
  smooth->AddComponent<SphereCollider>();
  // Set 5 m to the side, so the two spheres fly at the same speed without ever touching.
  GameObject* plain = Object(engine, "Plain", {0, 0, 5});
  auto* b = plain->AddComponent<Rigidbody>();
  b->useGravity = false;
  plain->AddComponent<SphereCollider>();
  engine.RunFrames(1);
  a->SetVelocity({10, 0, 0});
  b->SetVelocity({10, 0, 0});
  // Frames of 1/60 s against steps of 1/50 s: the drawn pose trails the body by the time
  // since the last step, one step behind at most.
  for (int frame = 0; frame < 30; ++frame) {
    engine.RunFrames(1);
    // Compares the body's own position with the drawn one on the transform. At 10 m/s a step of
    // 0.02 s is 0.2 m, the largest lag allowed; the plain object must show no lag at all.
    float behind = a->position().x - smooth->transform().position().x;
    EXPECT_GE(behind, -1e-4f);
    EXPECT_LE(behind, 10.0f * 0.02f + 1e-4f);
    EXPECT_NEAR(plain->transform().position().x, b->position().x, 1e-5f);
  }
  // Half a second at 10 m/s is about 5 m. This keeps a drawn pose that stands still from passing
  // together with a body that does not move.
  EXPECT_GT(smooth->transform().position().x, 4.0f);
}

TEST(PhysicsComponents, CarOfComponentsDrivesOnItsWheelColliders) {
  Engine engine;
  GameObject* ground = Ground(engine);
  GameObject* car = Object(engine, "Car", {0, 0.85f, 0});
  auto* body = car->AddComponent<Rigidbody>();
  body->mass = 1500.0f;
  body->drag = 0.15f;
  body->SetCenterOfMass({0, -0.8f, 0});
  Box(car, {1.8f, 1.2f, 4.2f})->center = {0, 0.2f, 0};
  const WheelSettings tuning = test::CarWheelSettings();
  // The checks below pick wheels by their place in this list: 0 and 1 are the front pair that
  // steers, 2 and 3 the back pair.
  const std::pair<const char*, Vector3> places[] = {
      {"FR", {0.8f, -0.3f, 1.35f}}, {"FL", {-0.8f, -0.3f, 1.35f}}, {"BR", {0.8f, -0.3f, -1.35f}}, {"BL", {-0.8f, -0.3f, -1.35f}}};
  std::vector<WheelCollider*> wheels;
  for (auto& [name, at] : places) {
    // The places are given in the car's own space, but Object takes a world position, hence the
    // conversion before the wheel is parented.
    GameObject* w = Object(engine, name, car->transform().TransformPoint(at), &car->transform());
    auto* wheel = w->AddComponent<WheelCollider>();
    wheel->radius = tuning.radius;
    wheel->mass = tuning.mass;
    wheel->suspensionDistance = tuning.suspensionDistance;
    wheel->suspensionSpring = tuning.suspensionSpring;
    wheel->forwardFriction = tuning.forwardFriction;
    wheel->sidewaysFriction = tuning.sidewaysFriction;
    wheels.push_back(wheel);
  }
  // Two seconds for the suspension to settle. At rest the four wheels share the 1500 kg evenly,
  // 375 kg each.
  engine.RunSeconds(2.0f);
  for (WheelCollider* w : wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_EQ(w->attachedRigidbody(), body);
    EXPECT_NEAR(w->sprungMass(), 375.0f, 0.5f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, ground->GetComponent<BoxCollider>());
  }
  EXPECT_NEAR(car->transform().position().y, 0.8f, 0.01f);

  // The torque stays on for the rest of the test, through the turn and after one wheel has been
  // switched off.
  for (WheelCollider* w : wheels) w->motorTorque = 1080.0f;
  engine.RunSeconds(5.0f);
  float speed = body->velocity().z;
  EXPECT_GT(speed, 10.0f);
  // Rolling without slip at 10 m/s on a 0.4 m wheel is 10 / 2.51 = 3.98 turns a second, or about
  // 239 rpm. The wheel must reach at least 90% of the figure for the car's speed.
  EXPECT_GT(wheels[0]->rpm(), speed / (2 * 3.14159f * 0.4f) * 60.0f * 0.9f);
  // Steer right: it turns right.
  wheels[0]->steerAngle = wheels[1]->steerAngle = 10.0f;
  engine.RunSeconds(1.0f);
  EXPECT_GT(car->transform().eulerAngles().y, 20.0f);
  // The upper bound keeps a left turn from passing, which would read as something like 340 degrees
  // on a 0 to 360 scale.
  EXPECT_LT(car->transform().eulerAngles().y, 180.0f);
  // A wheel switched off carries nothing: the diagonal pair takes the car's weight between
  // them (750 kg each), the wheel beside it none.
  wheels[0]->SetEnabled(false);
  engine.RunSeconds(0.5f);
  EXPECT_FALSE(wheels[0]->isGrounded());
  // Wheels 1 and 2 are FL and BR, the diagonal left once FR is off; 750 + 750 is again the whole
  // 1500 kg.
  EXPECT_NEAR(wheels[1]->sprungMass(), 750.0f, 1.0f);
  EXPECT_NEAR(wheels[2]->sprungMass(), 750.0f, 1.0f);
  EXPECT_NEAR(wheels[3]->sprungMass(), 0.0f, 1.0f);
}

// Loads a one-scene project from a temporary folder, so that each test gives only the objects it
// needs as JSON text.
class PhysicsSceneFiles : public ::testing::Test {
 protected:
  test::TempDir dir;
  // The asset root outlives the test, so it is put back; otherwise later tests would look for
  // their assets in the temporary folder.
  void TearDown() override { Assets::SetRoot("assets"); }
  // The objects text goes between the brackets of the scene's list unchanged, so several objects
  // need commas between them. The build list must be read first, since it is what makes the scene
  // Yard known. On failure the error comes from whichever of the two steps stopped.
  bool Load(Engine& engine, const std::string& objects, std::string& error) {
    dir.Write("build.json", R"({"scenes": [{"name": "Yard", "file": "yard.json"}]})");
    dir.Write("yard.json", "{\"objects\": [" + objects + "]}");
    Assets::SetRoot(dir.path());
    if (!engine.ReadBuildList("build.json", error)) return false;
    return engine.LoadSceneNow(*engine.FindScene("Yard"), error);
  }
};

TEST_F(PhysicsSceneFiles, FieldsRecordsAndEnumsAreRead) {
  Engine engine;
  std::string error;
  ASSERT_TRUE(Load(engine, R"(
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
    {"name": "Ball", "position": [0, 5, 0], "layer": 9, "components": [
      {"type": "Rigidbody", "mass": 2, "drag": 0.5, "constraints": "FreezeRotationZ", "interpolation": "Interpolate",
       "automaticCenterOfMass": false, "centerOfMass": [0, -0.2, 0]},
      {"type": "SphereCollider", "radius": 2, "material": {"dynamicFriction": 0.1, "bounciness": 0}},
      {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.3, "height": 4, "direction": 2, "enabled": false}]},
    {"name": "Cart", "position": [10, 2, 0], "components": [
      {"type": "Rigidbody", "constraints": 112},
      {"type": "WheelCollider", "radius": 0.4, "suspensionSpring": {"spring": 25000, "damper": 1500},
       "forwardFriction": {"extremumSlip": 2, "asymptoteSlip": 20, "asymptoteValue": 5000, "stiffness": 2}}]})",
                   error))
      << error;
  GameObject* ball = GameObject::Find("Ball");
  auto* body = ball->GetComponent<Rigidbody>();
  EXPECT_EQ(body->mass, 2.0f);
  // One named flag here; the cart below gives the number 112 instead, which must come out as
  // kFreezeRotation, so both ways of writing constraints are covered.
  EXPECT_EQ(body->constraints, kFreezeRotationZ);
  EXPECT_EQ(body->interpolation, RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(ball->GetComponent<SphereCollider>()->material->dynamicFriction, 0.1f);
  EXPECT_FALSE(ball->GetComponent<CapsuleCollider>()->enabled());
  auto* wheel = GameObject::Find("Cart")->GetComponent<WheelCollider>();
  EXPECT_EQ(wheel->suspensionSpring.spring, 25000.0f);
  EXPECT_EQ(wheel->suspensionSpring.targetPosition, 0.5f);  // not in the file: its default
  EXPECT_EQ(wheel->forwardFriction.asymptoteValue, 5000.0f);
  // The friction record leaves this key out. It must keep its default of 1 while the keys around
  // it take the values from the file.
  EXPECT_EQ(wheel->forwardFriction.extremumValue, 1.0f);
  EXPECT_EQ(GameObject::Find("Cart")->GetComponent<Rigidbody>()->constraints, kFreezeRotation);
  engine.RunSeconds(2.0f);
  // The 2 m sphere rests on the ground; its centre of mass is where the file put it; the
  // switched-off capsule takes no part (it would have held the ball 1.7 m up on its ends).
  EXPECT_NEAR(ball->transform().position().y, 2.0f, 0.02f);
  // The file puts the centre of mass 0.2 m below the ball's origin, which rests at 2.0, hence 1.8.
  EXPECT_NEAR(body->worldCenterOfMass().y, 1.8f, 0.02f);
  RaycastHit hit;
  // The mask lets through only layer 9, the one the file gave the ball, so a hit shows that the
  // layer was read too. The top of the sphere is at 2 + 2 = 4.
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f, 1 << 9));
  EXPECT_NEAR(hit.point.y, 4.0f, 0.02f);
}

TEST_F(PhysicsSceneFiles, BadValuesStopTheLoadNamingTheField) {
  // The objects to load and the object and field that the error must name.
  struct Case {
    const char* objects;
    const char* says;
  };
  // Four kinds of mistake: text where a number belongs, an unknown enum name, an unknown key
  // inside a record, and a vector with too few numbers.
  const Case cases[] = {
      {R"({"name": "Ball", "components": [{"type": "SphereCollider", "radius": "big"}]})", "Ball: SphereCollider.radius"},
      {R"({"name": "Ball", "components": [{"type": "Rigidbody", "interpolation": "Sometimes"}]})",
       "Ball: Rigidbody.interpolation"},
      {R"({"name": "Car", "components": [{"type": "WheelCollider", "suspensionSpring": {"stiff": 3}}]})",
       "Car: WheelCollider.suspensionSpring"},
      {R"({"name": "Box", "components": [{"type": "BoxCollider", "size": [1, 2]}]})", "Box: BoxCollider.size"},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so that nothing from one failed load is carried into the next.
    Engine engine;
    std::string error;
    EXPECT_FALSE(Load(engine, c.objects, error));
    // The message has to lead to the spot by naming the scene file as well as the object and
    // field.
    EXPECT_NE(error.find("yard.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace cc
