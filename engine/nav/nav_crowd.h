#pragma once
// The walkers on a surface: DetourCrowd agents with the controls the game gives its
// characters — a destination, speed and acceleration, a stopping distance, stop and resume —
// and the answers it reads back (position, velocity, the velocity the agent wants, the
// distance left along its path, whether a path is still being planned, whether it stands on
// the surface). Agents steer around each other and around the surface's obstacles.
//
// A crowd belongs to one surface and must not outlive it.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_surface.h"

class dtCrowd;
struct dtCrowdAgent;

namespace cc {

struct NavAgentParams {
  float radius = 0.5f;            // m
  float height = 2.0f;            // m
  float speed = 3.5f;             // m/s; top speed along the path
  float acceleration = 8.0f;      // m/s²; both for getting up to speed and for braking
  float stoppingDistance = 0.0f;  // m along the path; the agent brakes to stop this short
  NavAreaMask areaMask = kNavAllAreas;
  bool avoidOthers = true;  // steer around the other agents (they still never overlap)
  bool operator==(const NavAgentParams&) const = default;
};

using NavAgentId = int;  // -1: none

class NavCrowd {
 public:
  explicit NavCrowd(NavSurface& surface, int capacity = 64);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Adds an agent at position (placed on the surface if it is near enough; otherwise it is
  // off the surface until it is warped or the surface appears under it). Returns -1 only
  // when its area mask would be the seventeenth different one in this crowd.
  NavAgentId AddAgent(const glm::vec3& position, const NavAgentParams& params);
  void RemoveAgent(NavAgentId id);
  bool Has(NavAgentId id) const;
  int AgentCount() const;
  const NavAgentParams& Params(NavAgentId id) const;
  bool SetParams(NavAgentId id, const NavAgentParams& params);

  // Plans a path to the walkable point nearest target. False, leaving the old destination,
  // when the agent is off the surface or nothing walkable lies near target.
  bool SetDestination(NavAgentId id, const glm::vec3& target);
  void ResetPath(NavAgentId id);
  // A stopped agent brakes and stands, keeping its destination; Resume walks on.
  void Stop(NavAgentId id);
  void Resume(NavAgentId id);
  bool IsStopped(NavAgentId id) const;
  // Puts the agent at the walkable point nearest position (false if none is near) and plans
  // again to its destination from there.
  bool Warp(NavAgentId id, const glm::vec3& position);
  // Something else moved the agent's body (a push, a physics step): the agent follows along
  // the surface, keeping its path. A move of more than a couple of metres is a warp. An agent
  // off the surface goes along with its body and steps on where the ground comes near.
  bool MoveAgent(NavAgentId id, const glm::vec3& position);

  // One step of the crowd: plans waiting paths, steers and moves every agent by dt seconds.
  void Update(float dt);

  glm::vec3 Position(NavAgentId id) const;
  glm::vec3 Velocity(NavAgentId id) const;
  glm::vec3 DesiredVelocity(NavAgentId id) const;
  glm::vec3 Destination(NavAgentId id) const;  // on the surface; the position when none
  bool HasPath(NavAgentId id) const;
  bool PathPending(NavAgentId id) const;
  bool IsOnNavMesh(NavAgentId id) const;
  NavPathStatus PathStatus(NavAgentId id) const;
  // Along the path: 0 without a destination, the straight distance while the path is still
  // being planned, infinity when no path could be found.
  float RemainingDistance(NavAgentId id) const;

 private:
  struct Agent {
    bool used = false;
    int index = -1;  // in the Detour crowd
    NavAgentParams params;
    int filter = 0;
    float speedLimit = 0.0f;  // what Detour is told the top speed is this step
    bool hasDestination = false;
    unsigned int targetRef = 0;
    glm::vec3 target{0.0f};
    bool stopped = false;
    bool arrived = false;
    mutable std::uint64_t remainingStamp = 0;
    mutable float remaining = 0.0f;
  };

  Agent* Find(NavAgentId id);
  const Agent* Find(NavAgentId id) const;
  const dtCrowdAgent* Detour(const Agent& agent) const;
  int FilterFor(NavAreaMask mask);
  bool MakeCrowd(int capacity, float maxRadius);
  void Place(Agent& agent, const glm::vec3& position);
  void RequestTarget(Agent& agent);
  float MeasureRemaining(const Agent& agent) const;
  void SetSpeedLimit(Agent& agent, float limit);

  NavSurface& surface_;
  dtCrowd* crowd_ = nullptr;
  int capacity_ = 0;
  float maxRadius_ = 0.0f;
  std::vector<NavAreaMask> filterMasks_;
  std::vector<Agent> agents_;
  std::vector<NavAgentId> free_;
  std::uint64_t stamp_ = 1;
  std::uint64_t surfaceRevision_ = 0;
};

}  // namespace cc
