#pragma once
// Characters drawn as simple figures (head, body, arms and legs) until real models exist.
// A character is an active object with an Animator (a switched-off one holds its pose) and
// no MeshRenderer of its own that has a body (a CapsuleCollider, CharacterController or NavMeshAgent) or whose
// controller walks by a "Forward" / "Speed" parameter or knows "OnGround"; an animated
// marker or door is not one. A figure 1.8 units tall stands on the object's origin, facing
// its forward axis, posed from the animator's current states.
//
// Controllers name their states freely, so the pose is read from the state's name: "Walk",
// "Run" / "Sprint", "Crouch", "Jump" / "Fall" / "Air", "Punch" / "Attack", "Kick", "Aim" /
// "Shoot", "Reload", "Hide" / "Cover", "Look", "Electr…" / "Shock", "Phone" / "Call",
// "Drive" / "Sit" / "Seat", "Bike" / "Ride", "Dead" / "Fallen" / "Die"; a state named
// "Hidden" / "Gone" draws no figure at all (a ragdoll has taken its place); anything else
// stands idle. The base layer poses the whole body; a later layer with
// a weight over one half and a pose of the arms (punch, aim, phone) takes over the arms.
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/mathf.h"
#include "engine/render/render_system.h"

namespace cc {

enum class FigurePose {
  Idle, Walk, Run, Crouch, Airborne, Punch, Kick, Aim, Phone, Seated, OnBike, Fallen,
  Reload, Hide, Look, Shocked, Hidden
};

FigurePose FigurePoseFromStateName(std::string_view stateName);
// Poses that only say what the arms do, which an upper layer may lay over the legs'.
bool IsArmPose(FigurePose pose);

// Joint angles in degrees. Positive swings carry a limb forward (+Z); knees bend the shin
// back, elbows bend the forearm forward; "out" lifts a limb sideways away from the body.
struct FigureJoints {
  float hipDrop = 0;  // units the pelvis sinks below standing height
  float lean = 0;     // torso tilt forward
  float shoulder[2] = {0, 0};  // left, right
  float shoulderOut[2] = {8, 8};
  float elbow[2] = {10, 10};
  float hip[2] = {0, 0};
  float hipOut[2] = {0, 0};
  float knee[2] = {0, 0};
  bool lying = false;  // on its back on the ground
  bool hidden = false; // nothing is drawn
};

class Animator;
class GameObject;

// Whether an object with this animator is drawn as a figure (see above).
bool IsCharacter(const GameObject& object, const Animator& animator);

// The pose of a character from its animator: the base layer's state (or, for a locomotion
// state blended by a "Forward" / "Speed" parameter, a walk or run by its value), switches
// such as "OnGround" off (in the air), "Crouch" or "AttendCall" on, and the arm poses of
// later layers weighing over one half.
FigureJoints PoseOf(const Animator& animator);

// The joints of a pose at a normalized time of its state (cycles repeat every 1).
FigureJoints PoseJoints(FigurePose pose, float normalizedTime);
// The legs and body of one pose with the arms of another.
FigureJoints WithArmsOf(FigureJoints body, const FigureJoints& arms);

struct FigureColors {
  Color skin{0.86f, 0.69f, 0.55f, 1};
  Color shirt{0.25f, 0.45f, 0.75f, 1};
  Color trousers{0.2f, 0.22f, 0.28f, 1};
  Color accent{0.95f, 0.2f, 0.15f, 1};
  bool robot = false;  // plated boxes, a visor and an antenna instead of a person
  bool gun = false;    // a pistol in the right hand
};

// Appends the figure's shapes (feet at the origin of `root`); they get `layer` and no
// cameras (seenBy 0) for the caller to fill in.
void BuildFigure(const Matrix4& root, const FigureJoints& joints, const FigureColors& colors, int layer,
                 std::vector<ShapeDraw>& out);

// The figures of every character in the engine, each marked with the frame's cameras that
// see it (its layer is in the camera's culling mask and its box meets the camera's view).
std::vector<ShapeDraw> CollectFigures(const Engine& engine, const RenderFrame& frame);

}  // namespace cc
