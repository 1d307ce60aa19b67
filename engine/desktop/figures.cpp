/*
 * Turns animated objects into posed figures made of boxes, capsules, spheres and cylinders.
 * CollectFigures walks the engine's objects that hold an Animator, drops the ones IsCharacter
 * refuses, asks PoseOf for joint angles and hands them to BuildFigure, which appends the shapes to
 * one shared list. PoseOf names a pose from the base layer's state, adjusts it by the controller's
 * parameters and later layers, and PoseJoints turns the pose and a time into angles. No state is
 * kept between calls, so a figure depends on its animator, look, name and transform at that
 * moment.
 */
#include "engine/desktop/figures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/render/figure_look.h"
#include "engine/render/geometry.h"
#include "engine/render/mesh_renderer.h"

namespace cc {
namespace {

constexpr float kTwoPi = 6.28318530718f;
// Half a turn: sin(kPi * t) rises from 0 to 1 and falls back to 0 in one cycle, which suits a blow
// that goes out and returns. The swings that go both ways use kTwoPi.
constexpr float kPi = 3.14159265359f;

// Body measures of a 1.8-unit figure.
constexpr float kPelvisHeight = 0.92f;
// Thigh and shin add up to 0.90 against a pelvis at 0.92, so straight legs end 0.02 above the
// origin. Changing one of these lengths means changing kPelvisHeight and the hipDrop of the bent
// poses with it.
constexpr float kUpperArm = 0.30f, kForearm = 0.28f, kThigh = 0.45f, kShin = 0.45f;

// Plain substring search, so a word matches in the middle of a longer one. The words must be lower
// case, since the text has been lowered before it gets here.
bool Has(const std::string& lower, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

// A positive angle tips up (+Y) towards forward (+Z), which is what lean wants. A limb hangs along
// -Y and would go backwards, so Limb passes its swing and bend negated.
Matrix4 Rx(float degrees) { return glm::rotate(Matrix4(1), degrees * mathf::Deg2Rad, Vector3(1, 0, 0)); }
// A positive angle carries a hanging limb towards +X, the right side, so Limb multiplies by the
// side to send the left one the other way.
Matrix4 Rz(float degrees) { return glm::rotate(Matrix4(1), degrees * mathf::Deg2Rad, Vector3(0, 0, 1)); }
Matrix4 T(float x, float y, float z) { return glm::translate(Matrix4(1), Vector3(x, y, z)); }
Matrix4 S(float x, float y, float z) { return glm::scale(Matrix4(1), Vector3(x, y, z)); }

// Leaves seenBy as ShapeDraw sets it; CollectFigures fills it in once the whole figure is built.
void Add(std::vector<ShapeDraw>& out, MeshShape shape, const Matrix4& m, Color c, int layer) {
  ShapeDraw d;
  d.shape = shape;
  d.world = m;
  d.color = c;
  d.layer = layer;
  out.push_back(std::move(d));
}

// Two segments hanging from a joint: the upper swung forward by `swing` and out sideways by
// `out` (towards `side`, -1 left, +1 right), the lower bent at the middle joint by `bend`
// (positive: forward).
// Returns the frame of the lower segment's end (the hand or the foot).
Matrix4 Limb(std::vector<ShapeDraw>& out, const Matrix4& joint, float side, float swing, float outward, float bend,
             float upperLength, float lowerLength, float upperWidth, float lowerWidth, Color upperColor,
             Color lowerColor, int layer, MeshShape shape = MeshShape::Capsule) {
  // Read from the right: the limb swings first, then the swung limb is spread sideways in the
  // joint's own frame. The other order would turn the swing's plane along with the spread.
  const Matrix4 upper = joint * Rz(side * outward) * Rx(-swing);
  // The piece is centred halfway down and made longer by half its width, so neighbouring pieces
  // overlap at the joint and leave no gap when it bends. An upper arm of 0.30 and width 0.1 is
  // drawn 0.35 long.
  Add(out, shape, upper * T(0, -upperLength * 0.5f, 0) * S(upperWidth, upperLength + upperWidth * 0.5f, upperWidth),
      upperColor, layer);
  // Built on the upper segment's frame, so the lower one inherits its swing and spread and the
  // bend is relative to it.
  const Matrix4 lower = upper * T(0, -upperLength, 0) * Rx(-bend);
  Add(out, shape, lower * T(0, -lowerLength * 0.5f, 0) * S(lowerWidth, lowerLength + lowerWidth * 0.5f, lowerWidth),
      lowerColor, layer);
  // Uses the bare length, without the overlap, so what is attached sits at the wrist or ankle
  // itself.
  return lower * T(0, -lowerLength, 0);
}

// A pistol gripped in a hand whose frame points down the forearm: the barrel runs along the
// forearm's line, out past the fist.
void Pistol(std::vector<ShapeDraw>& out, const Matrix4& hand, int layer) {
  // The hand's frame runs along -Y, so the second box, 0.2 long and centred at -0.1, reaches from
  // the wrist to 0.2 beyond it.
  const Color metal{0.12f, 0.12f, 0.14f, 1};
  Add(out, MeshShape::Box, hand * T(0, -0.02f, 0.03f) * S(0.05f, 0.1f, 0.08f), metal, layer);
  Add(out, MeshShape::Box, hand * T(0, -0.1f, 0.0f) * S(0.045f, 0.2f, 0.06f), metal, layer);
}

// The fraction within the current cycle: 2.25 gives 0.25. Using floor keeps negative times in
// range too: -0.25 gives 0.75, where truncation would give -0.25.
float Cycle(float normalizedTime) { return normalizedTime - std::floor(normalizedTime); }

Color Shirt(const std::string& name) {
  static constexpr std::array<Color, 6> kShirts = {{{0.25f, 0.45f, 0.75f, 1},
                                                     {0.75f, 0.25f, 0.22f, 1},
                                                     {0.28f, 0.62f, 0.32f, 1},
                                                     {0.85f, 0.7f, 0.2f, 1},
                                                     {0.55f, 0.3f, 0.65f, 1},
                                                     {0.9f, 0.9f, 0.88f, 1}}};
  // The FNV-1a hash with its 32-bit wraparound, so a name gets the same shirt in every run and on
  // every platform. The characters are read as unsigned so that bytes above 127 are not
  // sign-extended into the hash.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return kShirts[hash % kShirts.size()];
}

}  // namespace

FigureJoints PoseOf(const Animator& animator) {
  // Without layers there is no state to ask for, so the figure stands idle at time 0.
  if (animator.layerCount() == 0) return PoseJoints(FigurePose::Idle, 0);
  const AnimatorStateInfo base = animator.GetCurrentAnimatorStateInfo(0);
  FigurePose body = FigurePoseFromStateName(base.name);
  std::optional<FigurePose> arms;
  // Arms switched on by a Bool parameter have no state of their own and run on the base layer's
  // clock; a later layer replaces this with its own time.
  float armsTime = base.normalizedTime;
  // A locomotion state that blends by a speed parameter walks or runs by that parameter;
  // switches such as "OnGround", "Crouch" or "AttendCall" pose the body or the arms.
  if (const AnimatorRuntime* runtime = animator.runtime()) {
    // The body changes as the loop goes, so the order of the parameters counts. With speed 0.5
    // before a set "Crouch" the body goes Idle, Walk, Crouch; with speed 0.9 it is Run by then and
    // the crouch is passed over.
    for (const AnimatorParameter& p : runtime->Controller().parameters) {
      std::string name = p.name;
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      if (p.type == AnimatorParameterType::Float && body == FigurePose::Idle &&
          (name == "forward" || name == "speed" || name == "movespeed")) {
        // The absolute value lets a backward speed move the legs as well. 0.1 and below stays
        // Idle, 0.5 walks, and 0.75 already runs.
        const float v = std::abs(animator.GetFloat(p.name));
        if (v >= 0.75f)
          body = FigurePose::Run;
        else if (v > 0.1f)
          body = FigurePose::Walk;
      } else if (p.type == AnimatorParameterType::Bool) {
        // Off the ground replaces whatever body pose was found so far, while the other switches
        // act when they are on.
        const bool on = animator.GetBool(p.name);
        if ((name == "onground" || name == "grounded" || name == "isgrounded") && !on) {
          body = FigurePose::Airborne;
        } else if (on) {
          // The switch's name goes through the same word table as state names: "attendcall"
          // contains "call" and gives Phone. Results other than an arm pose or Crouch are ignored,
          // and the last arm switch that is on wins.
          const FigurePose pose = FigurePoseFromStateName(name);
          if (IsArmPose(pose))
            arms = pose;
          else if (pose == FigurePose::Crouch && (body == FigurePose::Idle || body == FigurePose::Walk))
            body = FigurePose::Crouch;
        }
      }
    }
  }
  // Later layers overwrite the arms chosen by switches or by lower layers, so the highest one with
  // enough weight and an arm pose decides. A weight of exactly 0.5 does not count.
  for (int layer = 1; layer < animator.layerCount(); ++layer) {
    if (animator.GetLayerWeight(layer) <= 0.5f) continue;
    const AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(layer);
    const FigurePose pose = FigurePoseFromStateName(info.name);
    if (IsArmPose(pose)) {
      arms = pose;
      armsTime = info.normalizedTime;
    }
  }
  FigureJoints joints = PoseJoints(body, base.normalizedTime);
  // When the base state is itself an arm pose, its own arms stay and the layers' arms are dropped.
  if (arms && !IsArmPose(body)) joints = WithArmsOf(joints, PoseJoints(*arms, armsTime));
  return joints;
}

// The first row that matches wins, so the rows run from the more particular to the more general.
// "PistolReload" is caught by "reload" before "pistol" can make it Aim, and "RunJump" is Airborne
// because jumps are tested before runs. A new word has to be checked against the rows above it.
FigurePose FigurePoseFromStateName(std::string_view stateName) {
  std::string s(stateName);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  // Order matters: "Fallen" is lying, "Falling" is in the air; "Driveby" shoots from a seat.
  if (Has(s, {"hidden", "gone", "vanish"})) return FigurePose::Hidden;
  if (Has(s, {"dead", "death", "die", "fallen", "knocked", "ragdoll", "lying"})) return FigurePose::Fallen;
  if (Has(s, {"electr", "shock"})) return FigurePose::Shocked;
  if (Has(s, {"reload"})) return FigurePose::Reload;
  if (Has(s, {"hide", "cover"})) return FigurePose::Hide;
  if (Has(s, {"look"})) return FigurePose::Look;
  if (Has(s, {"bike", "ride", "riding", "motor"})) return FigurePose::OnBike;
  if (Has(s, {"drive", "driving", "seat", "sit", "car", "wheel"})) return FigurePose::Seated;
  if (Has(s, {"kick"})) return FigurePose::Kick;
  if (Has(s, {"punch", "attack", "hit", "jab", "hook", "fight"})) return FigurePose::Punch;
  if (Has(s, {"aim", "shoot", "fire", "gun", "pistol", "rifle"})) return FigurePose::Aim;
  if (Has(s, {"phone", "call", "talk", "ring"})) return FigurePose::Phone;
  if (Has(s, {"jump", "fall", "air", "land"})) return FigurePose::Airborne;
  if (Has(s, {"crouch", "sneak", "duck"})) return FigurePose::Crouch;
  if (Has(s, {"run", "sprint"})) return FigurePose::Run;
  if (Has(s, {"walk", "move", "locomotion", "jog"})) return FigurePose::Walk;
  return FigurePose::Idle;
}

// Decides both which layers may take over the arms and when the base pose refuses them. Punch also
// sets legs and lean, but those are left behind when WithArmsOf copies its arms.
bool IsArmPose(FigurePose pose) {
  return pose == FigurePose::Punch || pose == FigurePose::Aim || pose == FigurePose::Phone;
}

// Joints a case does not set keep the defaults of FigureJoints, such as elbows bent by 10 and arms
// 8 out. The time matters by its fraction alone; poses such as Crouch, Aim and Seated do not use
// it.
FigureJoints PoseJoints(FigurePose pose, float normalizedTime) {
  FigureJoints j;
  const float t = Cycle(normalizedTime);
  const float phase = t * kTwoPi;
  switch (pose) {
    case FigurePose::Idle: {
      // Breathing: the arms drift a little.
      const float b = std::sin(phase) * 2;
      j.shoulder[0] = j.shoulder[1] = b;
      break;
    }
    case FigurePose::Walk:
    case FigurePose::Run: {
      const bool run = pose == FigurePose::Run;
      // One cycle is a full stride: the left leg forward at a quarter, the right at three.
      const float swing = (run ? 42 : 26) * std::sin(phase);
      // At t = 0.25 of a walk the left hip is at 26 and the right at -26, while the left arm is at
      // -20.8: arms swing against the legs on their own side.
      j.hip[0] = swing;
      j.hip[1] = -swing;
      // The left knee bends while sin(phase + 0.6) is negative, from about t = 0.40 to 0.90, and
      // most near 0.65. The 0.6 makes it start folding shortly before the thigh passes the
      // vertical, so the foot lifts as the leg comes forward again. The right knee uses the other
      // half of the wave.
      j.knee[0] = (run ? 75 : 35) * std::max(0.0f, -std::sin(phase + 0.6f));
      j.knee[1] = (run ? 75 : 35) * std::max(0.0f, std::sin(phase + 0.6f));
      j.shoulder[0] = -swing * 0.8f;
      j.shoulder[1] = swing * 0.8f;
      j.elbow[0] = j.elbow[1] = run ? 85 : 18;
      j.lean = run ? 12 : 3;
      // The body bobs twice a stride.
      j.hipDrop = (run ? 0.05f : 0.02f) * (0.5f + 0.5f * std::cos(2 * phase));
      break;
    }
    case FigurePose::Crouch:
      // The drop and the leg angles belong together. Thighs at 75 and shins at 75 - 115 = -40
      // reach 0.45 * (cos 75 + cos 40), about 0.46 down, from a pelvis at 0.54, so the feet stay
      // near the ground.
      j.hipDrop = 0.38f;
      j.hip[0] = j.hip[1] = 75;
      j.knee[0] = j.knee[1] = 115;
      j.lean = 28;
      j.shoulder[0] = j.shoulder[1] = 25;
      j.elbow[0] = j.elbow[1] = 45;
      break;
    case FigurePose::Airborne:
      j.hip[0] = 40;
      j.hip[1] = 10;
      j.knee[0] = 70;
      j.knee[1] = 35;
      j.shoulderOut[0] = j.shoulderOut[1] = 55;
      j.shoulder[0] = j.shoulder[1] = 20;
      j.elbow[0] = j.elbow[1] = 30;
      break;
    case FigurePose::Punch: {
      // The right fist shoots out and comes back once a cycle; the left keeps guard.
      const float reach = std::sin(kPi * t);
      // At t = 0 the arm is cocked with shoulder 20 and elbow 110; at t = 0.5 it is straight with
      // shoulder 85 and elbow 0.
      j.shoulder[1] = 20 + 65 * reach;
      j.elbow[1] = 110 * (1 - reach);
      j.shoulder[0] = 55;
      j.elbow[0] = 115;
      j.shoulderOut[0] = j.shoulderOut[1] = 10;
      j.hip[0] = 12;
      j.hip[1] = -8;
      j.knee[0] = j.knee[1] = 12;
      j.lean = 6;
      break;
    }
    case FigurePose::Kick: {
      const float lift = std::sin(kPi * t);
      // Hip and knee work against each other: the leg starts folded by 70 and is straight when the
      // hip is at 85, with the torso leaning back by 8.
      j.hip[1] = 85 * lift;
      j.knee[1] = 70 * (1 - lift);
      j.hip[0] = -5;
      j.shoulder[0] = j.shoulder[1] = 45;
      j.elbow[0] = j.elbow[1] = 110;
      j.lean = -8 * lift;
      break;
    }
    case FigurePose::Aim:
      // Nearly horizontal and straight, so the pistol, which follows the forearm, points ahead.
      // Negative shoulderOut values bring both arms towards the middle.
      j.shoulder[1] = 88;
      j.elbow[1] = 0;
      j.shoulderOut[1] = -4;
      j.shoulder[0] = 75;
      j.elbow[0] = 25;
      j.shoulderOut[0] = -18;
      break;
    case FigurePose::Phone:
      // The right hand at the ear.
      j.shoulder[1] = 25;
      j.shoulderOut[1] = 35;
      j.elbow[1] = 150;
      break;
    case FigurePose::Seated:
      // With the thighs level, only the shins reach down: the pelvis at 0.47 less 0.45 leaves the
      // feet 0.02 up, as when standing.
      j.hipDrop = 0.45f;
      j.hip[0] = j.hip[1] = 90;
      j.knee[0] = j.knee[1] = 90;
      j.shoulder[0] = j.shoulder[1] = 55;
      j.elbow[0] = j.elbow[1] = 30;
      j.shoulderOut[0] = j.shoulderOut[1] = 12;
      break;
    case FigurePose::OnBike:
      j.hipDrop = 0.12f;
      j.hip[0] = j.hip[1] = 65;
      j.hipOut[0] = j.hipOut[1] = 12;
      j.knee[0] = j.knee[1] = 95;
      j.lean = 28;
      j.shoulder[0] = j.shoulder[1] = 70;
      j.elbow[0] = j.elbow[1] = 20;
      j.shoulderOut[0] = j.shoulderOut[1] = 14;
      break;
    case FigurePose::Reload: {
      // The gun held low across the body while the left hand works the magazine.
      const float work = std::sin(phase) * 12;
      j.shoulder[1] = 40;
      j.elbow[1] = 80;
      j.shoulderOut[1] = -6;
      // Shoulder and elbow move in opposite directions, 18 to 42 against 122 to 98, so the hand
      // travels to and fro.
      j.shoulder[0] = 30 + work;
      j.elbow[0] = 110 - work;
      j.shoulderOut[0] = -10;
      j.lean = 8;
      break;
    }
    case FigurePose::Hide:
      // Down behind cover, arms over the head.
      j.hipDrop = 0.46f;
      j.hip[0] = j.hip[1] = 95;
      j.knee[0] = j.knee[1] = 135;
      j.lean = 40;
      j.shoulder[0] = j.shoulder[1] = 150;
      j.elbow[0] = j.elbow[1] = 95;
      j.shoulderOut[0] = j.shoulderOut[1] = 20;
      break;
    case FigurePose::Look: {
      // A hand shading the eyes, the body leaning from side to side.
      j.shoulder[1] = 120;
      j.elbow[1] = 125;
      j.shoulderOut[1] = 25;
      j.shoulder[0] = 5;
      const float sway = std::sin(phase) * 10;
      // One leg spreads at a time: at t = 0.25 the left is 10 out, at 0.75 the right.
      j.hipOut[0] = std::max(0.0f, sway);
      j.hipOut[1] = std::max(0.0f, -sway);
      j.lean = 4;
      break;
    }
    case FigurePose::Shocked: {
      // Jolted: arms flung out and twitching, knees buckling.
      const float jolt = std::sin(phase * 6);
      j.shoulderOut[0] = j.shoulderOut[1] = 70 + 12 * jolt;
      j.shoulder[0] = 15 * jolt;
      j.shoulder[1] = -15 * jolt;
      j.elbow[0] = j.elbow[1] = 40 + 25 * jolt;
      j.knee[0] = j.knee[1] = 25;
      j.hip[0] = j.hip[1] = 12;
      j.hipDrop = 0.06f;
      j.lean = -6 * jolt;
      break;
    }
    case FigurePose::Hidden:
      j.hidden = true;
      break;
    case FigurePose::Fallen:
      j.lying = true;
      j.shoulderOut[0] = j.shoulderOut[1] = 40;
      j.hipOut[0] = j.hipOut[1] = 12;
      j.knee[0] = 20;
      break;
  }
  return j;
}

// Lean, legs, hip drop and the lying and hidden flags stay with the body, so a walking figure can
// aim without losing its stride.
FigureJoints WithArmsOf(FigureJoints body, const FigureJoints& arms) {
  for (int i = 0; i < 2; ++i) {
    body.shoulder[i] = arms.shoulder[i];
    body.shoulderOut[i] = arms.shoulderOut[i];
    body.elbow[i] = arms.elbow[i];
  }
  return body;
}

void BuildFigure(const Matrix4& root, const FigureJoints& j, const FigureColors& colors, int layer,
                 std::vector<ShapeDraw>& out) {
  if (j.hidden) return;
  // A fallen figure lies on its back, head behind its feet, just above the ground.
  const Matrix4 base = j.lying ? root * T(0, 0.11f, 0) * Rx(-90) * T(0, 0, 0) : root;
  // In a lying figure this offset runs along the ground, because the base frame has already been
  // tipped over.
  const Matrix4 pelvis = base * T(0, kPelvisHeight - j.hipDrop, 0);
  const bool robot = colors.robot;
  // A robot is built from plated boxes on box joints; a person from rounded limbs.
  const MeshShape limb = robot ? MeshShape::Box : MeshShape::Capsule;
  // Widens the pieces and the spacing of the hips but leaves the limbs' lengths alone, so a robot
  // takes the same poses with its feet at the same height.
  const float bulk = robot ? 1.3f : 1.0f;
  Add(out, MeshShape::Box, pelvis * T(0, 0.03f, 0) * S(0.34f * bulk, 0.16f, 0.2f * bulk), colors.trousers, layer);
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    // The knee is negated because Limb bends forward for positive values and a shin folds back.
    const Matrix4 foot = Limb(out, pelvis * T(0.1f * s * bulk, 0, 0), s, j.hip[side], j.hipOut[side], -j.knee[side],
                              kThigh, kShin, 0.15f * bulk, 0.12f * bulk, colors.trousers,
                              robot ? colors.shirt : colors.trousers, layer, limb);
    if (robot) Add(out, MeshShape::Box, foot * T(0, 0, 0.05f) * S(0.16f, 0.07f, 0.26f), colors.trousers, layer);
  }
  // The lean pivots just above the pelvis. Head and arms hang from this frame and tilt along,
  // while the hips and legs stay as they were.
  const Matrix4 torso = pelvis * T(0, 0.08f, 0) * Rx(j.lean);
  if (robot) {
    Add(out, MeshShape::Box, torso * T(0, 0.29f, 0) * S(0.5f, 0.52f, 0.3f), colors.shirt, layer);
    Add(out, MeshShape::Sphere, torso * T(0, 0.36f, 0.15f) * S(0.09f, 0.09f, 0.04f), colors.accent, layer);
    // The chest's front face lies at 0.15. Centred at 0.151, this strip stands slightly proud of
    // it and does not flicker against the same plane; the visor below does likewise at 0.131 on a
    // face at 0.13.
    Add(out, MeshShape::Box, torso * T(0, 0.14f, 0.151f) * S(0.3f, 0.04f, 0.01f), colors.trousers, layer);
    Add(out, MeshShape::Cylinder, torso * T(0, 0.58f, 0) * S(0.12f, 0.08f, 0.12f), colors.trousers, layer);
    const Matrix4 head = torso * T(0, 0.74f, 0);
    Add(out, MeshShape::Box, head * S(0.28f, 0.24f, 0.26f), colors.shirt, layer);
    Add(out, MeshShape::Box, head * T(0, 0.02f, 0.131f) * S(0.22f, 0.06f, 0.02f), colors.accent, layer);
    Add(out, MeshShape::Cylinder, head * T(0.08f, 0.2f, 0) * S(0.02f, 0.18f, 0.02f), colors.trousers, layer);
    Add(out, MeshShape::Sphere, head * T(0.08f, 0.3f, 0) * S(0.05f, 0.05f, 0.05f), colors.accent, layer);
  } else {
    Add(out, MeshShape::Box, torso * T(0, 0.27f, 0) * S(0.38f, 0.5f, 0.21f), colors.shirt, layer);
    Add(out, MeshShape::Cylinder, torso * T(0, 0.56f, 0) * S(0.1f, 0.1f, 0.1f), colors.skin, layer);
    Add(out, MeshShape::Sphere, torso * T(0, 0.71f, 0.01f) * S(0.22f, 0.25f, 0.23f), colors.skin, layer);
  }
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    const float shoulderX = robot ? 0.3f : 0.235f;
    const Matrix4 hand = Limb(out, torso * T(shoulderX * s, 0.49f, 0), s, j.shoulder[side], j.shoulderOut[side],
                              j.elbow[side], kUpperArm, kForearm, 0.1f * bulk, 0.085f * bulk,
                              robot ? colors.trousers : colors.shirt, robot ? colors.shirt : colors.skin, layer, limb);
    // Side 1 is the right hand. A robot carries a pistol whether or not its colours ask for a gun.
    if (side == 1 && (colors.gun || robot)) Pistol(out, hand, layer);
  }
}

