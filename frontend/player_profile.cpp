/*
 * Keeps a name and an avatar index in the prefs and shows them in two places, the badge and the
 * editing dialog. "FirstTime" picks the path: at 0 Start fills in placeholders, and once OnSave
 * has set it to 1 the stored values are shown instead. A picked avatar lives in avatarSelected
 * until OnSave writes it, so closing the dialog leaves the stored profile alone. Both ways out of
 * the dialog end in the one-time panel check.
 */
#include "frontend/player_profile.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace cc {

static const auto registration = Register<PlayerProfile>("PlayerProfile")
                                     .Field("oneTimer", &PlayerProfile::oneTimer)
                                     .Field("playerAvatar", &PlayerProfile::playerAvatar)
                                     .Field("avatars", &PlayerProfile::avatars)
                                     .Field("defaultAvatar", &PlayerProfile::defaultAvatar)
                                     .Field("highlighters", &PlayerProfile::highlighters)
                                     .Field("nameInputField", &PlayerProfile::nameInputField)
                                     .Field("profileCanvas", &PlayerProfile::profileCanvas)
                                     .Field("playerName", &PlayerProfile::playerName)
                                     .Field("playerImage", &PlayerProfile::playerImage)
                                     .Field("source", &PlayerProfile::source)
                                     .Field("clip", &PlayerProfile::clip)
                                     .Method("OnPlayerProfileClick", &PlayerProfile::OnPlayerProfileClick)
                                     .Method("OnAvatarClick", &PlayerProfile::OnAvatarClick)
                                     .Method("OnSave", &PlayerProfile::OnSave)
                                     .Method("OnCloseProfile", &PlayerProfile::OnCloseProfile)
                                     .Method("PlayButtonSound", &PlayerProfile::PlayButtonSound);

namespace {
const char* const kDefaultName = "Player6969";
// The dialog offers a different name from the one the badge shows on a first run, so a
// player who saves without typing still ends up with a name of their own.
const char* const kSuggestedName = "Player3245";
// "avatar" holds this from the first start until the first save; never used as an index.
const int kNoAvatar = 99;
}  // namespace

// With four pictures, 0 to 3 give their own picture, while a negative index or 99 gives the
// default, so a stored index can be passed in unchecked.
std::shared_ptr<Texture> PlayerProfile::AvatarPicture(int index) const {
  if (index < 0 || index >= static_cast<int>(avatars.size())) return defaultAvatar;
  return avatars[index];
}

void PlayerProfile::Start() {
  int firstTime = PlayerPrefs::GetInt("FirstTime");
  Log("FirstTime:  " + std::to_string(firstTime));
  // A saved profile only needs the badge filled; the component's own object is then switched off
  // and the first-run setup below is skipped.
  if (firstTime != 0) {
    playerName->text = PlayerPrefs::GetString("name");
    playerImage->sprite = AvatarPicture(PlayerPrefs::GetInt("avatar"));
    gameObject().SetActive(false);
    return;
  }
  // Runs again at each start until a save sets "FirstTime", since closing the dialog leaves that
  // at 0.
  PlayerPrefs::SetString("name", kDefaultName);
  PlayerPrefs::SetInt("avatar", kNoAvatar);
  nameInputField->SetText(kSuggestedName);
  playerAvatar->sprite = defaultAvatar;
  playerImage->sprite = defaultAvatar;
  playerName->text = kDefaultName;
}

void PlayerProfile::PlayButtonSound() { source->PlayOneShot(clip); }

void PlayerProfile::OnAvatarClick(int no) {
  PlayButtonSound();
  // Clearing all markers first leaves just one lit. highlighters and avatars run in parallel, so
  // both need an entry for this number; at() throws otherwise.
  for (auto& highlight : highlighters) highlight->SetActive(false);
  avatarSelected = no;
  highlighters.at(no)->SetActive(true);
  playerAvatar->sprite = avatars.at(no);
}

void PlayerProfile::ShowOneTimerOnce() {
  // The flag is kept in the prefs, not in a field, so the panel stays away in later runs too.
  if (PlayerPrefs::GetInt("OneTime") != 0) return;
  oneTimer->SetActive(true);
  PlayerPrefs::SetInt("OneTime", 1);
}

void PlayerProfile::OnSave() {
  PlayButtonSound();
  PlayerPrefs::SetInt("avatar", avatarSelected);
  std::string typed = nameInputField->text();
  // An empty field falls back to the default name, so an empty one is not stored.
  PlayerPrefs::SetString("name", typed.empty() ? std::string(kDefaultName) : typed);
  PlayerPrefs::SetInt("FirstTime", 1);
  profileCanvas->SetActive(false);
  playerName->text = PlayerPrefs::GetString("name");
  playerImage->sprite = AvatarPicture(PlayerPrefs::GetInt("avatar"));
  ShowOneTimerOnce();
}

void PlayerProfile::OnPlayerProfileClick() {
  PlayButtonSound();
  profileCanvas->SetActive(true);
  if (PlayerPrefs::GetInt("FirstTime") == 0) return;  // first-run texts and pictures stay
  nameInputField->SetText(PlayerPrefs::GetString("name"));
  for (auto& highlight : highlighters) highlight->SetActive(false);
  int a = PlayerPrefs::GetInt("avatar");
  if (a >= 0 && a < static_cast<int>(highlighters.size())) highlighters[a]->SetActive(true);
  playerAvatar->sprite = AvatarPicture(a);
  // Starts the choice at the stored avatar: a save without a new pick keeps it, and a pick dropped
  // by closing the dialog is forgotten.
  avatarSelected = a;
}

void PlayerProfile::OnCloseProfile() {
  PlayButtonSound();
  profileCanvas->SetActive(false);
  ShowOneTimerOnce();
}

}  // namespace cc
