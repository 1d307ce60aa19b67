#pragma once
// The player's mark on the big map: a picture kept where the map's camera sees the active
// player (the character on foot, the vehicle at the wheel).
//   {"type": "MapPlayerIcon", "mapCamera": "#bigMapView:Camera"}
// Its object sits in a panel that fills the screen; the mark's anchors follow the player.
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace cc {

class Camera;

class MapPlayerIcon : public Behaviour {
 public:
  Ref<Camera> mapCamera;

  void LateUpdate() override;
};

}  // namespace cc
