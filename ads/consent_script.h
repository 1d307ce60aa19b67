#pragma once
// The first-run consent dialog of the opening scene. Analytics starts here and nowhere
// else. Once the player has accepted, later starts skip the dialog and move straight on;
// declining stores nothing, so the dialog comes back next time. The answer changes nothing
// about ads or analytics, it only decides whether the dialog is asked again.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace cc {

class GameObject;

class ConsentScript : public Behaviour {
 public:
  int nextSceneIndex = 1;
  std::string PrivacyPolicyLink;
  std::string TermConditionsLink;

  // Bound to the dialog's buttons and links.
  void Yes();
  void No();
  void openPrivacyPolicy();
  void openTermPolicy();

  GameObject* Dialog() const { return dialog.Get(); }

  void Start() override;

 private:
  Ref<GameObject> dialog;  // the first child of this object
};

}  // namespace cc
