/*
 * Runs walking agents on top of Detour's crowd and adds stable ids, stopping distances, stop and
 * resume, and recovery from leaving the surface. A NavAgentId indexes agents_, while an agent's
 * index names its slot inside the dtCrowd and changes whenever Place puts it in anew. Placing
 * drops the Detour target, so the code that does it calls RequestTarget again for an agent with a
 * destination. Each Update repairs targets and stray agents, steps the crowd, then sets every
 * agent's top speed for the next step.
 */
#include "engine/nav/nav_crowd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

namespace cc {
namespace {

// An agent counts as arrived this close to its stopping point, and walks on again once
// something has pushed it this much farther away.
constexpr float kArrivalSlack = 0.05f;
constexpr float kRestartSlack = 0.5f;
constexpr int kMaxCorners = 256;
// Farther than this, a body that something else moved is taken to have jumped, not slid.
constexpr float kFollowLimit = 2.0f;

glm::vec3 Vec(const float* v) { return glm::vec3(v[0], v[1], v[2]); }

// NaN and infinities give the fallback, while finite values are only raised to the minimum: -3
// with a minimum of 0 becomes 0.
float Sane(float v, float fallback, float min) { return std::isfinite(v) ? std::max(v, min) : fallback; }

// Only the numeric fields are corrected; the area mask and the avoidance switch pass through as
// given.
NavAgentParams Sanitised(const NavAgentParams& in) {
  const NavAgentParams defaults;
  NavAgentParams p = in;
  p.radius = Sane(in.radius, defaults.radius, 0.0f);
  p.height = Sane(in.height, defaults.height, 0.01f);
  p.speed = Sane(in.speed, defaults.speed, 0.0f);
  p.acceleration = Sane(in.acceleration, defaults.acceleration, 0.0f);
  p.stoppingDistance = Sane(in.stoppingDistance, defaults.stoppingDistance, 0.0f);
  return p;
}

bool Finite3(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The top speed is passed separately from the agent's own speed, because stopping, arriving and
// braking lower it for a while.
dtCrowdAgentParams ToDetour(const NavAgentParams& n, float speedLimit, int filter) {
  dtCrowdAgentParams p{};
  p.radius = n.radius;
  p.height = n.height;
  p.maxAcceleration = n.acceleration;
  p.maxSpeed = speedLimit;
  // Neighbours and walls are looked at within a dozen radii; paths are straightened over
  // thirty. Enough for walkers at street speeds without paying for the whole block.
  p.collisionQueryRange = std::max(n.radius, 0.1f) * 12.0f;
  // The floor of 0.1 gives an agent of zero radius ranges of 1.2 and 3, while a radius of 0.5
  // gives 6 and 15.
  p.pathOptimizationRange = std::max(n.radius, 0.1f) * 30.0f;
  p.separationWeight = n.avoidOthers ? 2.0f : 0.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (n.avoidOthers) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  // The index fits in a byte because FilterFor never hands out one at or above Detour's filter
  // limit.
  p.queryFilterType = static_cast<unsigned char>(filter);
  p.userData = nullptr;
  return p;
}

void SetVelocity(dtCrowdAgent* ag, const glm::vec3& v) {
  // The crowd returns null for an index of -1, which is what Place leaves when the agent could not
  // be added.
  if (!ag) return;
  ag->vel[0] = v.x;
  ag->vel[1] = v.y;
  ag->vel[2] = v.z;
}

bool Pending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

NavCrowd::NavCrowd(NavSurface& surface, int capacity) : surface_(surface) {
  surfaceRevision_ = surface_.Revision();
  // At least one slot is needed, because AddAgent grows the crowd by doubling and doubling zero
  // would stay zero.
  MakeCrowd(std::max(capacity, 1), 1.0f);
}

NavCrowd::~NavCrowd() { dtFreeCrowd(crowd_); }

// Gives null for an id that is out of range or removed. Removed ids are handed out again, so a
// caller must forget an id once it has removed the agent. The pointer holds only until agents_
// grows.
NavCrowd::Agent* NavCrowd::Find(NavAgentId id) {
  if (id < 0 || id >= static_cast<int>(agents_.size()) || !agents_[id].used) return nullptr;
  return &agents_[id];
}

const NavCrowd::Agent* NavCrowd::Find(NavAgentId id) const {
  return const_cast<NavCrowd*>(this)->Find(id);
}

const dtCrowdAgent* NavCrowd::Detour(const Agent& agent) const { return crowd_->getAgent(agent.index); }

bool NavCrowd::MakeCrowd(int capacity, float maxRadius) {
  dtCrowd* fresh = dtAllocCrowd();
  // The new crowd is fully set up before the current one is touched, so a failure leaves every
  // agent as it was.
  if (!fresh || !fresh->init(capacity, maxRadius, surface_.DetourMesh())) {
    dtFreeCrowd(fresh);
    return false;
  }
  // Filters belong to the dtCrowd and must be filled in again, before any agent is placed, because
  // placing uses the agent's filter to find its ground.
  for (size_t i = 0; i < filterMasks_.size(); ++i) {
    surface_.FillFilter(filterMasks_[i], *fresh->getEditableFilter(static_cast<int>(i)));
  }
  // A bigger crowd takes the agents over where they stand, at their speed, and plans again.
  std::vector<std::pair<glm::vec3, glm::vec3>> motion(agents_.size());
  for (size_t i = 0; i < agents_.size(); ++i) {
    if (!agents_[i].used) continue;
    // Has to run before crowd_ is switched, since Detour() looks the agent up in the current
    // crowd.
    const dtCrowdAgent* ag = Detour(agents_[i]);
    motion[i] = {Vec(ag->npos), Vec(ag->vel)};
  }
  dtCrowd* old = crowd_;
  crowd_ = fresh;
  capacity_ = capacity;
  maxRadius_ = maxRadius;
  for (size_t i = 0; i < agents_.size(); ++i) {
    Agent& a = agents_[i];
    if (!a.used) continue;
    // The old index means nothing in the new crowd; without -1 here, Place would remove whichever
    // agent holds that slot.
    a.index = -1;
    Place(a, motion[i].first);
    // Adding an agent starts it at rest, so its speed is put back afterwards.
    SetVelocity(crowd_->getEditableAgent(a.index), motion[i].second);
    if (a.hasDestination) RequestTarget(a);
  }
  dtFreeCrowd(old);
  return true;
}

// Agents with the same mask share a filter. Slots are not given back, so once Detour's limit of
// different masks has been used a new mask gets -1, and the callers refuse the request.
int NavCrowd::FilterFor(NavAreaMask mask) {
  for (size_t i = 0; i < filterMasks_.size(); ++i) {
    if (filterMasks_[i] == mask) return static_cast<int>(i);
  }
  if (filterMasks_.size() >= static_cast<size_t>(DT_CROWD_MAX_QUERY_FILTER_TYPE)) return -1;
  filterMasks_.push_back(mask);
  const int index = static_cast<int>(filterMasks_.size()) - 1;
  surface_.FillFilter(mask, *crowd_->getEditableFilter(index));
  return index;
}

// Leaves the agent at rest and without a target, and a.index becomes -1 if the crowd has no room.
// Callers restore velocity and destination where these should survive.
void NavCrowd::Place(Agent& a, const glm::vec3& position) {
  if (a.index >= 0) crowd_->removeAgent(a.index);
  const dtCrowdAgentParams p = ToDetour(a.params, a.speedLimit, a.filter);
  a.index = crowd_->addAgent(&position.x, &p);
  a.remainingStamp = 0;
}

void NavCrowd::SetSpeedLimit(Agent& a, float limit) {
  // Update calls this for each agent in every frame; the early return saves Detour the update when
  // nothing has changed.
  if (limit == a.speedLimit) return;
  a.speedLimit = limit;
  // Starts from the agent's current Detour parameters so that only the top speed changes;
  // a.params.speed keeps the full speed for later.
  dtCrowdAgentParams p = Detour(a)->params;
  p.maxSpeed = limit;
  crowd_->updateAgentParameters(a.index, &p);
}

void NavCrowd::RequestTarget(Agent& a) {
  const dtQueryFilter* filter = crowd_->getFilter(a.filter);
  // Detour references include a per-tile counter, so those into a replaced tile stop being valid.
  if (!surface_.DetourMesh()->isValidPolyRef(a.targetRef)) {
    // The tile under the destination was rebuilt; find the ground there again.
    const glm::vec3 ext = surface_.QueryHalfExtents();
    dtPolyRef ref = 0;
    glm::vec3 nearest = a.target;
    surface_.DetourQuery()->findNearestPoly(&a.target.x, &ext.x, filter, &ref, &nearest.x);
    a.targetRef = ref;
    if (ref) a.target = nearest;
  }
  a.remainingStamp = 0;
  // Without ground the agent keeps hasDestination with a zero reference. Zero is never valid, so
  // Update asks again at the next change of the surface.
  if (a.targetRef) crowd_->requestMoveTarget(a.index, a.targetRef, &a.target.x);
  else crowd_->resetMoveTarget(a.index);
}

NavAgentId NavCrowd::AddAgent(const glm::vec3& position, const NavAgentParams& params) {
  const NavAgentParams clean = Sanitised(params);
  const int filter = FilterFor(clean.areaMask);
  if (filter < 0) return -1;
  if (AgentCount() >= capacity_ || clean.radius > maxRadius_) {
    // The crowd is rebuilt when it is full or the radius is too large for it. With 4 agents in 4
    // slots it grows to 8, while a large radius alone keeps the capacity.
    if (!MakeCrowd(AgentCount() >= capacity_ ? capacity_ * 2 : capacity_, std::max(maxRadius_, clean.radius))) {
      return -1;
    }
  }
  NavAgentId id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<NavAgentId>(agents_.size());
    agents_.emplace_back();
  }
  // The reference is taken only after emplace_back, which may move the whole vector.
  Agent& a = agents_[id];
  a = Agent{};
  a.used = true;
  a.params = clean;
  a.filter = filter;
  a.speedLimit = clean.speed;
  // A position off the surface is accepted: the agent starts in Detour's invalid state and Update
  // places it once ground is near. A position that is not finite becomes the origin.
  Place(a, Finite3(position) ? position : glm::vec3(0.0f));
  // Returning the slot to free_ keeps AgentCount right, as it did not become an agent.
  if (a.index < 0) {
    a.used = false;
    free_.push_back(id);
    return -1;
  }
  return id;
}

void NavCrowd::RemoveAgent(NavAgentId id) {
  Agent* a = Find(id);
  if (!a) return;
  crowd_->removeAgent(a->index);
  *a = Agent{};
  free_.push_back(id);
}

bool NavCrowd::Has(NavAgentId id) const { return Find(id) != nullptr; }

int NavCrowd::AgentCount() const {
  // Holds because every slot is either in use or listed once in free_.
  return static_cast<int>(agents_.size() - free_.size());
}

const NavAgentParams& NavCrowd::Params(NavAgentId id) const {
  // An unknown id gets these shared defaults, so the returned reference is always valid to read.
  static const NavAgentParams none;
  const Agent* a = Find(id);
  return a ? a->params : none;
}

bool NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
  Agent* a = Find(id);
  if (!a) return false;
  const NavAgentParams clean = Sanitised(params);
  const int filter = FilterFor(clean.areaMask);
  if (filter < 0) return false;
  // Growing the crowd comes before the new values are stored, so a failure leaves the agent with
  // its old parameters.
  if (clean.radius > maxRadius_ && !MakeCrowd(capacity_, clean.radius)) return false;
  a = Find(id);
  const bool newAreas = filter != a->filter;
  a->params = clean;
  a->filter = filter;
  // A stopped or arrived agent stays held at zero; new parameters alone do not set it walking.
  a->speedLimit = (a->stopped || a->arrived) ? 0.0f : clean.speed;
  // Read before the agent may be placed again below, which would lose both.
  const glm::vec3 position = Vec(Detour(*a)->npos), velocity = Vec(Detour(*a)->vel);
  const dtCrowdAgentParams p = ToDetour(clean, a->speedLimit, filter);
  crowd_->updateAgentParameters(a->index, &p);
  if (newAreas) {
    // Other areas mean the path (and where the agent may stand) must be found again.
    Place(*a, position);
    SetVelocity(crowd_->getEditableAgent(a->index), velocity);
    if (a->hasDestination) RequestTarget(*a);
  }
  return true;
}

bool NavCrowd::SetDestination(NavAgentId id, const glm::vec3& target) {
  Agent* a = Find(id);
  // A refused request changes nothing, so an earlier destination stays in force. Agents off the
  // surface are refused too.
  if (!a || !Finite3(target) || Detour(*a)->state == DT_CROWDAGENT_STATE_INVALID) return false;
  const glm::vec3 ext = surface_.QueryHalfExtents();
  dtPolyRef ref = 0;
  glm::vec3 nearest = target;
  surface_.DetourQuery()->findNearestPoly(&target.x, &ext.x, crowd_->getFilter(a->filter), &ref, &nearest.x);
  if (!ref) return false;
  a->hasDestination = true;
  a->targetRef = ref;
  a->target = nearest;
  a->arrived = false;
  // Lifts the zero limit left by an earlier arrival. A stopped agent still plans its path but
  // waits for Resume.
  SetSpeedLimit(*a, a->stopped ? 0.0f : a->params.speed);
  RequestTarget(*a);
  return true;
}

// The speed limit is left alone here; the next Update sets it back to full speed unless the agent
// is stopped.
void NavCrowd::ResetPath(NavAgentId id) {
  Agent* a = Find(id);
  if (!a) return;
  a->hasDestination = false;
  a->arrived = false;
  a->targetRef = 0;
  crowd_->resetMoveTarget(a->index);
}

// The destination and path remain, so Resume continues without planning again. The agent slows
// down within its acceleration and does not halt at once.
void NavCrowd::Stop(NavAgentId id) {
  if (Agent* a = Find(id)) {
    a->stopped = true;
    SetSpeedLimit(*a, 0.0f);
  }
}

void NavCrowd::Resume(NavAgentId id) {
  if (Agent* a = Find(id)) {
    a->stopped = false;
    // An agent that has already arrived stays at rest after Resume.
    SetSpeedLimit(*a, a->arrived ? 0.0f : a->params.speed);
  }
}

bool NavCrowd::IsStopped(NavAgentId id) const {
  const Agent* a = Find(id);
  return a && a->stopped;
}

// Moves to the walkable point nearest the position and plans any destination again from there. The
// agent loses its velocity, and without ground nearby it stays where it was.
bool NavCrowd::Warp(NavAgentId id, const glm::vec3& position) {
  Agent* a = Find(id);
  if (!a || !Finite3(position)) return false;
  const glm::vec3 ext = surface_.QueryHalfExtents();
  dtPolyRef ref = 0;
  glm::vec3 nearest = position;
  surface_.DetourQuery()->findNearestPoly(&position.x, &ext.x, crowd_->getFilter(a->filter), &ref, &nearest.x);
  if (!ref) return false;
  Place(*a, nearest);
  a->arrived = false;
  if (a->hasDestination) RequestTarget(*a);
  return true;
}

bool NavCrowd::MoveAgent(NavAgentId id, const glm::vec3& position) {
  Agent* a = Find(id);
  if (!a || !Finite3(position)) return false;
  dtCrowdAgent* ag = crowd_->getEditableAgent(a->index);
  if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
    if (Warp(id, position)) return true;
    // Still off the surface (a robot coming down on its parachute, say): the agent keeps up
    // with its body, so that Update puts it on the ground once the ground is near.
    std::copy(&position.x, &position.x + 3, ag->npos);
    return false;
  }
  // The distance is tested first, so a jump never drags the corridor along. A body moved by 0.3
  // slides along the surface and keeps its path, while one moved by 2.5 is warped.
  if (glm::distance(Vec(ag->npos), position) > kFollowLimit ||
      !ag->corridor.movePosition(&position.x, surface_.DetourQuery(), crowd_->getFilter(a->filter))) {
    return Warp(id, position);
  }
  // The corridor stops at the surface's edges, so the agent may end short of the requested
  // position and the call still returns true.
  const float* moved = ag->corridor.getPos();
  std::copy(moved, moved + 3, ag->npos);
  a->remainingStamp = 0;
  return true;
}

