#pragma once
// The kit's pointer-driven controls as scene components: a look swipe area (TouchPad) and a
// thumb stick (TouchJoystick). Each follows the primary pointer (a finger, or mouse button
// 0 in the window) from the engine input every frame; positions are window pixels from the
// top-left corner. Motion a swipe makes during a frame reads on the kit's axes in the next.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/input/kit_controls.h"

namespace cc {

class TouchPad : public Behaviour {
 public:
  std::string horizontalAxisName = "Mouse X";
  std::string verticalAxisName = "Mouse Y";
  float sensitivity = 0.1f;   // axis units per pixel dragged
  Vector2 areaOrigin{0.0f};   // top-left corner of the area
  Vector2 areaSize{0.0f};     // 0 x 0: the whole window

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  std::unique_ptr<SwipeArea> area_;
};

class TouchJoystick : public Behaviour {
 public:
  std::string horizontalAxisName = "HorizontalJoystick";
  std::string verticalAxisName = "VerticalJoystick";
  Vector2 centre{0.0f};         // where the stick rests
  float movementRange = 100.0f; // pixels from the centre to full deflection; also how near
                                // the centre a touch must start to take the stick
  bool useX = true;
  bool useY = true;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  Vector2 KnobOffset() const { return stick_ ? stick_->KnobOffset() : Vector2(0.0f); }

 private:
  std::unique_ptr<VirtualJoystick> stick_;
  bool held_ = false;
};

}  // namespace cc
