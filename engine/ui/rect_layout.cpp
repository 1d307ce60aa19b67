#include "engine/ui/rect_layout.h"

#include "engine/core/registry.h"

namespace cc {
namespace {

const auto registration = Register<RectLayout>("RectLayout")
                              .Field("anchorMin", &RectLayout::anchorMin)
                              .Field("anchorMax", &RectLayout::anchorMax)
                              .Field("pivot", &RectLayout::pivot)
                              .Field("position", &RectLayout::position)
                              .Field("size", &RectLayout::size);

}  // namespace

Rect RectLayout::Place(const Rect& parent) const {
  const float left = parent.x + anchorMin.x * parent.width;
  const float right = parent.x + anchorMax.x * parent.width;
  const float top = parent.y + anchorMin.y * parent.height;
  const float bottom = parent.y + anchorMax.y * parent.height;
  const float w = right - left + size.x;
  const float h = bottom - top + size.y;
  // The anchors' point for the pivot is the same fraction of the anchor span as the pivot
  // is of the widget.
  const float px = left + (right - left) * pivot.x + position.x;
  const float py = top + (bottom - top) * pivot.y + position.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

}  // namespace cc
