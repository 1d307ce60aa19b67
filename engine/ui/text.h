#pragma once
// A text label: the cash display, subtitles, instructions, gauges.
#include <string>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Behaviour {
 public:
  std::string text;
  Color color{0.2f, 0.2f, 0.2f, 1};
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool raycastTarget = false;  // a label does not stop clicks meant for what lies beneath
};

}  // namespace cc
