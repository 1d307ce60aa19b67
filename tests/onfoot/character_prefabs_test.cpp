// The three character prefabs as the city places them: each has what its components look
// for at start-up (body, capsule, animator, audio, mover and its reader), a controller that
// knows every name the code drives, two drawable weapons with their stats, fist and foot
// volumes that hit, the phone, the aim point and the impact effects. A name the controller
// lacks would only be logged at run time, so it is caught here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "locomotion/third_person_character.h"
#include "player/melee_combat.h"
#include "player/player_controller.h"
#include "player/third_person_user_control.h"
#include "player/weapon_stats.h"

namespace cc {
namespace {

TEST(CharacterPrefabs, EachHasWhatItsComponentsNeed) {
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
  for (const char* name : {"Ray", "Mia", "Dex"}) {
    SCOPED_TRACE(name);
    Engine engine;
    LogCapture log;
    std::string error;
    auto prefab = Assets::Load<Prefab>(std::string("prefabs/characters/") + name + ".json", error);
    ASSERT_TRUE(prefab) << error;
    GameObject* c = engine.Instantiate(*prefab, {0, 0, 0}, mathf::Identity());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tag, "Player");
    ASSERT_TRUE(c->GetComponent<Rigidbody>());
    ASSERT_TRUE(c->GetComponent<CapsuleCollider>());
    ASSERT_TRUE(c->GetComponent<ThirdPersonCharacter>());
    ASSERT_TRUE(c->GetComponent<ThirdPersonUserControl>());
    EXPECT_GE(c->GetComponent<ThirdPersonCharacter>()->m_FootstepSounds.size(), 2u);

    auto* anim = c->GetComponent<Animator>();
    ASSERT_TRUE(anim && anim->runtimeAnimatorController);
    EXPECT_TRUE(anim->applyRootMotion);
    const AnimatorController& controller = *anim->runtimeAnimatorController;
    for (const char* parameter : {"Forward", "Turn", "Jump", "JumpLeg", "Crouch", "OnGround", "Punch", "Kick",
                                  "RollJump", "Fire", "ShootingMode", "AttendCall", "Death"})
      EXPECT_GE(controller.ParameterIndex(parameter), 0) << parameter;
    ASSERT_GE(controller.layers.size(), 4u);  // layer 2 shoots, layer 3 takes the phone
    EXPECT_GE(controller.layers[0].StateIndex("Grounded"), 0);

    auto* pc = c->GetComponent<PlayerController>();
    ASSERT_TRUE(pc);
    ASSERT_EQ(pc->weaponsList.size(), 2u);
    for (const Ref<Transform>& weapon : pc->weaponsList) {
      ASSERT_TRUE(weapon);
      ASSERT_TRUE(weapon->GetComponent<WeaponStats>());
      EXPECT_TRUE(weapon->GetComponent<WeaponStats>()->bulletSFX);
      ASSERT_GE(weapon->childCount(), 2);
      EXPECT_TRUE(weapon->GetChild(0)->GetComponent<ParticleSystem>());
      EXPECT_TRUE(weapon->GetChild(1)->GetComponent<ParticleSystem>());
    }
    for (const Ref<GameObject>& limb : {pc->punchCollider, pc->kickCollider}) {
      ASSERT_TRUE(limb);
      EXPECT_FALSE(limb->activeSelf());
      EXPECT_TRUE(limb->GetComponent<MeleeCombat>());
      ASSERT_TRUE(limb->GetComponent<SphereCollider>());
      EXPECT_TRUE(limb->GetComponent<SphereCollider>()->isTrigger);
    }
    EXPECT_TRUE(pc->mobilePhone);
    EXPECT_TRUE(pc->targetHitPoint);
    EXPECT_TRUE(pc->dummyUperRotation && pc->playerUperBody);
    EXPECT_EQ(pc->mainCharacter.Get(), &c->transform());
    EXPECT_TRUE(pc->ps_Dirt && pc->ps_Wood && pc->ps_Metal && pc->ps_Concrete && pc->cashCivilian);

    // Standing, punching and shooting for a while names nothing the controller lacks.
    engine.RunFrames(2);
    pc->ShowShootingMode();
    anim->SetTrigger("Punch");
    engine.RunSeconds(2);
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("Animator"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace cc
