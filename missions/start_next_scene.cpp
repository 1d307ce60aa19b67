/*
 * Launches a timed sequence as the component starts; the sequence waits, then loads the next
 * scene.
 */
#include "missions/start_next_scene.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<StartNextScene>("StartNextScene")
                                     .Field("mNextScene", &StartNextScene::mNextScene)
                                     .Field("mPlaySceneInSeconds", &StartNextScene::mPlaySceneInSeconds);

void StartNextScene::Start() { StartSequence(PlayScene()); }

Sequence StartNextScene::PlayScene() {
  co_await Wait(mPlaySceneInSeconds);  // game time: stands still while the game is paused
  // The number is a build index, so reordering the scene list changes where this leads.
  SceneManager::LoadScene(mNextScene);
}

}  // namespace cc
