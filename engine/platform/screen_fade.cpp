#include "engine/platform/screen_fade.h"

#include <algorithm>

namespace cc {

void ScreenFadeState::FadeIn(float duration) { Begin(1.0f, duration); }
void ScreenFadeState::FadeOut(float duration) { Begin(0.0f, duration); }

void ScreenFadeState::Begin(float target, float duration) {
  from_ = cover_;
  to_ = target;
  elapsed_ = 0;
  duration_ = std::max(duration, 0.0f);
  if (duration_ == 0) cover_ = to_;  // no time given: the screen changes at once
}

void ScreenFadeState::Advance(float dt) {
  if (!IsFading()) return;
  elapsed_ = std::min(duration_, elapsed_ + std::max(dt, 0.0f));
  const float t = elapsed_ / duration_;
  cover_ = elapsed_ >= duration_ ? to_ : from_ + (to_ - from_) * t;
}

}  // namespace cc
