// The mission phone call, the part of the interface that starts every mission: the phone
// rings for 8 s; answering plays the briefing with subtitles and hands over to the director.
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/text.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"

namespace cc {

namespace {

constexpr int kPhoneLayer = 3;

// The character's controller when the player is on foot. At the wheel the controlled object
// is the vehicle, so the call plays without the phone in hand.
PlayerController* OnFootController() {
  GameManager* director = GameManager::instance;
  if (!director || !director->activePlayer) return nullptr;
  return director->activePlayer->GetComponent<PlayerController>();
}

AudioSource* SourceOn(const Ref<GameObject>& object) { return object ? object->GetComponent<AudioSource>() : nullptr; }

}  // namespace

void UIManager::RequestForCall() {
  mobilePhoneArrowBtn->SetActive(true);
  mobilePhoneBtn->SetActive(true);
  if (AudioSource* ring = SourceOn(mobilePhoneBtn)) ring->SetEnabled(true);
  Log("Phone ringing: a mission call");
  Invoke(&UIManager::CallNotAttended, 8.0f);
}

void UIManager::CallNotAttended() {
  if (callInProgress) return;  // answered in time: this timer has nothing left to do
  Log("Mission call missed");
  mobilePhoneArrowBtn->SetActive(false);
  mobilePhoneBtn->SetActive(false);
  EnableDisableBtnsDuringCall(true);
  if (PlayerController* controller = OnFootController(); controller && controller->shootModeStatus)
    shootingControlsBtn->SetActive(true);
}

void UIManager::EnableDisableBtnsDuringCall(bool status) {
  for (auto& button : disableBtn)
    if (button) button->SetActive(status);
}

void UIManager::AttendCall() {
  callInProgress = true;
  if (AudioSource* music = SourceOn(gameplayCool_SFX)) music->volume = 0.4f;
  if (PlayerController* controller = OnFootController())
    if (auto* anim = controller->GetComponent<Animator>()) {
      anim->SetLayerWeight(kPhoneLayer, 1);
      anim->SetBool("AttendCall", true);
    }
  // The mission is the one saved now, not when the phone started ringing.
  int level = GameManager::ClampLevel(PlayerPrefs::GetInt("CurrentLevel"));
  if (AudioSource* ring = SourceOn(mobilePhoneBtn)) ring->SetEnabled(false);
  Log("Mission call answered: mission " + std::to_string(level));
  StartSequence(PlayCallAnim(level));
}

Sequence UIManager::PlayCallAnim(int levelNum) {
  GameManager::instance->SetLevelData(levelNum);
  Ref<LevelStats> mission = GameManager::instance->levelStatsRef;
  callingAudioClips = mission ? mission->voiceOver : std::vector<std::shared_ptr<AudioClip>>{};
  if (PlayerController* controller = OnFootController()) {
    if (controller->shootModeStatus) shootingControlsBtn->SetActive(false);
    if (controller->mobilePhone) controller->mobilePhone->SetActive(true);
  }
  mobilePhoneArrowBtn->SetActive(false);
  mobilePhoneBtn->SetActive(false);
  co_await Wait(2.0f);
  // The player may have switched subtitles off in the settings.
  subtitle->SetActive(PlayerPrefs::GetInt("Settings.Subtitles", 1) != 0);
  Transform* lineHolder = subtitle->transform().GetChild(0);
  Ref<Text> line = lineHolder ? lineHolder->gameObject().GetComponent<Text>() : nullptr;
  for (size_t i = 0; i < callingAudioClips.size(); ++i) {
    const auto& clip = callingAudioClips[i];
    if (clip) myAudio->PlayOneShot(clip);
    if (line) {
      line->text = "";
      line->text = mission && i < mission->subtitles.size() ? mission->subtitles[i] : "";
    }
    co_await Wait(clip ? clip->length : 0.0f);
  }
  subtitle->SetActive(false);
  DropCall();
}

void UIManager::DropCall() {
  if (PlayerController* controller = OnFootController()) {
    if (auto* anim = controller->GetComponent<Animator>()) {
      anim->SetBool("AttendCall", false);
      anim->SetLayerWeight(kPhoneLayer, 0);
    }
    if (controller->shootModeStatus) shootingControlsBtn->SetActive(true);
    if (controller->mobilePhone) controller->mobilePhone->SetActive(false);
  }
  callInProgress = false;
  EnableDisableBtnsDuringCall(true);
  if (AudioSource* music = SourceOn(gameplayCool_SFX)) music->volume = 0.75f;
  GameManager::instance->StartLevel();
}

}  // namespace cc
