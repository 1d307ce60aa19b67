/*
 * Loads and shows the application-wide rewarded video. Start checks the memory and runs a timed
 * sequence that initializes the network and then makes the first request; that request attaches
 * the handlers and remembers the video, which ShowRewardedVideo needs before it can show anything.
 * Unsubscribe undoes the attachment when the component goes.
 */
#include "ads/rewarded_video.h"

#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/platform/device.h"

namespace cc {

RewardedVideo::~RewardedVideo() { Unsubscribe(); }

void RewardedVideo::Start() {
  // The limit is strict, as in the ads manager: 1024 MB is refused, 1025 MB passes.
  canCAllAds = Device::SystemMemoryMB() > 1024;
  StartSequence(StartVideo());
}

void RewardedVideo::OnDestroy() { Unsubscribe(); }

// The request goes out about 2 s of waiting after Start, one second after the network is
// initialized.
Sequence RewardedVideo::StartVideo() {
  co_await Wait(1.0f);
  if (canCAllAds) MobileAds::Initialize([](const InitializationStatus&) {});
  co_await Wait(1.0f);
  if (canCAllAds) RequestRewardBasedVideo();
  co_await Wait(0.2f);
}

void RewardedVideo::RequestRewardBasedVideo() {
  // Leaving here keeps rewardBasedVideo as it was, so if no request has ever got past this test,
  // showing only logs the refusal.
  if (!AdsManager::Instance) return;
  // The unit id is read on each request, so a changed setting counts from the next load.
  const std::string unitId = AdsManager::Instance->RewardedVideoId;
  rewardBasedVideo = &RewardBasedVideoAd::Instance();

  // One set per component, however often it asks: each event is written once.
  if (subscriptions_.empty()) {
    RewardBasedVideoAd& video = *rewardBasedVideo;
    // Unsubscribe pairs these entries with their events by position, 0 to 6, so a handler added,
    // removed or moved here needs the same change there.
    subscriptions_ = {
        video.OnAdLoaded.Subscribe([] { Log("HandleRewardBasedVideoLoaded event received"); }),
        video.OnAdFailedToLoad.Subscribe([](const std::string& message) {
          Log("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
        }),
        video.OnAdOpening.Subscribe([] { Log("HandleRewardBasedVideoOpened event received"); }),
        video.OnAdStarted.Subscribe([] { Log("HandleRewardBasedVideoStarted event received"); }),
        // Watching the video earns nothing in this game.
        video.OnAdRewarded.Subscribe([](const Reward&) {}),
        video.OnAdClosed.Subscribe([] { Log("HandleRewardBasedVideoClosed event received"); }),
        video.OnAdLeavingApplication.Subscribe(
            [] { Log("HandleRewardBasedVideoLeftApplication event received"); }),
    };
  }
  rewardBasedVideo->LoadAd(AdRequest::Builder().Build(), unitId);
}

void RewardedVideo::ShowRewardedVideo() {
  if (!canCAllAds) return;
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    rewardBasedVideo->Show();
    Log("RewardedVideoIsCalling");
  } else {
    Log("RewardedVideoIsNotCalling");
  }
}

// Runs from both OnDestroy and the destructor. Clearing the list at the end makes the second call
// return at once, and lets a later request subscribe again.
void RewardedVideo::Unsubscribe() {
  if (subscriptions_.empty() || !rewardBasedVideo) return;
  RewardBasedVideoAd& video = *rewardBasedVideo;
  video.OnAdLoaded.Unsubscribe(subscriptions_[0]);
  video.OnAdFailedToLoad.Unsubscribe(subscriptions_[1]);
  video.OnAdOpening.Unsubscribe(subscriptions_[2]);
  video.OnAdStarted.Unsubscribe(subscriptions_[3]);
  video.OnAdRewarded.Unsubscribe(subscriptions_[4]);
  video.OnAdClosed.Unsubscribe(subscriptions_[5]);
  video.OnAdLeavingApplication.Unsubscribe(subscriptions_[6]);
  subscriptions_.clear();
}

static const auto registration = Register<RewardedVideo>("RewardedVideo")
                                     .Method("ShowRewardedVideo", &RewardedVideo::ShowRewardedVideo)
                                     .Method("RequestRewardBasedVideo", &RewardedVideo::RequestRewardBasedVideo);

}  // namespace cc
