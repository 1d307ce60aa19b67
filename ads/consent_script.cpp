/*
 * Gates the opening scene behind a stored answer. Start looks up the dialog and reads the
 * IsFirstTime key, then either opens the dialog and waits for a button or goes straight on through
 * No. Yes and No both end by loading nextSceneIndex, but Yes alone writes the key, which is what
 * carries the answer into a later run.
 */
#include "ads/consent_script.h"

#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/platform/analytics.h"
#include "engine/platform/device.h"

namespace cc {

void ConsentScript::Start() {
  Analytics::Initialize();
  // Without a child the reference stays empty, so each use of the dialog tests it first.
  if (transform().childCount() > 0) dialog = &transform().GetChild(0)->gameObject();
  // The key reads against its name: it is 0 until the player accepts and 1 afterwards. No() serves
  // as the plain way onward here, since it writes nothing.
  if (PlayerPrefs::GetInt("IsFirstTime", 0) != 0) {
    No();
  } else if (dialog) {
    dialog->SetActive(true);
  }
}

void ConsentScript::Yes() {
  PlayerPrefs::SetInt("IsFirstTime", 1);
  if (dialog) dialog->SetActive(false);
  SceneManager::LoadScene(nextSceneIndex);
}

void ConsentScript::No() {
  if (dialog) dialog->SetActive(false);
  SceneManager::LoadScene(nextSceneIndex);
}

// The links are scene settings; the device opens only http and https addresses and never
// hands them to a shell.
void ConsentScript::openPrivacyPolicy() { Device::OpenAddress(PrivacyPolicyLink); }
void ConsentScript::openTermPolicy() { Device::OpenAddress(TermConditionsLink); }

static const auto registration = Register<ConsentScript>("ConsentScript")
                                     .Field("nextSceneIndex", &ConsentScript::nextSceneIndex)
                                     .Field("PrivacyPolicyLink", &ConsentScript::PrivacyPolicyLink)
                                     .Field("TermConditionsLink", &ConsentScript::TermConditionsLink)
                                     .Method("Yes", &ConsentScript::Yes)
                                     .Method("No", &ConsentScript::No)
                                     .Method("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy)
                                     .Method("openTermPolicy", &ConsentScript::openTermPolicy);

}  // namespace cc
