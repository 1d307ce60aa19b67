// The drivetrain the car and the bike share, on its own records: gear changes and their
// delays, the automatic gearbox's rules, the engine figures, the boost's cycle, and the
// drive models' fields going into a step's record and back.
#include <gtest/gtest.h>

#include <vector>

#include "vehicles/drivetrain.h"

namespace cc {
namespace {

using namespace drivetrain;

const std::vector<float> kGears{-10, 9, 6, 4.5f, 3, 2.5f};
const std::vector<float> kEfficiency = EfficiencyTable();

GearboxSettings Gearbox(bool automatic) {
  GearboxSettings g;
  g.automatic = automatic;
  g.gears = kGears;
  return g;
}

TEST(Drivetrain, GearChangesStepThroughNeutralOnAManualBoxAndWaitForTheLastOne) {
  struct Case {
    const char* name;
    bool automatic, up;
    GearboxState from;
    bool changes;
    int gear;
    bool neutral;
  };
  const Case cases[] = {
      {"manual reverse up to neutral", false, true, {0, false}, true, 0, true},
      {"manual neutral up to first", false, true, {0, true}, true, 1, false},
      {"manual first up to second", false, true, {1, false}, true, 2, false},
      {"manual top gear stays", false, true, {5, false}, false, 5, false},
      {"manual first down to neutral", false, false, {1, false}, true, 0, true},
      {"manual neutral down to reverse", false, false, {0, true}, true, 0, false},
      {"manual reverse down stays", false, false, {0, false}, false, 0, false},
      {"automatic reverse up to first", true, true, {0, false}, true, 1, false},
      {"automatic first down to reverse", true, false, {1, false}, true, 0, false},
      {"automatic reverse down stays", true, false, {0, false}, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GearboxState g = c.from;
    const GearboxSettings s = Gearbox(c.automatic);
    EXPECT_EQ(c.up ? ShiftUp(g, s, 10) : ShiftDown(g, s, 10), c.changes);
    EXPECT_EQ(g.currentGear, c.gear);
    EXPECT_EQ(g.neutral, c.neutral);
  }

  // An up-shift holds the next change for a second, a down-shift for a tenth.
  GearboxSettings s = Gearbox(true);
  s.upShiftTime = 1.0f;
  GearboxState g{1, false};
  ASSERT_TRUE(ShiftUp(g, s, 10));
  EXPECT_FLOAT_EQ(g.shiftDelay, 11);
  EXPECT_FLOAT_EQ(g.shiftTime, 1.0f);
  EXPECT_FALSE(ShiftDown(g, s, 10.9f));
  EXPECT_EQ(g.currentGear, 2);
  ASSERT_TRUE(ShiftDown(g, s, 11));
  EXPECT_FLOAT_EQ(g.shiftDelay, 11.1f);
  EXPECT_FLOAT_EQ(g.shiftTime, 2.0f);
  EXPECT_FALSE(ShiftUp(g, s, 11.05f));
}

TEST(Drivetrain, TheAutomaticLooksOnlyAtTheFirstRuleThatMatchesGearAndThrottle) {
  struct Case {
    const char* name;
    int gear;
    float accel, speed, rpm;
    bool brake;
    Shift expected;
  };
  const Case cases[] = {
      {"pulling back in first, slow: reverse", 1, -1, 4, 0, false, Shift::Down},
      {"pulling back in first, fast: nothing", 1, -1, 6, 0, false, Shift::None},
      {"pushing in reverse, slow: first", 0, 1, 4, 0, false, Shift::Up},
      {"pushing in reverse, fast: nothing", 0, 1, 6, 9000, false, Shift::None},
      {"high revs on the throttle: up", 2, 1, 40, 2600, false, Shift::Up},
      {"high revs under the handbrake: stays", 2, 1, 40, 2600, true, Shift::None},
      {"high revs below speed 10: stays", 2, 1, 9, 2600, false, Shift::None},
      {"low revs in second: down", 2, 0, 40, 1400, false, Shift::Down},
      {"low revs in first: stays", 1, 0, 40, 1400, false, Shift::None},
  };
  GearboxSettings s = Gearbox(true);
  s.reverseBelow = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriveState state;
    state.gearbox.currentGear = c.gear;
    state.gearbox.neutral = false;
    state.controls.accel = c.accel;
    state.controls.brake = c.brake;
    state.speed = c.speed;
    state.engine.motorRPM = c.rpm;
    EXPECT_EQ(AutomaticShift(state, s), c.expected);
  }
  DriveState anything;
  anything.gearbox.currentGear = 1;
  anything.controls.accel = -1;
  EXPECT_EQ(AutomaticShift(anything, Gearbox(false)), Shift::None);
}

TEST(Drivetrain, EngineSpeedFollowsTheDrivenWheelsAndSetsTheTorque) {
  DriveSettings s;
  s.gearbox = Gearbox(true);
  s.engine.efficiency = kEfficiency;
  s.engine.idleRPM = 700;
  s.engine.neutralRevs = 2;

  DriveState state;
  state.gearbox = {2, false};
  state.engine.motorRPM = 1000;
  state.engine.curTorque = 120;
  // Two driven wheels at 200 and 300 rpm: their mean through gear 2 (ratio 6).
  const float torque = EngineTorque(state, s, 500, 2);
  EXPECT_FLOAT_EQ(state.engine.motorRPM, 0.95f * 1000 + 0.05f * 250 * 6);
  EXPECT_FLOAT_EQ(torque, 120 * 6 * kEfficiency[4]);  // 1025 rpm is entry 4
  // One driven wheel is not averaged.
  state.engine.motorRPM = 1000;
  EngineTorque(state, s, 500, 1);
  EXPECT_FLOAT_EQ(state.engine.motorRPM, 0.95f * 1000 + 0.05f * 500 * 6);

  EXPECT_FLOAT_EQ(NextMotorRPM(5400, 2000, 9), 5200);  // past 5500 the limiter cuts back
  EXPECT_FLOAT_EQ(Efficiency(kEfficiency, 250, 5500), 0.05f);  // entry 22 is the last, 21
  EXPECT_FLOAT_EQ(Efficiency(kEfficiency, 250, -300), 0.6f);

  // What a driven wheel adds: its rpm, or the throttle's share of idle in neutral and under
  // the handbrake in first.
  state.controls.accel = 0.5f;
  EXPECT_FLOAT_EQ(WheelRevolutions(state, s.engine, 123), 123);
  state.gearbox.neutral = true;
  EXPECT_FLOAT_EQ(WheelRevolutions(state, s.engine, 123), 2 * 700 * 0.5f);
  state.gearbox = {1, false};
  state.controls.brake = true;
  EXPECT_FLOAT_EQ(WheelRevolutions(state, s.engine, 123), 0.5f * 700);
}

TEST(Drivetrain, TheBoostDrainsDisarmsAtEmptyAndRearmsPastTwenty) {
  EngineSettings s;
  s.power = 120;
  s.boostPower = 150;
  EngineState e;
  e.powerShift = 100;
  e.boostArmed = true;
  const float dt = 0.02f;
  int passes = 0;
  while (e.boostArmed && passes < 10000) {
    BoostPass(e, s, e.boostArmed, dt, nullptr);
    ++passes;
    if (e.boostArmed && e.powerShift > 0) {
      ASSERT_FLOAT_EQ(e.curTorque, 150);
    }
  }
  // 100 at 10 a second per pass, then one more pass at 0 to disarm.
  EXPECT_NEAR(passes, 501, 1);
  EXPECT_EQ(e.powerShift, 0);
  EXPECT_FLOAT_EQ(e.curTorque, 120);
  passes = 0;
  while (!e.boostArmed && passes < 10000) {
    BoostPass(e, s, false, dt, nullptr);
    ++passes;
  }
  // Refilling at 5 a second: armed on the pass that finds it past 20.
  EXPECT_GT(e.powerShift, 20);
  EXPECT_NEAR(passes, 202, 1);
  EXPECT_FLOAT_EQ(e.curTorque, 120);
}

// A drive model's fields, as the car and the bike name them.
struct Fields {
  float accel = 0.25f, steer = -0.5f;
  bool brake = true, shift = true;
  int currentGear = 3;
  bool NeutralGear = false;
  float shiftDelay = 4, shiftTime = 1.5f;
  float motorRPM = 2100, wantedRPM = 1800, curTorque = 150, powerShift = 42;
  bool shifmotor = true;
  float slip = 1.25f, w_rotate = 33, speed = 61;
  bool operator==(const Fields&) const = default;
};

TEST(Drivetrain, AStepsRecordHoldsTheDriveModelsFieldsAndPutsThemBack) {
  const Fields f;
  const DriveState s = StateOf(f);
  EXPECT_EQ(s.controls.accel, 0.25f);
  EXPECT_EQ(s.controls.steer, -0.5f);
  EXPECT_TRUE(s.controls.brake && s.controls.shift);
  EXPECT_FALSE(s.gearbox.neutral);
  EXPECT_EQ(s.gearbox.currentGear, 3);
  EXPECT_EQ(s.gearbox.shiftDelay, 4);
  EXPECT_EQ(s.gearbox.shiftTime, 1.5f);
  EXPECT_EQ(s.engine.motorRPM, 2100);
  EXPECT_EQ(s.engine.wantedRPM, 1800);
  EXPECT_EQ(s.engine.curTorque, 150);
  EXPECT_EQ(s.engine.powerShift, 42);
  EXPECT_TRUE(s.engine.boostArmed);
  EXPECT_EQ(s.wheels.slip, 1.25f);
  EXPECT_EQ(s.wheels.heldSpin, 33);
  EXPECT_EQ(s.speed, 61);

  Fields back{0, 0, false, false, 0, true, 0, 0, 0, 0, 0, 0, false, 0, 0, 0};
  Keep(back, s);
  EXPECT_TRUE(back == f);
}

}  // namespace
}  // namespace cc
