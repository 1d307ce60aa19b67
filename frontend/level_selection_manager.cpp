/*
 * Opens one of two level lists by a saved mode, frees the buttons that saved progress allows, and
 * turns a press into a saved choice plus a scene change. Start does the setup once and the button
 * handlers do the rest. The choice reaches the next scene through the prefs, so the handlers write
 * them before any loading starts. Chapters and the way back use the timed loading sequence, while
 * beat-em-up levels load directly.
 */
#include "frontend/level_selection_manager.h"

#include "ads/ads_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/platform/device.h"
#include "engine/ui/button.h"

namespace cc {

static const auto registration =
    Register<LevelSelectionManager>("LevelSelectionManager")
        .Field("LoadingDialog", &LevelSelectionManager::LoadingDialog)
        .Field("carrerModeLevelSelection", &LevelSelectionManager::carrerModeLevelSelection)
        .Field("beatEmUpModeLevelSelection", &LevelSelectionManager::beatEmUpModeLevelSelection)
        .Field("_audioClip", &LevelSelectionManager::_audioClip)
        .Field("levelbtns", &LevelSelectionManager::levelbtns)
        .Field("levelbtnsBeatEmUpMode", &LevelSelectionManager::levelbtnsBeatEmUpMode)
        .Method("SelectChapter", &LevelSelectionManager::SelectChapter)
        .Method("SelectLevelBeatEmUp", &LevelSelectionManager::SelectLevelBeatEmUp)
        .Method("GoBack", &LevelSelectionManager::GoBack)
        .Method("PlayClip", &LevelSelectionManager::PlayClip);

namespace {
void RequestInterstitial() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

// Buttons 0..top react and lose their lock marker; the rest stay as the scene made them.
void Unlock(const std::vector<Ref<Button>>& buttons, int top) {
  // top is an index, so a saved 2 frees buttons 0, 1 and 2; a value past the end of the list frees
  // what there is.
  for (int i = 0; i <= top && i < static_cast<int>(buttons.size()); ++i) {
    buttons[i]->interactable = true;
    Transform& button = buttons[i]->transform();
    if (button.childCount() > 0) button.GetChild(0)->gameObject().SetActive(false);
  }
}
}  // namespace

void LevelSelectionManager::Awake() { ScenetoLoad = nullptr; }

void LevelSelectionManager::Start() {
  int mode = PlayerPrefs::GetInt("ModesLevelSelection");
  if (mode == 1) {
    carrerModeLevelSelection->SetActive(true);
    unlockedlevel = PlayerPrefs::GetInt("LevelsDone");
    Unlock(levelbtns, unlockedlevel);
  }
  if (mode == 2) {
    beatEmUpModeLevelSelection->SetActive(true);
    unlockedlevelBeatEmUpMode = PlayerPrefs::GetInt("SecretLevel");
    Unlock(levelbtnsBeatEmUpMode, unlockedlevelBeatEmUpMode);
  }
  Device::SetKeepScreenAwake(true);
  if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}

// at() throws on a number outside the list; a negative one turns huge in the cast and is caught
// the same way.
void LevelSelectionManager::PlayClip(int Clipno) {
  // Through Ref: a screen without its audio source logs a null reference instead of crashing.
  Ref<AudioSource>(GetComponent<AudioSource>())->PlayOneShot(_audioClip.at(static_cast<size_t>(Clipno)));
}

void LevelSelectionManager::SelectChapter(int chapterNum) {
  PlayClip(0);
  PlayerPrefs::SetInt("CurrentLevel", chapterNum - 1);
  if (Device::IsMobile()) RequestInterstitial();
  StartSequence(Loading("GamePlay"));
  RequestInterstitial();
}

void LevelSelectionManager::SelectLevelBeatEmUp(int levelNoBeatEmUpMode) {
  // Stored zero-based: button 3 saves 2, which the arena turns back into level 3.
  PlayerPrefs::SetInt("SecretLevel", levelNoBeatEmUpMode - 1);
  SceneManager::LoadScene(5);
  RequestInterstitial();
}

void LevelSelectionManager::GoBack() {
  PlayClip(0);
  PlayerPrefs::SetInt("ModesLevelSelection", 0);
  RequestInterstitial();
  StartSequence(Loading("MainSelection"));
  RequestInterstitial();
}

// The name is taken by value because the coroutine outlives the call: a reference to the caller's
// temporary would dangle after the wait.
Sequence LevelSelectionManager::Loading(std::string loadLevel) {
  LoadingDialog->SetActive(true);
  co_await Wait(3.0f);
  std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(loadLevel);
  // A null operation counts as loaded, so the wait ends instead of dereferencing it.
  auto loaded = [op] { return !op || op->isDone; };
  co_await Until(loaded);
}

}  // namespace cc
