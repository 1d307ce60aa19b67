#pragma once
// The ads SDK the game codes against, shaped like a phone ads SDK: initialise, a default
// request, a banner, interstitials and the one application-wide rewarded video, each with
// its events. Everything is served by a SimulatedAdNetwork (ad_network.h); events arrive on
// that network's worker thread, so handlers must only touch thread-safe state.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/ad_network.h"

namespace cc {

// What a load asks for. The game sends a default request; keywords and extras are carried
// for completeness and every load accepts any request.
class AdRequest {
 public:
  class Builder {
   public:
    Builder& AddKeyword(std::string keyword);
    Builder& AddExtra(std::string key, std::string value);
    AdRequest Build() const;

   private:
    std::vector<std::string> keywords_;
    std::map<std::string, std::string> extras_;
  };

  const std::vector<std::string>& Keywords() const { return keywords_; }
  const std::map<std::string, std::string>& Extras() const { return extras_; }

 private:
  std::vector<std::string> keywords_;
  std::map<std::string, std::string> extras_;
};

class MobileAds {
 public:
  // Starts the SDK; onComplete runs on the worker thread once it is ready. Loads do not
  // have to wait for it.
  static void Initialize(std::function<void(const InitializationStatus&)> onComplete,
                         SimulatedAdNetwork& network = SimulatedAdNetwork::Default());
};

// What a banner and an interstitial share: their unit id, the five events and destroy.
// Destroying (or dropping the object) takes the ad off the screen; after that it answers
// nothing, and events still in flight for it are dropped.
class AdView {
 protected:
  SimulatedAdNetwork& network_;
  std::shared_ptr<detail::AdUnit> unit_;

  AdView(AdFormat format, std::string unitId, SimulatedAdNetwork& network);

 public:
  ~AdView();
  AdView(const AdView&) = delete;
  AdView& operator=(const AdView&) = delete;

  AdEvent<>& OnAdLoaded;
  AdEvent<const std::string&>& OnAdFailedToLoad;
  AdEvent<>& OnAdOpening;
  AdEvent<>& OnAdClosed;
  AdEvent<>& OnAdLeavingApplication;

  void LoadAd(const AdRequest& request);
  void Destroy();
  bool IsDestroyed() const;
  const std::string& UnitId() const { return unitId_; }

 private:
  std::string unitId_;
};

// A banner strip. Once loaded it shows itself at its position until destroyed.
class BannerView : public AdView {
 public:
  BannerView(std::string unitId, AdSize size, AdPosition position,
             SimulatedAdNetwork& network = SimulatedAdNetwork::Default());
};

// A full-screen ad, shown once per load.
class InterstitialAd : public AdView {
 public:
  explicit InterstitialAd(std::string unitId,
                          SimulatedAdNetwork& network = SimulatedAdNetwork::Default());

  // True only while an ad is loaded and not yet shown.
  bool IsLoaded() const;
  // Puts the loaded ad on screen; false (and nothing happens) when none is loaded or
  // another full-screen ad is up.
  bool Show();
};

// The one rewarded video of the application: every call of Instance() gives the same
// object, and its handlers stay until removed.
class RewardBasedVideoAd {
 private:
  SimulatedAdNetwork& network_;
  std::shared_ptr<detail::AdUnit> unit_;

 public:
  static RewardBasedVideoAd& Instance();  // the default network's; each network has one

  RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
  RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

  AdEvent<>& OnAdLoaded;
  AdEvent<const std::string&>& OnAdFailedToLoad;
  AdEvent<>& OnAdOpening;
  AdEvent<>& OnAdStarted;
  AdEvent<const Reward&>& OnAdRewarded;
  AdEvent<>& OnAdClosed;
  AdEvent<>& OnAdLeavingApplication;

  void LoadAd(const AdRequest& request, const std::string& unitId);
  bool IsLoaded() const;
  bool Show();

 private:
  friend class SimulatedAdNetwork;
  explicit RewardBasedVideoAd(SimulatedAdNetwork& network);
  void Forget();  // a network reset: handlers and state go
};

}  // namespace cc
