// Visits to the city's parked car and motorbike played by input scripts, the way a player
// would (see support/city_visit.h for the checks both visits run).
#include "support/city_visit.h"

#include "vehicles/vehicle_components.h"

namespace cc::test {
namespace {

// Plays two complete visits to a parked vehicle from timed input alone: walk over, hold F to get
// in, drive, stop on the handbrake and hold F to get out. Each test hands one Visit record to the
// same Play call, so car and bike differ only in their script, the DriveVehicle fields they read
// and their limits. The time limits are tied to the script's times, so moving an input line means
// moving the matching limit as well.
TEST_F(CityVisit, WalkToTheParkedCarDriveAHundredMetresAndStepOut) {
  // The script is one string joined from adjacent literals; raw literals hold no line break, hence
  // the separate "\n" after each entry. F goes up at 6.0, well before the seat, because an F still
  // held there would take the driver straight out again. The limits fit around the inputs: seated
  // by 11.0, before the throttle at 12.0; driving until 21.0, when the handbrake is let go; on
  // foot by 25.0, 2.5 seconds after F is released.
  Play(Visit<CarComponents, PlayerCarStatus>{
      "ParkedCar",
      "# skip the story, then walk forward and to the right, to the parked car's driver door\n"
      R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
      R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
      "# hold F from before the door until the character has taken the handle\n"
      R"({"t": 4.5, "key": "F", "state": "down"})" "\n"
      R"({"t": 6.0, "key": "F", "state": "up"})" "\n"
      R"({"t": 6.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 6.0, "key": "D", "state": "up"})" "\n"
      "# seated: full throttle for three seconds with a swerve to the right, roll on, stop on the\n"
      "# handbrake, hold F to step out\n"
      R"({"t": 12.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 13.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 13.2, "key": "D", "state": "up"})" "\n"
      R"({"t": 15.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 17.0, "button": "Jump", "state": "down"})" "\n"
      R"({"t": 21.0, "button": "Jump", "state": "up"})" "\n"
      R"({"t": 21.5, "key": "F", "state": "down"})" "\n"
      R"({"t": 22.5, "key": "F", "state": "up"})" "\n",
      &DriveVehicle::carComponents, &DriveVehicle::gettingOnCar, &DriveVehicle::playerCarStatus,
      "the walk reached the driver's door with F held",
      /*seatedBy*/ 11.0f, /*driveUntil*/ 21.0f, /*tiltLimit*/ 10, "the car stays on its wheels",
      "the driver rides on the seat", /*onFootBy*/ 25.0f});
}

// The bike stands elsewhere, so the walk has two legs: S with D for 1.4 seconds, then S alone
// until 6.5.
TEST_F(CityVisit, WalkToTheParkedBikeRideAHundredMetresAndGetOff) {
  // The member pointers select DriveVehicle's bike fields in place of the car's. Seated by 9.5
  // leaves half a second before the throttle at 10.0.
  Play(Visit<BikeComponents, PlayerBikeStatus>{
      "ParkedBike",
      "# skip the story, walk back and to the right, then straight back to the bike's left side\n"
      R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
      R"({"t": 3.0, "key": "S", "state": "down"})" "\n"
      R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 4.4, "key": "D", "state": "up"})" "\n"
      R"({"t": 5.0, "key": "F", "state": "down"})" "\n"
      R"({"t": 6.5, "key": "F", "state": "up"})" "\n"
      R"({"t": 6.5, "key": "S", "state": "up"})" "\n"
      "# on the saddle: full throttle with a swerve to the right, then the handbrake, then hold F\n"
      "# to get off\n"
      R"({"t": 10.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 12.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 12.2, "key": "D", "state": "up"})" "\n"
      R"({"t": 16.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 16.5, "button": "Jump", "state": "down"})" "\n"
      R"({"t": 19.5, "button": "Jump", "state": "up"})" "\n"
      R"({"t": 20.0, "key": "F", "state": "down"})" "\n"
      R"({"t": 21.0, "key": "F", "state": "up"})" "\n",
      &DriveVehicle::bikeComponents, &DriveVehicle::gettingOnBike, &DriveVehicle::playerBikeStatus,
      "the walk reached the bike's handle with F held",
      /*seatedBy*/ 9.5f, /*driveUntil*/ 19.5f, /*tiltLimit*/ 5, "the bike is held upright; only its visible body leans",
      "the rider stays on the saddle", /*onFootBy*/ 24.0f});
}

}  // namespace
}  // namespace cc::test
