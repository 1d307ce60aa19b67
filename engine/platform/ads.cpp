/*
 * Connects the ad objects the game holds to a SimulatedAdNetwork, which does the loading, showing
 * and destroying. Each ad owns a shared AdUnit with its events and state, and hands that unit to
 * the network on every call. The public event members are references into the unit, so a handler
 * added through the ad object lands in the AdUnit that the network was given.
 */
#include "engine/platform/ads.h"

namespace cc {

AdRequest::Builder& AdRequest::Builder::AddKeyword(std::string keyword) {
  keywords_.push_back(std::move(keyword));
  return *this;
}

// A repeated key replaces the earlier value, while AddKeyword keeps duplicates in the order added.
AdRequest::Builder& AdRequest::Builder::AddExtra(std::string key, std::string value) {
  extras_[std::move(key)] = std::move(value);
  return *this;
}

// Copies rather than moves, so the builder can go on being filled and built again without changing
// earlier requests.
AdRequest AdRequest::Builder::Build() const {
  AdRequest request;
  request.keywords_ = keywords_;
  request.extras_ = extras_;
  return request;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete,
                           SimulatedAdNetwork& network) {
  network.Initialize(std::move(onComplete));
}

// The event references bind to fields of *unit_, so unit_ must stay declared ahead of them in the
// class: members are initialised in declaration order.
AdView::AdView(AdFormat format, std::string unitId, SimulatedAdNetwork& network)
    : network_(network),
      unit_(std::make_shared<detail::AdUnit>(format)),
      OnAdLoaded(unit_->loaded),
      OnAdFailedToLoad(unit_->failedToLoad),
      OnAdOpening(unit_->opening),
      OnAdClosed(unit_->closed),
      OnAdLeavingApplication(unit_->leavingApplication),
      unitId_(std::move(unitId)) {
  network.Register(unit_);
}

// Also runs after an explicit Destroy(), so the network can be asked to destroy the same unit
// twice.
AdView::~AdView() { Destroy(); }

void AdView::LoadAd(const AdRequest& request) { network_.Load(unit_, request, unitId_); }
void AdView::Destroy() { network_.Destroy(unit_); }
bool AdView::IsDestroyed() const { return network_.IsDestroyed(*unit_); }

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position,
                       SimulatedAdNetwork& network)
    : AdView(AdFormat::Banner, std::move(unitId), network) {
  // Set before the unit can be loaded, so before the network reads them.
  unit_->size = size;
  unit_->position = position;
}

InterstitialAd::InterstitialAd(std::string unitId, SimulatedAdNetwork& network)
    : AdView(AdFormat::Interstitial, std::move(unitId), network) {}

bool InterstitialAd::IsLoaded() const { return network_.IsLoaded(*unit_); }
bool InterstitialAd::Show() { return network_.Show(unit_); }

// ---- rewarded video ----

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
  return SimulatedAdNetwork::Default().RewardedVideo();
}

RewardBasedVideoAd::RewardBasedVideoAd(SimulatedAdNetwork& network)
    : network_(network),
      unit_(std::make_shared<detail::AdUnit>(AdFormat::RewardedVideo)),
      OnAdLoaded(unit_->loaded),
      OnAdFailedToLoad(unit_->failedToLoad),
      OnAdOpening(unit_->opening),
      OnAdStarted(unit_->started),
      OnAdRewarded(unit_->rewarded),
      OnAdClosed(unit_->closed),
      OnAdLeavingApplication(unit_->leavingApplication) {
  // Built by the network while it is being constructed; it registers the unit itself.
}

void RewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& unitId) {
  network_.Load(unit_, request, unitId);
}
bool RewardBasedVideoAd::IsLoaded() const { return network_.IsLoaded(*unit_); }
bool RewardBasedVideoAd::Show() { return network_.Show(unit_); }

void RewardBasedVideoAd::Forget() {
  // The network holds its mutex and no delivery is running.
  unit_->phase = detail::AdUnit::Phase::Idle;
  unit_->unitId.clear();
  // Counted up rather than zeroed, so a ticket number taken just before the reset no longer
  // matches.
  ++unit_->loadTicket;
  ++unit_->showTicket;
  for (AdEvent<>* e : {&unit_->loaded, &unit_->opening, &unit_->started, &unit_->closed,
                       &unit_->leavingApplication}) {
    e->Clear();
  }
  // These two events carry an argument and so have another type than AdEvent<>, which keeps them
  // out of the pointer list above.
  unit_->failedToLoad.Clear();
  unit_->rewarded.Clear();
}

}  // namespace cc
