// The real city scene on foot, played headless by input scripts: skip the story, then on the
// keyboard walk about ten units along the camera's heading, jump once and punch; on the
// touch controls the on-screen stick walks the character.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "hostiles/civilians_ai.h"
#include "missions/game_manager.h"
#include "player/player_controller.h"
#include "player/player_health_increase.h"
#include "support/city_scene.h"
#include "support/temp_dir.h"
#include "vehicles/game_control.h"

namespace cc::test {
namespace {

using OnFootScene = CityScene;

TEST_F(OnFootScene, OnTheKeyboardTheCharacterWalksJumpsOnceAndPunches) {
  // Each line is one timed input, in seconds: W is held for 2.6 s, then comes a jump at 7.0 and a
  // punch at 9.0. The RunTo stops at 2.9, 6.8, 8.8 and 10.0 fall between these inputs, so each
  // group of checks sees a single action.
  GameManager* gm = Start(
      R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 5.6, "key": "W", "state": "up"})" "\n"
      R"({"t": 7.0, "button": "Jump", "state": "tap"})" "\n"
      R"({"t": 9.0, "kitButton": "Punch", "state": "tap"})" "\n");
  ASSERT_TRUE(gm);
  GameObject& character = *gm->activePlayer;
  ASSERT_TRUE(GameControl::manager);
  EXPECT_EQ(GameControl::manager->controlMode, ControlMode::simple);
  auto* body = character.GetComponent<Rigidbody>();
  ASSERT_TRUE(body);
  RunTo(2.9);
  Vector3 start = character.transform().position();
  // Read before the key goes down, then flattened and normalised, so that a camera pitched
  // downwards cannot shorten the projection used below.
  Vector3 heading = Camera::main()->transform().forward();
  heading.y = 0;
  heading = mathf::Normalized(heading);

  RunTo(6.8);
  Vector3 walked = character.transform().position() - start;
  EXPECT_NEAR(mathf::Dot(walked, heading), 10, 2.5f);
  // Taking away the part along the heading leaves the drift off it, which must stay under one
  // unit.
  EXPECT_LT(mathf::Magnitude(walked - heading * mathf::Dot(walked, heading)), 1.0f);
  EXPECT_NEAR(walked.y, 0, 0.1f);  // on the ground, not sinking or floating

  int jumps = 0;
  bool rising = false;
  float highest = character.transform().position().y;
  // The callback watches the run as it happens, since afterwards the character is back on the
  // ground. A jump is counted when the upward speed first passes 2, and the speed has to drop to 2
  // or less before another can count.
  RunTo(8.8, [&] {
    bool now = body->velocity().y > 2;
    if (now && !rising) ++jumps;
    rising = now;
    highest = std::max(highest, character.transform().position().y);
  });
  EXPECT_EQ(jumps, 1);
  EXPECT_GT(highest - start.y, 0.5f);
  EXPECT_NEAR(character.transform().position().y, start.y, 0.1f);  // landed again

  auto* controller = character.GetComponent<PlayerController>();
  bool fistOut = false, punched = false;
  RunTo(10.0, [&] {
    // Both flags latch: the fist and the animator state need to be seen just once before 10.0, not
    // still be there at the end.
    fistOut = fistOut || controller->punchCollider->activeSelf();
    punched = punched || character.GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Punch");
  });
  EXPECT_TRUE(fistOut);
  EXPECT_TRUE(punched);
}

TEST_F(OnFootScene, OnTheTouchControlsTheStickWalksTheCharacter) {
  GameManager* gm = Start(
      R"({"t": 3.0, "kitAxis": "VerticalJoystick", "value": 1})" "\n"
      R"({"t": 5.0, "kitAxis": "VerticalJoystick", "value": 0})" "\n");
  ASSERT_TRUE(gm);
  ASSERT_TRUE(GameControl::manager);
  // Set before the script moves the stick at 3.0, because the mode after Start is the keyboard
  // one, as the first test checks.
  GameControl::manager->controlMode = ControlMode::touch;
  GameObject& character = *gm->activePlayer;
  RunTo(2.9);
  Vector3 start = character.transform().position();
  RunTo(6.0);
  Vector3 walked = character.transform().position() - start;
  walked.y = 0;
  EXPECT_GT(mathf::Magnitude(walked), 4);  // two seconds at full stick
  Vector3 heading = Camera::main()->transform().forward();
  heading.y = 0;
  // A cosine above 0.9 lets the walk stray by about 25 degrees from the camera's heading.
  EXPECT_GT(mathf::Dot(mathf::Normalized(walked), mathf::Normalized(heading)), 0.9f);
}

TEST_F(OnFootScene, AHealthPickupRefillsThePlayerThroughTheDirectorAndIsUsedUp) {
  GameManager* gm = Start("");
  ASSERT_TRUE(gm);
  RunTo(3.0);
  gm->playerHealth = 40;
  GameObject* pickup = engine->CreateObject("HealthPickup");
  pickup->tag = "Playerhealthincrease";
  pickup->transform().SetPosition(gm->activePlayer->transform().position() + Vector3(0, 0.5f, 3));
  pickup->AddComponent<BoxCollider>()->isTrigger = true;
  pickup->AddComponent<PlayerHealthIncrease>();
  // The Ref turns false once the pickup is destroyed, which the last check relies on; the raw
  // pointer would dangle by then.
  Ref<GameObject> alive = pickup;
  RunTo(4.0);
  EXPECT_EQ(gm->playerHealth, 40);  // not reached yet
  // Walk into it.
  engine->System<InputSystem>().State().SetAxisOverride("Vertical", 1);
  RunTo(6.0);
  // The override holds until it is changed, so the axis is put back to 0 once the walk is over.
  engine->System<InputSystem>().State().SetAxisOverride("Vertical", 0);
  EXPECT_EQ(gm->playerHealth, 100);
  EXPECT_FALSE(alive);
}

TEST_F(OnFootScene, InShootingModeHeldFireHitsACivilianAheadPastTheCharactersOwnBody) {
  GameManager* gm = Start(
      R"({"t": 4.0, "kitButton": "ShowShootingMode", "state": "tap"})" "\n"
      R"({"t": 4.5, "kitButton": "FireBullet", "state": "down"})" "\n"
      R"({"t": 6.5, "kitButton": "FireBullet", "state": "up"})" "\n");
  ASSERT_TRUE(gm);
  GameObject* civilian = engine->CreateObject("Civilian");
  civilian->layer = 19;
  civilian->transform().SetPosition(gm->activePlayer->transform().position() + Vector3(0, 1, 5));
  civilian->AddComponent<BoxCollider>()->size = {3, 4, 0.5f};
  auto* health = civilian->AddComponent<CiviliansAI>();
  auto* controller = gm->activePlayer->GetComponent<PlayerController>();
  // Half a second past the release at 6.5, so the firing is over. The tolerance of 10 below is one
  // shot either way: health between 40 and 60, or four to six hits.
  RunTo(7.0);
  EXPECT_TRUE(controller->shootModeStatus);
  EXPECT_TRUE(controller->activeWeapon && controller->activeWeapon->gameObject().activeSelf());
  // Two seconds of the pistol (0.2 s steps, so a shot every 0.4 s) at 10 a shot.
  EXPECT_NEAR(health->health, 100 - 10 * 5, 10);
}

}  // namespace
}  // namespace cc::test
