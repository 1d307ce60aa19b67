#pragma once
// The picture the maps show: the shapes under this component's object seen from straight
// above, each ground point in the colour of the highest shape over it, taller things a little
// lighter and edged by a thin shade where they drop to what is lower. The minimap and every
// map camera (Camera::showsMap) draw it with their icons.
//   {"type": "MapPicture", "areaMin": [-610, -610], "areaMax": [610, 660],
//    "pixelsPerUnit": 1, "layers": ["Default", "Concrete"], "background": [0.1, 0.12, 0.12]}
// It is drawn on first asking, from what is active then (a headless run never asks), and kept
// until the component goes; put it on the part of the scene that stands still (the streets,
// not the traffic).
#include <memory>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

struct Texture;

class MapPicture : public Behaviour {
 public:
  Vector2 areaMin{-100, -100};  // the ground drawn, world x and z of its south-west corner
  Vector2 areaMax{100, 100};    // and of its north-east corner
  float pixelsPerUnit = 1;      // picture pixels per world unit (up to 4096 pixels a side)
  LayerMask layers;             // an object on another layer is left out, with all under it
  Color background{0.1f, 0.12f, 0.12f, 1};  // where nothing stands (and the picture's rim)

  // The picture, north at the top (row 0 at areaMax.y), drawn the first time it is asked for.
  const std::shared_ptr<Texture>& Picture();
  // Where a world point falls on the picture: 0..1 across from the west edge, 0..1 down from
  // the north edge (outside the area: beyond 0..1).
  Vector2 PictureUV(Vector3 world) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Texture> picture_;
};

}  // namespace cc
