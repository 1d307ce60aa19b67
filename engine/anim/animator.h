#pragma once
// The Animator component: plays an animator controller (assets/animators/*.json) for its
// object, and the animation system that updates every enabled Animator once a frame, after
// the sequences and before LateUpdate.
//
// After each update the Animator delivers the animation events its states passed over, as
// calls of the registered methods of that name on its object's components, then hands out the
// root motion: when a component of the object defines OnAnimatorMove, the motion is left to it
// (only enabled ones are called; a disabled one still keeps the motion off the transform, so a
// character whose locomotion is switched off does not drift); otherwise, with
// applyRootMotion, the transform moves and turns by it.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_runtime.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/mathf.h"

namespace cc {

enum class AnimatorUpdateMode {
  Normal = 0,          // once a frame, in game time, in the animation phase
  AnimatePhysics = 1,  // once a physics step, before the physics world steps
};

class Animator : public Behaviour {
 public:
  // ---- Scene fields ----
  std::shared_ptr<AnimatorController> runtimeAnimatorController;
  bool applyRootMotion = false;
  float speed = 1.0f;  // playback multiplier; 0 freezes the character
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  // ---- Parameters ----
  // A name the controller lacks (or of another type) is logged once per Animator and ignored.
  void SetBool(std::string_view name, bool value);
  void SetFloat(std::string_view name, float value);
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetInteger(std::string_view name, int value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetBool(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;

  // ---- Layers and states ----
  int layerCount() const;
  int GetLayerIndex(std::string_view layerName) const;  // -1 when absent
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  // Starts a state at once (see AnimatorRuntime::Play); an empty name restarts the current one.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);

  // ---- Root motion of the last update ----
  // World-space displacement (the clip's motion turned and scaled by the object's transform).
  Vector3 deltaPosition() const { return deltaPosition_; }
  // Turn about the object's own up axis: the new rotation is rotation() * deltaRotation().
  Quaternion deltaRotation() const { return deltaRotation_; }

  // The run-time state, or null while there is no controller.
  const AnimatorRuntime* runtime() const { return Runtime(); }

  void OnEnable() override;
  void OnDisable() override;

  // One animation update (the system calls it): advance, deliver events, hand out root motion.
  void Advance(float deltaTime);
  // Logs, once per name, a parameter the controller lacks.
  void ReportMissing(std::string_view name, const char* type) const;

 private:
  AnimatorRuntime* Runtime() const;  // made, or remade when the controller changes
  AnimatorRuntime* RuntimeFor(const char* call) const;
  bool ValidLayer(int layer, const char* call) const;
  void Warn(const std::string& line) const;
  void ReportParameter(bool ok, std::string_view name, const char* type) const;

  mutable std::unique_ptr<AnimatorRuntime> runtime_;
  mutable std::set<std::string> warned_;
  Vector3 deltaPosition_{0.0f};
  Quaternion deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

class AnimatorSystem : public EngineSystem {
 public:
  using EngineSystem::EngineSystem;
  int Order() const override { return 100; }  // before physics in the physics step
  void FixedStep(float dt) override { Run(AnimatorUpdateMode::AnimatePhysics, dt); }
  void AnimationUpdate(float dt) override { Run(AnimatorUpdateMode::Normal, dt); }

  void Add(Animator& animator);
  void Remove(Animator& animator);

 private:
  void Run(AnimatorUpdateMode mode, float dt);

  std::vector<Animator*> animators_;  // in the order they were enabled; null once removed
  int running_ = 0;                   // Run is under way: removals only null their slot
};

}  // namespace cc
