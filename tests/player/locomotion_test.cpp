// Moving on foot: camera-relative walking in both control modes, the move request capped at
// length 1, one jump per request (kept for the next physics step, taken from the control
// bridge on the touch controls), no jump while crouched, the extra gravity in the air, the
// crouched capsule kept under a low ceiling, and footsteps that never repeat a clip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "locomotion/third_person_character.h"
#include "player/third_person_user_control.h"
#include "vehicles/game_control.h"

namespace cc {
namespace {

// Flat ground, a main camera and a character built as the prefabs build it.
struct Street {
  explicit Street(bool touch = false, bool control = true) {
    GameControl::jump = false;
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    camera = engine.CreateObject("Camera");
    camera->tag = "MainCamera";
    camera->AddComponent<Camera>();
    if (touch) {
      auto* bridge = engine.CreateObject("GameControl")->AddComponent<GameControl>();
      bridge->controlMode = ControlMode::touch;
    }
    character = engine.CreateObject("Player");
    character->tag = "Player";
    character->transform().SetPosition({0, 0.02f, 0});
    body = character->AddComponent<Rigidbody>();
    capsule = character->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    anim = character->AddComponent<Animator>();
    anim->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/character.json");
    anim->applyRootMotion = true;
    anim->updateMode = AnimatorUpdateMode::AnimatePhysics;
    source = character->AddComponent<AudioSource>();
    source->playOnAwake = false;
    mover = character->AddComponent<ThirdPersonCharacter>();
    mover->m_JumpPower = 6;
    mover->m_GroundCheckDistance = 0.3f;
    if (control) character->AddComponent<ThirdPersonUserControl>();
  }
  InputState& input() { return engine.System<InputSystem>().State(); }
  // Frames in which the body starts to rise fast.
  int CountJumps(float seconds) {
    int jumps = 0;
    bool rising = false;
    for (int frame = 0; frame < seconds * 60; ++frame) {
      engine.RunFrames(1);
      bool now = body->velocity().y > 3;
      if (now && !rising) ++jumps;
      rising = now;
    }
    return jumps;
  }

