#pragma once
// The daily bonus of the main menu: come back 24 to 48 hours after the game was last sent
// away and the bonus dialog opens with one reward button pressable, picked by how many such
// days in a row the player has managed ("ContinousDays"). The last visit is kept as local
// date-and-time text in "LastPlayedDate", in the player's own date style.
//
// One claim per bonus day: once a reward is paid its button goes dead and further claims are
// refused until the next bonus day is recognised (an open dialog used to pay out on every
// press).
#include <locale>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "frontend/local_date_time.h"

namespace cc {

class Button;
class GameObject;
class Text;

class DailyBonus : public Behaviour {
 public:
  DailyBonus();

  // ---- Scene-set ----
  Ref<Text> claimedTxt;            // message of the claimed dialog
  Ref<GameObject> bonusDialog;     // the dialog with the reward buttons
  Ref<GameObject> claimedDialog;   // confirmation after a claim
  std::vector<Ref<Button>> days7Reward;  // by day count, each bound to GiveReward(amount)

  // ---- Set by code (tests hand in their own) ----
  LocalClock clock;                // local wall clock; the machine's by default
  std::locale culture;             // the time style "LastPlayedDate" is written and read in

  // Decides whether this is a bonus day and which reward button is pressable.
  void CheckDailyBonus();
  // A reward button: pays `reward` once per bonus day, flushes, shows the claimed dialog.
  void GiveReward(int reward);
  // The claimed dialog's button: closes both dialogs.
  void CloseClaimedDialog();

  void Start() override;
  void OnApplicationPause(bool paused) override;

 private:
  std::string Now() const;

  std::string stringLastDate;  // "LastPlayedDate" as the last check read it
  int pressableButton_ = -1;   // the reward button the last check made pressable
  bool claimed_ = false;       // a reward was paid since the last bonus day was recognised
  int claimedButton_ = -1;     // the button that paid it, kept dead until the next bonus day
};

}  // namespace cc
