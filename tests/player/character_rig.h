/*
 * Builds a ready-wired player for tests inside an engine the caller owns. The constructor creates
 * the character first, then the objects it needs, mostly as its children, and last the controller,
 * whose references it fills from them. It runs no frames itself, so a test can still change fields
 * or add components before it steps the engine. The rig holds plain pointers and frees nothing.
 */
#pragma once
// A playable character built in code the way the character prefabs are: the shipped
// animation controller, an audio source, fist and foot volumes, shooting controls, an aiming
// pivot and three weapons (shells and muzzle flash on their first two children, WeaponStats).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/render/particle_system.h"
#include "player/player_controller.h"
#include "player/weapon_stats.h"
#include "vehicles/game_control.h"

namespace cc::test {

struct CharacterRig {
  explicit CharacterRig(Engine& engine, int weapons = 3) {
    // This flag is static and outlives any one engine, so a request left over from an earlier test
    // would otherwise carry into this one.
    GameControl::jump = false;
    character = engine.CreateObject("Player");
    character->tag = "Player";
    anim = character->AddComponent<Animator>();
    anim->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/character.json");
    source = character->AddComponent<AudioSource>();
    source->playOnAwake = false;
    controls = engine.CreateObject("ShootingControls");
    controls->SetActive(false);
    // Fist and foot are bare objects here, with no collider or damage component; a test that needs
    // real contact has to add them.
    punch = engine.CreateObject("Fist", &character->transform());
    punch->SetActive(false);
    kick = engine.CreateObject("Foot", &character->transform());
    kick->SetActive(false);
    pivot = engine.CreateObject("AimPivot", &character->transform());
    for (int i = 0; i < weapons; ++i) {
      GameObject* weapon = engine.CreateObject("Weapon" + std::to_string(i), &character->transform());
      for (const char* part : {"Shells", "Muzzle"}) {
        auto* effect = engine.CreateObject(part, &weapon->transform())->AddComponent<ParticleSystem>();
        effect->playOnAwake = false;
      }
      auto* stats = weapon->AddComponent<WeaponStats>();
      // Rates differ by index, 0.2, 0.3 and 0.4 for the default three, so a test can tell which
      // weapon's stats are in use; soundRate is the same for all.
      stats->fireRate = 0.2f + 0.1f * i;
      stats->soundRate = 0.3f;
      stats->bulletSFX = Assets::Load<AudioClip>("gen:gunshot:seed=" + std::to_string(i));
      weapon->SetActive(false);
      weaponObjects.push_back(weapon);
    }
    controller = character->AddComponent<PlayerController>();
    controller->shootingControls = controls;
    controller->punchCollider = punch;
    controller->kickCollider = kick;
    controller->dummyUperRotation = &pivot->transform();
    // Keeps creation order, so an index means the same weapon in weaponsList and weaponObjects;
    // with 0 weapons both stay empty.
    for (GameObject* weapon : weaponObjects) controller->weaponsList.push_back(&weapon->transform());
  }

  // A kit button pressed now is seen in the next frame.
  static void Down(const std::string& name) { CrossPlatformInputManager::SetButtonDown(name); }
  static void Up(const std::string& name) { CrossPlatformInputManager::SetButtonUp(name); }

  GameObject* character = nullptr;
  Animator* anim = nullptr;
  AudioSource* source = nullptr;
  GameObject* controls = nullptr;
  GameObject *punch = nullptr, *kick = nullptr, *pivot = nullptr;
  std::vector<GameObject*> weaponObjects;
  PlayerController* controller = nullptr;
};

}  // namespace cc::test