void NavCrowd::Update(float dt) {
  // Written this way round so that NaN is refused along with zero and negative steps.
  if (!(dt > 0.0f)) return;
  dtNavMeshQuery* query = surface_.DetourQuery();
  if (surface_.Revision() != surfaceRevision_) {
    surfaceRevision_ = surface_.Revision();
    for (Agent& a : agents_) {
      // Only destinations whose polygon has gone are requested again; the crowd itself checks the
      // paths of the others as it updates.
      if (a.used && a.hasDestination && !surface_.DetourMesh()->isValidPolyRef(a.targetRef)) RequestTarget(a);
    }
  }
  // An agent off the surface (added or warped off it, or cut out by an obstacle) is put back
  // as soon as walkable ground lies near it.
  for (Agent& a : agents_) {
    if (!a.used || Detour(a)->state != DT_CROWDAGENT_STATE_INVALID) continue;
    dtPolyRef ref = 0;
    glm::vec3 nearest(0.0f);
    query->findNearestPoly(Detour(a)->npos, crowd_->getQueryHalfExtents(), crowd_->getFilter(a.filter), &ref, &nearest.x);
    // With no ground in reach the agent stays invalid and is tried again at the next Update.
    if (!ref) continue;
    Place(a, nearest);
    if (a.hasDestination) RequestTarget(a);
  }

  crowd_->update(dt, nullptr);
  // Counted on after the step, because the agents have moved and their measured distances no
  // longer hold.
  ++stamp_;

  // Braking: Detour slows an agent only in the last couple of radii before its goal. Near the
  // stopping point the top speed is held to what the acceleration can still brake from, so
  // the agent comes to rest at the stopping distance instead of running past it.
  for (size_t i = 0; i < agents_.size(); ++i) {
    Agent& a = agents_[i];
    if (!a.used) continue;
    const dtCrowdAgent* ag = Detour(a);
    float limit = a.params.speed;
    if (a.hasDestination && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      const float stop = a.params.stoppingDistance;
      const float straight = glm::distance(Vec(ag->npos), a.target);
      const float speed = a.params.speed, accel = a.params.acceleration;
      // The distance needed to stop from full speed: speed 4 with acceleration 8 gives 16 / 16 =
      // 1. Without acceleration it is infinite, so arrival is still checked at any distance.
      const float brakeDistance = accel > 0.0f ? speed * speed / (2.0f * accel) : std::numeric_limits<float>::infinity();
      if (a.arrived) {
        // The wider slack keeps an agent from flickering at the edge. With a stopping distance of
        // 1 it arrives with 1.05 or less to walk and sets off again only beyond 1.5.
        if (straight > stop + kRestartSlack) a.arrived = false;
      } else if (straight <= stop + brakeDistance + kArrivalSlack) {
        // Arrival goes by the way still to walk, so an agent just across a wall from its goal does
        // not count as there.
        const float left = RemainingDistance(static_cast<NavAgentId>(i)) - stop;
        if (left <= kArrivalSlack) {
          a.arrived = true;
        } else if (accel > 0.0f) {
          // The speed from which the rest can still be braked: with acceleration 8, 0.25 left
          // allows 2 and 1 left allows 4.
          limit = std::min(speed, std::sqrt(2.0f * accel * left));
        }
      }
      if (a.arrived) limit = 0.0f;
    }
    SetSpeedLimit(a, a.stopped ? 0.0f : limit);
  }
}

