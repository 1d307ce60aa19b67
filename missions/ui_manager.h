#pragma once
// The city's screens and sounds: cash, pause, win and lose, the reset dialog after the last
// chapter, loading, the damage flash, the story's skip button, the chapter title and the
// three music objects. Its game-over sequence ends every mission (reward, unlock, report,
// interstitial). It also runs the mission phone call: ring, miss or answer, the briefing
// with subtitles, and the hand-over to the director when the call ends.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "gametypes/ui_manager_base.h"

namespace cc {

class AudioSource;
class Text;

class UIManager : public UIManagerBase {
 public:
  static inline Ref<UIManager> instance;

  Ref<GameObject> storyScreen;
  Ref<GameObject> pauseScreen;
  Ref<GameObject> rateUsScreen;
  Ref<GameObject> loadingScreen;
  Ref<GameObject> gameWinScreen;
  Ref<GameObject> gameLoseScreen;
  Ref<GameObject> punchbutton;
  Ref<GameObject> shootingcontroller;
  bool skipStory = false;       // set by the skip button, read by the story
  bool callInProgress = false;  // from the answer until the call hands over
  Ref<Text> storyTxtBox;        // the typewriter's box; carries the typing sound
  Ref<Text> cashRewardTxt;
  Ref<Text> instructionTxt;
  std::vector<std::string> initialStoryTxt;
  Ref<GameObject> subtitle;     // its first child carries the label
  Ref<GameObject> notCarText;
  Ref<GameObject> chaptersObj;  // its first child carries the label
  Ref<GameObject> resetGameDataDialog;
  Ref<GameObject> damageSprite;
  std::vector<Ref<GameObject>> disableBtn;  // controls shown again when a call ends
  Ref<GameObject> mobilePhoneBtn;           // carries the ring tone
  Ref<GameObject> mobilePhoneArrowBtn;
  Ref<GameObject> skipStoryButton;
  Ref<GameObject> shootingControlsBtn;
  Ref<GameObject> gameplayCool_SFX;      // free roam
  Ref<GameObject> gameplayFlirty_SFX;    // missions 1 and 5
  Ref<GameObject> gameplayInAction_SFX;  // every other mission
  std::shared_ptr<AudioClip> blastSFX;
  std::shared_ptr<AudioClip> clickSound;
  std::shared_ptr<AudioClip> gameWinSFX;
  std::shared_ptr<AudioClip> gameLoseSFX;
  std::vector<Ref<AudioSource>> stopAudiosList;
  std::vector<std::shared_ptr<AudioClip>> callingAudioClips;  // lines of the call being played
  Ref<AudioSource> myAudio;  // clicks and voice lines
  Ref<Text> cashTextBox;
  int inGameCashCount = 0;   // cash collected in this load of the city
  Ref<GameObject> winSFX;
  Ref<GameObject> loseSFX;
  // Where the rating dialog sends the player: the game's store page.
  std::string storePageUrl;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // ---- Cash ----
  void AddCivilianKillCash(int cashAmt) override;

  // ---- Buttons and dialogs ----
  void OnPause();
  void OnResume();
  void OnRestart();
  void GoToMainMenu();
  void NextLevel();
  void AfterGameDecision(bool reset);
  void RateUs();
  void CloseRateUs();
  void SkipStory();
  void punchButton();
  void ShowRewardedVideo();
  void RewardedVideoCallBack();

  // ---- Called by the director and the city ----
  void EnableDamageSprite();
  void UnlockNextLevel();
  Sequence GameOverUI(bool status, float timeDelay);
  Sequence TextTyper(std::string instructions);
  void StartTextTyper(std::string instructions) { StartSequence(TextTyper(std::move(instructions))); }

  // ---- The mission call ----
  void RequestForCall();
  void AttendCall();
  void DropCall();

  // The scene load the loading screen is waiting for; none before it starts.
  const std::shared_ptr<AsyncOperation>& asyncScene() const { return AsyncScene; }

 private:
  void ShowCash();
  void disableSprite();
  Sequence Loading(std::string SceneToLoad);
  void Click();
  void AskForInterstitial();
  void CallNotAttended();
  void EnableDisableBtnsDuringCall(bool status);
  Sequence PlayCallAnim(int levelNum);

  std::shared_ptr<AsyncOperation> AsyncScene;
  bool resultStatus = false;  // outcome of the running game-over sequence
};

}  // namespace cc
