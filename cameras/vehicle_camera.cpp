#include "cameras/vehicle_camera.h"

#include "cameras/line_of_sight.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace cc {

static const auto registration = Register<VehicleCamera>("VehicleCamera")
                                     .Field("target", &VehicleCamera::target)
                                     .Field("smooth", &VehicleCamera::smooth)
                                     .Field("distance", &VehicleCamera::distance)
                                     .Field("height", &VehicleCamera::height)
                                     .Field("Angle", &VehicleCamera::Angle)
                                     .Field("lineOfSightMask", &VehicleCamera::lineOfSightMask)
                                     .Field("cameraSwitchView", &VehicleCamera::cameraSwitchView)
                                     .Field("Switch", &VehicleCamera::Switch);

void VehicleCamera::NextView() {
  Switch += 1;
  if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

// The camera moves in the physics step, with the vehicle, but a key press lasts one frame
// and a frame need not hold a physics step: the press is kept until the next step takes it.
void VehicleCamera::Update() {
  if (Input::GetKeyDown(KeyCode::C)) switchPressed_ = true;
}

void VehicleCamera::FixedUpdate() {
  if (switchPressed_) {
    switchPressed_ = false;
    NextView();
  }
  float dt = Time::deltaTime();
  Transform& self = transform();
  // A view list handed over by another vehicle may be shorter than the index the player
  // left it at: until the next press the chase view is shown.
  if (Switch > 0 && Switch <= static_cast<int>(cameraSwitchView.size())) {
    if (Transform* view = cameraSwitchView[Switch - 1]) {
      self.SetPosition(view->position());
      self.SetRotation(mathf::Lerp(self.rotation(), view->rotation(), dt * 5));
    }
    return;
  }
  if (!target) return;
  Vector3 current = self.eulerAngles();
  Vector3 followed = target->eulerAngles();
  float pitch = mathf::SmoothDampAngle(current.x, followed.x + Angle, xVelocity, smooth, dt);
  float yaw = mathf::SmoothDampAngle(current.y, followed.y, yVelocity, smooth, dt);
  self.SetEulerAngles({pitch, yaw, 0});

  Vector3 back = self.rotation() * Vector3(0, 0, -1);
  Vector3 pivot = target->position() + Vector3(0, height, 0);
  float d = AdjustLineOfSight(pivot, back);
  self.SetPosition(pivot + back * d);
}

float VehicleCamera::AdjustLineOfSight(Vector3 from, Vector3 direction) const {
  return DistanceToBlocker(from, direction, distance, lineOfSightMask);
}

}  // namespace cc
