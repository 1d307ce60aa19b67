#pragma once
// An image: a picture (sprite) tinted by a colour, or a flat colour without one. A filled
// image shows the left fillAmount of itself (bars and gauges).
#include <memory>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/render/texture.h"

namespace cc {

// UI pictures are textures; the name says what game code does with them.
using Sprite = Texture;

class Image : public Behaviour {
 public:
  Color color = Color::White();
  std::shared_ptr<Sprite> sprite;  // none: a flat rectangle in `color`
  float fillAmount = 1;            // 0..1 of the width shown, from the left
  bool preserveAspect = false;     // fit the picture inside the rectangle without stretching
  bool raycastTarget = true;       // a panel's image stops clicks from reaching what is behind
};

}  // namespace cc
