#pragma once
// A test hook: when created it sorts the device's system into "may call ads" or not and
// stores the answer as "CanCallAds", logging both. Nothing decides anything from that key;
// the ads manager goes by its own memory test.
#include "engine/core/component.h"

namespace cc {

class tstAds : public Behaviour {
 public:
  // Fails for "Android OS 8.1.0" and for Android 11, passes for anything else.
  bool IsValidSDK();
  bool IsOs11();

  void Awake() override;
};

}  // namespace cc
