#pragma once
// A close button for a panel that nothing else closes (the profile's one-time panel).
#include "engine/core/component.h"

namespace cc {

class GameObject;

class PanelCloser : public Component {
 public:
  Ref<GameObject> panel;  // scene-set: what Close() hides

  void Close();
};

}  // namespace cc
