// The character's actions: one action a frame in the fixed order, the fire timer's two-step
// spacing and the gun sound's own timer, firing blocked by the camera, weapon switching with
// its unlock keys, shooting mode on and off, the shooting layer dropped during an action,
// and the swipe pitch held within its limits.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cameras/player_camera.h"
#include "character_rig.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace cc {
namespace {

using test::CharacterRig;

// The members are built in this order because each needs the one before: the rig is created inside
// the engine, and pc refers to the controller the rig made.
class Actions : public ::testing::Test {
 protected:
  Engine engine;
  CharacterRig rig{engine};
  PlayerController& pc = *rig.controller;
};

TEST_F(Actions, TwoButtonsInOneFrameOnlyTheFirstInOrderActsAndFireStillRuns) {
  struct Case {
    const char* first;
    const char* second;
    std::function<void(CharacterRig&)> check;
  };
  // The pairs overlap, each second button being the first of the next pair, so together they fix
  // the whole order: Punch, Kick, RollJump, Jump, ShowShootingMode, SwitchWeapon. Each check looks
  // for the effect of the first button and the absence of the second's.
  const std::vector<Case> cases = {
      {"Punch", "Kick",
       [](CharacterRig& r) {
         EXPECT_TRUE(r.punch->activeSelf());
         EXPECT_FALSE(r.kick->activeSelf());
       }},
      {"Kick", "RollJump",
       [](CharacterRig& r) {
         EXPECT_TRUE(r.kick->activeSelf());
         EXPECT_FALSE(r.punch->activeSelf());
       }},
      {"RollJump", "Jump",
       [](CharacterRig& r) {
         // The roll sets actionInProcess but not the jump flag, so a false flag here means the
         // Jump button was passed over.
         EXPECT_FALSE(GameControl::jump);
         EXPECT_TRUE(r.controller->actionInProcess);
       }},
      {"Jump", "ShowShootingMode",
       [](CharacterRig& r) {
         EXPECT_TRUE(GameControl::jump);
         EXPECT_FALSE(r.controller->shootModeStatus);
       }},
      {"ShowShootingMode", "SwitchWeapon",
       [](CharacterRig& r) {
         EXPECT_TRUE(r.controller->shootModeStatus);
         EXPECT_EQ(r.controller->weaponCounter, 0);
       }},
  };
  for (const Case& c : cases) {
    // Each pair gets its own engine and rig, so a running action or timer of the previous pair
    // cannot decide the outcome.
    Engine fresh;
    CharacterRig r(fresh);
    fresh.RunFrames(1);
    CharacterRig::Down(c.first);
    CharacterRig::Down(c.second);
    CharacterRig::Down("FireBullet");
    fresh.RunFrames(1);
    SCOPED_TRACE(std::string(c.first) + " with " + c.second);
    c.check(r);
    EXPECT_TRUE(r.controller->firing);  // the fire step runs after the action step
    EXPECT_TRUE(r.anim->GetBool("Fire"));
  }
}

TEST_F(Actions, PunchAndKickVolumesCloseWhenEitherTimerRunsOut) {
  engine.RunFrames(1);
  CharacterRig::Down("Kick");
  engine.RunFrames(1);
  CharacterRig::Up("Kick");
  EXPECT_TRUE(rig.kick->activeSelf());
  EXPECT_FALSE(rig.punch->activeSelf());
  // Counted from the kick, the punch comes at about 2 s, the first check at 2.5 s and the last at
  // 3.1 s. That is after the kick's 3 s but well before the punch's own end at 4 s.
  engine.RunSeconds(2);
  CharacterRig::Down("Punch");
  engine.RunFrames(1);
  CharacterRig::Up("Punch");
  engine.RunSeconds(0.5f);
  EXPECT_TRUE(rig.punch->activeSelf());
  EXPECT_TRUE(rig.kick->activeSelf());
  engine.RunSeconds(0.6f);  // the kick's 3 s are up, the punch's 2 s are not: both close
  EXPECT_FALSE(rig.punch->activeSelf());
  EXPECT_FALSE(rig.kick->activeSelf());
}

// Game times of the shots (the frames in which the shot timer moved) and of the gun sounds.
struct FireLog {
  std::vector<double> shots, sounds;
};

// Holds the fire button for the given time at 60 frames a second, so 3 s are 180 frames, and
// releases it at the end. A shot is recognised by a change of nextFireTime between frames, so at
// most one is counted per frame. The audio history is cleared first, which leaves only the sounds
// of this hold to be collected.
FireLog HoldFire(Engine& engine, PlayerController& pc, float seconds) {
  FireLog log;
  AudioSystem& audio = engine.System<AudioSystem>();
  audio.ClearHistory();
  CharacterRig::Down("FireBullet");
  float last = pc.nextFireTime;
  for (int frame = 0; frame < seconds * 60; ++frame) {
    engine.RunFrames(1);
    if (pc.nextFireTime != last) log.shots.push_back(engine.time().time);
    last = pc.nextFireTime;
  }
  for (const AudioEvent& e : audio.history())
    if (e.kind == AudioEvent::Kind::OneShot) log.sounds.push_back(e.time);
  CharacterRig::Up("FireBullet");
  return log;
}

// Shots and sounds can only fall on a frame, so a gap may exceed the step by up to one frame but
// not fall short of it: for 0.4 s it must lie between 0.3999 and 0.4168. With fewer than three
// times it fails and returns from this helper only; the calling test goes on.
void ExpectSpacing(const std::vector<double>& times, double step, const char* what) {
  ASSERT_GE(times.size(), 3u) << what;
  for (size_t i = 1; i < times.size(); ++i) {
    double gap = times[i] - times[i - 1];
    EXPECT_GE(gap, step - 1e-4) << what << " " << i;
    EXPECT_LE(gap, step + 1.0 / 60 + 1e-4) << what << " " << i;
  }
}

TEST_F(Actions, ShotsComeTwoFireRatesApartAndTheSoundKeepsItsOwnTimer) {
  engine.RunFrames(1);
  pc.ShowShootingMode();  // weapon 0: fire rate 0.2, sound rate 0.3
  ASSERT_FLOAT_EQ(pc.fireRate, 0.2f);
  FireLog log = HoldFire(engine, pc, 3);
  // Both steps are twice the weapon's rate: 0.4 s from a fire rate of 0.2 and 0.6 s from a sound
  // rate of 0.3.
  ExpectSpacing(log.shots, 0.4, "shots");
  ExpectSpacing(log.sounds, 0.6, "sounds");
  // 3 s divided by 0.4 s is 7.5, so 7 or 8 shots pass.
  EXPECT_NEAR(static_cast<double>(log.shots.size()), 3.0 / 0.4, 1.0);
}

TEST_F(Actions, FireHeldWhileShootingIsBlockedReleasesTheButtonAndStopsEffects) {
  engine.RunFrames(1);
  pc.ShowShootingMode();
  HoldFire(engine, pc, 0.5f);  // firing for a while: flash and shells going
  // HoldFire let go of the button when it returned, so it has to be pressed again for the block to
  // meet a held button.
  CharacterRig::Down("FireBullet");
  engine.RunFrames(2);
  ASSERT_TRUE(pc.firing);
  ASSERT_TRUE(pc.muzzleParticle->isPlaying());
  float timer = pc.nextFireTime;

  pc.enableShooting = false;
  engine.RunSeconds(1);
  EXPECT_EQ(pc.nextFireTime, timer);  // no shot
  // The test never releases the button itself, so the controller must have done it.
  EXPECT_FALSE(CrossPlatformInputManager::GetButton("FireBullet"));
  EXPECT_FALSE(pc.firing);
  EXPECT_FALSE(rig.anim->GetBool("Fire"));
  EXPECT_FALSE(pc.muzzleParticle->isEmitting());
  EXPECT_FALSE(pc.bulletShellsParticle->isEmitting());
}

TEST_F(Actions, SwitchingWrapsAtTheEndAndRecordsEachWeaponReached) {
  engine.RunFrames(1);
  // The default of -1 tells a key that was never written from one that holds 0.
  EXPECT_EQ(PlayerPrefs::GetInt("WeaponUnlocked2", -1), -1);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    pc.SwitchWeapon();
    order.push_back(pc.weaponCounter);
    EXPECT_TRUE(rig.weaponObjects[pc.weaponCounter]->activeSelf());
    EXPECT_EQ(pc.activeWeapon.Get(), &rig.weaponObjects[pc.weaponCounter]->transform());
    // The rig's weapon n has a fire rate of 0.2 + 0.1 n, so a rate kept from the previous weapon
    // would show: weapon 2 must give 0.4.
    EXPECT_FLOAT_EQ(pc.fireRate, 0.2f + 0.1f * pc.weaponCounter);  // taken from the weapon drawn
  }
  // There are three weapons and the counter starts at 0, so the third switch wraps round to 0.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(PlayerPrefs::GetInt("WeaponUnlocked1"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("WeaponUnlocked2"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("WeaponUnlocked0", -1), -1);  // the wrap asks nothing
  EXPECT_EQ(PlayerController::WeaponKey(12), "WeaponUnlocked12");
  int shown = 0;
  for (GameObject* weapon : rig.weaponObjects) shown += weapon->activeSelf();
  EXPECT_EQ(shown, 1);

