#pragma once
// What the rest of the game sees of a vehicle's drive model (`VehicleControl` for cars,
// `BikeControl` for motorbikes, in vehicles/): its speed figure, the rigid-body speed in m/s
// times 2.7, which decides what a vehicle does to the people and robots it hits.
#include "engine/core/component.h"

namespace cc {

class DriveModelBase : public Behaviour {
 public:
  float speed = 0;
};

}  // namespace cc
