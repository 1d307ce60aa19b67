#pragma once
// The HUD of the city: which control panel the player sees and the get-out button. So far it
// only holds its panels; choosing between them each frame comes with the driving HUD.
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class GameUI : public Behaviour {
 public:
  struct Panels {
    Ref<GameObject> tachometer;
    Ref<GameObject> miniMap;
    Ref<GameObject> bigMap;
    Ref<GameObject> vehicleControl;
    Ref<GameObject> playerControl;  // the on-foot controls
  };

  Panels panels;
  Ref<GameObject> getOutBtn;
};

}  // namespace cc
