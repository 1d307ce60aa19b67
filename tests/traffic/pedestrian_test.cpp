// Wandering pedestrians: random targets snapped to the walkable surface near a point drawn in
// its bounding box, walking at half the agent's wanted velocity, and falling as a ragdoll
// under a vehicle faster than 10 units a second (scream, removal 10 s later, the place given
// back once).
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/physics.h"
#include "traffic/ai_character_control.h"
#include "traffic/ai_contoller.h"
#include "locomotion/third_person_character.h"
#include "traffic/destroy_game_object.h"

namespace cc {
namespace {

// Builds a small world for a wandering pedestrian and checks it twice, once walking freely and
// once being hit. The fixture lays a flat square that is both solid ground and walkable surface,
// and sets up a manager whose count of people starts at 3. Walker() then assembles a complete
// pedestrian on it, with body, agent, legs, sound, cleanup and a dormant ragdoll. The first test
// only lets time run and reads the agent and the legs. The second hands the walker a collision
// made by hand, then follows its components, its removal and the manager's count.
struct Pavement {
  explicit Pavement(float across = 300) {
    manager = engine.CreateObject("Traffic")->AddComponent<AIContoller>();
    manager->showStatus = false;
    manager->player = &engine.CreateObject("Reference")->transform();
    manager->currentHumans = 3;
    GameObject* ground = engine.CreateObject("Pavement");
    ground->SetActive(false);
    // A box 1 high centred at -0.5 has its top at y = 0, the height at which walkers are placed.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {across, 1, across};
    ground->AddComponent<NavMeshSource>()->size = {across, 1, across};
    ground->SetActive(true);
  }
  // The walker stays inactive until every component is added and set, so that nothing starts up
  // half configured; the engine owns the returned object.
  GameObject* Walker(Vector3 at = {0, 0, 0}) {
    GameObject* w = engine.CreateObject("Walker");
    w->SetActive(false);
    w->tag = "Human";
    w->transform().SetPosition(at);
    auto* body = w->AddComponent<Rigidbody>();
    body->constraints = kFreezeRotation;
    auto* capsule = w->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    // Half of the 1.8 height, so the capsule's lowest point is at the object's origin, on the
    // ground.
    capsule->center = {0, 0.9f, 0};
    auto* anim = w->AddComponent<Animator>();
    anim->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/character.json");
    anim->applyRootMotion = true;
    anim->updateMode = AnimatorUpdateMode::AnimatePhysics;
    w->AddComponent<NavMeshAgent>()->speed = 1.5f;
    w->AddComponent<ThirdPersonCharacter>()->m_GroundCheckDistance = 0.3f;
    w->AddComponent<AudioSource>()->playOnAwake = false;
    auto* cleanup = w->AddComponent<DestroyGameObject>();
    cleanup->myRoot = w;
    cleanup->human = true;
    cleanup->clearDistance = 1000;
    GameObject* ragdoll = engine.CreateObject("Ragdoll", &w->transform());
    // Limbs begin kinematic with their colliders off, which lets the fall test see both settings
    // flip.
    for (const char* limb : {"Chest", "Head", "LeftLeg"}) {
      GameObject* part = engine.CreateObject(limb, &ragdoll->transform());
      part->AddComponent<Rigidbody>()->isKinematic = true;
      part->AddComponent<BoxCollider>()->SetEnabled(false);
    }
    auto* control = w->AddComponent<AICharacterControl>();
    control->playerRoot = &ragdoll->transform();
    control->deathSoundClips = {Assets::Load<AudioClip>("gen:babble:length=1")};
    w->SetActive(true);
    return w;
  }
  Engine engine;
  AIContoller* manager;
};

TEST(Pedestrians, WalkToRandomWalkablePointsAtHalfTheAgentsWantedVelocity) {
  Pavement street;
  GameObject* walker = street.Walker();
  auto* agent = walker->GetComponent<NavMeshAgent>();
  auto* legs = walker->GetComponent<ThirdPersonCharacter>();
  street.engine.RunSeconds(1);
  EXPECT_FALSE(agent->updateRotation);
  EXPECT_TRUE(agent->updatePosition);
  ASSERT_TRUE(agent->hasPath());
  const Vector3 target = agent->destination();
  // Drawn in the surface's box (300 across) and snapped onto it.
  EXPECT_LE(std::fabs(target.x), 150);
  EXPECT_LE(std::fabs(target.z), 150);
  // The agent wants 1.5 units a second; the legs are asked for half of that.
  float forward = 0;
  // Keeps the peak over 120 frames, since a single sample could catch the legs below full pace;
  // 1.5 / 2 gives the expected 0.75.
  for (int i = 0; i < 120; ++i) {
    street.engine.RunFrames(1);
    forward = std::max(forward, legs->m_ForwardAmount);
  }
  EXPECT_NEAR(forward, 0.75f, 0.05f);
  street.engine.RunSeconds(10);
  // The walker set out from the origin, so the length of its position is the distance it has
  // covered.
  EXPECT_GT(mathf::Magnitude(walker->transform().position()), 5);
}

TEST(Pedestrians, FallUnderAVehicleFasterThanTenUnitsASecond) {
  // Speed 10 itself must not knock anyone down, 10.5 must, and at 30 the other tags show that
  // speed alone isn't enough.
  struct Case {
    const char* tag;
    float speed;
    bool falls;
  } cases[] = {{"Vehicle", 10, false}, {"Vehicle", 10.5f, true}, {"Untagged", 30, false}, {"Human", 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.speed));
    // A new world for each case, so the count is back at 3 and no earlier car or walker remains.
    Pavement street;
    // A Ref can still be asked about the walker after the engine has destroyed it, as the last
    // checks do.
    Ref<GameObject> walker = street.Walker();
    street.engine.RunSeconds(0.5f);
    GameObject* car = street.engine.CreateObject("Car");
    car->tag = c.tag;
    // Well away from the walker and moving further off along +x, so the only contact is the one
    // passed in below.
    car->transform().SetPosition({50, 5, 50});
    auto* body = car->AddComponent<Rigidbody>();
    body->useGravity = false;
    auto* shell = car->AddComponent<BoxCollider>();
    body->SetVelocity({c.speed, 0, 0});
    Collision hit;
    hit.collider = shell;
    hit.rigidbody = body;
    hit.gameObject = car;
    hit.transform = &car->transform();
    walker->GetComponent<AICharacterControl>()->OnCollisionEnter(hit);
    // Lets a frame pass so that components marked for destruction are really gone before the
    // lookups.
    street.engine.RunFrames(1);

    EXPECT_EQ(walker->GetComponent<AICharacterControl>() == nullptr, c.falls);
    EXPECT_EQ(walker->GetComponent<NavMeshAgent>() == nullptr, c.falls);
    EXPECT_EQ(!walker->GetComponent<ThirdPersonCharacter>()->enabled(), c.falls);
    EXPECT_EQ(!walker->GetComponent<Animator>()->enabled(), c.falls);
    EXPECT_EQ(walker->GetComponent<Collider>()->isTrigger, c.falls);
    EXPECT_EQ(walker->GetComponent<AudioSource>()->isPlaying(), c.falls);
    // The search starts at the ragdoll, which leaves out the walker's own Rigidbody.
    for (Rigidbody* limb : walker->transform().Find("Ragdoll")->gameObject().GetComponentsInChildren<Rigidbody>()) {
      EXPECT_EQ(!limb->isKinematic, c.falls);
      EXPECT_EQ(limb->GetComponent<Collider>()->enabled(), c.falls);
    }
    // Just short of the 10 s delay: the body still lies there and its place is still counted. The
    // further 0.4 s crosses the limit.
    street.engine.RunSeconds(9.8f);
    EXPECT_TRUE(walker);
    EXPECT_EQ(street.manager->currentHumans, 3);
    street.engine.RunSeconds(0.4f);
    EXPECT_EQ(walker.IsDestroyed(), c.falls);
    // Exactly 2 after a fall: a place given back twice would leave 1.
    EXPECT_EQ(street.manager->currentHumans, c.falls ? 2 : 3);
  }
}

}  // namespace
}  // namespace cc
