/*
 * Turns a wanted world direction into rotation, animator parameters and body velocity. Move runs
 * the whole step in a fixed order: the ground check decides between the grounded and airborne
 * branch, and the capsule and animator updates then read the state those left behind. While
 * grounded, root motion feeds back through OnAnimatorMove, which writes the velocity. m_IsGrounded
 * and m_GroundCheckDistance carry the jump from one step to the next.
 */
#include "locomotion/third_person_character.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace cc {

static const auto registration = Register<ThirdPersonCharacter>("ThirdPersonCharacter")
                                     .Field("m_MovingTurnSpeed", &ThirdPersonCharacter::m_MovingTurnSpeed)
                                     .Field("m_StationaryTurnSpeed", &ThirdPersonCharacter::m_StationaryTurnSpeed)
                                     .Field("m_JumpPower", &ThirdPersonCharacter::m_JumpPower)
                                     .Field("m_GravityMultiplier", &ThirdPersonCharacter::m_GravityMultiplier)
                                     .Field("m_RunCycleLegOffset", &ThirdPersonCharacter::m_RunCycleLegOffset)
                                     .Field("m_MoveSpeedMultiplier", &ThirdPersonCharacter::m_MoveSpeedMultiplier)
                                     .Field("m_AnimSpeedMultiplier", &ThirdPersonCharacter::m_AnimSpeedMultiplier)
                                     .Field("m_GroundCheckDistance", &ThirdPersonCharacter::m_GroundCheckDistance)
                                     .Field("m_StepInterval", &ThirdPersonCharacter::m_StepInterval)
                                     .Field("footsSoundActive", &ThirdPersonCharacter::footsSoundActive)
                                     .Field("m_FootstepSounds", &ThirdPersonCharacter::m_FootstepSounds);

