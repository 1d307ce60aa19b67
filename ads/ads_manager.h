#pragma once
// The one door to advertising. Screens call ShowBanner() when they start and
// ShowInterstitial() at natural breaks, always behind a test that the manager exists:
//
//   if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
//
// The first manager created becomes Instance and lives for the whole run; a scene that
// carries its own copy finds one already there and that copy removes its own object. The
// ad network answers on its own thread, so the slot flags are atomics and the handlers do
// nothing but set one flag or write one log line.
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/platform/ads.h"

namespace cc {

class DemoCalls;

class AdsManager : public Behaviour {
 public:
  AdsManager();
  ~AdsManager() override;

  // The single live manager; null before the first one wakes and after it is gone.
  static inline AdsManager* Instance = nullptr;

  // ---- Settings (scene-set) ----
  std::string AppId;             // the network's application id; nothing reads it
  std::string InterstitialId;    // production unit of slot 1
  std::string InterstitialId2;   // production unit of slot 2
  std::string InterstitialId3;   // production unit of slot 3
  std::string bannerId;          // production unit of the banner strip
  std::string RewardedVideoId;   // read by RewardedVideo; TestMode leaves it alone
  bool TestMode = false;         // banner and slots ask for the network's test units

  // ---- What the screens call ----
  // Replaces the current banner with a freshly requested one (on every device).
  void ShowBanner();
  // Shows the first loaded slot, or starts loading all three again when none is.
  void ShowInterstitial();

  // ---- Test buttons and helpers ----
  void TestInterstitial();
  void DestroyInterstitialAd();
  void DestroyInterstitialAd2();
  void DestroyInterstitialAd3();
  void DestroyBannerAd();
  float GetRamSizeSystem() const;
  bool IsAndroid11() const;
  bool IsValidSDK() const;
  // The number in the three characters after the first '-' of the system text; 0 when
  // there is no '-' or no number there.
  int GetapiLevel() const;
  bool IsInternetAvailable() const;
  void MoreApps(const std::string& url);

  // ---- Read-only views of the manager's state (tests, debug overlays) ----
  bool AdsAllowed() const { return canCAllAds; }
  bool InterstitialAvailable(int slot) const;  // slot 1..3
  InterstitialAd* InterstitialSlot(int slot) const;
  int InterstitialRequests(int slot) const;  // requests of slot 1..3 so far this run
  BannerView* CurrentBanner() const { return bannerView.get(); }
  // The unit id a request of the banner or of slot 1..3 uses now (TestMode applied).
  std::string BannerUnitId() const;
  std::string InterstitialUnitId(int slot) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  friend class DemoCalls;  // its hide-banner button takes the banner down itself

  std::unique_ptr<InterstitialAd>& SlotObject(int slot);
  std::atomic<bool>& SlotFlag(int slot);

  Sequence StartAds();
  Sequence RequestSequence();
  Sequence ReRequest(int slot);
  void RequestInterstitial(int slot);
  void ShowInterstitialAd(int slot);
  void ShowInterstitialAd1() { ShowInterstitialAd(1); }
  void ShowInterstitialAd2() { ShowInterstitialAd(2); }
  void ShowInterstitialAd3() { ShowInterstitialAd(3); }
  void DestroySlot(int slot);
  void DropAds();

  std::unique_ptr<InterstitialAd> interstitial;
  std::unique_ptr<InterstitialAd> interstitial2;
  std::unique_ptr<InterstitialAd> interstitial3;
  bool canCAllAds = false;
  std::atomic<bool> InterstitialAvailable1{false};
  std::atomic<bool> InterstitialAvailable2{false};
  std::atomic<bool> InterstitialAvailable3{false};
  std::unique_ptr<BannerView> bannerView;
  bool started_ = false;  // only the surviving manager runs its start-up
  int requests_[3] = {0, 0, 0};
};

}  // namespace cc
