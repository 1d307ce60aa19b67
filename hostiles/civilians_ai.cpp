/*
 * Handles a civilian being hurt: a collision with a fast vehicle or a direct GetDamage call lowers
 * the health, and what is left decides between fleeing and dying. Fleeing is timed with Invoke:
 * stop, speed up, slow down. Dying takes effect once, pays the kill cash and removes the object
 * after a delay. TakeParts has to run before either path, since both use the components it caches.
 */
#include "hostiles/civilians_ai.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "hostiles/director_link.h"

namespace cc {

static const auto registration = Register<CiviliansAI>("CiviliansAI")
                                     .Field("path", &CiviliansAI::path)
                                     .Field("startingPoint", &CiviliansAI::startingPoint)
                                     .Field("leftFootStep", &CiviliansAI::leftFootStep)
                                     .Field("rightFootStep", &CiviliansAI::rightFootStep)
                                     .Field("scream", &CiviliansAI::scream)
                                     .Field("death", &CiviliansAI::death)
                                     .Field("health", &CiviliansAI::health)
                                     .Field("killCashPoint", &CiviliansAI::killCashPoint)
                                     .Method("GetDamage", &CiviliansAI::GetDamage)
                                     .Method("LeftFoot", &CiviliansAI::LeftFoot)
                                     .Method("RightFoot", &CiviliansAI::RightFoot);

namespace {
constexpr float kRunOverSpeed = 10;  // a vehicle faster than this kills a civilian it touches
// Subtracted from health, so a civilian with 100 or less dies at once, while one with 150 drops to
// 50 and runs.
constexpr float kVehicleHit = 100;

// The layers of what can run a civilian over: cars, the player's vehicles and traffic.
bool RunsCiviliansOver(int layer) {
  // Looked up once, on the first call, then reused for later collisions.
  static const int layers[] = {Layers::Get("Default"), Layers::Get("Vehicle"), Layers::Get("TrafficVehicle")};
  return std::find(std::begin(layers), std::end(layers), layer) != std::end(layers);
}
}  // namespace

void CiviliansAI::Start() { TakeParts(); }

// Civilians start switched off until the player's vehicle comes near, yet can be hurt before
// that; whoever comes first collects the parts.
void CiviliansAI::TakeParts() {
  // An early hit may already have run this and even killed the civilian; a second pass from Start
  // would put back the target_ that Death cleared.
  if (partsTaken_) return;
  partsTaken_ = true;
  myAudio_ = GetComponent<AudioSource>();
  deathAudio = GetComponentInChildren<AudioSource>(true);
  agent_ = GetComponent<NavMeshAgent>();
  points_.clear();
  if (path)
    for (Transform* point : path->children()) points_.push_back(point);
  counter_ = startingPoint;
  // With three points, 0 to 2 pick a target; an index outside that range leaves target_ as it was.
  if (startingPoint >= 0 && startingPoint < static_cast<int>(points_.size()))
    target_ = points_[static_cast<size_t>(startingPoint)];
}

void CiviliansAI::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject) return;
  const GameObject& other = *collision.gameObject;
  Log(std::to_string(other.layer));
  if (!RunsCiviliansOver(other.layer)) return;
  const std::optional<float> speed = director::VehicleSpeedOf(other);
  // The comparison is strict: exactly 10 does nothing, and neither does an object that yields no
  // speed.
  if (speed && *speed > kRunOverSpeed) GetDamage(kVehicleHit);
}

void CiviliansAI::GetDamage(float damageAmt) {
  TakeParts();
  Log("Coming here to give damage ");
  health -= damageAmt;
  if (health > 0)
    Run();
  else
    Death();
}

void CiviliansAI::Run() {
  if (myAudio_ && scream) myAudio_->PlayOneShot(scream);
  if (auto* anim = GetComponent<Animator>()) anim->SetBool("isRun", true);
  // The agent halts for 0.8 s, then moves at speed 0.8 until 6 s after the hit, when EndRun drops
  // it to 0.1.
  if (agent_) agent_->Stop();
  Invoke(&CiviliansAI::IncreaseSpeed, 0.8f);
  Invoke(&CiviliansAI::EndRun, 6.0f);
}

void CiviliansAI::IncreaseSpeed() {
  // Death may have disabled the agent during the 0.8 s wait.
  if (!agent_ || !agent_->enabled()) return;
  agent_->Resume();
  agent_->speed = 0.8f;
}

void CiviliansAI::EndRun() {
  if (auto* anim = GetComponent<Animator>()) anim->SetBool("isRun", false);
  if (agent_) agent_->speed = 0.1f;
}

void CiviliansAI::Death() {
  // The object stays for 2.5 s after death, so later hits can still get here; without this check
  // they would pay the cash again.
  if (isDead_) return;
  Log("Coming here for death ");
  target_ = nullptr;
  if (deathAudio && death) deathAudio->PlayOneShot(death);
  director::AddCivilianKillCash(killCashPoint);
  if (agent_ && agent_->enabled()) {
    agent_->Stop();
    agent_->speed = 0;
    agent_->SetEnabled(false);
  }
  isDead_ = true;
  // A kinematic body is no longer pushed by forces or impacts while it waits to be destroyed.
  if (auto* body = GetComponent<Rigidbody>()) body->isKinematic = true;
  if (auto* anim = GetComponent<Animator>()) {
    anim->SetBool("isRun", false);
    anim->SetTrigger("Dead");
  }
  Destroy(&gameObject(), 2.5f);
}

void CiviliansAI::LeftFoot() {
  if (myAudio_ && leftFootStep) myAudio_->PlayOneShot(leftFootStep);
}

void CiviliansAI::RightFoot() {
  if (myAudio_ && rightFootStep) myAudio_->PlayOneShot(rightFootStep);
}

}  // namespace cc
