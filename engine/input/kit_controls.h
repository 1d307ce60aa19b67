#pragma once
// On-screen controls that turn a pointer (a finger, or the mouse in the window) into kit
// axes. Positions are window pixels from the top-left corner, as pointers report them; the
// axes they write read up as positive, like a stick pushed forward.
#include <string>

#include <glm/vec2.hpp>

namespace cc {

class InputKit;

// A thumb stick: the knob follows the pointer within `range` pixels of where the stick is
// drawn, and each axis reads the knob's offset over `range` (-1..1).
class VirtualJoystick {
 public:
  struct Settings {
    std::string horizontalAxis = "HorizontalJoystick";
    std::string verticalAxis = "VerticalJoystick";
    glm::vec2 centre{0.0f};  // where the stick rests, window pixels
    float range = 100.0f;    // pixels from the centre to full deflection
    bool useX = true;
    bool useY = true;
  };

  VirtualJoystick(InputKit& kit, Settings settings);
  ~VirtualJoystick();  // takes its axes out of the kit
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  void PointerDown(glm::vec2 position) { PointerDrag(position); }
  void PointerDrag(glm::vec2 position);
  void PointerUp();  // the knob springs back and both axes read 0

  glm::vec2 KnobOffset() const { return knob_; }  // pixels from the centre, for drawing
  const Settings& GetSettings() const { return settings_; }

 private:
  InputKit& kit_;
  Settings settings_;
  glm::vec2 knob_{0.0f};
};

// The look area: dragging across it moves the kit's look axes ("Mouse X", "Mouse Y") by
// the distance dragged since the last frame times `scale`; a finger held still reads 0.
class SwipeArea {
 public:
  struct Settings {
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    float scale = 0.1f;        // axis units per pixel dragged
    glm::vec2 origin{0.0f};    // top-left corner of the area, window pixels
    glm::vec2 size{0.0f};      // 0 x 0 = the whole window
  };

  SwipeArea(InputKit& kit, Settings settings);
  ~SwipeArea();
  SwipeArea(const SwipeArea&) = delete;
  SwipeArea& operator=(const SwipeArea&) = delete;

  bool Contains(glm::vec2 position) const;
  // Starts a swipe if the pointer came down inside the area; answers whether it did.
  bool PointerDown(glm::vec2 position);
  void PointerDrag(glm::vec2 position);
  void PointerUp() { tracking_ = false; }
  bool Tracking() const { return tracking_; }

 private:
  InputKit& kit_;
  Settings settings_;
  bool tracking_ = false;
  glm::vec2 last_{0.0f};
};

}  // namespace cc
