#pragma once
// Lights: a sun (directional), a lamp (point) or a cone (spot). Brake and reverse lights
// of the cars step their intensity and switch themselves off at 0.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

enum class LightType { Spot, Directional, Point };

class Light : public Behaviour {
 public:
  LightType type = LightType::Point;  // "lightType" in scene files
  Color color = Color::White();
  float intensity = 1;   // brightness multiplier; 0 gives no light
  float range = 10;      // world units a point or spot light reaches
  float spotAngle = 30;  // degrees across a spot light's cone

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cc
