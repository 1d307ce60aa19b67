/*
 * Keeps a number inside a range and converts it to and from a 0..1 share of that range. Reads and
 * writes both pass through Fit, so a range edited directly takes effect at the next read.
 * SetNormalizedValue goes through SetValue, which runs the handlers on a change.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace cc {

const Register<Slider> Slider::registration_ = Register<Slider>("Slider")
                                                   .Field("minValue", &Slider::minValue)
                                                   .Field("maxValue", &Slider::maxValue)
                                                   .Field("wholeNumbers", &Slider::wholeNumbers)
                                                   .Field("value", &Slider::value_)
                                                   .Field("interactable", &Slider::interactable)
                                                   .Field("fillColor", &Slider::fillColor)
                                                   .Field("backgroundColor", &Slider::backgroundColor)
                                                   .Field("onValueChanged", &Slider::onValueChanged);

float Slider::Fit(float v) const {
  // A range written backwards still holds the value between its two ends.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // A NaN fails each comparison, so the clamp would let it through.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  // Rounding can leave the range: in 0.4 to 2.6 the value 0.4 rounds to 0 and is brought up to 1.
  if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

float Slider::value() const { return Fit(value_); }

void Slider::SetValueWithoutNotify(float v) { value_ = Fit(v); }

void Slider::SetValue(float v) {
  const float before = value();
  value_ = Fit(v);
  if (value_ != before) gameObject().engine().Guard(*this, "onValueChanged", [&] { onValueChanged.Invoke(); });
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero below.
  if (maxValue == minValue) return 0;
  // Works for a backwards range as well: from 10 to 0, the value 7 gives -3 / -10 = 0.3.
  return mathf::Clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * mathf::Clamp01(t)); }

}  // namespace cc
