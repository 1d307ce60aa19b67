#include "ads/ads_manager.h"

#include <charconv>

#include "ads/os_text.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/platform/device.h"

namespace cc {

namespace {

// Our production units on the network. All three slots share one unit until the ad
// account splits them; the scene can give each its own.
constexpr const char* kProductionInterstitialUnit = "cc-app-citycall/interstitial-4101";
constexpr const char* kProductionBannerUnit = "cc-app-citycall/banner-4001";

// The handlers run on the network's thread and may still be running while the main thread
// drops an ad, so an ad's handlers are cleared (which waits for a running one) before the
// ad itself goes.
void ClearHandlers(AdView& ad) {
  ad.OnAdLoaded.Clear();
  ad.OnAdFailedToLoad.Clear();
  ad.OnAdOpening.Clear();
  ad.OnAdClosed.Clear();
  ad.OnAdLeavingApplication.Clear();
}

template <class Ad>
void DropAd(std::unique_ptr<Ad>& ad) {
  if (!ad) return;
  ClearHandlers(*ad);
  ad->Destroy();
  ad.reset();
}

}  // namespace

AdsManager::AdsManager()
    : AppId(AdNetworkSettings{}.testAppId),
      InterstitialId(kProductionInterstitialUnit),
      InterstitialId2(kProductionInterstitialUnit),
      InterstitialId3(kProductionInterstitialUnit),
      bannerId(kProductionBannerUnit),
      RewardedVideoId(AdNetworkSettings{}.testRewardedVideoUnitId) {}

AdsManager::~AdsManager() {
  if (Instance == this) Instance = nullptr;
  DropAds();
}

void AdsManager::Awake() {
  if (Instance != nullptr && Instance != this) {
    // A later scene brought its own copy; the one from the first scene stays in charge.
    Destroy(&gameObject());
    return;
  }
  Instance = this;
  DontDestroyOnLoad(gameObject());
}

void AdsManager::Start() {
  if (Instance != this || started_) return;
  started_ = true;
  // Ads only where there is room for them: exactly 1024 MB is not enough.
  canCAllAds = GetRamSizeSystem() > 1024.0f;
  StartSequence(StartAds());
}

void AdsManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  DropAds();
}

void AdsManager::DropAds() {
  DropAd(interstitial);
  DropAd(interstitial2);
  DropAd(interstitial3);
  DropAd(bannerView);
}

Sequence AdsManager::StartAds() {
  co_await Wait(1.0f);
  if (canCAllAds) {
    MobileAds::Initialize([](const InitializationStatus&) {});
    StartSequence(RequestSequence());
  }
  co_await Wait(0.5f);
}

// The slots load one after another so their answers do not all land in the same moment.
// Game time: a sequence started during a pause waits for the game to run again.
Sequence AdsManager::RequestSequence() {
  co_await Wait(1.5f);
  RequestInterstitial(1);
  co_await Wait(1.0f);
  RequestInterstitial(2);
  co_await Wait(1.0f);
  RequestInterstitial(3);
  co_await Wait(0.1f);
}

// Real time, so a slot shown from the pause menu is loaded again while the game stands.
Sequence AdsManager::ReRequest(int slot) {
  co_await WaitRealtime(3.0f);
  RequestInterstitial(slot);
  co_await WaitRealtime(0.1f);
}

std::unique_ptr<InterstitialAd>& AdsManager::SlotObject(int slot) {
  return slot == 1 ? interstitial : slot == 2 ? interstitial2 : interstitial3;
}

std::atomic<bool>& AdsManager::SlotFlag(int slot) {
  return slot == 1 ? InterstitialAvailable1 : slot == 2 ? InterstitialAvailable2 : InterstitialAvailable3;
}

bool AdsManager::InterstitialAvailable(int slot) const {
  if (slot < 1 || slot > 3) return false;
  return const_cast<AdsManager*>(this)->SlotFlag(slot).load();
}

InterstitialAd* AdsManager::InterstitialSlot(int slot) const {
  if (slot < 1 || slot > 3) return nullptr;
  return const_cast<AdsManager*>(this)->SlotObject(slot).get();
}

int AdsManager::InterstitialRequests(int slot) const {
  return slot < 1 || slot > 3 ? 0 : requests_[slot - 1];
}

std::string AdsManager::BannerUnitId() const {
  return TestMode ? SimulatedAdNetwork::Default().Settings().testBannerUnitId : bannerId;
}

std::string AdsManager::InterstitialUnitId(int slot) const {
  if (TestMode) return SimulatedAdNetwork::Default().Settings().testInterstitialUnitId;
  return slot == 1 ? InterstitialId : slot == 2 ? InterstitialId2 : InterstitialId3;
}

