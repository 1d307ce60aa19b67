#pragma once
// The camera at the wheel: it chases the driven vehicle from behind and above, with its yaw
// and pitch eased on critically damped springs, or sits at one of the vehicle's fixed view
// points. The C key and the on-screen camera button step through the views:
// 0 (chase), 1 .. number of view points, then back to the chase.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"

namespace cc {

class VehicleCamera : public Behaviour {
 public:
  Ref<Transform> target;  // the vehicle's root, set when the player sits down
  float smooth = 0.3f;    // seconds the chase rotation takes to settle
  float distance = 5;     // behind the pivot
  float height = 1;       // pivot above the vehicle's origin
  float Angle = 20;       // degrees of pitch added to the vehicle's own
  LayerMask lineOfSightMask{0};  // what blocks the view from the pivot
  std::vector<Ref<Transform>> cameraSwitchView;  // the vehicle's fixed view points
  int Switch = 0;  // 0 chase; k >= 1 the fixed view cameraSwitchView[k - 1]

  void Update() override;
  void FixedUpdate() override;

  // How far from `target` along `direction` the camera may sit: the first blocking surface
  // within `distance`, or `distance` when nothing is in the way.
  float AdjustLineOfSight(Vector3 target, Vector3 direction) const;
  // The next view: an index beyond the number of view points goes back to the chase.
  void NextView();

 private:
  float yVelocity = 0, xVelocity = 0;
  bool switchPressed_ = false;  // a C press waiting for the next physics step
};

}  // namespace cc
