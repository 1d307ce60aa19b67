#pragma once
// The run-time side of one animated character: parameter values, one playing state per layer
// (plus the state being faded in during a crossfade), layer weights, and what the last Update
// produced: the root's displacement and turn, and the animation events passed over.
//
// Update(dt) advances every layer, then looks for a transition to take on each layer that is
// not crossfading. Any-state transitions are looked at first, then the playing state's own, in
// file order; the first whose conditions all hold (and whose exit time, if it has one, has come)
// is taken. Triggers that made a transition fire are cleared once every layer has been looked
// at, so a base layer and an upper-body layer can both react to the same trigger.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"

namespace cc {

// What a layer is playing, copied out so it stays valid after the runtime moves on.
struct AnimatorStateInfo {
  std::string name;  // empty: no state (the next state outside a crossfade)
  std::string layerName;
  float normalizedTime = 0.0f;  // 0 at the start, 1 at the end of the first pass, then 2, 3...
  float length = 0.0f;          // seconds at speed 1
  float speed = 0.0f;           // playback speed in effect (state speed x multiplier x animator speed)
  bool loop = false;

  // True for the state's own name or its full name "Layer.State".
  bool IsName(std::string_view stateName) const;
};

struct FiredAnimationEvent {
  int layer = 0;
  int state = 0;
  const AnimationEvent* event = nullptr;  // owned by the controller, which the runtime keeps alive
};

class AnimatorRuntime {
 public:
  explicit AnimatorRuntime(std::shared_ptr<const AnimatorController> controller);

  const AnimatorController& Controller() const { return *controller_; }
  const std::shared_ptr<const AnimatorController>& SharedController() const { return controller_; }

  // Parameters. Setters return false (and change nothing) when the controller has no
  // parameter of that name and type; getters then return 0/false and clear *found.
  bool HasParameter(std::string_view name, AnimatorParameterType type) const;
  bool SetFloat(std::string_view name, float value);
  // Eases the value toward `target`, critically damped, so that it settles in about
  // `dampTime` seconds when called every frame with that frame's `deltaTime`.
  bool SetFloat(std::string_view name, float target, float dampTime, float deltaTime);
  bool SetInteger(std::string_view name, int value);
  bool SetBool(std::string_view name, bool value);
  bool SetTrigger(std::string_view name);
  bool ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name, bool* found = nullptr) const;
  int GetInteger(std::string_view name, bool* found = nullptr) const;
  bool GetBool(std::string_view name, bool* found = nullptr) const;  // also reads a trigger

  // Layers. The first layer always plays at weight 1; setting its weight is refused.
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  int LayerIndex(std::string_view name) const { return controller_->LayerIndex(name); }
  bool SetLayerWeight(int layer, float weight);  // clamped to [0, 1]
  float GetLayerWeight(int layer) const;

  AnimatorStateInfo CurrentStateInfo(int layer) const;
  AnimatorStateInfo NextStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  float TransitionProgress(int layer) const;  // 0..1 through the crossfade, 0 outside one

  // Starts `state` on `layer` at `normalizedTime`, dropping any crossfade. Layer -1 means the
  // first layer that has such a state; an empty name restarts the layer's current state
  // (layer -1 then means the first layer). False when there is no such state or layer.
  bool Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);

  // Playback multiplier on every layer, root motion and crossfade; 0 freezes the character.
  void SetSpeed(float speed) { speed_ = speed; }
  float Speed() const { return speed_; }

  void Update(float deltaTime);

  // Root motion of the last Update, from the first layer: the displacement in the character's
  // own space as it stood before the update, and the turn about Y (positive turns right).
  const glm::vec3& DeltaPosition() const { return deltaPosition_; }
  const glm::quat& DeltaRotation() const { return deltaRotation_; }
  float DeltaYawDegrees() const { return deltaYaw_; }

  // Events passed over by the last Update, in the order they were reached (layers in order).
  const std::vector<FiredAnimationEvent>& FiredEvents() const { return firedEvents_; }

 private:
  struct ParameterValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float dampVelocity = 0.0f;  // SetFloat with damping keeps its own speed between calls
  };
  struct PlayingState {
    int state = -1;
    double time = 0.0;  // normalized
    bool fresh = true;  // the next window includes its start point
  };
  struct LayerRun {
    PlayingState current;
    PlayingState next;  // state < 0 outside a crossfade
    float fadeElapsed = 0.0f;
    float fadeDuration = 0.0f;
    float weight = 1.0f;
  };
  struct Window {
    double from = 0.0;
    double to = 0.0;
    bool fresh = false;
  };

  int Find(std::string_view name, AnimatorParameterType type) const;
  float EffectiveSpeed(const AnimatorState& state) const;
  float BlendInput(int parameter) const;
  Window Advance(PlayingState& playing, const AnimatorLayer& layer, float dt) const;
  void CollectEvents(int layerIndex, int stateIndex, const Window& w);
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitTimeReached(const AnimatorTransition& t, const AnimatorState& state, const Window& w) const;
  const AnimatorTransition* ChooseTransition(const AnimatorLayer& layer, const LayerRun& run, const Window& w) const;
  void Begin(LayerRun& run, const AnimatorTransition& t);
  AnimatorStateInfo Info(int layer, const PlayingState& playing) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParameterValue> values_;
  std::vector<LayerRun> layers_;
  std::vector<char> consumed_;  // per parameter: a trigger that fired a transition this update
  float speed_ = 1.0f;
  glm::vec3 deltaPosition_{0.0f};
  glm::quat deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float deltaYaw_ = 0.0f;
  std::vector<FiredAnimationEvent> firedEvents_;
};

}  // namespace cc
