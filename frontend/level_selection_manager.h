#pragma once
// The chapter list ("LevelSelection") and its beat-em-up twin: which panel opens is what the
// shop left in "ModesLevelSelection" (1 career, 2 beat-em-up). Chapters unlock up to
// "LevelsDone", beat-em-up levels up to "SecretLevel" (the one chosen last). Choosing a chapter
// stores it in "CurrentLevel" and heads for the city after the loading panel.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace cc {

class AudioClip;
class AudioSource;
class Button;
class GameObject;

class LevelSelectionManager : public Behaviour {
 public:
  // ---- Scene-set ----
  Ref<GameObject> LoadingDialog;
  Ref<GameObject> carrerModeLevelSelection;    // chapter panel
  Ref<GameObject> beatEmUpModeLevelSelection;  // beat-em-up panel
  std::vector<std::shared_ptr<AudioClip>> _audioClip;  // [0]: chapter chosen, going back
  std::vector<Ref<Button>> levelbtns;          // chapter buttons; first child is the lock marker
  std::vector<Ref<Button>> levelbtnsBeatEmUpMode;

  // Button handlers, each bound with its 1-based number.
  void SelectChapter(int chapterNum);
  void SelectLevelBeatEmUp(int levelNoBeatEmUpMode);
  void GoBack();
  void PlayClip(int Clipno);

  void Awake() override;
  void Start() override;

 private:
  Sequence Loading(std::string loadLevel);

  std::shared_ptr<AsyncOperation> ScenetoLoad;
  std::vector<Ref<AudioSource>> _audioSource;  // unused; the sounds go through the own source
  int unlockedlevelBeatEmUpMode = 0;
  int unlockedlevel = 0;
};

}  // namespace cc
