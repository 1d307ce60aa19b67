#pragma once
// The mouse pointer as the game sees it. While the player looks around with the mouse the
// pointer is captured: hidden and held in the window, so the mouse turns the camera however
// far it goes. A camera that wants mouse look asks for the capture every frame it wants it
// (Cursor::Capture); the pointer is free again in any frame nobody asks, while game time
// stands still (pause, the win screen) and while a modal screen is shown. The window applies
// the answer after the frame and frees the pointer when it loses the focus.
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace cc {

class Cursor {
 public:
  static void Capture();     // this frame, the camera wants mouse look
  static bool captured();    // what the last finished frame decided
};

// Marks a screen or dialog laid over the game (pause, win and lose screens, the big map, the
// settings): while one is shown the pointer is free and the on-screen kit is put away, so no
// stick or button of play shows through or takes a press meant for the screen.
class ModalScreen : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cc