void AdsManager::RequestInterstitial(int slot) {
  std::unique_ptr<InterstitialAd>& ad = SlotObject(slot);
  std::atomic<bool>& available = SlotFlag(slot);
  DropAd(ad);
  ad = std::make_unique<InterstitialAd>(InterstitialUnitId(slot));
  available = false;
  ++requests_[slot - 1];

  // Called on the network's thread: one flag or one log line each, nothing else.
  const std::string suffix = slot == 1 ? "" : " " + std::to_string(slot);
  ad->OnAdLoaded.Subscribe([&available] { available = true; });
  ad->OnAdFailedToLoad.Subscribe([&available](const std::string&) { available = false; });
  ad->OnAdOpening.Subscribe([suffix] { Log("HandleAdOpened" + suffix + " event received"); });
  ad->OnAdClosed.Subscribe([suffix] { Log("HandleAdClosed" + suffix + " event received"); });
  ad->OnAdLeavingApplication.Subscribe([] { Log("HandleAdLeavingApplication event received"); });
  ad->LoadAd(AdRequest::Builder().Build());
}

void AdsManager::ShowInterstitial() {
  if (!canCAllAds) return;
  if (InterstitialAvailable1) {
    ShowInterstitialAd1();
  } else if (InterstitialAvailable2) {
    ShowInterstitialAd2();
  } else if (InterstitialAvailable3) {
    ShowInterstitialAd3();
  } else {
    // Nothing ready (every slot failed, or they are still loading): start over.
    StartSequence(RequestSequence());
  }
}

void AdsManager::ShowInterstitialAd(int slot) {
  if (!canCAllAds) return;
  std::unique_ptr<InterstitialAd>& ad = SlotObject(slot);
  if (ad && ad->IsLoaded()) ad->Show();
  // Shown or refused, the slot gets a fresh ad a little later.
  StartSequence(ReRequest(slot));
}

void AdsManager::TestInterstitial() { ShowInterstitialAd1(); }

void AdsManager::ShowBanner() {
  DropAd(bannerView);
  bannerView = std::make_unique<BannerView>(BannerUnitId(), AdSize::Banner, AdPosition::Top);
  // The banner has handlers of its own: it logs like slot 1 but never touches a slot's
  // flag, or a loaded banner would send the next interstitial to an empty slot.
  bannerView->OnAdLoaded.Subscribe([] {});
  bannerView->OnAdFailedToLoad.Subscribe([](const std::string&) {});
  bannerView->OnAdOpening.Subscribe([] { Log("HandleAdOpened event received"); });
  bannerView->OnAdClosed.Subscribe([] { Log("HandleAdClosed event received"); });
  bannerView->OnAdLeavingApplication.Subscribe([] { Log("HandleAdLeavingApplication event received"); });
  bannerView->LoadAd(AdRequest::Builder().Build());
}

void AdsManager::DestroySlot(int slot) {
  std::unique_ptr<InterstitialAd>& ad = SlotObject(slot);
  if (!ad) return;
  ClearHandlers(*ad);
  ad->Destroy();  // the flag stays as it is: the next show finds the ad not loaded
}

void AdsManager::DestroyInterstitialAd() { DestroySlot(1); }

void AdsManager::DestroyInterstitialAd2() {
  if (canCAllAds) DestroySlot(2);
}

void AdsManager::DestroyInterstitialAd3() { DestroySlot(3); }

void AdsManager::DestroyBannerAd() { DropAd(bannerView); }

float AdsManager::GetRamSizeSystem() const { return static_cast<float>(Device::SystemMemoryMB()); }

bool AdsManager::IsAndroid11() const { return OsHead().find("Android OS 11") != std::string::npos; }

bool AdsManager::IsValidSDK() const {
  return !(OsHead() == "Android OS 8.1.0" && GetRamSizeSystem() < 1024.0f);
}

int AdsManager::GetapiLevel() const {
  const std::string os = Device::OperatingSystem();
  const std::size_t dash = os.find('-');
  if (dash == std::string::npos) return 0;
  const std::string digits = os.substr(dash + 1, 3);
  int level = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  (void)end;
  return error == std::errc() ? level : 0;
}

bool AdsManager::IsInternetAvailable() const {
  return Device::Reachability() != NetworkReachability::NotReachable;
}

void AdsManager::MoreApps(const std::string& url) {
  // The device opens only http and https addresses, through an argument vector.
  Device::OpenAddress(url);
}

static const auto registration = Register<AdsManager>("AdsManager")
                                     .Field("AppId", &AdsManager::AppId)
                                     .Field("InterstitialId", &AdsManager::InterstitialId)
                                     .Field("InterstitialId2", &AdsManager::InterstitialId2)
                                     .Field("InterstitialId3", &AdsManager::InterstitialId3)
                                     .Field("bannerId", &AdsManager::bannerId)
                                     .Field("RewardedVideoId", &AdsManager::RewardedVideoId)
                                     .Field("TestMode", &AdsManager::TestMode)
                                     .Method("ShowBanner", &AdsManager::ShowBanner)
                                     .Method("ShowInterstitial", &AdsManager::ShowInterstitial)
                                     .Method("TestInterstitial", &AdsManager::TestInterstitial)
                                     .Method("DestroyInterstitialAd", &AdsManager::DestroyInterstitialAd)
                                     .Method("DestroyInterstitialAd2", &AdsManager::DestroyInterstitialAd2)
                                     .Method("DestroyInterstitialAd3", &AdsManager::DestroyInterstitialAd3)
                                     .Method("DestroyBannerAd", &AdsManager::DestroyBannerAd)
                                     .Method("MoreApps", &AdsManager::MoreApps);

}  // namespace cc
