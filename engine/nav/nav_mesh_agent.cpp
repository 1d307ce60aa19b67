/*
 * Exposes one walking agent to game code by forwarding its calls to the crowd that the navigation
 * system keeps. Each query first asks Crowd() for that crowd and then passes id_; with no crowd it
 * falls back to the answer for a standing agent. The component keeps its own copy of the
 * destination and the stopped flag beside the crowd's. Enabling and disabling add it to the system
 * and remove it.
 */
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/nav/navigation_system.h"

namespace cc {
namespace {

const auto kRegistration = Register<NavMeshAgent>("NavMeshAgent")
                               .Field("speed", &NavMeshAgent::speed)
                               .Field("acceleration", &NavMeshAgent::acceleration)
                               .Field("angularSpeed", &NavMeshAgent::angularSpeed)
                               .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
                               .Field("radius", &NavMeshAgent::radius)
                               .Field("height", &NavMeshAgent::height)
                               .Field("areaMask", &NavMeshAgent::areaMask)
                               .Field("updatePosition", &NavMeshAgent::updatePosition)
                               .Field("updateRotation", &NavMeshAgent::updateRotation);

}  // namespace

// Leaves avoidOthers at its default of true, since the component has no field for it.
NavAgentParams NavMeshAgent::Params() const {
  NavAgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.stoppingDistance = stoppingDistance;
  // The cast keeps the bits, so the default of -1 becomes 0xFFFFFFFF, which is kNavAllAreas.
  p.areaMask = static_cast<NavAreaMask>(areaMask);
  return p;
}

// Call this before reading id_, because the request may be what places the agent and gives it an
// id. The result is null when there is no navigation system, and callers must also expect null
// from CrowdFor.
NavCrowd* NavMeshAgent::Crowd() const {
  auto* system = gameObject().engine().FindSystem<NavigationSystem>();
  // Asking places the agent when it has not been yet, which changes only its bookkeeping.
  return system ? system->CrowdFor(const_cast<NavMeshAgent&>(*this)) : nullptr;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  NavCrowd* crowd = Crowd();
  // The crowd decides first; on a refusal the remembered destination stays as it was, matching the
  // old one the crowd keeps.
  if (!crowd || !crowd->SetDestination(id_, target)) return false;
  hasDestination_ = true;
  // Stores the point as asked for, not the surface point the crowd chose, which destination()
  // reports.
  wanted_ = target;
  return true;
}

Vector3 NavMeshAgent::destination() const {
  const NavCrowd* crowd = Crowd();
  return crowd ? crowd->Destination(id_) : transform().position();
}

void NavMeshAgent::ResetPath() {
  if (NavCrowd* crowd = Crowd()) crowd->ResetPath(id_);
  // Cleared even without a crowd, so a forgotten destination cannot be taken up again later.
  hasDestination_ = false;
}

bool NavMeshAgent::hasPath() const {
  const NavCrowd* crowd = Crowd();
  return crowd && crowd->HasPath(id_);
}

bool NavMeshAgent::pathPending() const {
  const NavCrowd* crowd = Crowd();
  return crowd && crowd->PathPending(id_);
}

NavPathStatus NavMeshAgent::pathStatus() const {
  const NavCrowd* crowd = Crowd();
  return crowd ? crowd->PathStatus(id_) : NavPathStatus::Invalid;
}

float NavMeshAgent::remainingDistance() const {
  const NavCrowd* crowd = Crowd();
  // Zero does not prove arrival: it is also the answer without a crowd or without a destination.
  return crowd ? crowd->RemainingDistance(id_) : 0.0f;
}

// Without a crowd this is false whatever stopped_ holds.
bool NavMeshAgent::isStopped() const { return Crowd() && stopped_; }

void NavMeshAgent::SetIsStopped(bool stopped) {
  NavCrowd* crowd = Crowd();
  if (!crowd) return;  // an agent that is not running ignores stop and go
  stopped_ = stopped;
  if (stopped) crowd->Stop(id_);
  else crowd->Resume(id_);
}

Vector3 NavMeshAgent::velocity() const {
  const NavCrowd* crowd = Crowd();
  return crowd ? crowd->Velocity(id_) : Vector3(0.0f);
}

Vector3 NavMeshAgent::desiredVelocity() const {
  const NavCrowd* crowd = Crowd();
  return crowd ? crowd->DesiredVelocity(id_) : Vector3(0.0f);
}

Vector3 NavMeshAgent::nextPosition() const {
  const NavCrowd* crowd = Crowd();
  return crowd ? crowd->Position(id_) : transform().position();
}

bool NavMeshAgent::isOnNavMesh() const {
  const NavCrowd* crowd = Crowd();
  return crowd && crowd->IsOnNavMesh(id_);
}

bool NavMeshAgent::Warp(Vector3 position) {
  NavCrowd* crowd = Crowd();
  if (!crowd || !crowd->Warp(id_, position)) return false;
  if (updatePosition) {
    // Reads the position back because the crowd may have moved the requested point onto the
    // surface. written_ and the object get the same value, so the record of where the object was
    // last put stays true. With updatePosition off, neither changes.
    written_ = crowd->Position(id_);
    transform().SetPosition(written_);
  }
  return true;
}

void NavMeshAgent::OnEnable() { gameObject().engine().System<NavigationSystem>().AddAgent(*this); }

void NavMeshAgent::OnDisable() {
  // Uses FindSystem, whose result may be null, so disabling still works when the system is not
  // there.
  if (auto* system = gameObject().engine().FindSystem<NavigationSystem>()) system->RemoveAgent(*this);
  // Enabled again, it starts afresh: no path, not stopped.
  hasDestination_ = false;
  stopped_ = false;
}

}  // namespace cc
