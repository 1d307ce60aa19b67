/*
 * Classifies the system text once on Awake and records the result as 1 or 0, reading it back from
 * the preferences for the log.
 */
#include "ads/tst_ads.h"

#include <string>

#include "ads/os_text.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/platform/device.h"

namespace cc {

void tstAds::Awake() {
  PlayerPrefs::SetInt("CanCallAds", IsValidSDK() ? 1 : 0);
  Log("@@@@@@@@@@@ Can Call Ads " + std::to_string(PlayerPrefs::GetInt("CanCallAds", 0)));
}

bool tstAds::IsValidSDK() {
  const std::string os = OsHead();
  // "Android OS 8.1.0" is exactly the 16 characters OsHead keeps, so equality holds whatever
  // follows it in the full text.
  if (os == "Android OS 8.1.0" || IsOs11()) {
    Log("if : " + os);
    return false;
  }
  Log("Else : " + os);
  return true;
}

bool tstAds::IsOs11() { return OsHead().find("Android OS 11") != std::string::npos; }

static const auto registration = Register<tstAds>("tstAds");

}  // namespace cc