  Engine engine;
  GameObject* camera = nullptr;
  GameObject* character = nullptr;
  Rigidbody* body = nullptr;
  CapsuleCollider* capsule = nullptr;
  Animator* anim = nullptr;
  AudioSource* source = nullptr;
  ThirdPersonCharacter* mover = nullptr;
};

TEST(Locomotion, WalksWhereTheCameraLooksInBothControlModes) {
  struct Case {
    bool touch;
    float cameraYaw, cameraPitch;
    Vector3 heading;
  };
  const std::vector<Case> cases = {
      {false, 0, 0, {0, 0, 1}}, {false, 90, 30, {1, 0, 0}}, {true, -90, 15, {-1, 0, 0}}, {true, 180, 0, {0, 0, -1}}};
  for (const Case& c : cases) {
    Street street(c.touch);
    street.camera->transform().SetEulerAngles({c.cameraPitch, c.cameraYaw, 0});
    street.engine.RunFrames(5);
    if (c.touch)
      CrossPlatformInputManager::SetAxis("VerticalJoystick", 1);
    else
      street.input().SetAxisOverride("Vertical", 1);
    street.engine.RunSeconds(3);
    Vector3 moved = street.character->transform().position();
    moved.y = 0;
    SCOPED_TRACE((c.touch ? "touch, yaw " : "simple, yaw ") + std::to_string(c.cameraYaw));
    EXPECT_GT(mathf::Magnitude(moved), 6);  // the run's root motion, most of 3 s at full stick
    EXPECT_GT(mathf::Dot(mathf::Normalized(moved), c.heading), 0.95f);
    EXPECT_TRUE(street.mover->m_IsGrounded);
    EXPECT_LT(street.character->transform().position().y, 0.1f);  // the camera's pitch does not lift it
  }
}

TEST(Locomotion, AMoveLongerThanOneCountsAsOne) {
  Street street(false, false);
  street.engine.RunFrames(5);
  street.mover->Move({0, 0, 2}, false, false);
  EXPECT_FLOAT_EQ(street.mover->m_ForwardAmount, 1);
  street.mover->Move({0, 0, 0.5f}, false, false);
  EXPECT_FLOAT_EQ(street.mover->m_ForwardAmount, 0.5f);
  street.mover->Move({3, 0, 0}, false, false);
  EXPECT_NEAR(street.mover->m_TurnAmount, mathf::Deg2Rad * 90, 1e-4f);
  EXPECT_NEAR(street.mover->m_ForwardAmount, 0, 1e-5f);
}

TEST(Locomotion, OneJumpPerRequestInBothModes) {
  {
    // The key is held down for a while: it asks once, on the press.
    Street street;
    street.engine.RunSeconds(0.5f);
    street.input().PressKey(KeyCode::Space);
    EXPECT_EQ(street.CountJumps(2.5f), 1);
    EXPECT_TRUE(street.mover->m_IsGrounded);  // and it came down again
  }
  {
    // On the touch controls the request waits in the bridge and is cleared when taken.
    Street street(true);
    street.engine.RunSeconds(0.5f);
    GameControl::jump = true;
    street.engine.RunFrames(1);
    EXPECT_FALSE(GameControl::jump);
    EXPECT_EQ(street.CountJumps(2.5f), 1);
  }
}

TEST(Locomotion, AJumpRequestMadeBetweenPhysicsStepsIsNotLost) {
  Street street(true);
  street.engine.RunSeconds(0.5f);
  // Frames of 1/200 s: most have no physics step; the request waits for the next one.
  GameControl::jump = true;
  street.engine.RunFrames(1, 0.005f);
  EXPECT_FALSE(GameControl::jump);
  int jumps = 0;
  for (int frame = 0; frame < 400 && jumps == 0; ++frame) {
    street.engine.RunFrames(1, 0.005f);
    if (street.body->velocity().y > 3) ++jumps;
  }
  EXPECT_EQ(jumps, 1);
}

TEST(Locomotion, NoJumpWhileCrouchedOrOutsideTheGroundedState) {
  Street street(false, false);
  street.engine.RunSeconds(0.5f);
  street.mover->Move({0, 0, 0}, true, true);  // crouched
  street.engine.RunFrames(3);
  EXPECT_LT(street.body->velocity().y, 1);
  street.mover->Move({0, 0, 0}, false, false);
  street.engine.RunSeconds(0.5f);
  street.anim->SetTrigger("Punch");
  street.engine.RunFrames(5);
  ASSERT_TRUE(street.anim->GetCurrentAnimatorStateInfo(0).IsName("Punch"));
  street.mover->Move({0, 0, 0}, false, true);
  street.engine.RunFrames(3);
  EXPECT_LT(street.body->velocity().y, 1);
}

TEST(Locomotion, FallsWithTwiceTheGravity) {
  Street street(false, false);
  street.character->transform().SetPosition({50, 100, 50});
  street.engine.RunFrames(3);
  for (int step = 0; step < 25; ++step) {  // half a second of physics steps
    street.mover->Move({0, 0, 0}, false, false);
    street.engine.RunFrames(1, 0.02f);
  }
  EXPECT_FALSE(street.mover->m_IsGrounded);
  EXPECT_NEAR(street.body->velocity().y, -2 * 9.81f * 0.5f, 0.6f);
}

TEST(Locomotion, CrouchedUnderALowCeilingUntilThereIsHeadroom) {
  Street street;
  street.engine.RunSeconds(0.5f);
  street.input().PressKey(KeyCode::C);
  street.engine.RunSeconds(0.2f);
  EXPECT_TRUE(street.mover->m_Crouching);
  EXPECT_FLOAT_EQ(street.capsule->height, 0.9f);
  EXPECT_FLOAT_EQ(street.capsule->center->y, 0.45f);
  EXPECT_TRUE(street.anim->GetBool("Crouch"));

  GameObject* ceiling = street.engine.CreateObject("Ceiling");
  ceiling->transform().SetPosition({0, 1.4f, 0});
  ceiling->AddComponent<BoxCollider>()->size = {4, 0.2f, 4};
  street.engine.RunFrames(2);
  street.input().ReleaseKey(KeyCode::C);
  street.engine.RunSeconds(0.5f);
  EXPECT_TRUE(street.mover->m_Crouching);
  EXPECT_FLOAT_EQ(street.capsule->height, 0.9f);

  Destroy(ceiling);
  street.engine.RunSeconds(0.2f);
  EXPECT_FALSE(street.mover->m_Crouching);
  EXPECT_FLOAT_EQ(street.capsule->height, 1.8f);
  EXPECT_FLOAT_EQ(street.capsule->center->y, 0.9f);
}

TEST(Locomotion, StandingUpWaitsForHeadroomWhateverTheCeiling) {
  // The headroom probe reaches 1.95 m above the feet; a standing character never shrinks.
  struct Case {
    float ceiling;  // height of the ceiling's underside, 0: none
    bool crouched;  // before the step that releases the key
    bool crouchedAfter;
  };
  const std::vector<Case> cases = {{0, true, false},    {1.2f, true, true},  {1.9f, true, true},
                                   {2.1f, true, false}, {1.2f, false, false}, {2.1f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ceiling " + std::to_string(c.ceiling) + (c.crouched ? ", crouched" : ", standing"));
    Street street(false, false);
    street.engine.RunSeconds(0.5f);
    if (c.crouched) street.mover->Move({0, 0, 0}, true, false);
    if (c.ceiling > 0) {
      GameObject* ceiling = street.engine.CreateObject("Ceiling");
      ceiling->transform().SetPosition({0, c.ceiling + 0.1f, 0});
      ceiling->AddComponent<BoxCollider>()->size = {4, 0.2f, 4};
    }
    street.engine.RunFrames(1);
    street.mover->Move({0, 0, 0}, false, false);
    EXPECT_EQ(street.mover->m_Crouching, c.crouchedAfter);
    EXPECT_FLOAT_EQ(street.capsule->height, c.crouchedAfter ? 0.9f : 1.8f);
    EXPECT_FLOAT_EQ(street.capsule->center->y, c.crouchedAfter ? 0.45f : 0.9f);
  }
}

// Footstep clips heard while walking for a while.
std::vector<std::string> Footsteps(int clips) {
  Street street(true);
  for (int i = 0; i < clips; ++i)
    street.mover->m_FootstepSounds.push_back(Assets::Load<AudioClip>("gen:footstep:seed=" + std::to_string(i)));
  street.mover->m_StepInterval = 0.5f;
  street.engine.RunFrames(5);
  street.engine.System<AudioSystem>().ClearHistory();
  CrossPlatformInputManager::SetAxis("VerticalJoystick", 1);
  street.engine.RunSeconds(4);
  CrossPlatformInputManager::SetAxis("VerticalJoystick", 0);
  std::vector<std::string> heard;
  for (const AudioEvent& e : street.engine.System<AudioSystem>().history())
    if (e.kind == AudioEvent::Kind::OneShot) heard.push_back(e.clip);
  return heard;
}

TEST(Locomotion, FootstepsNeverRepeatAClip) {
  std::vector<std::string> two = Footsteps(2);
  ASSERT_GE(two.size(), 4u);
  for (size_t i = 1; i < two.size(); ++i) EXPECT_NE(two[i], two[i - 1]) << i;
  std::vector<std::string> three = Footsteps(3);
  ASSERT_GE(three.size(), 4u);
  for (size_t i = 1; i < three.size(); ++i) EXPECT_NE(three[i], three[i - 1]) << i;
  // A single clip cannot vary: it is played for every step. No clips: silence.
  std::vector<std::string> one = Footsteps(1);
  EXPECT_GE(one.size(), 4u);
  EXPECT_TRUE(Footsteps(0).empty());
}

TEST(Locomotion, WithoutAMainCameraItSaysSoAndWalksAlongTheWorldAxes) {
  LogCapture log;
  Engine engine;
  GameObject* ground = engine.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
  GameObject* c = engine.CreateObject("Player");
  c->AddComponent<Rigidbody>();
  auto* capsule = c->AddComponent<CapsuleCollider>();
  capsule->center = {0, 1, 0};
  c->AddComponent<ThirdPersonCharacter>();
  auto* control = c->AddComponent<ThirdPersonUserControl>();
  engine.System<InputSystem>().State().SetAxisOverride("btn_Scissor", 1);
  engine.RunFrames(5);
  EXPECT_TRUE(log.Contains(
      "Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", for "
      "camera-relative controls."));
  EXPECT_FALSE(control->m_Cam);
  EXPECT_NEAR(mathf::Distance(control->LastMove(), Vector3(1, 0, 0)), 0, 1e-5f);
}

}  // namespace
}  // namespace cc