  Engine single;
  // With a single weapon each switch is a wrap, and the counter must stay on the only valid index.
  CharacterRig one(single, 1);
  one.controller->SwitchWeapon();
  one.controller->SwitchWeapon();
  EXPECT_EQ(one.controller->weaponCounter, 0);
}

TEST_F(Actions, ShootingModeShowsAndHidesControlsAndWeapon) {
  engine.RunFrames(1);
  EXPECT_FALSE(pc.activeWeapon);  // nothing is drawn before the first switch into shooting mode
  pc.ShowShootingMode();
  EXPECT_TRUE(pc.shootModeStatus);
  EXPECT_TRUE(rig.controls->activeSelf());
  EXPECT_TRUE(rig.weaponObjects[0]->activeSelf());
  EXPECT_TRUE(rig.anim->GetBool("ShootingMode"));
  EXPECT_EQ(rig.anim->GetLayerWeight(2), 1);
  // Switching the mode on clears actionInProcess and switching it off sets it, as the last check
  // of this test shows. Code that reads the flag outside shooting mode cannot take it as a sign of
  // a running punch or jump.
  EXPECT_FALSE(pc.actionInProcess);
  pc.ShowShootingMode();
  EXPECT_FALSE(pc.shootModeStatus);
  EXPECT_FALSE(rig.controls->activeSelf());
  EXPECT_FALSE(rig.weaponObjects[0]->activeSelf());
  EXPECT_FALSE(rig.anim->GetBool("ShootingMode"));
  EXPECT_EQ(rig.anim->GetLayerWeight(2), 0);
  EXPECT_TRUE(pc.actionInProcess);
}

