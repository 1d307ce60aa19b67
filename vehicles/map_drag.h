#pragma once
// Dragging the big map: while the pointer (or a finger) is held and moves, the map's camera
// slides the other way, so the city under the pointer goes along with it. The camera stays
// over the scene's map picture, when there is one.
//   {"type": "MapDrag", "mapCamera": "#bigMapView:Camera"}
// It sits on the map's panel and so works only while the map is open.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"

namespace cc {

class Camera;

class MapDrag : public Behaviour {
 public:
  Ref<Camera> mapCamera;

  void OnEnable() override { dragging_ = false; }
  void Update() override;

 private:
  bool dragging_ = false;
  Vector2 last_{0};
};

}  // namespace cc
