/*
 * Runs a linear fade from the current cover to a target and wraps it in a component that
 * PlatformSystem lists while it is enabled. FadeIn and FadeOut only set up the fade; Update moves
 * it on by the frame's scaled or unscaled time.
 */
#include "engine/platform/screen_fade.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/platform/platform_system.h"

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
  // Also protects the division below: while fading, duration_ is greater than elapsed_ and so
  // above zero.
  if (!IsFading()) return;
  elapsed_ = std::min(duration_, elapsed_ + std::max(dt, 0.0f));
  const float t = elapsed_ / duration_;
  // Fading from 0.6 to 0 over 2 seconds, 0.5 seconds in gives t = 0.25 and cover 0.45. The end
  // takes to_ itself, so no rounding error is left in the cover.
  cover_ = elapsed_ >= duration_ ? to_ : from_ + (to_ - from_) * t;
}

static const auto fadeRegistration = Register<ScreenFade>("ScreenFade")
                                         .Field("color", &ScreenFade::color)
                                         .Field("startCovered", &ScreenFade::startCovered)
                                         .Field("useUnscaledTime", &ScreenFade::useUnscaledTime)
                                         .Method("FadeIn", &ScreenFade::FadeIn)
                                         .Method("FadeOut", &ScreenFade::FadeOut);

ScreenFade* ScreenFade::Current() {
  Engine* engine = Engine::CurrentOrNull();
  if (engine == nullptr) return nullptr;
  PlatformSystem* system = engine->FindSystem<PlatformSystem>();
  return system ? system->CurrentFade() : nullptr;
}

void ScreenFade::Awake() {
  // A zero duration sets the cover to 1 at once; it stays there until FadeOut is called.
  if (startCovered) state_.FadeIn(0);
}

void ScreenFade::OnEnable() { gameObject().engine().System<PlatformSystem>().Add(*this); }
void ScreenFade::OnDisable() { gameObject().engine().System<PlatformSystem>().Remove(*this); }

void ScreenFade::Update() {
  state_.Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace cc
