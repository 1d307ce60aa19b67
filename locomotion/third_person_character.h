#pragma once
// The mover of a character on foot. Each step it looks for ground under its feet, turns the
// body toward the wanted direction, jumps, pulls harder toward the ground in the air, shrinks
// its capsule to crouch (and stands up only where there is headroom), tells the animation
// controller how it moves and lets the animation's own motion carry it while grounded. The
// player's characters and the wandering pedestrians both move through Move.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class Animator;
class AudioClip;
class AudioSource;
class CapsuleCollider;
class Rigidbody;

class ThirdPersonCharacter : public Behaviour {
 public:
  float m_MovingTurnSpeed = 360;      // degrees a second at full forward speed
  float m_StationaryTurnSpeed = 180;  // degrees a second standing
  float m_JumpPower = 12;             // upward speed of a jump
  float m_GravityMultiplier = 2;      // gravity in the air, in g
  float m_RunCycleLegOffset = 0.2f;   // phase that picks the leading leg of a jump
  float m_MoveSpeedMultiplier = 1;    // on the animation's own ground motion
  float m_AnimSpeedMultiplier = 1;    // playback speed moving on the ground
  float m_GroundCheckDistance = 0.1f; // current length of the ground ray
  bool m_IsGrounded = false;
  float m_OrigGroundCheckDistance = 0;
  static constexpr float k_Half = 0.5f;
  float m_TurnAmount = 0;     // radians from the forward axis to the move
  float m_ForwardAmount = 0;  // 0 .. 1
  Vector3 m_GroundNormal{0, 1, 0};
  float m_CapsuleHeight = 0;  // standing
  Vector3 m_CapsuleCenter{0}; // standing
  Ref<CapsuleCollider> m_Capsule;
  bool m_Crouching = false;
  float m_StepInterval = 3;   // step-cycle distance between two footsteps
  bool footsSoundActive = true;
  std::vector<std::shared_ptr<AudioClip>> m_FootstepSounds;
  float m_StepCycle = 0;
  float m_NextStep = 0;

  void Start() override;
  void OnAnimatorMove() override;

  // One locomotion step: `move` is a world direction whose length (up to 1) is the speed.
  void Move(Vector3 move, bool crouch, bool jump);

 private:
  void CheckGroundStatus();
  void ApplyExtraTurnRotation();
  void HandleGroundedMovement(bool crouch, bool jump);
  void HandleAirborneMovement();
  void ScaleCapsuleForCrouching(bool crouch);
  void UpdateAnimator(Vector3 move);
  void ProgressStepCycle(float speed);
  void PlayFootStepAudio();
  void SetRootMotion(bool on);

  Ref<Rigidbody> m_Rigidbody;
  Ref<Animator> m_Animator;
  Ref<AudioSource> m_AudioSource;
};

}  // namespace cc
