/*
 * Orbits a camera behind a target, steered by mouse or touch axes. Each frame Update captures the
 * cursor and, in shoot mode with the sticks idle, turns the body to the camera's heading;
 * LateUpdate then gathers input into the raw angles x and y, smooths them, and places the camera
 * at whatever distance the line of sight allows. Both share the sticks test: idle sticks enable
 * shooting in Update, and moving them in touch shoot mode disables it in LateUpdate.
 */
#include "cameras/player_camera.h"

#include "cameras/line_of_sight.h"
#include "engine/core/registry.h"
#include "engine/input/cursor.h"
#include "engine/core/time.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "gametypes/game_control_base.h"
#include "gametypes/game_manager_base.h"
#include "gametypes/player_controller_base.h"

namespace cc {

static const auto registration = Register<PlayerCamera>("PlayerCamera")
                                     .Field("target", &PlayerCamera::target)
                                     .Field("lineOfSightMask", &PlayerCamera::lineOfSightMask)
                                     .Field("smoothTime", &PlayerCamera::smoothTime)
                                     .Field("smoothRotate", &PlayerCamera::smoothRotate)
                                     .Field("xSpeed", &PlayerCamera::xSpeed)
                                     .Field("ySpeed", &PlayerCamera::ySpeed)
                                     .Field("yMinLimit", &PlayerCamera::yMinLimit)
                                     .Field("yMaxLimit", &PlayerCamera::yMaxLimit)
                                     .Field("cameraDistance", &PlayerCamera::cameraDistance)
                                     .Field("targetOffset", &PlayerCamera::targetOffset)
                                     .Field("visibleMouseCursor", &PlayerCamera::visibleMouseCursor)
                                     .Field("controller", &PlayerCamera::controller);

namespace {

PlayerControllerBase* ControllerOn(const GameObject* object) {
  return object ? object->GetComponent<PlayerControllerBase>() : nullptr;
}

bool SticksIdle() {
  return CrossPlatformInputManager::GetAxis("HorizontalJoystick") == 0 &&
         CrossPlatformInputManager::GetAxis("VerticalJoystick") == 0;
}

}  // namespace

PlayerControllerBase* PlayerCamera::BodyController() const {
  return controller ? ControllerOn(&controller->gameObject()) : nullptr;
}

// Whoever the director says the player controls; a scene without a director (a test
// ground) has only the character the camera follows.
PlayerControllerBase* PlayerCamera::ActiveController() const {
  // With a director present its answer is final: if it has no active player the result is null,
  // with no fall back to the followed character.
  if (GameManagerBase* director = GameManagerBase::instance) return ControllerOn(director->activePlayer.Get());
  return BodyController();
}

float PlayerCamera::ClampAngle(float angle, float min, float max) {
  // Takes off one turn at most before clamping: 370 becomes 10, but 800 becomes 440 and then ends
  // at max.
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return mathf::Clamp(angle, min, max);
}

float PlayerCamera::AdjustLineOfSight(Vector3 from, Vector3 direction) const {
  // The ray is only as long as the current smoothed distance, so the result can shorten the
  // camera's reach but never extend it.
  return DistanceToBlocker(from, direction, distance, lineOfSightMask);
}

void PlayerCamera::Start() {
  Vector3 angles = transform().eulerAngles();
  // The axes cross over: x holds the heading, a turn about the vertical axis, and y the pitch.
  x = angles.y;
  y = angles.x;
}

void PlayerCamera::Update() {
  // Mouse look holds the pointer in the window while playing with keyboard and mouse; the
  // engine lets it go in menus, dialogs and pause.
  if (!visibleMouseCursor && GameControlBase::Mode() == ControlMode::simple) Cursor::Capture();
  PlayerControllerBase* body = BodyController();
  if (!body || !body->shootModeStatus || !SticksIdle()) return;
  if (PlayerControllerBase* active = ActiveController()) active->enableShooting = true;
  // The quaternion's x and z parts go in as degrees: for an upright body they are near 0,
  // so what is left is the camera's heading.
  Transform& bodyTransform = body->transform();
  Quaternion q = bodyTransform.rotation();
  bodyTransform.SetRotation(mathf::Euler(q.x, transform().localEulerAngles().y, q.z));
}

void PlayerCamera::LateUpdate() {
  if (!target) return;
  ControlMode mode = GameControlBase::Mode();
  float dt = Time::deltaTime();
  if (mode == ControlMode::simple || mode == ControlMode::touch) {
    if (mode == ControlMode::simple) {
      // The factor is a fixed 0.02, not the frame time: at an xSpeed of 100, an axis reading of 1
      // adds 2 degrees.
      x += Input::GetAxis("Mouse X") * xSpeed * 0.02f;
      y -= Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
    } else {
      x += CrossPlatformInputManager::GetAxis("Mouse X") * xSpeed * 0.02f;
      y -= CrossPlatformInputManager::GetAxis("Mouse Y") * ySpeed * 0.02f;
      PlayerControllerBase* body = BodyController();
      if (body && body->shootModeStatus) {
        // Touch mode writes over the registered limits every frame, and the last pair written
        // stays in force if the mode changes to simple.
        yMinLimit = -20;
        yMaxLimit = 20;
        if (!SticksIdle())
          if (PlayerControllerBase* active = ActiveController()) active->enableShooting = false;
      } else {
        yMinLimit = -40;
        yMaxLimit = 60;
      }
    }
    // A small sway of the pivot that follows the look input. After the division by 5, a steady
    // axis of 2 reaches the sideways clamp of 0.4 applied below.
    xSmooth2 = mathf::SmoothDamp(xSmooth2, CrossPlatformInputManager::GetAxis("Mouse X") / 5, xSmooth2Velocity, 0.1f, dt);
    ySmooth2 = mathf::SmoothDamp(ySmooth2, CrossPlatformInputManager::GetAxis("Mouse Y") / 5, ySmooth2Velocity, 0.1f, dt);
  }

  // The clamped value is stored back, so input pushed past a limit does not pile up and have to be
  // undone.
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  // Looking up (a negative pitch) brings the camera in, by a unit per 30 degrees.
  distance = mathf::SmoothDamp(distance, mathf::Clamp(y / 30, -100.0f, 0.0f) + cameraDistance, distanceVelocity, 0.2f, dt);
  xSmooth = mathf::SmoothDamp(xSmooth, x, xVelocity, smoothTime, dt);
  ySmooth = mathf::SmoothDamp(ySmooth, y, yVelocity, smoothTime, dt);
  rotation = mathf::Euler(ySmooth, xSmooth, 0);

  Transform& self = transform();
  // The camera's rotation is not set until further down, so the sway is laid out along the
  // previous frame's heading.
  Vector3 side = self.rotation() * Vector3(mathf::Clamp(xSmooth2, -0.4f, 0.4f), 0, 0);
  Vector3 lift(0, targetOffset.y - mathf::Clamp(ySmooth2, -0.2f, 0.2f), 0);
  targetPos = mathf::SmoothDamp(targetPos, side + lift, posVelocity, smoothRotate, dt);

  Vector3 back = rotation * Vector3(0, 0, -1);
  Vector3 pivot = target->position() + targetPos;
  float d = AdjustLineOfSight(pivot, back);
  self.SetRotation(rotation);
  // The rotation must be set first, as this offset uses the new one. The 0.1 forward takes a
  // little off the reach: with d at 5 the camera sits 4.9 behind the pivot.
  self.SetPosition(pivot + self.rotation() * Vector3(targetOffset.x, 0, 0.1f) + back * d);
}

}  // namespace cc
