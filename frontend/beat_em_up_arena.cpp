#include "frontend/beat_em_up_arena.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<BeatEmUpArena>("BeatEmUpArena")
                                     .Field("characters", &BeatEmUpArena::characters)
                                     .Method("BackToMainMenu", &BeatEmUpArena::BackToMainMenu);

void BeatEmUpArena::Start() {
  if (characters.empty()) return;
  // A choice the shop never made (a store changed from outside) falls back to the first.
  int chosen = PlayerPrefs::GetInt("PlayerSelected");
  if (chosen < 0 || chosen >= static_cast<int>(characters.size())) chosen = 0;
  characters[static_cast<size_t>(chosen)]->SetActive(true);
}

void BeatEmUpArena::BackToMainMenu() { SceneManager::LoadScene("MainSelection"); }

}  // namespace cc
