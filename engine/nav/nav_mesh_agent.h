#pragma once
// NavMeshAgent: a character that walks the scene's walkable surface. Give it a destination
// and the navigation system plans the way, steers it round the other agents and obstacles,
// and (with updatePosition and updateRotation) moves and turns its object once a frame,
// after the sequences and before the animation update.
//
// The agent joins the crowd when it is enabled, at its object's position, and leaves it when
// disabled. Calls on an agent that is disabled or not on the surface do nothing and answer
// as for a standing agent (no path, zero velocity, not on the surface).
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_surface.h"

namespace cc {

class NavigationSystem;

class NavMeshAgent : public Behaviour {
 public:
  // ---- Scene fields (read again every frame, so code may change them at any time) ----
  float speed = 3.5f;             // m/s top speed
  float acceleration = 8.0f;      // m/s², for speeding up and for braking
  float angularSpeed = 120.0f;    // deg/s the object turns toward its motion (updateRotation)
  float stoppingDistance = 0.0f;  // m short of the destination (along the path) it stops
  float radius = 0.5f;            // m, for keeping clear of other agents
  float height = 2.0f;            // m
  int areaMask = -1;              // the area types it may walk on (bit per area; -1 = all)
  bool updatePosition = true;     // the agent moves its object
  bool updateRotation = true;     // the agent turns its object to face its motion

  // ---- Destination and path ----
  // Plans a way to the walkable point nearest target. False (nothing changes) when the agent
  // is not on the surface or nothing walkable lies near target.
  bool SetDestination(Vector3 target);
  Vector3 destination() const;  // the point it walks to; its own position when it has none
  void ResetPath();
  bool hasPath() const;
  bool pathPending() const;
  NavPathStatus pathStatus() const;
  // Along the path; 0 without a path, the straight distance while the path is being planned.
  float remainingDistance() const;

  // ---- Stop and go ----
  bool isStopped() const;
  void SetIsStopped(bool stopped);
  void Stop() { SetIsStopped(true); }
  void Resume() { SetIsStopped(false); }

  // ---- Motion ----
  Vector3 velocity() const;
  Vector3 desiredVelocity() const;  // where it wants to go at what speed, others avoided
  Vector3 nextPosition() const;     // where the agent is (its object follows with updatePosition)
  bool isOnNavMesh() const;
  // Puts the agent (and, with updatePosition, its object) at the walkable point nearest
  // position; it then plans again to its destination. False when nothing walkable is near.
  bool Warp(Vector3 position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  NavAgentParams Params() const;
  NavCrowd* Crowd() const;  // places the agent first if it is not yet in the crowd

  bool joined_ = false;  // enabled and known to the system
  NavAgentId id_ = -1;   // in the crowd, once placed
  NavAgentParams sent_;         // what the crowd was last told
  Vector3 written_{0.0f};       // where the system last put the object
  bool hasDestination_ = false;  // kept so the agent can walk on after the surface is rebuilt
  Vector3 wanted_{0.0f};
  bool stopped_ = false;
};

}  // namespace cc
