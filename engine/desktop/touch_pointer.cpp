/*
 * Follows one finger at a time and rewrites its SDL finger events as left-button mouse events. A
 * finger down claims the pointer when it is free, motion and up are accepted only from that same
 * finger, and its up frees the pointer again. The last pixel position is kept between calls to
 * work out relative motion.
 */
#include "engine/desktop/touch_pointer.h"

#include <algorithm>
#include <cmath>

namespace cc {

std::optional<SDL_Event> TouchPointer::ToMouse(const SDL_Event& e, int windowWidth, int windowHeight) {
  if (e.type != SDL_FINGERDOWN && e.type != SDL_FINGERMOTION && e.type != SDL_FINGERUP) return std::nullopt;
  const SDL_TouchFingerEvent& f = e.tfinger;
  // Both ids must match, since a finger id alone need not be unique across touch devices.
  const bool primary = down_ && f.touchId == touch_ && f.fingerId == finger_;
  if (e.type == SDL_FINGERDOWN) {
    if (down_) return std::nullopt;
    down_ = true;
    touch_ = f.touchId;
    finger_ = f.fingerId;
  } else if (!primary) {
    return std::nullopt;
  }
  // The largest pixel is width - 1: in an 800-pixel window 1.0 gives 799 and 0.5 gives 400 after
  // rounding. A window of size 0 gives 0.
  const int x = static_cast<int>(std::lround(std::clamp(f.x, 0.0f, 1.0f) * std::max(windowWidth - 1, 0)));
  const int y = static_cast<int>(std::lround(std::clamp(f.y, 0.0f, 1.0f) * std::max(windowHeight - 1, 0)));
  SDL_Event out{};
  if (e.type == SDL_FINGERMOTION) {
    out.type = SDL_MOUSEMOTION;
    out.motion.timestamp = f.timestamp;
    out.motion.windowID = f.windowID;
    out.motion.which = SDL_TOUCH_MOUSEID;
    out.motion.state = SDL_BUTTON_LMASK;
    out.motion.x = x;
    out.motion.y = y;
    // The finger down stored its position too, so the first motion is measured from where the
    // finger landed.
    out.motion.xrel = x - x_;
    out.motion.yrel = y - y_;
  } else {
    const bool pressed = e.type == SDL_FINGERDOWN;
    out.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    out.button.timestamp = f.timestamp;
    out.button.windowID = f.windowID;
    out.button.which = SDL_TOUCH_MOUSEID;
    out.button.button = SDL_BUTTON_LEFT;
    out.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    out.button.clicks = 1;
    out.button.x = x;
    out.button.y = y;
    // Fingers still resting on the screen do not take over; only a new finger down can claim the
    // pointer.
    if (!pressed) down_ = false;
  }
  x_ = x;
  y_ = y;
  return out;
}

}  // namespace cc
