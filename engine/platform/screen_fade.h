#pragma once
// The screen-fade kit. Fading in covers the screen (cover 0 -> 1), fading out uncovers it
// (1 -> 0); each runs from wherever the cover is now to its end over the given time, so a
// fade started halfway through another one does not jump.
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

}  // namespace cc
