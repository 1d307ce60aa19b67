#include "missions/ui_manager.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "ads/ads_manager.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/platform/analytics.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"

namespace cc {

static const auto registration =
    Register<UIManager>("UIManager")
        .Field("storyScreen", &UIManager::storyScreen)
        .Field("pauseScreen", &UIManager::pauseScreen)
        .Field("rateUsScreen", &UIManager::rateUsScreen)
        .Field("loadingScreen", &UIManager::loadingScreen)
        .Field("gameWinScreen", &UIManager::gameWinScreen)
        .Field("gameLoseScreen", &UIManager::gameLoseScreen)
        .Field("punchbutton", &UIManager::punchbutton)
        .Field("shootingcontroller", &UIManager::shootingcontroller)
        .Field("storyTxtBox", &UIManager::storyTxtBox)
        .Field("cashRewardTxt", &UIManager::cashRewardTxt)
        .Field("instructionTxt", &UIManager::instructionTxt)
        .Field("initialStoryTxt", &UIManager::initialStoryTxt)
        .Field("subtitle", &UIManager::subtitle)
        .Field("notCarText", &UIManager::notCarText)
        .Field("chaptersObj", &UIManager::chaptersObj)
        .Field("resetGameDataDialog", &UIManager::resetGameDataDialog)
        .Field("damageSprite", &UIManager::damageSprite)
        .Field("disableBtn", &UIManager::disableBtn)
        .Field("mobilePhoneBtn", &UIManager::mobilePhoneBtn)
        .Field("mobilePhoneArrowBtn", &UIManager::mobilePhoneArrowBtn)
        .Field("skipStoryButton", &UIManager::skipStoryButton)
        .Field("shootingControlsBtn", &UIManager::shootingControlsBtn)
        .Field("gameplayCool_SFX", &UIManager::gameplayCool_SFX)
        .Field("gameplayFlirty_SFX", &UIManager::gameplayFlirty_SFX)
        .Field("gameplayInAction_SFX", &UIManager::gameplayInAction_SFX)
        .Field("blastSFX", &UIManager::blastSFX)
        .Field("clickSound", &UIManager::clickSound)
        .Field("gameWinSFX", &UIManager::gameWinSFX)
        .Field("gameLoseSFX", &UIManager::gameLoseSFX)
        .Field("stopAudiosList", &UIManager::stopAudiosList)
        .Field("myAudio", &UIManager::myAudio)
        .Field("cashTextBox", &UIManager::cashTextBox)
        .Field("winSFX", &UIManager::winSFX)
        .Field("loseSFX", &UIManager::loseSFX)
        .Field("storePageUrl", &UIManager::storePageUrl)
        .Method("AddCivilianKillCash", &UIManager::AddCivilianKillCash)
        .Method("OnPause", &UIManager::OnPause)
        .Method("OnResume", &UIManager::OnResume)
        .Method("OnRestart", &UIManager::OnRestart)
        .Method("GoToMainMenu", &UIManager::GoToMainMenu)
        .Method("NextLevel", &UIManager::NextLevel)
        .Method("AfterGameDecision", &UIManager::AfterGameDecision)
        .Method("RateUs", &UIManager::RateUs)
        .Method("CloseRateUs", &UIManager::CloseRateUs)
        .Method("SkipStory", &UIManager::SkipStory)
        .Method("punchButton", &UIManager::punchButton)
        .Method("ShowRewardedVideo", &UIManager::ShowRewardedVideo)
        .Method("RewardedVideoCallBack", &UIManager::RewardedVideoCallBack)
        .Method("EnableDamageSprite", &UIManager::EnableDamageSprite)
        .Method("TextTyper", &UIManager::StartTextTyper)
        .Method("RequestForCall", &UIManager::RequestForCall)
        .Method("AttendCall", &UIManager::AttendCall)
        .Method("DropCall", &UIManager::DropCall);

namespace {

void MuteEverySound(bool mute) {
  for (AudioSource* source : AudioSource::FindActive()) source->mute = mute;
}

// Cash sums saturate: a balance edited from outside the game near the top of the range must
// not wrap round into debt.
int CashSum(std::initializer_list<int> amounts) {
  int64_t total = 0;
  for (int a : amounts) total += a;
  return static_cast<int>(std::clamp<int64_t>(total, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A jingle object plays when it is shown; it must be heard even though the city was just muted.
void PlayJingle(const Ref<GameObject>& jingle) {
  if (!jingle) return;
  jingle->SetActive(true);
  if (auto* source = jingle->GetComponent<AudioSource>()) source->mute = false;
}

}  // namespace

void UIManager::Awake() {
  AsyncScene = nullptr;
  instance = this;
}

void UIManager::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void UIManager::Start() { ShowCash(); }

void UIManager::Click() {
  if (myAudio && clickSound) myAudio->PlayOneShot(clickSound);
}

void UIManager::AskForInterstitial() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

// ---- Cash ----

void UIManager::ShowCash() { cashTextBox->text = std::to_string(PlayerPrefs::GetInt("CashReward")); }

void UIManager::AddCivilianKillCash(int cashAmt) {
  inGameCashCount = CashSum({inGameCashCount, cashAmt});
  // The whole running total goes in each time, not just this pickup: two pickups of 50 in
  // one visit pay 50 and then 100. The city has always paid this way; we keep it.
  PlayerPrefs::SetInt("CashReward", CashSum({PlayerPrefs::GetInt("CashReward"), inGameCashCount}));
  ShowCash();
}

// ---- Buttons and dialogs ----

void UIManager::OnPause() {
  Click();
  GameManager::instance->gamePaused = true;
  AudioListener::volume = 0;
  MuteEverySound(true);
  Time::SetTimeScale(0);
  pauseScreen->SetActive(true);
  if (Device::IsMobile()) AskForInterstitial();
  AskForInterstitial();
}

void UIManager::OnResume() {
  AskForInterstitial();
  Click();
  AudioListener::volume = 1;
  MuteEverySound(false);
  GameManager& director = *GameManager::instance;
  director.gamePaused = false;
  Time::SetTimeScale(1);
  pauseScreen->SetActive(false);
  gameWinScreen->SetActive(false);
  // The win screen's "continue" lands here too: back to free roam and its music.
  if (!director.activeLevel) {
    director.ActivateBGSFX(1);
    director.gameOver = false;
  }
  AskForInterstitial();
}

void UIManager::OnRestart() {
  Click();
  AudioListener::volume = 1;
  GameManager::instance->gameOver = false;
  StartSequence(Loading("GamePlay"));
  AskForInterstitial();
}

void UIManager::GoToMainMenu() {
  AskForInterstitial();
  Click();
  AudioListener::volume = 1;
  StartSequence(Loading("MainSelection"));
  AskForInterstitial();
}

void UIManager::NextLevel() {
  Click();
  // The chapter after the one just played. The win has usually moved "CurrentLevel" on
  // already, so adding one to it here would jump a chapter.
  PlayerPrefs::SetInt("CurrentLevel", GameManager::ClampLevel(GameManager::instance->levelNum + 1));
  StartSequence(Loading("GamePlay"));
  AskForInterstitial();
}

void UIManager::AfterGameDecision(bool reset) {
  if (reset) {
    {
      PlayerPrefs::Batch restart;  // both keys or neither
      PlayerPrefs::SetInt("LevelsDone", 0);
      PlayerPrefs::SetInt("GameCompleted", 0);
      PlayerPrefs::Save();
    }
    StartSequence(Loading("GamePlay"));
  }
  resetGameDataDialog->SetActive(false);
}

void UIManager::RateUs() {
  Click();
  // The device refuses anything but an http(s) address, so a bad setting opens nothing.
  Device::OpenAddress(storePageUrl);
  CloseRateUs();
}

void UIManager::CloseRateUs() {
  Click();
  rateUsScreen->SetActive(false);
}

void UIManager::SkipStory() {
  skipStory = true;
  skipStoryButton->SetActive(false);
  AskForInterstitial();
}

void UIManager::punchButton() { punchbutton->SetActive(!shootingcontroller->activeSelf()); }

void UIManager::ShowRewardedVideo() {}

void UIManager::RewardedVideoCallBack() {}

// ---- Called by the director ----

void UIManager::EnableDamageSprite() {
  damageSprite->SetActive(true);
  Invoke(&UIManager::disableSprite, 0.2f);
}

void UIManager::disableSprite() { damageSprite->SetActive(false); }

void UIManager::UnlockNextLevel() {
  int done = PlayerPrefs::GetInt("LevelsDone");
  if (done > 8) return;
  PlayerPrefs::SetInt("LevelsDone", done + 1);
  PlayerPrefs::SetInt("CurrentLevel", PlayerPrefs::GetInt("CurrentLevel") + 1);
}

Sequence UIManager::GameOverUI(bool status, float timeDelay) {
  Ref<GameManager> director = GameManager::instance;
  resultStatus = status;
  director->ActivateBGSFX(0);
  director->gameOver = true;
  co_await Wait(timeDelay);
  MuteEverySound(true);
  if (resultStatus) {
    // The win's writes (completion, chapters, cash) land together or not at all.
    PlayerPrefs::Batch win;
    PlayJingle(winSFX);
    director->ResetLevelData(true);
    if (director->levelNum == 9) {
      // The last chapter: offer to start the career over; the city keeps running behind it.
      PlayerPrefs::SetInt("GameCompleted", 1);
      resetGameDataDialog->SetActive(true);
    } else {
      Time::SetTimeScale(0);
      gameWinScreen->SetActive(true);
    }
    UnlockNextLevel();
    int reward = director->levelStatsRef ? director->levelStatsRef->cashReward : 0;
    // The city's cash is counted again here on purpose: a win doubles what was collected.
    PlayerPrefs::SetInt("CashReward", CashSum({inGameCashCount, reward, PlayerPrefs::GetInt("CashReward")}));
    cashRewardTxt->text = "YOU HAVE EARNED " + std::to_string(reward) + " CASH REWARD";
    ShowCash();
    Analytics::ProgressionEvent(ProgressionStatus::Start, "Mission " + std::to_string(director->GALevel) + " Completed");
  } else {
    PlayJingle(loseSFX);
    gameLoseScreen->SetActive(true);
    director->ResetLevelData(false);
    Analytics::ProgressionEvent(ProgressionStatus::Start, "Mission " + std::to_string(director->GALevel) + " Failed");
  }
  if (Device::IsMobile()) AskForInterstitial();
}

Sequence UIManager::Loading(std::string SceneToLoad) {
  // Time runs again first, or a load from the pause or win screen would wait for ever.
  Time::SetTimeScale(1);
  loadingScreen->SetActive(true);
  co_await Wait(3.0f);
  AsyncScene = SceneManager::LoadSceneAsync(SceneToLoad);
  co_await Until([this] { return !AsyncScene || AsyncScene->isDone; });
}

Sequence UIManager::TextTyper(std::string instructions) {
  co_await Wait(0.02f);
  Ref<AudioSource> typing = storyTxtBox->GetComponent<AudioSource>();
  for (char letter : instructions) {
    if (typing) typing->Play();
    storyTxtBox->text += letter;
    co_await Wait(0.02f);
  }
}

}  // namespace cc
