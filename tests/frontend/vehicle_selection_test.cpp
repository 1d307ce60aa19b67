// The selection shop of the main menu: panels, stepping through the row, the camera glide,
// buying with cash (kept even if the game dies right after), selecting, and the menu's
// other doors.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "ads/ads_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/ad_network.h"
#include "engine/platform/analytics.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "frontend/vehicle_selection.h"
#include "frontend/vehicle_stats.h"
#include "frontend_fixture.h"

// The process environment as POSIX defines it; posix_spawn gets it below so that the child
// inherits CITYCALL_SHOP_DATA.
extern char** environ;

namespace cc::test {
namespace {

// The fixture wires a VehicleSelection to a hand-made menu, a row of priced entries and one camera
// pose for each entry. Tests set the stored cash, run a frame so the menu comes up, call Enter()
// and then use the shop's methods, checking widgets, preferences, analytics and camera. Build()
// appends to entries and poses, so a test that builds again after Fresh() clears both first.
class ShopTest : public FrontendTest {
 protected:
  VehicleSelection* shop = nullptr;
  Camera* camera = nullptr;
  std::vector<GameObject*> entries;
  std::vector<GameObject*> poses;
  Button* nextButton = nullptr;  // the control held in NextVehicleBtn (it steps back)
  Button* prevButton = nullptr;  // the control held in PrevVehicleBtn (it steps on)
  GameObject* mainMenu = nullptr;
  GameObject* selection = nullptr;
  GameObject* buy = nullptr;
  GameObject* select = nullptr;
  GameObject* locked = nullptr;
  GameObject* shortCash = nullptr;
  GameObject* loading = nullptr;
  Text* cash = nullptr;
  Text* price = nullptr;

  // The number of prices sets the length of the row; by default entry 0 is free, entry 1 costs 500
  // and entry 2 costs 1000.
  void Build(std::vector<int> prices = {0, 500, 1000}) {
    Device::UseHeadless();
    GameObject* cam = Make("Main Camera");
    cam->tag = "MainCamera";
    // The glide test measures from this position, so the two must change together.
    cam->transform().SetPosition({0, 5, -10});
    camera = cam->AddComponent<Camera>();
    mainMenu = Make("MainMenu");
    selection = Make("PlayerSelection", nullptr, false);
    buy = Make("Buy", selection);
    select = Make("Select", selection);
    locked = Make("Locked", selection);
    shortCash = Make("NotEnoughCash", selection, false);
    loading = Make("Loading", nullptr, false);
    cash = MakeText("Cash");
    price = MakeText("Price");
    nextButton = MakeButton("Left", selection);
    prevButton = MakeButton("Right", selection);
    GameObject* host = Make("Shop");
    host->AddComponent<AudioSource>()->playOnAwake = false;
    shop = host->AddComponent<VehicleSelection>();
    for (size_t i = 0; i < prices.size(); ++i) {
      // Entries start hidden, so one that is active later was shown by the shop.
      GameObject* entry = Make("Character" + std::to_string(i), nullptr, false);
      entry->AddComponent<VehicleStats>()->pointsPrice = prices[i];
      GameObject* pose = Make("Pose" + std::to_string(i));
      // Each pose has its own place and turn: pose 1 is at (10, 2, -4) with a yaw of 15. A camera
      // sent to the wrong entry therefore can't pass.
      pose->transform().SetPosition({10.0f * static_cast<float>(i), 2, -4});
      pose->transform().SetEulerAngles({10, 15.0f * static_cast<float>(i), 0});
      entries.push_back(entry);
      poses.push_back(pose);
      shop->vehicles.push_back(entry);
      shop->camPoints.push_back(pose);
    }
    shop->mainCam = cam;
    shop->loadingDialog = loading;
    // One before the first entry: entering the shop steps the row once, which brings it to 0.
    shop->vehicleCount = -1;
    shop->pointsTxt = cash;
    shop->priceTxt = price;
    shop->NextVehicleBtn = nextButton;
    shop->PrevVehicleBtn = prevButton;
    // A single layer bit here and all bits in the next mask, so the tests can tell the view set by
    // selecting from the one set by buying.
    shop->playerMask = LayerMask{1u << 8};
    shop->everythingMask = LayerMask{0xFFFFFFFFu};
    shop->BuyBtn = buy;
    shop->SelectBtn = select;
    shop->lockedTxt = locked;
    shop->notEnoughPointsTxt = shortCash;
    shop->mainMenuScreen = mainMenu;
    shop->playerSelectionScreen = selection;
    shop->rateUsUrl = "https://store.example/citycall";
    shop->moreGamesUrl = "https://store.example/maker";
  }
  // Each call also steps the row on by one: from -1 to 0 on the first visit, from 1 to 2 on a
  // return.
  void Enter() { shop->ShowScreens("playerselection"); }
  // Returns the names in the order they were reported, and along the way expects each event to be
  // a Start.
  std::vector<std::string> Progressions() const {
    std::vector<std::string> out;
    for (const AnalyticsEvent& e : Analytics::Client().Events()) {
      EXPECT_EQ(e.status, ProgressionStatus::Start);
      out.push_back(e.progression);
    }
    return out;
  }
  // Owned entries show Select; the others Buy and the lock.
  void ExpectOwned(bool owned) const {
    EXPECT_EQ(select->activeSelf(), owned);
    EXPECT_EQ(buy->activeSelf(), !owned);
    EXPECT_EQ(locked->activeSelf(), !owned);
  }
};

TEST_F(ShopTest, TheFirstVisitOpensOnTheFirstEntryWhichIsAlwaysOwned) {
  Build();
  // Stored before the first frame, when the menu puts the cash on screen.
  PlayerPrefs::SetInt("CashReward", 250);
  engine->RunFrames(1);
  EXPECT_TRUE(mainMenu->activeSelf());
  EXPECT_FALSE(selection->activeSelf());
  EXPECT_EQ(cash->text, "250");
  EXPECT_TRUE(Device::KeepScreenAwake());
  EXPECT_EQ(Int("Vehicle0Unlocked"), 0);  // nothing shown yet

  Enter();
  EXPECT_FALSE(mainMenu->activeSelf());
  EXPECT_TRUE(selection->activeSelf());
  EXPECT_EQ(shop->vehicleCount, 0);
  EXPECT_TRUE(entries[0]->activeSelf());
  EXPECT_FALSE(entries[1]->activeSelf());
  EXPECT_EQ(price->text, "0");
  EXPECT_EQ(Int("Vehicle0Unlocked"), 1);
  ExpectOwned(true);
  // On the first entry the control that steps back is off and the one that steps on is usable.
  EXPECT_FALSE(nextButton->interactable);
  EXPECT_TRUE(prevButton->interactable);
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"MainMenu", "PlayerSelection"}));

  // Ownership of the first entry comes back if the store ever loses it.
  PlayerPrefs::SetInt("Vehicle0Unlocked", 0);
  // There is nothing before entry 0, so the row stays put, but the entry is shown again and that
  // restores its ownership.
  shop->PrevVehicle();
  EXPECT_EQ(Int("Vehicle0Unlocked"), 1);
  ExpectOwned(true);
}

