#pragma once
// A slider: a bar showing a value between minValue and maxValue (health bars), which the
// player can also drag. The value always lies within the range (read back after the range
// changes, it is clamped to the new one) and is rounded when wholeNumbers is set.
// onValueChanged runs when the value changes; its handlers read the new value().
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"

namespace cc {

class Slider : public Behaviour {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  Color fillColor = Color::White();
  Color backgroundColor{0.15f, 0.15f, 0.15f, 0.8f};
  Event onValueChanged;

  float value() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // The value as 0..1 of the range.
  float normalizedValue() const;
  void SetNormalizedValue(float t);

 private:
  static const Register<Slider> registration_;
  float Fit(float v) const;
  float value_ = 0;
};

}  // namespace cc
