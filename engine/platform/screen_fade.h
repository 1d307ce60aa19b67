#pragma once
// The screen-fade kit. Fading in covers the screen (cover 0 -> 1), fading out uncovers it
// (1 -> 0); each runs from wherever the cover is now to its end over the given time, so a
// fade started halfway through another one does not jump.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class ScreenFadeState {
 public:
  void FadeIn(float duration);
  void FadeOut(float duration);
  // Moves the fade on by dt seconds (the frame time; negative counts as 0).
  void Advance(float dt);

  float Cover() const { return cover_; }  // 0 clear, 1 fully covered
  bool IsFading() const { return elapsed_ < duration_; }
  float Target() const { return to_; }

 private:
  void Begin(float target, float duration);

  float cover_ = 0;
  float from_ = 0;
  float to_ = 0;
  float elapsed_ = 0;
  float duration_ = 0;
};

// The kit as a scene component: one full-screen cover in its colour, advancing with the
// frame. Game code reaches the scene's fade through ScreenFade::Current() (or a field
// set in the scene); the renderer draws PlatformSystem::Overlay().
class ScreenFade : public Behaviour {
 public:
  Color color{0, 0, 0, 1};
  bool startCovered = false;     // the scene opens covered and fades out into view
  bool useUnscaledTime = false;  // keep fading while the game is paused

  void FadeIn(float duration) { state_.FadeIn(duration); }
  void FadeOut(float duration) { state_.FadeOut(duration); }
  float Cover() const { return state_.Cover(); }
  bool IsFading() const { return state_.IsFading(); }

  // The fade enabled last in the running engine, or null.
  static ScreenFade* Current();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  ScreenFadeState state_;
};

}  // namespace cc