TEST_F(ShopTest, SteppingStopsAtBothEndsAndRetargetsTheCamera) {
  struct Case {
    const char* what;
    int entryCount;
    // Must not exceed 2: NextVehicle goes no further, and the loop that walks the row to this
    // index would never end.
    int from;
    bool next;
    int to;
    bool nextInteractable, prevInteractable;
  };
  // NextVehicle stops at index 2 whatever the length of the row. With five entries it still stays
  // on 2, but the control that steps on remains enabled because 2 isn't the last entry.
  const Case cases[] = {
      {"next from 0", 3, 0, true, 1, true, true},
      {"next at 2", 3, 2, true, 2, true, false},
      {"next at 2 of a longer row", 5, 2, true, 2, true, true},
      {"previous from 2", 3, 2, false, 1, true, true},
      {"previous at 0", 3, 0, false, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    entries.clear();
    poses.clear();
    Build(std::vector<int>(static_cast<size_t>(c.entryCount), 100));
    engine->RunFrames(1);
    Enter();
    while (shop->vehicleCount < c.from) shop->NextVehicle();
    // Cleared so that the later check proves this very step asked for the camera move, even at an
    // end where the entry stays the same.
    shop->changeCamNow = false;
    c.next ? shop->NextVehicle() : shop->PrevVehicle();
    EXPECT_EQ(shop->vehicleCount, c.to);
    EXPECT_EQ(shop->targetCamPoint.Get(), poses[static_cast<size_t>(c.to)]);
    EXPECT_TRUE(shop->changeCamNow);
    EXPECT_TRUE(entries[static_cast<size_t>(c.to)]->activeSelf());
    EXPECT_EQ(nextButton->interactable, c.nextInteractable);
    EXPECT_EQ(prevButton->interactable, c.prevInteractable);
  }
}

TEST_F(ShopTest, TheCameraGlidesToThePoseAndStops) {
  Build();
  engine->RunFrames(1);
  Enter();
  shop->NextVehicle();
  // The way from (0, 5, -10) to (10, 2, -4) is about 12 units. Being more than 1 from both ends
  // after half a second shows a glide and not a jump.
  engine->RunSeconds(0.5f);
  Vector3 halfway = camera->transform().position();
  EXPECT_TRUE(shop->changeCamNow);
  EXPECT_GT(mathf::Distance(halfway, {0, 5, -10}), 1.0f);
  EXPECT_GT(mathf::Distance(halfway, poses[1]->transform().position()), 1.0f);
  // Long enough for the camera to settle; the flag must then be down and the pose reached within
  // the small tolerances below.
  engine->RunSeconds(20);
  EXPECT_FALSE(shop->changeCamNow);
  EXPECT_LT(mathf::Distance(camera->transform().position(), poses[1]->transform().position()), 1e-4f);
  EXPECT_LT(mathf::Angle(camera->transform().rotation(), poses[1]->transform().rotation()), 0.1f);
}

TEST_F(ShopTest, LeavingAndEnteringAgainStepsOnceMore) {
  Build();
  engine->RunFrames(1);
  Enter();
  shop->NextVehicle();
  ASSERT_EQ(shop->vehicleCount, 1);
  shop->BackToMain();
  EXPECT_TRUE(mainMenu->activeSelf());
  EXPECT_FALSE(selection->activeSelf());
  Enter();
  // The row isn't reset on leaving: it stood at 1, and entering moves it to 2, the entry priced
  // 1000.
  EXPECT_EQ(shop->vehicleCount, 2);
  EXPECT_EQ(price->text, "1000");
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"MainMenu", "PlayerSelection", "MainMenu", "PlayerSelection"}));
}

