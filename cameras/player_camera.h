#pragma once
// The character camera: it orbits the character on foot. The player swipes (or moves the
// mouse) to turn it; yaw, pitch and distance ease on critically damped springs, the pivot
// lags a little behind fast swipes, the view is pulled in front of walls, the pitch range
// narrows in shooting mode on the touch controls, and a character standing still in shooting
// mode is turned to face where the camera looks.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"

namespace cc {

class PlayerControllerBase;
class Rigidbody;

class PlayerCamera : public Behaviour {
 public:
  Ref<Transform> target;       // the point orbited: the character
  LayerMask lineOfSightMask{0};  // what blocks the view from the pivot
  float smoothTime = 0.15f;    // seconds yaw and pitch take to settle
  float smoothRotate = 0.1f;   // seconds the pivot offset takes to settle
  float xSpeed = 150;          // yaw per unit of the horizontal look axis
  float ySpeed = 150;          // pitch per unit of the vertical look axis
  float yMinLimit = -40;
  float yMaxLimit = 60;
  float cameraDistance = 2.5f;
  Vector3 targetOffset{0};     // x: shoulder offset sideways; y: pivot above the target
  bool visibleMouseCursor = true;
  float x = 0, y = 0;              // wanted yaw and pitch
  float xSmooth = 0, ySmooth = 0;  // eased yaw and pitch
  Ref<Rigidbody> controller;   // the character's body

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  // How far from `target` along `direction` the camera may sit: the first blocking surface
  // within the current orbit distance, or that distance when nothing is in the way.
  float AdjustLineOfSight(Vector3 target, Vector3 direction) const;
  // Brings an angle once into (-360, 360] and clamps it to [min, max].
  static float ClampAngle(float angle, float min, float max);

  // The current orbit distance (it eases toward the wanted one each frame).
  float CurrentDistance() const { return distance; }

 private:
  // The controller of the character's body, and of whoever the player controls now.
  PlayerControllerBase* BodyController() const;
  PlayerControllerBase* ActiveController() const;

  float xSmooth2 = 0, ySmooth2 = 0;  // eased look-axis values, for the pivot lag
  float distance = 10;
  float xVelocity = 0, yVelocity = 0, xSmooth2Velocity = 0, ySmooth2Velocity = 0, distanceVelocity = 0;
  Vector3 posVelocity{0};
  Vector3 targetPos{0};
  Quaternion rotation{1, 0, 0, 0};
};

}  // namespace cc
