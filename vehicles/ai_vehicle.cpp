/*
 * Registers the vehicle record by name, with the driver states, the control outputs and the horn
 * as its named fields.
 */
#include "vehicles/ai_vehicle.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"

namespace cc {

static const Enum<VehicleStatus> vehicleStatuses{{"EmptyOff", VehicleStatus::EmptyOff},
                                                 {"EmptyOn", VehicleStatus::EmptyOn},
                                                 {"AI", VehicleStatus::AI},
                                                 {"Player", VehicleStatus::Player}};

// Speed and the gearbox mirror are left out of the list: they are running values that the drive
// model reports, not settings to be stored.
static const auto registration = Register<AIVehicle>("AIVehicle")
                                     .Field("vehicleStatus", &AIVehicle::vehicleStatus)
                                     .Field("AIActive", &AIVehicle::AIActive)
                                     .Field("AIAccel", &AIVehicle::AIAccel)
                                     .Field("AISteer", &AIVehicle::AISteer)
                                     .Field("AIBrake", &AIVehicle::AIBrake)
                                     .Field("horn", &AIVehicle::horn);

}  // namespace cc
