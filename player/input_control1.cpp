/*
 * Update refills the fields from the input kit every frame, so a reader sees the state as of the
 * last Update. Direction buttons and the move stick are summed into one movement value, and mouse
 * and look stick into one look value. Only the d-pad needs memory between frames: its four latches
 * tell a new push from one still held.
 */
#include "player/input_control1.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/cross_platform_input_manager.h"

namespace cc {

static const auto registration = Register<InputControl1>("InputControl1").Field("deadzone", &InputControl1::deadzone);

namespace {

using Kit = CrossPlatformInputManager;

bool Held(const char* name) { return Kit::GetButton(name); }
bool Down(const char* name) { return Kit::GetButtonDown(name); }

// One d-pad axis: the positive and negative directions' held and pressed flags and latches.
// A pressed flag is true in the first frame of a push only; passing through 0 re-arms both,
// and swinging straight across re-arms the direction just left.
void Dpad(float value, bool& posHold, bool& negHold, bool& posPress, bool& negPress, bool& posLatch, bool& negLatch) {
  if (value > 0) {
    posHold = true;
    negHold = false;
    negLatch = false;
    // The latch is read before it is set: values 0.3 then 0.6 give a press in the first frame and
    // none in the second.
    posPress = !posLatch;
    posLatch = true;
    return;
  }
  posHold = false;
  if (value < 0) {
    negHold = true;
    posLatch = false;
    negPress = !negLatch;
    negLatch = true;
    return;
  }
  negHold = false;
  posPress = negPress = false;
  posLatch = negLatch = false;
}

}  // namespace

float InputControl1::AccelerateInput(float input) const {
  // Only one factor drops the sign, so 0.5 gives 0.25 and -0.5 gives -0.25 in a frame of 1/60 s.
  // At 1/30 s both double, which keeps the turn per second the same.
  return (input * 0.25f) * (std::fabs(input) * 4.0f) * Time::smoothDeltaTime() * 60.0f;
}

Vector2 InputControl1::ApplyDeadzone(Vector2 stick) const {
  float length = glm::length(stick);
  // A stick at rest is zero whatever the dead zone; with a radius of 0 or less the
  // division below would otherwise give NaN.
  if (length == 0 || length < deadzone) return Vector2(0);
  // With a dead zone of 0.25, a length of 0.625 becomes 0.375 / 0.75 = 0.5 in the same direction.
  // Output starts from 0 at the edge, so there is no jump there.
  return stick / length * ((length - deadzone) / (1 - deadzone));
}

void InputControl1::Update() {
  leftHold = Held("Left");
  rightHold = Held("Right");
  forwardHold = Held("Forward");
  backHold = Held("Back");
  // Opposite buttons held together cancel to 0.
  moveXButton = leftHold && !rightHold ? -1.0f : (rightHold && !leftHold ? 1.0f : 0.0f);
  moveYButton = forwardHold && !backHold ? 1.0f : (backHold && !forwardHold ? -1.0f : 0.0f);

  moveInput = ApplyDeadzone({Kit::GetAxis("Joystick Move X"), Kit::GetAxis("Joystick Move Y")});
  lookInput = ApplyDeadzone({Kit::GetAxis("Joystick Look X"), Kit::GetAxis("Joystick Look Y")});
  // The sum is not clamped: Right held with the stick fully right gives 2.
  moveX = moveXButton + moveInput.x;
  moveY = moveYButton + moveInput.y;
  lookX = Kit::GetAxisRaw("Mouse X") + AccelerateInput(lookInput.x);
  lookY = Kit::GetAxisRaw("Mouse Y") + AccelerateInput(lookInput.y);

  fireHold = Kit::GetAxisRaw("Xbox R Trigger") > 0.1f || Held("Fire");
  zoomHold = Kit::GetAxisRaw("Xbox L Trigger") > 0.1f || Held("Zoom");

  // The positive direction goes first: right here, up below.
  Dpad(Kit::GetAxis("Xbox Dpad X"), xboxDpadRightHold, xboxDpadLeftHold, xboxDpadRightPress, xboxDpadLeftPress,
       xbdpRstate, xbdpLstate);
  Dpad(Kit::GetAxis("Xbox Dpad Y"), xboxDpadUpHold, xboxDpadDownHold, xboxDpadUpPress, xboxDpadDownPress, xbdpUstate,
       xbdpDstate);

  mouseWheel = Kit::GetAxis("Mouse Scroll Wheel");

  firePress = Down("Fire");
  zoomPress = Down("Zoom");
  jumpHold = Held("Jump");
  jumpPress = Down("Jump");
  useHold = Held("Use");
  usePress = Down("Use");
  usePressUp = Kit::GetButtonUp("Use");
  toggleCameraHold = Held("Toggle Camera");
  toggleCameraDown = Down("Toggle Camera");
  crouchHold = Held("Crouch");
  proneHold = Held("Prone");
  sprintHold = Held("Sprint");
  leanLeftHold = Held("Lean Left");
  leanRightHold = Held("Lean Right");
  grenadeHold = Held("Throw Grenade");
  reloadPress = Down("Reload");
  fireModePress = Down("Fire Mode");
  meleePress = Down("Melee Attack");
  flashlightPress = Down("Toggle Flashlight");
  holsterPress = Down("Holster Weapon");
  dropPress = Down("Drop Weapon");
  bulletTimePress = Down("Bullet Time");
  deadzonePress = Down("Toggle Deadzone Aiming");
  helpPress = Down("Help");
  menuPress = Down("Main Menu");
  pausePress = Down("Pause");
  selectNextPress = Down("Select Next Weapon");
  selectPrevPress = Down("Select Previous Weapon");
  selectGrenPress = Down("Select Next Grenade");
  // The order must follow the digits, since index n is paired with the button "Select Weapon n".
  bool* weapons[] = {&selectWeap0Press, &selectWeap1Press, &selectWeap2Press, &selectWeap3Press, &selectWeap4Press,
                     &selectWeap5Press, &selectWeap6Press, &selectWeap7Press, &selectWeap8Press, &selectWeap9Press};
  for (int n = 0; n < 10; ++n) *weapons[n] = Kit::GetButtonDown("Select Weapon " + std::to_string(n));
}

}  // namespace cc
