/*
 * Walks agents of a NavCrowd over small floors and checks where they go, how fast and how near to
 * each other. Each test lays out geometry, builds a surface from it, puts a crowd on that surface,
 * then adds agents and gives them destinations. Paths are found and steps are taken in Update, so
 * a new destination stays pending until the next call. Obstacles are edited on the surface rather
 * than the crowd, and cut the ground only once ApplyObstacleChanges has run. Limits carry some
 * slack for voxel rounding and the fixed time step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/nav/nav_crowd.h"
#include "nav_fixtures.h"

namespace cc {
namespace {

using navtest::AddFloor;
using navtest::BuildSurface;

constexpr float kStep = 1.0f / 60.0f;

// Ignores y, so small height changes of the voxel surface don't count as speed or distance.
float Flat(const glm::vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Steps the crowd until done() holds or the time runs out; returns the steps taken.
template <class Done>
int RunUntil(NavCrowd& crowd, float seconds, Done done) {
  // The cast drops the fraction, so float rounding can make a run one step shorter than its
  // nominal time.
  const int steps = static_cast<int>(seconds / kStep);
  for (int i = 0; i < steps; ++i) {
    crowd.Update(kStep);
    // Checked after the step, so a done() that first holds on the last step returns the same
    // number as running out of time. Callers therefore check the end state themselves.
    if (done()) return i + 1;
  }
  return steps;
}

// Distance on the ground from p to an unturned box's footprint (0 inside it).
float DistanceToBox(const glm::vec3& p, const NavObstacleBox& box) {
  // For p = (-8, 0, 0) and a box 2 m by 10 m at the origin, dx is 8 - 1 = 7 and dz is clamped from
  // -5 to 0, which gives 7 m.
  const float dx = std::max(std::abs(p.x - box.centre.x) - box.size.x * 0.5f, 0.0f);
  const float dz = std::max(std::abs(p.z - box.centre.z) - box.size.z * 0.5f, 0.0f);
  return std::sqrt(dx * dx + dz * dz);
}

TEST(NavCrowdWalk, GoesAroundAnObstacleAndStopsAtItsStoppingDistance) {
  // A 10 m long box stands (or is dropped) across the straight way from (-8, 0) to (8, 0).
  struct Case {
    const char* what;
    int dropAfterSteps;  // 0: there from the start
  };
  for (const Case& c : {Case{"standing there", 0}, Case{"dropped in on the way", 20}}) {
    SCOPED_TRACE(c.what);
    NavGeometry g;
    AddFloor(g, 0, 0, 30, 30);
    NavBuildSettings settings;
    settings.tileSize = 32;
    auto surface = BuildSurface(g, settings);
    ASSERT_TRUE(surface);
    // Covers x from -1 to 1 and z from -5 to 5, and stands on the floor with its top at y = 2.
    const NavObstacleBox box{{0, 1, 0}, {2, 2, 10}, 0};
    if (c.dropAfterSteps == 0) {
      surface->AddObstacle(box);
      surface->ApplyObstacleChanges();
    }
    // Declared after the surface it refers to, so it is destroyed first.
    NavCrowd crowd(*surface);
    NavAgentParams params;
    params.stoppingDistance = 1.0f;
    const NavAgentId id = crowd.AddAgent({-8, 0, 0}, params);
    ASSERT_TRUE(crowd.IsOnNavMesh(id));
    const glm::vec3 goal(8, 0, 0);
    ASSERT_TRUE(crowd.SetDestination(id, goal));
    EXPECT_TRUE(crowd.PathPending(id));
    crowd.Update(kStep);
    EXPECT_FALSE(crowd.PathPending(id));
    EXPECT_TRUE(crowd.HasPath(id));
    if (c.dropAfterSteps == 0) {
      NavPath path;
      ASSERT_TRUE(surface->CalculatePath(crowd.Position(id), goal, kNavAllAreas, path));
      // The crowd's figure follows the path round the box, so it is held to within 5 % of the
      // surface's own path.
      EXPECT_NEAR(crowd.RemainingDistance(id), path.Length(), path.Length() * 0.05f);
      // The detour must clear the box's half length of 5 m plus the 0.5 m agent radius: twice |(8,
      // 5.5)| is about 19.4 m, less 0.5 m of slack. The straight way would be only 16 m.
      EXPECT_GT(crowd.RemainingDistance(id), 2.0f * std::sqrt(64.0f + 5.5f * 5.5f) - 0.5f);
    }

    // One Update has already run, so counting starts at 1. This also keeps a dropAfterSteps of 0
    // from matching below and adding the box a second time.
    int step = 1;
    // The clearance check only means something once the box has cut the ground.
    bool cut = c.dropAfterSteps == 0;
    float lastRemaining = crowd.RemainingDistance(id);
    int remainingRises = 0;
    for (; step < 20 * 60; ++step) {
      if (step == c.dropAfterSteps) {
        surface->AddObstacle(box);
        EXPECT_GT(surface->ApplyObstacleChanges(), 0);
        cut = true;
      }
      crowd.Update(kStep);
      if (cut) {
        // The surface edge keeps the radius from the box, less what voxels and the outline
        // simplification (edgeMaxError, 1.3 voxels) shave off at corners.
        EXPECT_GT(DistanceToBox(crowd.Position(id), box), params.radius * 0.6f)
            << "at " << crowd.Position(id).x << ", " << crowd.Position(id).z << " after " << step;
      }
      const float remaining = crowd.RemainingDistance(id);
      // The 0.01 m margin keeps float jitter from counting as a rise.
      if (remaining > lastRemaining + 0.01f) ++remainingRises;
      lastRemaining = remaining;
      // The agent starts from rest, so a low speed in the first half second is not yet an arrival.
      if (step > 30 && Flat(crowd.Velocity(id)) < 0.01f) break;
    }
    // A box dropped on the way makes the route longer, so the distance may jump up then; with the
    // box there from the start it may not.
    EXPECT_LE(remainingRises, c.dropAfterSteps ? 2 : 0) << "the distance left should only shrink";
    // Without the break the loop leaves step at exactly 20 * 60, which fails here.
    EXPECT_LT(step, 20 * 60) << "never came to rest";
    EXPECT_LE(crowd.RemainingDistance(id), params.stoppingDistance + 0.06f);
    // A straight line will do, as the last metre before the goal is well clear of the box.
    const float short_ = glm::distance(crowd.Position(id), goal);
    EXPECT_GT(short_, params.stoppingDistance - 0.3f) << "ran past its stopping point";
    EXPECT_LT(short_, params.stoppingDistance + 0.3f);
    EXPECT_LT(Flat(crowd.DesiredVelocity(id)), 0.1f);
    EXPECT_TRUE(crowd.HasPath(id));
  }
}

TEST(NavCrowdWalk, StopBrakesAndHoldsTheAgentAndResumeWalksOn) {
  NavGeometry g;
  AddFloor(g, 0, 0, 30, 10);
  auto surface = BuildSurface(g);
  ASSERT_TRUE(surface);
  NavCrowd crowd(*surface);
  NavAgentParams params;
  params.speed = 3.0f;
  params.acceleration = 6.0f;
  const NavAgentId id = crowd.AddAgent({-12, 0, 0}, params);
  const glm::vec3 goal(12, 0, 0);
  ASSERT_TRUE(crowd.SetDestination(id, goal));
  // Reaching 3 m/s at 6 m/s² takes 0.5 s, so the agent is cruising by now and still far from its
  // goal.
  RunUntil(crowd, 1.5f, [] { return false; });
  ASSERT_NEAR(Flat(crowd.Velocity(id)), params.speed, 0.1f) << "up to speed before the stop";

  const glm::vec3 atStop = crowd.Position(id);
  crowd.Stop(id);
  EXPECT_TRUE(crowd.IsStopped(id));
  RunUntil(crowd, 1.0f, [] { return false; });
  EXPECT_LT(Flat(crowd.Velocity(id)), 0.01f);
  EXPECT_LT(Flat(crowd.DesiredVelocity(id)), 0.01f);
  // Braking from 3 m/s at 6 m/s² takes 0.75 m, give or take a step.
  const float braking = glm::distance(crowd.Position(id), atStop);
  EXPECT_GT(braking, 0.5f);
  // 0.75 m plus two steps of 0.05 m each, so 0.85 m.
  EXPECT_LT(braking, 0.75f + params.speed * kStep * 2);
  const glm::vec3 held = crowd.Position(id);
  const float remainingHeld = crowd.RemainingDistance(id);
  RunUntil(crowd, 0.5f, [] { return false; });
  EXPECT_LT(glm::distance(crowd.Position(id), held), 1e-3f);
  EXPECT_NEAR(crowd.RemainingDistance(id), remainingHeld, 1e-3f);
  EXPECT_NEAR(remainingHeld, glm::distance(held, goal), 0.2f);
  EXPECT_TRUE(crowd.HasPath(id)) << "a stopped agent keeps its path";

  crowd.Resume(id);
  EXPECT_FALSE(crowd.IsStopped(id));
  RunUntil(crowd, 0.3f, [] { return false; });
  // 0.3 s at 6 m/s² would give 1.8 m/s, so 1 m/s leaves room for a slow start.
  EXPECT_GT(Flat(crowd.Velocity(id)), 1.0f);
  // The agent is already moving here, so the low speed can't be mistaken for arrival on the first
  // step. About 20 m at 3 m/s takes some 7 s of the 15.
  RunUntil(crowd, 15.0f, [&] { return Flat(crowd.Velocity(id)) < 0.01f; });
  EXPECT_LT(glm::distance(crowd.Position(id), goal), 0.3f);
  EXPECT_LT(crowd.RemainingDistance(id), 0.1f);
}

TEST(NavCrowdWalk, AgentsPassEachOtherWithoutOverlapping) {
  // Head on in a corridor 3 m wide (2 m for their centres), and crossing in the open.
  struct Case {
    const char* what;
    float width;
    glm::vec3 fromA, toA, fromB, toB;
  };
  // In the first case the two lines are only 0.1 m apart; in the second both agents are 7 m from
  // the origin and would reach it together. Either pair would collide if neither gave way.
  const Case cases[] = {
      {"head on in a corridor", 3, {-8, 0, 0}, {8, 0, 0}, {8, 0, 0.1f}, {-8, 0, 0.1f}},
      {"crossing in the open", 20, {-7, 0, 0}, {7, 0, 0}, {0, 0, -7}, {0, 0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavGeometry g;
    AddFloor(g, 0, 0, 20, c.width);
    auto surface = BuildSurface(g);
    ASSERT_TRUE(surface);
    NavCrowd crowd(*surface);
    NavAgentParams params;
    params.radius = 0.4f;
    const NavAgentId a = crowd.AddAgent(c.fromA, params), b = crowd.AddAgent(c.fromB, params);
    ASSERT_TRUE(crowd.SetDestination(a, c.toA));
    ASSERT_TRUE(crowd.SetDestination(b, c.toB));
    float closest = 1e9f;
    RunUntil(crowd, 20.0f, [&] {
      // Sampled after every step, since the closest moment falls somewhere in the middle of the
      // run.
      closest = std::min(closest, Flat(crowd.Position(a) - crowd.Position(b)));
      return glm::distance(crowd.Position(a), c.toA) < 0.3f && glm::distance(crowd.Position(b), c.toB) < 0.3f;
    });
    // Touching agents are 0.8 m apart between centres; the factor allows a slight squeeze down to
    // 0.68 m.
    EXPECT_GT(closest, 2 * params.radius * 0.85f);
    EXPECT_LT(glm::distance(crowd.Position(a), c.toA), 0.3f);
    EXPECT_LT(glm::distance(crowd.Position(b), c.toB), 0.3f);
  }
}

TEST(NavCrowdWalk, AnAreaMaskKeepsTheAgentOnItsAreas) {
  // Area 0 on both sides; between them a strip of area 4, bridged by area 0 only at z > 6.
  NavGeometry g;
  AddFloor(g, -6, 0, 8, 20, 0);
  AddFloor(g, 6, 0, 8, 20, 0);
  // Spans z from -10 to 6, and the bridge below takes over from 6 to 10.
  AddFloor(g, 0, -2, 4, 16, 4);
  AddFloor(g, 0, 8, 4, 4, 0);
  auto surface = BuildSurface(g);
  ASSERT_TRUE(surface);
  NavCrowd crowd(*surface);
  NavAgentParams groundOnly;
  // One bit per area type, so this admits area 0 alone.
  groundOnly.areaMask = 1u << 0;
  NavAgentParams anywhere;
  const NavAgentId careful = crowd.AddAgent({-6, 0, 0}, groundOnly);
  const NavAgentId direct = crowd.AddAgent({-6, 0, -6}, anywhere);
  ASSERT_TRUE(crowd.SetDestination(careful, {6, 0, 0}));
  ASSERT_TRUE(crowd.SetDestination(direct, {6, 0, -6}));
  float carefulLowestZInStrip = 1e9f, directFarthestZ = 0;
  RunUntil(crowd, 20.0f, [&] {
    const glm::vec3 p = crowd.Position(careful), q = crowd.Position(direct);
    // Looks only at the middle 3 m of the 4 m strip, leaving out the seams where voxels blur the
    // border between areas.
    if (std::abs(p.x) < 1.5f) carefulLowestZInStrip = std::min(carefulLowestZInStrip, p.z);
    directFarthestZ = std::max(directFarthestZ, std::abs(q.z + 6));
    return glm::distance(p, glm::vec3(6, 0, 0)) < 0.3f && glm::distance(q, glm::vec3(6, 0, -6)) < 0.3f;
  });
  // Would also pass if the agent never entered the strip; the arrival check below rules that out.
  EXPECT_GT(carefulLowestZInStrip, 6.0f - 0.3f) << "crossed area 4";
  EXPECT_LT(directFarthestZ, 0.5f) << "an agent of all areas walks straight";
  EXPECT_LT(glm::distance(crowd.Position(careful), glm::vec3(6, 0, 0)), 0.3f);
  EXPECT_LT(glm::distance(crowd.Position(direct), glm::vec3(6, 0, -6)), 0.3f);
}

TEST(NavCrowdAgents, OnMeshPendingWarpAndPathStates) {
  NavGeometry g;
  AddFloor(g, 0, 0, 16, 16);
  AddFloor(g, 30, 0, 4, 4);  // an island out of reach
  auto surface = BuildSurface(g);
  ASSERT_TRUE(surface);
  NavCrowd crowd(*surface);
  // 20 m below the floor: the agent still gets a valid id, but has no ground to stand on.
  const NavAgentId id = crowd.AddAgent({0, -20, 0}, {});
  ASSERT_GE(id, 0);
  EXPECT_FALSE(crowd.IsOnNavMesh(id));
  EXPECT_FALSE(crowd.SetDestination(id, {3, 0, 3})) << "off the surface";
  crowd.Update(kStep);
  EXPECT_FALSE(crowd.IsOnNavMesh(id));
  EXPECT_FALSE(crowd.Warp(id, {50, 0, 50}));
  EXPECT_FALSE(crowd.IsOnNavMesh(id));

  // Starts 0.3 m above the floor, within reach of the surface, and is put down on it.
  ASSERT_TRUE(crowd.Warp(id, {3, 0.3f, 3}));
  EXPECT_TRUE(crowd.IsOnNavMesh(id));
  EXPECT_NEAR(crowd.Position(id).x, 3, 1e-3f);
  EXPECT_NEAR(crowd.Position(id).y, 0, 0.25f);
  EXPECT_FLOAT_EQ(crowd.RemainingDistance(id), 0) << "no destination yet";
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Invalid);

  ASSERT_TRUE(crowd.SetDestination(id, {-3, 0, -3}));
  EXPECT_TRUE(crowd.PathPending(id));
  EXPECT_FALSE(crowd.HasPath(id));
  // While the path is pending, the distance left is the straight line to the destination.
  EXPECT_NEAR(crowd.RemainingDistance(id), glm::distance(crowd.Position(id), crowd.Destination(id)), 1e-4f);
  crowd.Update(kStep);
  EXPECT_FALSE(crowd.PathPending(id));
  EXPECT_TRUE(crowd.HasPath(id));
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Complete);
  EXPECT_NEAR(crowd.RemainingDistance(id), glm::distance(crowd.Position(id), glm::vec3(-3, 0, -3)), 0.3f);
  EXPECT_GT(Flat(crowd.DesiredVelocity(id)), 3.0f);

  // The island is walkable, so the destination is accepted; that it can't be reached shows only in
  // the path status after the next Update.
  ASSERT_TRUE(crowd.SetDestination(id, {30, 0, 0}));
  crowd.Update(kStep);
  EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Partial);
  const glm::vec3 kept = crowd.Destination(id);
  EXPECT_FALSE(crowd.SetDestination(id, {100, 0, 100})) << "nothing walkable near it";
  // A refused destination must leave the earlier one in place.
  EXPECT_EQ(crowd.Destination(id), kept);

  // Ground cut away under the agent's feet puts it beside the hole.
  const glm::vec3 here = crowd.Position(id);
  surface->AddObstacle({here + glm::vec3(0, 1, 0), {1, 2, 1}, 0});
  surface->ApplyObstacleChanges();
  RunUntil(crowd, 0.2f, [] { return false; });
  EXPECT_TRUE(crowd.IsOnNavMesh(id));
  // More than 0.5 m along one axis means outside the 1 m wide box.
  EXPECT_GT(std::max(std::abs(crowd.Position(id).x - here.x), std::abs(crowd.Position(id).z - here.z)), 0.5f);

  crowd.ResetPath(id);
  EXPECT_FALSE(crowd.HasPath(id));
  EXPECT_FLOAT_EQ(crowd.RemainingDistance(id), 0);
  EXPECT_EQ(crowd.DesiredVelocity(id), glm::vec3(0));

  EXPECT_EQ(crowd.AgentCount(), 1);
  crowd.RemoveAgent(id);
  EXPECT_FALSE(crowd.Has(id));
  EXPECT_EQ(crowd.AgentCount(), 0);
  // An id that was removed gives false or zero values, not a stale agent's state.
  EXPECT_FALSE(crowd.SetDestination(id, {0, 0, 0}));
  EXPECT_EQ(crowd.Position(id), glm::vec3(0));
}

TEST(NavCrowdAgents, TheCrowdGrowsAndKeepsItsAgentsWalking) {
  NavGeometry g;
  AddFloor(g, 0, 0, 40, 40);
  auto surface = BuildSurface(g);
  ASSERT_TRUE(surface);
  // Made for 2 agents, so adding 40 forces it to grow.
  NavCrowd crowd(*surface, 2);
  std::vector<NavAgentId> ids;
  for (int i = 0; i < 40; ++i) {
    // Rows of ten, 2 m apart: i = 39 gives x = 0, z = -12. The integer division picks the row.
    const float x = -18.0f + static_cast<float>(i % 10) * 2.0f, z = -18.0f + static_cast<float>(i / 10) * 2.0f;
    NavAgentParams params;
    params.radius = i == 39 ? 1.5f : 0.5f;  // the last is wider than the crowd was made for
    ids.push_back(crowd.AddAgent({x, 0, z}, params));
    ASSERT_GE(ids.back(), 0);
    ASSERT_TRUE(crowd.SetDestination(ids.back(), {x, 0, z + 20}));
    // Lets the first 21 agents get under way, so the later additions must not disturb agents
    // already walking.
    if (i == 20) RunUntil(crowd, 0.5f, [] { return false; });
  }
  EXPECT_EQ(crowd.AgentCount(), 40);
  RunUntil(crowd, 20.0f, [] { return false; });
  int arrived = 0;
  for (NavAgentId id : ids) {
    EXPECT_TRUE(crowd.IsOnNavMesh(id));
    // Goals are packed 2 m apart, so an agent may be held off its exact spot by its neighbours.
    if (crowd.RemainingDistance(id) < 1.5f) ++arrived;
  }
  EXPECT_GE(arrived, 36) << "nearly all reach their goals despite the crowd";
}

}  // namespace
}  // namespace cc
