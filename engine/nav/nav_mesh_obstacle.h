#pragma once
// NavMeshObstacle: a box that cuts a hole in the walkable surface while it is enabled, so
// agents plan and steer around it. The box is given in the object's own space (centre and
// size, scaled with the object) and turns with the object's yaw.
//
// Cutting rebuilds surface tiles, so a moving obstacle (a character, a car) does not cut
// while it moves: with carveOnlyStationary it cuts once it has stood still for
// carvingTimeToStationary seconds, and lifts its hole again when it moves on. Without it the
// hole follows every move of more than carvingMoveThreshold. A move is how far the box's
// farthest corner went, so turning on the spot counts too.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/nav/nav_surface.h"

namespace cc {

class NavigationSystem;

class NavMeshObstacle : public Behaviour {
 public:
  Vector3 center{0.0f};                 // local
  Vector3 size{1.0f};                   // local, full size
  bool carveOnlyStationary = true;
  float carvingMoveThreshold = 0.1f;     // m a corner of the box must move to count as moving
  float carvingTimeToStationary = 0.5f;  // s of game time

  // The box as it stands in the world now.
  NavObstacleBox WorldBox() const;
  // Whether its hole is cut into the surface at the moment.
  bool isCarving() const { return carveId_ > 0; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  int carveId_ = 0;            // the surface's obstacle id while cut
  NavObstacleBox carved_;      // where the hole is
  NavObstacleBox rest_;        // where it last came to rest
  double restSince_ = -1.0;    // game time it came to rest there (-1: not seen yet)
};

}  // namespace cc
