#pragma once
// A rewarded video preloaded shortly after its scene starts and shown from a scene button.
// Watching it grants nothing: the reward event arrives and is ignored. The video object is
// one for the whole application, so this component takes its handlers off again when it
// goes; otherwise every later start would add another set and each event would be logged
// once per start.
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/ads.h"

namespace cc {

class RewardedVideo : public Behaviour {
 public:
  ~RewardedVideo() override;

  // Bound to a scene button.
  void ShowRewardedVideo();
  // Attaches the handlers and loads a video (the start-up sequence calls it).
  void RequestRewardBasedVideo();

  bool AdsAllowed() const { return canCAllAds; }
  bool Subscribed() const { return !subscriptions_.empty(); }

  void Start() override;
  void OnDestroy() override;

 private:
  Sequence StartVideo();
  void Unsubscribe();

  RewardBasedVideoAd* rewardBasedVideo = nullptr;
  int Index = 0;
  bool canCAllAds = false;
  // The handlers this component added to the application-wide video, in subscription order.
  std::vector<AdSubscription> subscriptions_;
};

}  // namespace cc
