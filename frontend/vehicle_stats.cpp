/*
 * Registers the component under its name, with its price as a field.
 */
#include "frontend/vehicle_stats.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration =
    Register<VehicleStats>("VehicleStats").Field("pointsPrice", &VehicleStats::pointsPrice);

}  // namespace cc
