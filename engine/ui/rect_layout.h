#pragma once
// Where a widget sits on its canvas, in canvas units (the canvas's reference resolution;
// see Canvas). Coordinates run from the top-left corner of the parent's rectangle, x to
// the right and y downwards, as on the screen.
//
// The anchors are points of the parent's rectangle (0, 0 top-left .. 1, 1 bottom-right).
// With both anchors at one point the widget keeps its size and its distance to that point
// whatever the screen; with the anchors apart it stretches with the parent. `position`
// moves the widget's pivot from the anchors' point, `size` is the width and height beyond
// the span between the anchors (the whole size when the anchors meet).
//
// An object under a canvas without a RectLayout fills its parent's rectangle. The object's
// local scale (x, y) scales the widget and its children about its pivot, and its local
// rotation about Z turns what it draws (a gauge needle), not where its children sit.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class RectLayout : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};  // the widget's own point that `position` places: 0, 0 top-left
  Vector2 position{0, 0};     // canvas units from the anchors' point to the pivot
  Vector2 size{100, 100};     // canvas units

  // The rectangle inside a parent rectangle, both in the same units.
  Rect Place(const Rect& parent) const;
  // The pivot's point for that rectangle.
  Vector2 PivotPoint(const Rect& placed) const { return {placed.x + pivot.x * placed.width, placed.y + pivot.y * placed.height}; }
};

}  // namespace cc