bool IsCharacter(const GameObject& object, const Animator& animator) {
  // A renderer that is switched off does not count, so an object whose own mesh is hidden can
  // still be a figure.
  if (const MeshRenderer* own = object.GetComponent<MeshRenderer>(); own && own->enabled()) return false;
  for (const char* body : {"CapsuleCollider", "CharacterController", "NavMeshAgent"})
    if (object.GetComponentByTypeName(body)) return true;
  // Without a body, a controller that walks by a speed or knows the ground is a character's.
  if (const AnimatorRuntime* runtime = animator.runtime())
    for (const AnimatorParameter& p : runtime->Controller().parameters) {
      // The same names drive the body in PoseOf, so a name added to one list belongs in the other.
      // The parameter's type is not looked at here.
      std::string name = p.name;
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      if (name == "forward" || name == "speed" || name == "movespeed" || name == "onground" || name == "grounded" ||
          name == "isgrounded")
        return true;
    }
  return false;
}

std::vector<ShapeDraw> CollectFigures(const Engine& engine, const RenderFrame& frame) {
  std::vector<ShapeDraw> out;
  std::vector<Frustum> frustums;
  // Kept in step with frame.cameras: frustums[i] belongs to camera i below.
  for (const CameraView& c : frame.cameras) frustums.push_back(Frustum::FromMatrix(c.projection * c.view));
  for (GameObject* object : engine.ObjectsWith<Animator>()) {
    if (!object->activeInHierarchy()) continue;
    const Animator* animator = object->GetComponent<Animator>();
    // A switched-off animator holds its pose; the figure is still there (a robot dropping
    // under its canopy, frozen until it lands).
    if (!animator || !IsCharacter(*object, *animator)) continue;
    const Transform& transform = object->transform();
    const FigureJoints joints = PoseOf(*animator);
    if (joints.hidden) continue;
    FigureColors colors;
    // The name picks the shirt for characters without a FigureLook; one that has it sets all the
    // colours and flags itself.
    colors.shirt = Shirt(object->name);
    if (const FigureLook* look = object->GetComponent<FigureLook>()) {
      colors.skin = look->skin;
      colors.shirt = look->shirt;
      colors.trousers = look->trousers;
      colors.accent = look->accent;
      colors.robot = look->build == FigureBuild::Robot;
      colors.gun = look->gun;
    }
    // Shapes from this index on belong to the current figure, and the loop at the end marks just
    // those.
    const size_t first = out.size();
    BuildFigure(transform.localToWorldMatrix(), joints, colors, object->layer, out);
    const Vector3 scale = transform.lossyScale();
    // The largest axis governs, with absolute values so that mirrored scales count. Scaled by (1,
    // 2, 1), the figure gets a reach of 2.2 and a centre 1.8 above its origin.
    const float reach = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}) * 1.1f;
    const Bounds box{transform.position() + transform.up() * (0.9f * scale.y), Vector3(reach)};
    // Bit i stands for camera i, the numbering the renderer tests. Cameras past the 32nd have no
    // bit, and a figure that none sees stays in the list with 0.
    std::uint32_t seenBy = 0;
    for (size_t i = 0; i < frame.cameras.size() && i < 32; ++i)
      if (frame.cameras[i].cullingMask.Contains(object->layer) && frustums[i].Intersects(box)) seenBy |= 1u << i;
    for (size_t i = first; i < out.size(); ++i) out[i].seenBy = seenBy;
  }
  return out;
}

}  // namespace cc
