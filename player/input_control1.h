#pragma once
// A polling bridge over the input kit: each frame it reads a fixed set of named buttons and
// axes and leaves the results in plain fields, so a reader needs no input names. Sticks go
// through a radial dead zone, the look stick also through an acceleration curve, and the
// d-pad's axes become held flags and pressed-once flags.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class InputControl1 : public Behaviour {
 public:
  // Held.
  bool fireHold = false, jumpHold = false, crouchHold = false, proneHold = false, sprintHold = false,
       zoomHold = false, leanLeftHold = false, leanRightHold = false, useHold = false, toggleCameraHold = false,
       grenadeHold = false, leftHold = false, rightHold = false, forwardHold = false, backHold = false;
  // Pressed this frame.
  bool firePress = false, reloadPress = false, fireModePress = false, jumpPress = false, zoomPress = false,
       usePress = false, toggleCameraDown = false, deadzonePress = false, meleePress = false,
       flashlightPress = false, holsterPress = false, dropPress = false, bulletTimePress = false,
       helpPress = false, menuPress = false, pausePress = false, selectNextPress = false, selectPrevPress = false,
       selectGrenPress = false, selectWeap1Press = false, selectWeap2Press = false, selectWeap3Press = false,
       selectWeap4Press = false, selectWeap5Press = false, selectWeap6Press = false, selectWeap7Press = false,
       selectWeap8Press = false, selectWeap9Press = false, selectWeap0Press = false;
  // Released this frame.
  bool usePressUp = false;
  float mouseWheel = 0;
  float moveXButton = 0, moveYButton = 0;  // -1, 0 or 1 from the direction buttons
  float deadzone = 0.25f;                  // radius of both sticks' dead zone
  float moveX = 0, moveY = 0;
  float lookX = 0, lookY = 0;
  bool xboxDpadLeftHold = false, xboxDpadRightHold = false, xboxDpadUpHold = false, xboxDpadDownHold = false;
  bool xboxDpadLeftPress = false, xboxDpadRightPress = false, xboxDpadUpPress = false, xboxDpadDownPress = false;

  void Update() override;

  // x·|x| at a 60-frames-a-second step: small deflections turn slowly, large ones fast.
  float AccelerateInput(float input) const;
  // The radial dead zone: nothing strictly inside `deadzone`, then 0 .. 1 out to the rim.
  Vector2 ApplyDeadzone(Vector2 stick) const;

 private:
  Vector2 moveInput{0}, lookInput{0};
  bool xbdpLstate = false, xbdpRstate = false, xbdpUstate = false, xbdpDstate = false;
};

}  // namespace cc