TEST_F(ShopTest, BuyingTakesTheWholePriceOrShowsTheShortCashMessageForASecond) {
  struct Case {
    int cash;
    bool bought;
    int cashAfter;
  };
  // Around the price of 500: the exact sum leaves 0, one more leaves 1, and one less is refused
  // with the cash untouched.
  for (Case c : {Case{500, true, 0}, Case{501, true, 1}, Case{499, false, 499}}) {
    SCOPED_TRACE(c.cash);
    Fresh();
    entries.clear();
    poses.clear();
    Build();
    PlayerPrefs::SetInt("CashReward", c.cash);
    engine->RunFrames(1);
    Enter();
    shop->NextVehicle();
    // Emptied so that any change is the purchase's doing: a sale sets everythingMask, a refusal
    // leaves 0.
    camera->cullingMask = LayerMask{0};
    ASSERT_EQ(price->text, "500");
    ExpectOwned(false);
    shop->BuyVehicleViaPoints();
    EXPECT_EQ(Int("CashReward"), c.cashAfter);
    EXPECT_EQ(Int("Vehicle1Unlocked"), c.bought ? 1 : 0);
    ExpectOwned(c.bought);
    EXPECT_EQ(shortCash->activeSelf(), !c.bought);
    if (c.bought) {
      EXPECT_EQ(cash->text, std::to_string(c.cashAfter));
      EXPECT_EQ(camera->cullingMask, shop->everythingMask);
    } else {
      EXPECT_EQ(camera->cullingMask, LayerMask{0});
      // 0.9 and then 0.2 more seconds put the checks on either side of the one second the message
      // lasts.
      engine->RunSeconds(0.9f);
      EXPECT_TRUE(shortCash->activeSelf());
      engine->RunSeconds(0.2f);
      EXPECT_FALSE(shortCash->activeSelf());
    }
  }
}

// Run only as the child of the test below: buys the second entry, then dies on the spot.
TEST_F(ShopTest, DISABLED_ChildBuysThenIsKilled) {
  // Set by the parent test. Without it the assertion ends the test before anything is bought or
  // killed.
  const char* data = std::getenv("CITYCALL_SHOP_DATA");
  ASSERT_TRUE(data);
  EngineOptions options;
  options.assetsDir = dir.path();
  options.dataDir = data;
  // Destroyed first, because the assignment below would otherwise construct the second engine
  // while the first still lives.
  engine.reset();
  engine = std::make_unique<Engine>(options);
  Build();
  PlayerPrefs::SetInt("CashReward", 700);
  engine->RunFrames(1);
  Enter();
  shop->NextVehicle();
  shop->BuyVehicleViaPoints();
  // SIGKILL can't be caught, so no destructor or exit handler runs and only what the purchase has
  // already written can survive.
  kill(getpid(), SIGKILL);
}

TEST_F(ShopTest, APurchaseSurvivesTheGameBeingKilledRightAfter) {
  TempDir data;
  std::string filter = "--gtest_filter=ShopTest.DISABLED_ChildBuysThenIsKilled";
  std::string disabled = "--gtest_also_run_disabled_tests";
  // On Linux this link leads to the running program, so the child is this same test binary,
  // narrowed by the filter to one test.
  std::string program = "/proc/self/exe";
  // argv takes writable char pointers and must end with a null, hence the named strings, which
  // outlive the call.
  char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
  setenv("CITYCALL_SHOP_DATA", data.path().c_str(), 1);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  unsetenv("CITYCALL_SHOP_DATA");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The killed child ran no destructors, so the parent removes its temporary directories.
  TempDir::RemoveThoseOf(child);
  // A failed assertion in the child would end it with an ordinary exit, so only death by SIGKILL
  // shows that the purchase was reached.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not reach its purchase";

  PrefsStore store(data.path() / "prefs.db");
  EXPECT_TRUE(store.setAside().empty());
  // 700 less the price of 500.
  EXPECT_EQ(store.GetInt("CashReward"), 200);
  EXPECT_EQ(store.GetInt("Vehicle1Unlocked"), 1);
  EXPECT_EQ(store.GetInt("Vehicle0Unlocked"), 1);
}

