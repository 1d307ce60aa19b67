#pragma once
// Touch screens: the first finger down becomes the pointer. Its SDL finger events (in 0..1
// of the window) turn into the left mouse button's down, motion and up at window pixels,
// so a finger presses widgets, works the on-screen kit and steers the game exactly as the
// mouse does. Other fingers are not heard while the first one is down.
//
// The windowed runner turns SDL's own touch-to-mouse translation off and uses this
// instead, so every touch reaches the game once, and in the same way on every system.
#include <SDL2/SDL_events.h>

#include <optional>

namespace cc {

class TouchPointer {
 public:
  // The mouse event a finger event stands for; nothing for other events and other fingers.
  std::optional<SDL_Event> ToMouse(const SDL_Event& event, int windowWidth, int windowHeight);
  bool FingerDown() const { return down_; }

 private:
  bool down_ = false;
  SDL_TouchID touch_ = 0;
  SDL_FingerID finger_ = 0;
  int x_ = 0, y_ = 0;
};

}  // namespace cc
