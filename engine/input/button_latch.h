#pragma once
// Edges of one button (a key, a mouse button, an on-screen button) as a frame sees them.
//
// Presses and releases may arrive at any moment between two input polls; Latch() at the poll
// turns them into the frame's view. A press that is released again before the poll (a quick
// tap, or a scripted "tap") still reads as pressed, held and released in that one frame, so
// no reader that polls once a frame can miss it.
namespace cc {

struct ButtonLatch {
  bool down = false;  // device state right now
  bool sawPress = false;
  bool sawRelease = false;

  bool held = false;      // this frame's view
  bool pressed = false;
  bool released = false;

  void Press() {
    if (!down) sawPress = true;
    down = true;
  }
  void Release() {
    if (down) sawRelease = true;
    down = false;
  }
  void Latch() {
    pressed = sawPress;
    released = sawRelease;
    held = down || sawPress;
    sawPress = sawRelease = false;
  }
  // Lets go at once, for the rest of this frame too, and drops a press not yet polled.
  // Reports a release this frame only if the button was held.
  void ForceUp() {
    if (held) released = true;
    held = pressed = false;
    down = false;
    sawPress = sawRelease = false;
  }
};

}  // namespace cc
