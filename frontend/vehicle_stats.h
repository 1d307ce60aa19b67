#pragma once
// One entry of the selection shop's row: what it costs to own.
#include "engine/core/component.h"

namespace cc {

class VehicleStats : public Component {
 public:
  int pointsPrice = 0;  // cash, shown on the price label and charged by a purchase
};

}  // namespace cc
