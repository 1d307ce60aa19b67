#pragma once
// Test buttons around the ads manager and the first two scenes. Without a manager the ad
// buttons do nothing.
#include "engine/core/component.h"

namespace cc {

class DemoCalls : public Behaviour {
 public:
  void ShowBanner();
  void HideBanner();
  void ShowInterstitial();
  void LoadNextScene();
  void LoadPrevScene();
};

}  // namespace cc
