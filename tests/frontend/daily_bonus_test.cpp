// The daily bonus: the local date-and-time text of the last visit, whole days between
// visits, which reward button a check makes pressable, and one claim per bonus day.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <vector>

#include "engine/core/log.h"
#include "frontend/daily_bonus.h"
#include "frontend/local_date_time.h"
#include "frontend_fixture.h"

namespace cc::test {
namespace {

const LocalDateTime kNow{2026, 12, 23, 15, 4, 5};

// Locales the machine may not carry are compiled from the system's locale sources into a
// folder of our own, once per run; without those sources the tests that need them skip.
class ExtraLocales {
 public:
  static ExtraLocales& Get() {
    static ExtraLocales locales;
    return locales;
  }
  // The locale, or nothing when it could not be made here.
  std::optional<std::locale> Find(const std::string& name) {
    try {
      return std::locale(name);
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  }

 private:
  ExtraLocales() {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("citycall_locales_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const char* source : {"en_US", "de_DE"}) {
      std::string command = std::string("localedef -i ") + source + " -f UTF-8 '" + (folder / source).string() +
                            ".UTF-8' >/dev/null 2>&1";
      (void)std::system(command.c_str());
    }
    setenv("LOCPATH", folder.c_str(), 1);
    folder_ = folder;
  }
  ~ExtraLocales() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
};

// ---- The text of "LastPlayedDate" ------------------------------------------------------

TEST(LocalDateTimeText, ShortDateSpaceLongTimeInTheLocaleAndBackAgain) {
  struct Case {
    const char* locale;
    const char* written;
  };
  const Case cases[] = {
      {"C", "12/23/26 15:04:05"},
      {"en_US.UTF-8", "12/23/2026 03:04:05 PM"},
      {"de_DE.UTF-8", "23.12.2026 15:04:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::optional<std::locale> locale = ExtraLocales::Get().Find(c.locale);
    if (!locale) {
      ADD_FAILURE() << "locale " << c.locale << " could not be made (localedef and the locale sources are needed)";
      continue;
    }
    EXPECT_EQ(FormatGeneralDateTime(kNow, *locale), c.written);
    std::optional<LocalDateTime> back = ParseGeneralDateTime(c.written, *locale);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, kNow);
  }
}

TEST(LocalDateTimeText, TextsThatAreNotADateAndTimeOfTheLocaleDoNotRead) {
  std::optional<std::locale> us = ExtraLocales::Get().Find("en_US.UTF-8");
  ASSERT_TRUE(us) << "en_US.UTF-8 could not be made";
  const char* texts[] = {
      "",                          // never written
      "yesterday",                 // not a date at all
      "23.12.2026 15:04:05",       // written under de_DE: month 23
      "12/23/2026",                // a date without its time
      "12/23/2026 03:04:05 PM x",  // something after the time
      "02/31/2026 03:04:05 PM",    // a day February lacks
  };
  for (const char* text : texts) EXPECT_FALSE(ParseGeneralDateTime(text, *us)) << '"' << text << '"';
}

TEST(LocalDateTimeText, WholeDaysAreTruncatedTowardsZero) {
  struct Case {
    long long seconds;
    long long days;
  };
  const Case cases[] = {
      {0, 0},          {23 * 3600 + 3599, 0}, {24 * 3600, 1},   {47 * 3600 + 3599, 1},
      {48 * 3600, 2},  {-1, 0},               {-24 * 3600, -1}, {-49 * 3600, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeDaysBetween(kNow, kNow.Plus(c.seconds)), c.days) << c.seconds << " s";
  // Calendar carries: New Year's Eve evening to the next evening is one day.
  EXPECT_EQ(WholeDaysBetween({2026, 12, 31, 20, 0, 0}, {2027, 1, 1, 21, 0, 0}), 1);
  EXPECT_EQ((LocalDateTime{2028, 2, 28, 12, 0, 0}.Plus(24 * 3600)), (LocalDateTime{2028, 2, 29, 12, 0, 0}));
}

// ---- The bonus dialog --------------------------------------------------------------------

class DailyBonusTest : public FrontendTest {
 protected:
  LocalDateTime now = kNow;
  std::locale culture = std::locale::classic();
  DailyBonus* bonus = nullptr;
  GameObject* bonusDialog = nullptr;
  GameObject* claimedDialog = nullptr;
  std::vector<Button*> buttons;

  // The dialog as the menu has it: seven reward buttons, none pressable, dialogs hidden.
  void Build(int buttonCount = 7) {
    bonusDialog = Make("BonusDialog", nullptr, false);
    claimedDialog = Make("ClaimedDialog", nullptr, false);
    GameObject* host = Make("DailyBonus");
    bonus = host->AddComponent<DailyBonus>();
    bonus->clock = [this] { return now; };
    bonus->culture = culture;
    bonus->bonusDialog = bonusDialog;
    bonus->claimedDialog = claimedDialog;
    bonus->claimedTxt = MakeText("ClaimedText");
    for (int i = 0; i < buttonCount; ++i) {
      Button* b = MakeButton("Day" + std::to_string(i + 1), nullptr, false);
      b->onClick.AddListener([this, i] { bonus->GiveReward(100 * (i + 1)); });
      buttons.push_back(b);
      bonus->days7Reward.push_back(b);
    }
  }
  void LastVisit(long long secondsAgo) {
    PlayerPrefs::SetString("LastPlayedDate", FormatGeneralDateTime(now.Plus(-secondsAgo), culture));
  }
  std::vector<int> Pressable() const {
    std::vector<int> out;
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i]->interactable) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(DailyBonusTest, TheCheckAtTheStartOfTheMenuDecidesTheDayAndTheButton) {
  const long long kNoVisit = -1000000;
  struct Case {
    const char* what;
    long long hoursAgo;  // kNoVisit: nothing recorded
    int countBefore;
    bool dialog;
    int countAfter;
    int pressable;
    bool lastPlayedIsNow;
  };
  const Case cases[] = {
      {"first run", kNoVisit, 0, false, 0, 0, true},
      {"30 h later, count 2", 30, 2, true, 3, 3, true},
      {"24 h later exactly", 24, 0, true, 1, 1, true},
      {"50 h later", 50, 2, false, 0, 0, false},
      {"23 h later, count 4", 23, 4, false, 0, 0, false},
      {"30 h later, count 8: past the last button", 30, 8, true, 9, 6, true},
      {"clock set back 5 h", -5, 3, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    buttons.clear();
    Build();
    PlayerPrefs::SetInt("ContinousDays", c.countBefore);
    if (c.hoursAgo != kNoVisit) LastVisit(c.hoursAgo * 3600);
    std::string before = Str("LastPlayedDate");
    engine->RunFrames(1);
    EXPECT_EQ(bonusDialog->activeSelf(), c.dialog);
    EXPECT_EQ(Int("ContinousDays"), c.countAfter);
    EXPECT_EQ(Pressable(), std::vector<int>{c.pressable});
    if (c.lastPlayedIsNow)
      EXPECT_EQ(Str("LastPlayedDate"), FormatGeneralDateTime(now, culture));
    else
      EXPECT_EQ(Str("LastPlayedDate"), before);
  }
}

// The visit's date and the day count land together: a kill between them would keep the new
// date with the old count, and the next visit would start the run of days over.
TEST_F(DailyBonusTest, ABonusDayKilledAtAnyWriteKeepsDateAndCountTogether) {
  TempDir data;
  const auto file = data.path() / "prefs.db";
  WriteKill check{[&] {
                    Fresh(data.path());
                    buttons.clear();
                    Build();
                  },
                  [&] { engine->RunFrames(1); }};
  ExpectAllOrNothingAtEveryWrite(
      check,
      [&] {
        SeedStore(data.path(), {{"ContinousDays", 2}},
                  {{"LastPlayedDate", FormatGeneralDateTime(now.Plus(-30 * 3600), culture)}});
      },
      [&] {
        PrefsStore store(file);
        return store.GetString("LastPlayedDate") + ", day " + std::to_string(store.GetInt("ContinousDays"));
      });
}

TEST_F(DailyBonusTest, ADateTheLocaleCannotReadStopsTheCheck) {
  std::optional<std::locale> german = ExtraLocales::Get().Find("de_DE.UTF-8");
  std::optional<std::locale> us = ExtraLocales::Get().Find("en_US.UTF-8");
  ASSERT_TRUE(german && us) << "de_DE.UTF-8 and en_US.UTF-8 could not be made";
  // Saved under de_DE a day and a bit ago; the player has since switched to en_US.
  culture = *us;
  Build();
  std::string written = FormatGeneralDateTime(now.Plus(-30 * 3600), *german);
  PlayerPrefs::SetString("LastPlayedDate", written);
  PlayerPrefs::SetInt("ContinousDays", 4);
  engine->RunFrames(1);
  EXPECT_FALSE(bonusDialog->activeSelf());
  EXPECT_EQ(Int("ContinousDays"), 4);
  EXPECT_EQ(Pressable(), std::vector<int>{});
  EXPECT_EQ(Str("LastPlayedDate"), written);
  // The next trip to the background writes a time the current locale reads; a return a day
  // later is a bonus day again.
  engine->SendApplicationPause(true);
  EXPECT_EQ(Str("LastPlayedDate"), FormatGeneralDateTime(now, *us));
  now = now.Plus(25 * 3600);
  engine->SendApplicationPause(false);
  EXPECT_TRUE(bonusDialog->activeSelf());
  EXPECT_EQ(Int("ContinousDays"), 5);
  EXPECT_EQ(Pressable(), std::vector<int>{5});
}

TEST_F(DailyBonusTest, AClaimPaysOnceAndItsButtonStaysDeadUntilTheNextBonusDay) {
  Build();
  PlayerPrefs::SetInt("CashReward", 1200);
  PlayerPrefs::SetInt("ContinousDays", 3);
  LastVisit(30 * 3600);
  engine->RunFrames(1);
  ASSERT_EQ(Pressable(), std::vector<int>{4});

  bonus->GiveReward(500);
  EXPECT_EQ(Int("CashReward"), 1700);
  EXPECT_TRUE(claimedDialog->activeSelf());
  EXPECT_EQ(bonus->claimedTxt->text, "You have claimed daily cash reward of 500");
  EXPECT_EQ(Pressable(), std::vector<int>{});

  // The dialog is still open: pressing again, or any other way of claiming, pays nothing.
  EXPECT_FALSE(buttons[4]->Press());
  bonus->GiveReward(500);
  EXPECT_EQ(Int("CashReward"), 1700);
  // A short trip to the background and back is no bonus day: the count drops to 0 and button
  // 0 becomes pressable as ever, but the day's reward is paid.
  now = now.Plus(600);
  engine->SendApplicationPause(true);
  engine->SendApplicationPause(false);
  EXPECT_EQ(Int("ContinousDays"), 0);
  EXPECT_EQ(Pressable(), std::vector<int>{0});
  EXPECT_TRUE(buttons[0]->Press());
  EXPECT_EQ(Int("CashReward"), 1700);

  bonus->CloseClaimedDialog();
  EXPECT_FALSE(bonusDialog->activeSelf());
  EXPECT_FALSE(claimedDialog->activeSelf());

  // A day later the next reward can be claimed.
  engine->SendApplicationPause(true);
  now = now.Plus(30 * 3600);
  engine->SendApplicationPause(false);
  EXPECT_TRUE(bonusDialog->activeSelf());
  EXPECT_EQ(Int("ContinousDays"), 1);
  EXPECT_TRUE(buttons[1]->Press());
  EXPECT_EQ(Int("CashReward"), 1900);
  EXPECT_EQ(bonus->claimedTxt->text, "You have claimed daily cash reward of 200");
}

}  // namespace
}  // namespace cc::test
