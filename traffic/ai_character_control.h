#pragma once
// A wandering pedestrian: it keeps picking random walkable points of the navigation surface,
// lets its navigation agent plan the way there, and walks at half the agent's wanted speed
// with the shared on-foot locomotion. A vehicle faster than 10 units a second knocks it down:
// the limbs fall as a ragdoll, it screams, and it is removed 10 s later.
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "locomotion/third_person_character.h"

namespace cc {

class AudioClip;

class AICharacterControl : public Behaviour {
 public:
  static constexpr float kRunOverSpeed = 10;  // units/s of the vehicle's body, strictly above
  static constexpr float kRemoveDelay = 10;   // s a fallen pedestrian stays

  Ref<Transform> playerRoot;  // root of the ragdoll limbs
  std::vector<std::shared_ptr<AudioClip>> deathSoundClips;

  NavMeshAgent* agent() const { return agent_.Get(); }
  void SetAgent(NavMeshAgent* a) { agent_ = a; }
  ThirdPersonCharacter* character() const { return character_.Get(); }
  void SetCharacter(ThirdPersonCharacter* c) { character_ = c; }

  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;

 protected:
  // Asks for a new target once the pedestrian has (almost) stopped.
  virtual void MuckAbout();

 private:
  std::optional<Vector3> GetRandomTargetPoint();
  void DisableRagdoll(bool active);

  Ref<NavMeshAgent> agent_;
  Ref<ThirdPersonCharacter> character_;
  Vector3 minBoundsPoint{0.0f};
  Vector3 maxBoundsPoint{0.0f};
  float boundsSize = -std::numeric_limits<float>::infinity();  // negative: not measured yet
};

}  // namespace cc
