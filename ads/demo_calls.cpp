/*
 * Passes button presses on to the ads manager or the scene loader and keeps no state of its own.
 * The manager is looked up afresh on every press, so a press after it has gone is harmless.
 */
#include "ads/demo_calls.h"

#include "ads/ads_manager.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace cc {

void DemoCalls::ShowBanner() {
  if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}

void DemoCalls::HideBanner() {
  AdsManager* ads = AdsManager::Instance;
  // Reads the manager's private banner pointer, which the friend declaration in AdsManager allows.
  if (ads && ads->bannerView) ads->DestroyBannerAd();
}

void DemoCalls::ShowInterstitial() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

// Both scene numbers are fixed, whatever scene is current: next is 1 and previous is 0.
void DemoCalls::LoadNextScene() { SceneManager::LoadScene(1); }
void DemoCalls::LoadPrevScene() { SceneManager::LoadScene(0); }

static const auto registration = Register<DemoCalls>("DemoCalls")
                                     .Method("ShowBanner", &DemoCalls::ShowBanner)
                                     .Method("HideBanner", &DemoCalls::HideBanner)
                                     .Method("ShowInterstitial", &DemoCalls::ShowInterstitial)
                                     .Method("LoadNextScene", &DemoCalls::LoadNextScene)
                                     .Method("LoadPrevScene", &DemoCalls::LoadPrevScene);

}  // namespace cc