// Owned and paid for land together: a kill at any write of the purchase leaves the entry
// either bought with the price taken or not bought with the cash untouched.
TEST_F(ShopTest, APurchaseKilledAtAnyWriteIsWhollyMadeOrNotAtAll) {
  TempDir data;
  const auto file = data.path() / "prefs.db";
  // The first callable walks a new shop to the second entry and the second only buys, which keeps
  // the writes of the approach apart from those of the purchase.
  WriteKill purchase{[&] {
                       Fresh(data.path());
                       Build();
                       engine->RunFrames(1);
                       Enter();
                       shop->NextVehicle();
                     },
                     [&] { shop->BuyVehicleViaPoints(); }};
  ExpectAllOrNothingAtEveryWrite(
      purchase, [&] { SeedStore(data.path(), {{"CashReward", 700}, {"Vehicle0Unlocked", 1}}); },
      [&] {
        // Describes the store as one string so that cash and ownership are compared together. The
        // whole outcomes are cash 700 with 0 owned and cash 200 with 1 owned; a mix such as 200
        // with 0 is neither.
        PrefsStore store(file);
        return "cash " + std::to_string(store.GetInt("CashReward")) + ", entry 1 owned " +
               std::to_string(store.GetInt("Vehicle1Unlocked"));
      });
}

TEST_F(ShopTest, SelectingStoresTheChoiceAndOpensTheChapterListAfterTheLoadingPause) {
  Build();
  engine->RunFrames(1);
  Enter();
  shop->NextVehicle();
  // Ownership is written directly, so selecting is tested without a purchase.
  PlayerPrefs::SetInt("Vehicle1Unlocked", 1);
  shop->SelectVehicle();
  EXPECT_EQ(Int("PlayerSelected"), 1);
  EXPECT_EQ(Int("ModesLevelSelection"), 1);
  EXPECT_EQ(camera->cullingMask, shop->playerMask);
  engine->RunFrames(1);
  EXPECT_TRUE(loading->activeSelf());
  // Still waiting after 2.8 seconds and loaded after 0.4 more, so the pause ends between the two
  // checks.
  engine->RunSeconds(2.8f);
  EXPECT_EQ(Scene(), "");
  engine->RunSeconds(0.4f);
  EXPECT_EQ(Scene(), "LevelSelection");
}

TEST_F(ShopTest, TheMenuDoorsBeatEmUpAndTheStorePages) {
  Build();
  engine->RunFrames(1);
  // The cast holds because Build() has switched the device services to the headless ones.
  HeadlessDevice& device = static_cast<HeadlessDevice&>(*Device::Services());
  shop->RateUs();
  shop->MoreGames();
  EXPECT_EQ(device.OpenedAddresses(),
            (std::vector<std::string>{"https://store.example/citycall", "https://store.example/maker"}));
  shop->BeatEmUP();
  // This door stores mode 2, where selecting a character stores 1.
  EXPECT_EQ(Int("ModesLevelSelection"), 2);
  engine->RunFrames(1);  // at once: no loading panel
  EXPECT_EQ(engine->activeScene().index, 3);
}

TEST_F(ShopTest, WithTheAdsManagerAroundTheMenuShowsABannerAndTheShopAnInterstitial) {
  Device::UseHeadless();
  SimulatedAdNetwork::Default().Reset(AdNetworkSettings{});
  AdsManager* ads = Make("AdsManager")->AddComponent<AdsManager>();
  engine->RunSeconds(10);  // the manager asks for its slots one after the other
  ASSERT_TRUE(ads->InterstitialAvailable(1));
  // Built only once an interstitial is ready, so the menu and the shop find a working manager from
  // their first frame.
  Build();
  engine->RunSeconds(1);
  auto screen = SimulatedAdNetwork::Default().Screen();
  EXPECT_EQ(screen.banners.size(), 1u);
  EXPECT_FALSE(screen.fullScreen);
  Enter();
  engine->RunSeconds(0.5f);
  EXPECT_TRUE(SimulatedAdNetwork::Default().Screen().fullScreen);
  // The engine goes first, then the simulated network that tests share through Default() is reset,
  // so this test's ads don't carry over into another.
  engine.reset();
  SimulatedAdNetwork::Default().Reset(AdNetworkSettings{});
}

}  // namespace
}  // namespace cc::test