TEST_F(Actions, AnActionInShootingModeDropsTheShootingLayerForItsInterval) {
  struct Case {
    const char* button;
    float interval;
  };
  for (const Case& c : std::vector<Case>{{"Punch", 1}, {"Kick", 2}, {"RollJump", 2}, {"Jump", 1}}) {
    Engine fresh;
    CharacterRig r(fresh);
    PlayerController& p = *r.controller;
    fresh.RunFrames(1);
    p.ShowShootingMode();
    CharacterRig::Down(c.button);
    fresh.RunFrames(1);
    CharacterRig::Up(c.button);
    SCOPED_TRACE(c.button);
    EXPECT_EQ(r.anim->GetLayerWeight(2), 0);
    EXPECT_TRUE(p.actionInProcess);
    // The two checks stand 0.1 s before and 0.1 s after the end of the interval. For a punch that
    // is 0.9 s, with the layer still down, and 1.1 s, with it back and the action closed.
    fresh.RunSeconds(c.interval - 0.1f);
    EXPECT_EQ(r.anim->GetLayerWeight(2), 0);
    fresh.RunSeconds(0.2f);
    EXPECT_EQ(r.anim->GetLayerWeight(2), 1);
    EXPECT_FALSE(p.actionInProcess);
  }
  // Outside shooting mode nothing is scheduled: the action stays open.
  engine.RunFrames(1);
  CharacterRig::Down("Punch");
  engine.RunFrames(1);
  CharacterRig::Up("Punch");
  engine.RunSeconds(3);
  EXPECT_TRUE(pc.actionInProcess);
}

