// The ads manager on a headless run of our simulated network: who may see ads, when the
// slots are asked for, which slot a show takes, the unit ids, the banner, the one manager
// per run, pauses, and handlers arriving on the network's thread.
#include <atomic>
#include <thread>

#include "ads_run.h"
#include "engine/core/time.h"

namespace cc::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

using AdsManagerTest = AdsRun;

// ---- Who may see interstitials ----

struct MemoryCase {
  int memoryMB;
  bool allowed;
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.memoryMB << " MB"; }

class AdsMemoryTest : public AdsRun, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(AdsMemoryTest, OnlyMoreThan1024MBInitialisesRequestsAndShows) {
  const MemoryCase c = GetParam();
  Boot(c.memoryMB);
  AdsManager& ads = AddManager();
  ads.ShowBanner();  // the banner ignores the memory test
  Requests requests;
  Step(6.0f, &requests);

  EXPECT_EQ(ads.AdsAllowed(), c.allowed);
  EXPECT_EQ(network().IsInitialized(), c.allowed);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(requests.slot[k].size(), c.allowed ? 1u : 0u) << "slot " << k;
  EXPECT_EQ(network().Screen().banners.size(), 1u);

  ads.ShowInterstitial();
  ads.TestInterstitial();
  Frame();
  EXPECT_EQ(network().Screen().fullScreen.has_value(), c.allowed);
  // A refused device does not start the request sequence either.
  Step(5.0f, &requests);
  if (!c.allowed) {
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(requests.slot[k].empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, AdsMemoryTest,
                         ::testing::Values(MemoryCase{512, false}, MemoryCase{1024, false},
                                           MemoryCase{1025, true}, MemoryCase{8192, true}),
                         [](const auto& info) { return std::to_string(info.param.memoryMB) + "MB"; });

// ---- When the slots are requested ----

struct TimingCase {
  const char* name;
  float showAt;  // a ShowInterstitial() call at this game time; < 0: none
  std::vector<float> slot1, slot2, slot3;  // game times of the requests
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class AdsTimingTest : public AdsRun, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(AdsTimingTest, SlotsAreRequestedOneSecondApart) {
  const TimingCase& c = GetParam();
  Boot();
  AdsManager& ads = AddManager();
  Frame();  // the manager starts in the first frame
  const float start = Now() - kFrame;
  Requests requests;
  if (c.showAt >= 0) {
    StepUntil(start + c.showAt, &requests);
    ads.ShowInterstitial();
    EXPECT_FALSE(network().Screen().fullScreen.has_value());
  }
  StepUntil(start + 6.0f, &requests);

  const std::vector<float>* expected[4] = {nullptr, &c.slot1, &c.slot2, &c.slot3};
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(requests.slot[k].size(), expected[k]->size()) << "slot " << k;
    for (std::size_t i = 0; i < requests.slot[k].size(); ++i) {
      EXPECT_NEAR(requests.slot[k][i] - start, (*expected[k])[i], 2 * kFrame) << "slot " << k << " request " << i;
    }
  }
  EXPECT_FALSE(network().Screen().fullScreen.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Timing, AdsTimingTest,
    ::testing::Values(TimingCase{"StartUpOnly", -1, {2.5f}, {3.5f}, {4.5f}},
                      // Nothing is loaded in the first second: the call shows nothing and
                      // starts a sequence of its own beside the start-up's.
                      TimingCase{"ShowInFirstSecond", 0.5f, {2.0f, 2.5f}, {3.0f, 3.5f}, {4.0f, 4.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Which slot a show takes ----

TEST_F(AdsManagerTest, SlotOneAndThreeLoadedTwoFailedShowsOneThenThree) {
  Boot();
  AdsManager& ads = AddManager([](AdsManager& a) {
    a.InterstitialId = "cc-app/slot-1";
    a.InterstitialId2 = "";  // the network refuses a load without a unit
    a.InterstitialId3 = "cc-app/slot-3";
  });
  Requests requests;
  Step(5.5f, &requests);
  EXPECT_TRUE(ads.InterstitialAvailable(1));
  EXPECT_FALSE(ads.InterstitialAvailable(2));
  EXPECT_TRUE(ads.InterstitialAvailable(3));

  ads.ShowInterstitial();
  Frame(&requests);
  ASSERT_TRUE(network().Screen().fullScreen.has_value());
  EXPECT_EQ(network().Screen().fullScreen->unitId, "cc-app/slot-1");
  EXPECT_TRUE(log.Contains("HandleAdOpened event received"));
  ASSERT_TRUE(network().CloseFullScreenAd());
  Frame(&requests);
  EXPECT_TRUE(log.Contains("HandleAdClosed event received"));

  // Within 3 s slot 1 still reads available: it is picked again, the SDK has nothing to
  // show, and a second re-request is on its way.
  Step(1.0f, &requests);
  EXPECT_TRUE(ads.InterstitialAvailable(1));
  ads.ShowInterstitial();
  Frame(&requests);
  EXPECT_FALSE(network().Screen().fullScreen.has_value());

  // The first re-request has replaced slot 1, which is loading now: slot 3 goes up.
  while (requests.slot[1].size() < 2) Frame(&requests);
  EXPECT_FALSE(ads.InterstitialAvailable(1));
  ads.ShowInterstitial();
  Frame(&requests);
  ASSERT_TRUE(network().Screen().fullScreen.has_value());
  EXPECT_EQ(network().Screen().fullScreen->unitId, "cc-app/slot-3");
  EXPECT_TRUE(log.Contains("HandleAdOpened 3 event received"));

  // Both shows of slot 1 re-request it, 3 s apart from each; slot 2 was never asked again.
  Step(4.0f, &requests);
  EXPECT_EQ(requests.slot[1].size(), 3u);
  EXPECT_EQ(requests.slot[2].size(), 1u);
  EXPECT_EQ(requests.slot[3].size(), 2u);
}

TEST_F(AdsManagerTest, NoSlotLoadedShowsNothingAndStartsTheRequestsAgain) {
  AdNetworkSettings settings;
  settings.fillRate = 0;  // production units never fill
  Boot(4096, settings);
  AdsManager& ads = AddManager();
  Requests requests;
  Step(5.0f, &requests);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(ads.InterstitialAvailable(k));

  ads.ShowInterstitial();
  ads.ShowInterstitial();  // each call starts a sequence of its own
  Step(4.0f, &requests);
  EXPECT_FALSE(network().Screen().fullScreen.has_value());
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(requests.slot[k].size(), 3u) << "slot " << k;
}

// ---- Unit ids ----

struct UnitCase {
  bool testMode;
  const char* banner;
  const char* slot[3];
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << "TestMode " << c.testMode; }

class AdsUnitTest : public AdsRun, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(AdsUnitTest, TestModeSwapsBannerAndSlotsForTheNetworksTestUnits) {
  const UnitCase& c = GetParam();
  Boot();
  AdsManager& ads = AddManager([&](AdsManager& a) {
    a.TestMode = c.testMode;
    a.bannerId = "cc-app/banner";
    a.InterstitialId = "cc-app/i1";
    a.InterstitialId2 = "cc-app/i2";
    a.InterstitialId3 = "cc-app/i3";
  });
  ads.ShowBanner();
  Step(5.0f);
  ASSERT_NE(ads.CurrentBanner(), nullptr);
  EXPECT_EQ(ads.CurrentBanner()->UnitId(), c.banner);
  ASSERT_EQ(network().Screen().banners.size(), 1u);
  EXPECT_EQ(network().Screen().banners[0].unitId, c.banner);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_NE(ads.InterstitialSlot(k), nullptr);
    EXPECT_EQ(ads.InterstitialSlot(k)->UnitId(), c.slot[k - 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, AdsUnitTest,
    ::testing::Values(UnitCase{false, "cc-app/banner", {"cc-app/i1", "cc-app/i2", "cc-app/i3"}},
                      UnitCase{true,
                               "cc-test-unit/banner-0001",
                               {"cc-test-unit/interstitial-0001", "cc-test-unit/interstitial-0001",
                                "cc-test-unit/interstitial-0001"}}));

TEST_F(AdsManagerTest, TestIdsComeFromTheNetworksSettings) {
  AdNetworkSettings settings;
  settings.testBannerUnitId = "other-test/banner";
  settings.testInterstitialUnitId = "other-test/interstitial";
  Boot(4096, settings);
  AdsManager& ads = AddManager([](AdsManager& a) { a.TestMode = true; });
  EXPECT_EQ(ads.BannerUnitId(), "other-test/banner");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(ads.InterstitialUnitId(k), "other-test/interstitial");
  // The defaults are the published ids of our network.
  EXPECT_EQ(ads.AppId, AdNetworkSettings{}.testAppId);
  EXPECT_EQ(ads.RewardedVideoId, AdNetworkSettings{}.testRewardedVideoUnitId);
}

// ---- The banner ----

TEST_F(AdsManagerTest, TwoBannersInOneFrameLeaveOne) {
  Boot();
  AdsManager& ads = AddManager();
  ads.ShowBanner();
  ads.ShowBanner();
  Step(1.0f);
  EXPECT_EQ(network().Screen().banners.size(), 1u);
  ads.DestroyBannerAd();
  Frame();
  EXPECT_TRUE(network().Screen().banners.empty());
  EXPECT_EQ(ads.CurrentBanner(), nullptr);
  ads.DestroyBannerAd();  // nothing left to take down
}

TEST_F(AdsManagerTest, LoadedBannerLeavesSlotOneAlone) {
  Boot();
  AdsManager& ads = AddManager([](AdsManager& a) {
    a.InterstitialId = "";  // slot 1 never fills
    a.InterstitialId2 = "cc-app/slot-2";
  });
  Step(5.0f);
  ads.ShowBanner();
  Step(1.0f);
  ASSERT_EQ(network().Screen().banners.size(), 1u);
  EXPECT_FALSE(ads.InterstitialAvailable(1));

  // The banner's own handlers write slot 1's lines and touch no flag.
  log.Clear();
  ASSERT_TRUE(network().ClickBanner());
  Frame();
  EXPECT_EQ(log.Count("HandleAdOpened event received"), 1);
  EXPECT_EQ(log.Count("HandleAdLeavingApplication event received"), 1);
  EXPECT_EQ(log.Count("HandleAdClosed event received"), 1);
  EXPECT_FALSE(ads.InterstitialAvailable(1));

  ads.ShowInterstitial();
  Frame();
  ASSERT_TRUE(network().Screen().fullScreen.has_value());
  EXPECT_EQ(network().Screen().fullScreen->unitId, "cc-app/slot-2");
}

// ---- One manager per run ----

TEST_F(AdsManagerTest, ASecondManagerDestroysItselfAndTheFirstStartsOnce) {
  Boot();
  AdsManager& first = AddManager([](AdsManager& a) { a.AppId = "first"; });
  Ref<GameObject> firstObject = &first.gameObject();
  Requests requests;
  Step(1.0f, &requests);
  Ref<GameObject> second = engine->CreateObject("SceneCopy");
  second->AddComponent<AdsManager>();
  EXPECT_EQ(AdsManager::Instance, &first);
  Frame(&requests);
  EXPECT_EQ(second.Get(), nullptr);
  ASSERT_NE(firstObject.Get(), nullptr);
  EXPECT_EQ(AdsManager::Instance, &first);
  EXPECT_EQ(AdsManager::Instance->AppId, "first");
  Step(5.0f, &requests);
  EXPECT_EQ(requests.slot[1].size(), 1u);

  Destroy(firstObject.Get());
  Frame();
  EXPECT_EQ(AdsManager::Instance, nullptr);
}

// ---- Pauses ----

TEST_F(AdsManagerTest, PausedReRequestFiresWhileARequestSequenceWaitsForTheGame) {
  Boot();
  AdsManager& ads = AddManager([](AdsManager& a) {
    a.InterstitialId2 = "";  // slots 2 and 3 never fill
    a.InterstitialId3 = "";
  });
  Requests requests;
  Step(5.5f, &requests);
  ASSERT_TRUE(ads.InterstitialAvailable(1));

  Time::SetTimeScale(0);  // the pause menu
  const float pausedAt = Now();
  ads.ShowInterstitial();
  ASSERT_TRUE(network().CloseFullScreenAd());
  StepReal(2.9f, &requests);
  EXPECT_EQ(requests.slot[1].size(), 1u);
  StepReal(0.2f, &requests);
  ASSERT_EQ(requests.slot[1].size(), 2u) << "the re-request counts real time";
  EXPECT_FALSE(ads.InterstitialAvailable(1));

  // Slot 1 is loading and the others are empty: this call starts a request sequence,
  // which stands still with the game.
  ads.ShowInterstitial();
  StepReal(10.0f, &requests);
  EXPECT_EQ(Now(), pausedAt);
  EXPECT_TRUE(ads.InterstitialAvailable(1)) << "the fresh ad loads while the game stands";
  EXPECT_EQ(requests.slot[1].size(), 2u);
  EXPECT_EQ(requests.slot[2].size(), 1u);

  Time::SetTimeScale(1);
  const float resumedAt = Now();
  Step(4.0f, &requests);
  ASSERT_EQ(requests.slot[1].size(), 3u);
  EXPECT_NEAR(requests.slot[1][2] - resumedAt, 1.5f, 2 * kFrame);
  EXPECT_EQ(requests.slot[2].size(), 2u);
  EXPECT_EQ(requests.slot[3].size(), 2u);
}

// ---- The network's thread ----

TEST_F(AdsManagerTest, HandlersFromTheNetworksThreadWhileTheGameRuns) {
  Boot();
  AdsManager& ads = AddManager([](AdsManager& a) { a.TestMode = true; });
  // As in the window: events arrive whenever the worker has them, not at a frame's start.
  network().SetPacedDelivery(false);
  Step(5.0f);
  network().WaitIdle();
  ASSERT_TRUE(ads.InterstitialAvailable(1));

  std::atomic<bool> onWorker{false};
  ads.InterstitialSlot(1)->OnAdOpening.Subscribe(
      [&] { onWorker = std::this_thread::get_id() == network().WorkerThreadId(); });

  // The main thread keeps replacing the banner and asking for interstitials while the
  // worker delivers their events.
  for (int i = 0; i < 200; ++i) {
    ads.ShowBanner();
    if (i % 20 == 0) ads.ShowInterstitial();
    if (i % 20 == 10) network().CloseFullScreenAd();
    Frame();
  }
  network().CloseFullScreenAd();
  Step(5.0f);
  network().WaitIdle();
  EXPECT_TRUE(onWorker);
  EXPECT_GE(log.Count("HandleAdOpened event received"), 1);
  EXPECT_EQ(network().Screen().banners.size(), 1u);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(ads.InterstitialAvailable(k)) << "slot " << k;
}

// ---- Device helpers ----

struct OsCase {
  const char* os;
  int memoryMB;
  bool android11;
  bool validSdk;
  int apiLevel;
};
void PrintTo(const OsCase& c, std::ostream* os) { *os << '"' << c.os << "\", " << c.memoryMB << " MB"; }

class AdsOsTest : public AdsRun, public ::testing::WithParamInterface<OsCase> {};

TEST_P(AdsOsTest, SystemTextHelpers) {
  const OsCase& c = GetParam();
  Boot(c.memoryMB);
  device->SetOperatingSystem(c.os);
  AdsManager& ads = AddManager();
  EXPECT_EQ(ads.IsAndroid11(), c.android11);
  EXPECT_EQ(ads.IsValidSDK(), c.validSdk);
  EXPECT_EQ(ads.GetapiLevel(), c.apiLevel);
  EXPECT_FLOAT_EQ(ads.GetRamSizeSystem(), static_cast<float>(c.memoryMB));
}

INSTANTIATE_TEST_SUITE_P(
    Os, AdsOsTest,
    ::testing::Values(OsCase{"Android OS 8.1.0 / API-27 (OPM1.171019.011)", 512, false, false, 27},
                      OsCase{"Android OS 8.1.0 / API-27 (OPM1.171019.011)", 1023, false, false, 27},
                      OsCase{"Android OS 8.1.0 / API-27 (OPM1.171019.011)", 1024, false, true, 27},
                      OsCase{"Android OS 11 / API-30 (RP1A.200720.012)", 512, true, true, 30},
                      OsCase{"Android OS 10 / API-29 (QP1A)", 512, false, true, 29},
                      // Eleven only counts within the first 16 characters.
                      OsCase{"iOS 14.2 Android OS 11", 4096, false, true, 0},
                      OsCase{"Linux 6.1.0-18-amd64", 4096, false, true, 18},
                      OsCase{"Android OS 11", 4096, true, true, 0},     // shorter than 16, no '-'
                      OsCase{"Android OS 8.1.0", 512, false, false, 0},  // exactly 16
                      OsCase{"Android-x", 4096, false, true, 0},         // no number after '-'
                      OsCase{"API-", 4096, false, true, 0},
                      OsCase{"", 4096, false, true, 0}));

struct ReachCase {
  NetworkReachability reach;
  bool available;
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << "reachability " << static_cast<int>(c.reach); }

class AdsReachTest : public AdsRun, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(AdsReachTest, InternetUnlessNotReachable) {
  Boot();
  device->SetReachability(GetParam().reach);
  EXPECT_EQ(AddManager().IsInternetAvailable(), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(Reach, AdsReachTest,
                         ::testing::Values(ReachCase{NetworkReachability::NotReachable, false},
                                           ReachCase{NetworkReachability::ViaCarrierDataNetwork, true},
                                           ReachCase{NetworkReachability::ViaLocalAreaNetwork, true}));

TEST_F(AdsManagerTest, MoreAppsOpensOnlyWebAddresses) {
  Boot();
  AdsManager& ads = AddManager();
  ads.MoreApps("https://citycall.example/store");
  ads.MoreApps("file:///etc/passwd");
  ads.MoreApps("https://x.example/; rm -rf ~");
  EXPECT_EQ(device->OpenedAddresses(), std::vector<std::string>{"https://citycall.example/store"});
}

TEST_F(AdsManagerTest, DestroyOperationsLeaveTheFlagsAlone) {
  Boot();
  AdsManager& ads = AddManager();
  Step(5.5f);
  ads.DestroyInterstitialAd();
  ads.DestroyInterstitialAd2();
  ads.DestroyInterstitialAd3();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(ads.InterstitialAvailable(k)) << "slot " << k;
    EXPECT_TRUE(ads.InterstitialSlot(k)->IsDestroyed()) << "slot " << k;
  }
  // The flag sends the show to slot 1, whose ad is gone: nothing shows, and slot 1 is
  // asked for again 3 s later.
  ads.ShowInterstitial();
  Frame();
  EXPECT_FALSE(network().Screen().fullScreen.has_value());
}

}  // namespace
}  // namespace cc::test