glm::vec3 NavCrowd::Position(NavAgentId id) const {
  const Agent* a = Find(id);
  return a ? Vec(Detour(*a)->npos) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::Velocity(NavAgentId id) const {
  const Agent* a = Find(id);
  return a ? Vec(Detour(*a)->vel) : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::DesiredVelocity(NavAgentId id) const {
  const Agent* a = Find(id);
  if (!a || !a->hasDestination) return glm::vec3(0.0f);
  const dtCrowdAgent* ag = Detour(*a);
  if (ag->state == DT_CROWDAGENT_STATE_INVALID || ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
      ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
    return glm::vec3(0.0f);
  }
  // This is Detour's chosen velocity after avoidance, before acceleration limits turn it into the
  // one Velocity returns.
  return Vec(ag->nvel);
}

glm::vec3 NavCrowd::Destination(NavAgentId id) const {
  const Agent* a = Find(id);
  if (!a) return glm::vec3(0.0f);
  // Without a destination the agent's own position is returned, so a caller measuring the gap gets
  // zero.
  return a->hasDestination ? a->target : Vec(Detour(*a)->npos);
}

bool NavCrowd::HasPath(NavAgentId id) const {
  const Agent* a = Find(id);
  return a && a->hasDestination && Detour(*a)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavCrowd::PathPending(NavAgentId id) const {
  const Agent* a = Find(id);
  return a && a->hasDestination && Pending(Detour(*a)->targetState);
}

bool NavCrowd::IsOnNavMesh(NavAgentId id) const {
  const Agent* a = Find(id);
  return a && Detour(*a)->state != DT_CROWDAGENT_STATE_INVALID;
}

NavPathStatus NavCrowd::PathStatus(NavAgentId id) const {
  const Agent* a = Find(id);
  if (!a || !a->hasDestination) return NavPathStatus::Invalid;
  const dtCrowdAgent* ag = Detour(*a);
  // A destination that lost its ground also ends here, since RequestTarget then leaves the crowd
  // without a target.
  if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED || ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
    return NavPathStatus::Invalid;
  }
  return ag->partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

float NavCrowd::RemainingDistance(NavAgentId id) const {
  const Agent* a = Find(id);
  if (!a || !a->hasDestination) return 0.0f;
  const dtCrowdAgent* ag = Detour(*a);
  // Until a path is found the straight line stands in for it, so the result can rise once the real
  // way is known.
  if (Pending(ag->targetState)) return glm::distance(Vec(ag->npos), a->target);
  // Infinity keeps a failed path from looking like an arrival to callers that compare distances.
  if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) return std::numeric_limits<float>::infinity();
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return 0.0f;
  // The result is kept for the current stamp_, so repeated calls between updates cost one
  // measurement. Place, RequestTarget and MoveAgent clear the agent's stamp, as each of them can
  // change the way left.
  if (a->remainingStamp != stamp_) {
    a->remaining = MeasureRemaining(*a);
    a->remainingStamp = stamp_;
  }
  return a->remaining;
}

float NavCrowd::MeasureRemaining(const Agent& a) const {
  const dtCrowdAgent* ag = Detour(a);
  const glm::vec3 from = Vec(ag->npos);
  // The crowd keeps the next few corners; when the last of them is the end, they are the
  // whole way.
  if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    // Adds up the legs from the agent on: from (0, 0, 0) by way of (3, 0, 0) to (3, 0, 4) gives 3
    // + 4 = 7.
    float total = 0.0f;
    glm::vec3 at = from;
    for (int i = 0; i < ag->ncorners; ++i) {
      const glm::vec3 corner = Vec(&ag->cornerVerts[i * 3]);
      total += glm::distance(at, corner);
      at = corner;
    }
    return total;
  }
  std::vector<float> corners(kMaxCorners * 3);
  int count = 0;
  const dtPathCorridor& corridor = ag->corridor;
  // Otherwise the whole corridor is straightened, up to kMaxCorners points. Count stays 0 if that
  // fails, and then no legs are added.
  surface_.DetourQuery()->findStraightPath(&from.x, corridor.getTarget(), corridor.getPath(),
                                           corridor.getPathCount(), corners.data(), nullptr, nullptr,
                                           &count, kMaxCorners);
  float total = 0.0f;
  glm::vec3 at = from;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 corner = Vec(&corners[i * 3]);
    total += glm::distance(at, corner);
    at = corner;
  }
  // A long way is planned in pieces; the piece not planned yet counts as a straight line.
  if (!ag->partial) total += glm::distance(Vec(corridor.getTarget()), a.target);
  // For a partial path the sum ends where the path does; the gap to the destination is left out
  // because no way across it was found.
  return total;
}

}  // namespace cc