TEST_F(Actions, SwipePitchStaysWithinItsLimits) {
  engine.RunFrames(1);
  pc.ShowShootingMode();
  // The pitch carries over from one swipe to the next, so their order counts. The two huge values
  // push against the limits in both directions, and the moderate last one starts from where the
  // second left off.
  for (float swipe : {-100000.0f, 100000.0f, -3000.0f}) {
    CrossPlatformInputManager::SetAxis("Camera Y", swipe);
    for (int frame = 0; frame < 120; ++frame) {
      engine.RunFrames(1);
      // Checked after every frame, so a pitch that leaves the range for one frame and is pulled
      // back later still fails.
      ASSERT_GE(pc.orbitY, 20) << swipe;
      ASSERT_LE(pc.orbitY, 80) << swipe;
    }
    // The limits must hold for the pivot's real rotation too, not just for the orbitY field.
    EXPECT_NEAR(mathf::DeltaAngle(rig.pivot->transform().eulerAngles().x, pc.orbitY), 0, 1e-3f);
  }
  EXPECT_GT(pc.orbitY, 20);  // an upward swipe lifts it off the lower limit
  CrossPlatformInputManager::SetAxis("Camera Y", 0);
}

TEST_F(Actions, MovingInShootingModeDropsTheShootingLayerAndTheBodyEffect) {
  engine.RunFrames(1);
  pc.ShowShootingMode();
  // Unlike an action, movement has no interval: one frame with the joystick out drops the layer,
  // and one frame with it centred brings it back.
  CrossPlatformInputManager::SetAxis("HorizontalJoystick", 0.5f);
  engine.RunFrames(1);
  EXPECT_EQ(rig.anim->GetLayerWeight(2), 0);
  EXPECT_FALSE(pc.bodyEffect);
  CrossPlatformInputManager::SetAxis("HorizontalJoystick", 0);
  engine.RunFrames(1);
  EXPECT_EQ(rig.anim->GetLayerWeight(2), 1);
  EXPECT_TRUE(pc.bodyEffect);
}

TEST_F(Actions, SceneBoundEntriesResetTheCameraSpawnCashAndSwing) {
  auto* camera = engine.CreateObject("CameraRig")->AddComponent<PlayerCamera>();
  pc.playerCam = camera;
  pc.mainCharacter = &rig.character->transform();
  GameObject* cash = engine.CreateObject("Cash");
  pc.cashCivilian = cash;
  pc.meleeAttackSwap = Assets::Load<AudioClip>("gen:tone:freq=180,length=0.12");
  engine.RunFrames(1);

  // The target is cleared first, so the character found there afterwards can only have been set by
  // ResetCam.
  camera->target = nullptr;
  pc.ResetCam();
  EXPECT_EQ(camera->target.Get(), &rig.character->transform());

  GameObject* civilian = engine.CreateObject("Civilian");
  civilian->transform().SetPosition({3, 0, 7});
  civilian->transform().SetEulerAngles({0, 45, 0});
  pc.InstantiateCash(&civilian->transform());
  // The city's scenes bind the cash drop with a scene reference as its argument.
  const ComponentType* type = Registry::Find("PlayerController");
  ASSERT_TRUE(type);
  const MethodInfo* bound = type->FindMethod("InstantiateCash");
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->argIndex, 5u);
  // The newest object is last in the engine's list, so this is the copy just made. No frame runs
  // in between, which means it must exist as soon as InstantiateCash returns.
  GameObject* copy = engine.objects().back().get();
  EXPECT_NE(copy, cash);
  // Only the start of the name is compared, so the copy's name may carry a suffix.
  EXPECT_EQ(copy->name.rfind("Cash", 0), 0u);
  EXPECT_NEAR(mathf::Distance(copy->transform().position(), Vector3(3, 0, 7)), 0, 1e-5f);
  EXPECT_NEAR(copy->transform().eulerAngles().y, 45, 1e-3f);

  AudioSystem& audio = engine.System<AudioSystem>();
  audio.ClearHistory();
  pc.PlayMeleeAttackSound();
  EXPECT_EQ(audio.Count(AudioEvent::Kind::OneShot, "gen:tone:freq=180,length=0.12"), 1);
}

}  // namespace
}  // namespace cc