void ThirdPersonCharacter::Start() {
  m_AudioSource = GetComponent<AudioSource>();
  m_Animator = GetComponent<Animator>();
  m_Rigidbody = GetComponent<Rigidbody>();
  m_Capsule = GetComponent<CapsuleCollider>();
  // The full size is kept because crouching overwrites the capsule's own values.
  if (m_Capsule) {
    m_CapsuleHeight = m_Capsule->height;
    m_CapsuleCenter = m_Capsule->center;
  }
  m_StepCycle = 0;
  m_NextStep = 0;
  // The body never tips over: turning is this component's business, not the contacts'.
  if (m_Rigidbody) m_Rigidbody->constraints = kFreezeRotation;
  // Saved before any jump shortens the ray, so that falling can restore it.
  m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void ThirdPersonCharacter::SetRootMotion(bool on) {
  if (m_Animator) m_Animator->applyRootMotion = on;
}

void ThirdPersonCharacter::Move(Vector3 move, bool crouch, bool jump) {
  // Longer input is cut to length 1, while shorter input keeps its length and so gives a slower
  // walk.
  if (mathf::Magnitude(move) > 1) move = mathf::Normalized(move);
  move = transform().InverseTransformDirection(move);
  CheckGroundStatus();
  move = mathf::ProjectOnPlane(move, m_GroundNormal);
  // In local axes z is ahead and x is right. A move straight to the right (x 1, z 0) gives a turn
  // of about 1.57 radians and a forward amount of 0.
  m_TurnAmount = std::atan2(move.x, move.z);
  m_ForwardAmount = move.z;
  ApplyExtraTurnRotation();
  if (m_IsGrounded)
    HandleGroundedMovement(crouch, jump);
  else
    HandleAirborneMovement();
  // Comes after the jump handling, since a jump clears m_IsGrounded and the character must then
  // not start to crouch.
  ScaleCapsuleForCrouching(crouch);
  UpdateAnimator(move);
}

void ThirdPersonCharacter::CheckGroundStatus() {
  RaycastHit hit;
  // Raised by 0.1 so the ray does not begin in the ground at the character's feet.
  Vector3 from = transform().position() + Vector3(0, 0.1f, 0);
  if (Physics::Raycast(from, Vector3(0, -1, 0), hit, m_GroundCheckDistance)) {
    m_GroundNormal = hit.normal;
    m_IsGrounded = true;
    SetRootMotion(true);
  } else {
    m_IsGrounded = false;
    // In the air the normal falls back to straight up, so no old slope tilts the move.
    m_GroundNormal = Vector3(0, 1, 0);
    SetRootMotion(false);
  }
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
  // On top of the animation's own turn, so the character comes round faster.
  float turnSpeed = mathf::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
  // Standing with a turn of 1.57 and the default 180, this is about 283 degrees a second, easing
  // off as the turn amount shrinks.
  transform().Rotate(Vector3(0, m_TurnAmount * turnSpeed * Time::deltaTime(), 0));
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
  // A jump starts only from the "Grounded" animator state, so a request made during another state
  // is dropped, not queued.
  if (!jump || crouch || !m_Animator || !m_Animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded")) return;
  Vector3 velocity = m_Rigidbody->velocity();
  m_Rigidbody->SetVelocity({velocity.x, m_JumpPower, velocity.z});
  m_IsGrounded = false;
  // Root motion goes off at once, leaving the upward velocity to the body.
  SetRootMotion(false);
  // A short ray while leaving the ground, so the take-off is not read as still standing.
  m_GroundCheckDistance = 0.1f;
}

void ThirdPersonCharacter::HandleAirborneMovement() {
  Vector3 gravity = Physics::gravity();
  // Only the surplus over normal gravity is added: a multiplier of 2 adds one more g.
  m_Rigidbody->AddForce(gravity * m_GravityMultiplier - gravity);
  // While rising, a 0.01 ray from 0.1 up ends above the feet and cannot find the ground just left;
  // the original length returns once the body falls.
  m_GroundCheckDistance = m_Rigidbody->velocity().y < 0 ? m_OrigGroundCheckDistance : 0.01f;
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
  if (!m_Capsule) return;
  if (m_IsGrounded && crouch) {
    // Halves only once; repeated each step, a height of 1.6 would go to 0.8, then 0.4.
    if (m_Crouching) return;
    m_Capsule->height = m_Capsule->height / 2.0f;
    m_Capsule->center = m_Capsule->center / 2.0f;
    m_Crouching = true;
    return;
  }
  // Already standing at full size: whatever the headroom, nothing would change, so the cast
  // is made only while crouched or on the way up.
  if (!m_Crouching && m_Capsule->height == m_CapsuleHeight && m_Capsule->center == m_CapsuleCenter) return;
  // Stand up only where the standing capsule fits.
  float probe = m_Capsule->radius * k_Half;
  Vector3 from = m_Rigidbody ? m_Rigidbody->position() : transform().position();
  from += Vector3(0, probe, 0);
  RaycastHit hit;
  // With radius 0.3 and height 1.6 the probe is 0.15: its centre starts 0.15 up and travels 1.45,
  // ending at 1.6. Triggers are ignored, so a zone overhead does not hold the character down. On a
  // hit the capsule stays small and the next Move tries again.
  if (Physics::SphereCast(from, probe, Vector3(0, 1, 0), hit, m_CapsuleHeight - probe, Physics::AllLayers,
                          QueryTriggerInteraction::Ignore))
    return;
  m_Capsule->height = m_CapsuleHeight;
  m_Capsule->center = m_CapsuleCenter;
  m_Crouching = false;
}

void ThirdPersonCharacter::UpdateAnimator(Vector3 move) {
  float dt = Time::deltaTime();
  if (m_Animator) {
    // The 0.1 damps the value, so the blend eases toward its target instead of snapping.
    m_Animator->SetFloat("Forward", m_ForwardAmount, 0.1f, dt);
    m_Animator->SetFloat("Turn", m_TurnAmount, 0.1f, dt);
    m_Animator->SetBool("Crouch", m_Crouching);
    m_Animator->SetBool("OnGround", m_IsGrounded);
    if (!m_IsGrounded && m_Rigidbody) m_Animator->SetFloat("Jump", m_Rigidbody->velocity().y);
    // The leg ahead in the run cycle leads the jump.
    float runCycle = mathf::Repeat(m_Animator->GetCurrentAnimatorStateInfo(0).normalizedTime + m_RunCycleLegOffset, 1);
    // Repeat drops the completed loops: 3.4 plus the offset 0.2 becomes 0.6, past half, so the
    // sign is negative. The parameter is written only on the ground and keeps its take-off value
    // in the air.
    float jumpLeg = (runCycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded) m_Animator->SetFloat("JumpLeg", jumpLeg);
  }
  // Crouched movement does not advance the cycle, so it makes no footsteps.
  if (!m_Crouching) ProgressStepCycle(mathf::Magnitude(move));
  if (m_Animator) m_Animator->speed = m_IsGrounded && mathf::Magnitude(move) > 0 ? m_AnimSpeedMultiplier : 1.0f;
}

void ThirdPersonCharacter::OnAnimatorMove() {
  // On the ground the clip's own motion sets the pace; the fall speed stays the body's.
  float dt = Time::deltaTime();
  if (!m_IsGrounded || dt <= 0 || !m_Animator || !m_Rigidbody) return;
  // Displacement over frame time gives a velocity: 0.1 in 0.02 s is 5. The guard on dt above
  // prevents a division by zero.
  Vector3 velocity = m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt;
  velocity.y = m_Rigidbody->velocity().y;
  m_Rigidbody->SetVelocity(velocity);
}

void ThirdPersonCharacter::ProgressStepCycle(float speed) {
  // A body at rest adds nothing, even while a move is asked for. At speed 1 and a fixed step of
  // 0.02, an interval of 3 takes about 150 calls.
  if (m_Rigidbody && mathf::SqrMagnitude(m_Rigidbody->velocity()) > 0) m_StepCycle += speed * Time::fixedDeltaTime();
  if (m_StepCycle <= m_NextStep) return;
  m_NextStep = m_StepCycle + m_StepInterval;
  if (footsSoundActive) PlayFootStepAudio();
}

void ThirdPersonCharacter::PlayFootStepAudio() {
  if (!m_IsGrounded || !m_AudioSource || m_FootstepSounds.empty()) return;
  // A single clip cannot be varied: it is played every step.
  if (m_FootstepSounds.size() < 2) {
    m_AudioSource->clip = m_FootstepSounds[0];
    m_AudioSource->PlayOneShot(m_FootstepSounds[0]);
    return;
  }
  // Never the clip of the last step: it waits at the front of the list while another plays.
  int n = Random::Range(1, static_cast<int>(m_FootstepSounds.size()));
  m_AudioSource->clip = m_FootstepSounds[n];
  m_AudioSource->PlayOneShot(m_AudioSource->clip);
  // Index 0 is outside the draw above, so the clip just played sits out the next one.
  std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

}  // namespace cc
