#include "frontend/daily_bonus.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace cc {

static const auto registration = Register<DailyBonus>("DailyBonus")
                                     .Field("claimedTxt", &DailyBonus::claimedTxt)
                                     .Field("bonusDialog", &DailyBonus::bonusDialog)
                                     .Field("claimedDialog", &DailyBonus::claimedDialog)
                                     .Field("days7Reward", &DailyBonus::days7Reward)
                                     .Method("CheckDailyBonus", &DailyBonus::CheckDailyBonus)
                                     .Method("GiveReward", &DailyBonus::GiveReward)
                                     .Method("CloseClaimedDialog", &DailyBonus::CloseClaimedDialog);

DailyBonus::DailyBonus() : clock(SystemLocalNow), culture(UserTimeLocale()) {}

std::string DailyBonus::Now() const { return FormatGeneralDateTime(clock(), culture); }

// Our platform reports no return to the foreground when the game is launched, so the menu's
// first frame stands in for it: one check per start of the scene.
void DailyBonus::Start() { CheckDailyBonus(); }

void DailyBonus::OnApplicationPause(bool paused) {
  if (paused)
    PlayerPrefs::SetString("LastPlayedDate", Now());
  else
    CheckDailyBonus();
}

void DailyBonus::CheckDailyBonus() {
  // The visit's date and the day count land together: a crash between them would keep the
  // new date and lose the day, and the next check would break the run of days.
  PlayerPrefs::Batch visit;
  LocalDateTime now = clock();
  if (PlayerPrefs::GetString("LastPlayedDate").empty())
    PlayerPrefs::SetString("LastPlayedDate", FormatGeneralDateTime(now, culture));

  stringLastDate = PlayerPrefs::GetString("LastPlayedDate");
  std::optional<LocalDateTime> last = ParseGeneralDateTime(stringLastDate, culture);
  // Written under another locale, most likely: leave everything as it is; the next trip to
  // the background writes a fresh time in the current one.
  if (!last) return;

  long long days = WholeDaysBetween(*last, now);
  if (days == 1) {
    bonusDialog->SetActive(true);
    PlayerPrefs::SetString("LastPlayedDate", FormatGeneralDateTime(now, culture));
    PlayerPrefs::SetInt("ContinousDays", PlayerPrefs::GetInt("ContinousDays") + 1);
    claimed_ = false;  // a new bonus day: a new claim
    claimedButton_ = -1;
  } else {
    PlayerPrefs::SetInt("ContinousDays", 0);
  }

  int count = PlayerPrefs::GetInt("ContinousDays");
  int lastIndex = static_cast<int>(days7Reward.size()) - 1;
  for (int i = 0; i <= lastIndex; ++i) {
    int pressable = -1;
    if (i == count)
      pressable = i;
    else if (count > lastIndex)
      pressable = lastIndex;
    if (pressable < 0) continue;
    pressableButton_ = pressable;
    if (pressable == claimedButton_) continue;  // paid already; stays dead till the next bonus day
    days7Reward[pressable]->interactable = true;
  }
}

void DailyBonus::GiveReward(int reward) {
  if (claimed_) {
    Log("Daily reward already claimed");
    return;
  }
  PlayerPrefs::SetInt("CashReward", PlayerPrefs::GetInt("CashReward") + reward);
  PlayerPrefs::Save();
  claimed_ = true;
  if (pressableButton_ >= 0 && pressableButton_ < static_cast<int>(days7Reward.size())) {
    claimedButton_ = pressableButton_;
    days7Reward[claimedButton_]->interactable = false;
  }
  claimedDialog->SetActive(true);
  claimedTxt->text = "You have claimed daily cash reward of " + std::to_string(reward);
}

void DailyBonus::CloseClaimedDialog() {
  bonusDialog->SetActive(false);
  claimedDialog->SetActive(false);
}

}  // namespace cc
