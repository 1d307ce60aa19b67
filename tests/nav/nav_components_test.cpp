// The navigation components in a headless engine: the surface built from a scene's sources
// (and cached), agents moving and turning their objects, obstacles cutting while they stand.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/navigation_system.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Leaves out y, so that small changes in height do not count as speed.
float Flat(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Answers for any area and accepts ground up to `within` away. A point just inside the rim of a
// hole therefore still counts as walkable, so probes that expect a hole must lie deeper than that.
bool Walkable(Vector3 p, float within = 0.3f) {
  NavMeshHit hit;
  return NavMesh::SamplePosition(p, hit, within, NavMesh::AllAreas);
}

// A floor whose top lies at y = 0.
GameObject* AddFloor(Engine& engine, Vector3 centre, Vector3 size, int area = 0) {
  GameObject* floor = engine.CreateObject("Floor");
  // The box is 0.5 thick whatever size.y says, so lowering its centre by half of that puts the top
  // at the given height. Callers pass 0 for size.y.
  floor->transform().SetPosition(centre + Vector3(0, -0.25f, 0));
  auto* source = floor->AddComponent<NavMeshSource>();
  source->size = Vector3(size.x, 0.5f, size.z);
  source->area = area;
  return floor;
}

// The object is placed before the agent is added, so the agent finds it at its starting point from
// the beginning.
NavMeshAgent* AddWalker(Engine& engine, Vector3 at) {
  GameObject* walker = engine.CreateObject("Walker");
  walker->transform().SetPosition(at);
  return walker->AddComponent<NavMeshAgent>();
}

// Distance on the ground from p to an unturned box around centre.
float DistanceToBox(Vector3 p, Vector3 centre, Vector3 size) {
  // Along each axis, only the part beyond the half size counts, and inside the box it is 0. For a
  // 2 by 10 box at the origin, the point (-3, 0) gives dx = 2 and dz = 0, so 2. The point (2, 6)
  // gives 1 and 1, so about 1.41.
  const float dx = std::max(std::abs(p.x - centre.x) - size.x * 0.5f, 0.0f);
  const float dz = std::max(std::abs(p.z - centre.z) - size.z * 0.5f, 0.0f);
  return std::sqrt(dx * dx + dz * dz);
}

// Writes a build list with two scenes: Yard, which has ground, a turned shed, a pond of another
// area, a barrier and a walker, and Bare, which has nothing to walk on. One source in Yard has an
// area number out of range on purpose.
class NavScenes : public ::testing::Test {
 protected:
  test::TempDir dir;
  EngineOptions options;
  void SetUp() override {
    dir.Write("build.json", R"({"scenes": [{"name": "Yard", "file": "yard.json"},
                                           {"name": "Bare", "file": "bare.json"}]})");
    dir.Write("yard.json", R"({"objects": [
      {"name": "Settings", "components": [{"type": "NavMeshBuildSettings", "agentRadius": 0.4, "voxelSize": 0.2}]},
      {"name": "Ground", "position": [0, -0.25, 0],
       "components": [{"type": "NavMeshSource", "size": [30, 0.5, 30]}]},
      {"name": "Shed", "position": [5, 1.5, 0], "rotation": [0, 45, 0],
       "components": [{"type": "NavMeshSource", "size": [4, 3, 4], "walkable": false}]},
      {"name": "Pond", "position": [-8, 0, 8],
       "components": [{"type": "NavMeshSource", "vertices": [[-2, 0, -2], [-2, 0, 2], [2, 0, 2], [2, 0, -2]],
                       "indices": [0, 1, 2, 0, 2, 3], "area": 3}]},
      {"name": "Bad", "components": [{"type": "NavMeshSource", "area": 40}]},
      {"name": "Barrier", "position": [0, 0, -8],
       "components": [{"type": "NavMeshObstacle", "center": [0, 1, 0], "size": [6, 2, 1],
                       "carveOnlyStationary": false, "carvingMoveThreshold": 0.2, "carvingTimeToStationary": 2}]},
      {"name": "Walker", "position": [-10, 0, 0],
       "components": [{"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 0.5, "areaMask": 1}]}]})");
    dir.Write("bare.json", R"({"objects": [{"name": "Nothing"}]})");
    options.assetsDir = dir.path();
    // The surface cache goes below the data folder. Keeping that in the test's own folder means
    // the first load finds no stored surface, while a second engine in the same test does.
    options.dataDir = dir.path() / "data";
  }
  // The asset root is static and outlives the engine, so it is set back before other tests run.
  void TearDown() override { Assets::SetRoot("assets"); }
  // The build list must be read first, because the result of FindScene is dereferenced. A failed
  // ASSERT leaves only this function, and the calling test goes on.
  static void Load(Engine& engine, const std::string& scene) {
    std::string error;
    ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine.LoadSceneNow(*engine.FindScene(scene), error)) << error;
  }
};

TEST_F(NavScenes, TheSceneSourcesMakeTheSurfaceWhichIsCachedForTheNextLoad) {
  {
    // The inner scope ends this engine before the second one starts, so the later load can share
    // nothing with it but the files.
    Engine engine(options);
    // Has to exist before the load, which is when the warning is logged.
    LogCapture log;
    Load(engine, "Yard");
    EXPECT_TRUE(log.Contains("NavMeshSource on Bad: area 40 is outside 0..31; left out of the walkable surface"));
    NavSurface& surface = engine.System<NavigationSystem>().Surface();
    EXPECT_FALSE(surface.BuildInfo().fromCache);
    EXPECT_EQ(surface.BuildInfo().cacheFile.parent_path(), options.dataDir / "navmesh");
    EXPECT_TRUE(std::filesystem::exists(surface.BuildInfo().cacheFile));
    EXPECT_NEAR(surface.Settings().agentRadius, 0.4f, 1e-6f);

    EXPECT_TRUE(Walkable({0, 0, 0}));
    EXPECT_FALSE(Walkable({5, 0, 0})) << "under the shed";
    // Half the diagonal of the 4 by 4 shed is 2.83, hence 5 + 2.83 = 7.83. Without the turn, the
    // hole would end at 7 plus the agent radius 0.4, and the probe at 7.2 would find ground 0.2
    // away, so this check fails if the rotation is ignored.
    EXPECT_FALSE(Walkable({5 + 2.2f, 0, 0})) << "the shed is turned 45 degrees: its corner reaches x = 7.83";
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({-8, 0.3f, 8}, hit, 0.5f, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, 1u << 3) << "the pond mesh is area 3";
    // The ground lies at the same height below the pond, yet a query for area 0 finds nothing
    // here: the pond's area replaces the ground's where they overlap.
    EXPECT_FALSE(NavMesh::SamplePosition({-8, 0.3f, 8}, hit, 0.5f, 1 << 0));
    auto* barrier = GameObject::Find("Barrier")->GetComponent<NavMeshObstacle>();
    EXPECT_FLOAT_EQ(barrier->carvingTimeToStationary, 2);
    EXPECT_TRUE(Walkable({2.5f, 0, -8}));
    // The hole is cut by an update, not by the load. The probe at x = 2.5 lies inside the barrier,
    // which reaches from -3 to 3, so it turns from walkable to not.
    engine.RunFrames(1);
    EXPECT_TRUE(barrier->isCarving()) << "it may cut at once, standing or not";
    EXPECT_FALSE(Walkable({2.5f, 0, -8}));
    // The hole ends about 0.5 + 0.4 = 0.9 from the barrier's middle line, so a point 1.5 away
    // stays free.
    EXPECT_TRUE(Walkable({2.5f, 0, -6.5f}));

    auto* walker = GameObject::Find("Walker")->GetComponent<NavMeshAgent>();
    EXPECT_FLOAT_EQ(walker->speed, 4);
    EXPECT_TRUE(walker->isOnNavMesh());
    // Area 0 only: the way to the far corner goes round the pond.
    ASSERT_TRUE(walker->SetDestination({-8, 0, 12}));
    engine.RunSeconds(8);
    EXPECT_LT(walker->remainingDistance(), 0.56f);
    EXPECT_LT(Flat(walker->velocity()), 0.05f);
    // The walker stops 0.5 short of z = 12, hence 11.5. The wide tolerance allows for the slanted
    // approach after rounding the pond.
    EXPECT_NEAR(walker->transform().position().z, 11.5f, 0.4f);

    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(*engine.FindScene("Bare"), error)) << error;
    EXPECT_FALSE(Walkable({0, 0, 0})) << "the next scene has no ground";
  }
  Engine again(options);
  Load(again, "Yard");
  EXPECT_TRUE(again.System<NavigationSystem>().Surface().BuildInfo().fromCache);
  EXPECT_FALSE(Walkable({5, 0, 0}));
  EXPECT_TRUE(Walkable({0, 0, 0}));
}

TEST(NavComponents, AnAgentWalksItsObjectAroundACarvedObstacleAndFacesItsWay) {
  Engine engine;
  AddFloor(engine, {0, 0, 0}, {30, 0, 30});
  GameObject* crate = engine.CreateObject("Crate");
  crate->transform().SetPosition({0, 1, 0});
  auto* obstacle = crate->AddComponent<NavMeshObstacle>();
  obstacle->size = Vector3(2, 2, 10);
  engine.RunSeconds(0.6f);
  ASSERT_TRUE(obstacle->isCarving()) << "standing still for half a second, it cuts";
  EXPECT_FALSE(Walkable({0, 0, 3}));

  NavMeshAgent* agent = AddWalker(engine, {-8, 0, 0});
  agent->stoppingDistance = 1;
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  // SetDestination only accepts the request. The path is worked out in the next update, so hasPath
  // is checked after a frame has run.
  EXPECT_TRUE(agent->pathPending());
  engine.RunFrames(1);
  EXPECT_FALSE(agent->pathPending());
  EXPECT_TRUE(agent->hasPath());
  // The straight way is 16 long. Going round the crate's end, about 5.4 to the side, takes two
  // legs of about 9.65, or 19.3 in all, so the limit of 18.8 rules out a path through the crate.
  EXPECT_GT(agent->remainingDistance(), 2 * std::sqrt(64.0f + 5.4f * 5.4f) - 0.5f) << "round the crate";
  Transform& t = agent->transform();
  Vector3 heading(0.0f);
  // Runs for at most ten seconds at 60 frames each and ends once the agent stands. The first 30
  // frames are exempt, because the agent is also slow while it is setting off.
  for (int i = 0; i < 60 * 10 && !(i > 30 && Flat(agent->velocity()) < 0.01f); ++i) {
    engine.RunFrames(1);
    // The direction is noted only above 1 m/s. Near standstill it would be mostly noise, and
    // normalizing a zero vector gives no usable result.
    if (Flat(agent->velocity()) > 1.0f) heading = glm::normalize(Vector3(agent->velocity().x, 0, agent->velocity().z));
    ASSERT_EQ(t.position(), agent->nextPosition()) << "updatePosition puts the object where the agent is";
    ASSERT_GT(DistanceToBox(t.position(), {0, 1, 0}, obstacle->size), agent->radius * 0.6f);
  }
  EXPECT_LT(agent->remainingDistance(), agent->stoppingDistance + 0.06f);
  // The stopping distance is 1, so the agent rests about that far short of its goal.
  EXPECT_NEAR(glm::distance(t.position(), Vector3(8, 0, 0)), 1.0f, 0.3f);
  EXPECT_GT(heading.x, 0.5f) << "came in from the west";
  EXPECT_GT(glm::dot(t.forward(), heading), std::cos(glm::radians(10.0f))) << "faces the way it last walked";
}

TEST(NavComponents, UpdatePositionAndUpdateRotationChooseWhatTheAgentMoves) {
  struct Case {
    bool updatePosition, updateRotation;
  };
  for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << "updatePosition " << c.updatePosition << ", updateRotation " << c.updateRotation);
    // A new engine for each case, so no agent or turned object is carried over.
    Engine engine;
    AddFloor(engine, {0, 0, 0}, {20, 0, 20});
    NavMeshAgent* agent = AddWalker(engine, {-5, 0, 0});
    agent->updatePosition = c.updatePosition;
    agent->updateRotation = c.updateRotation;
    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    engine.RunSeconds(1);
    const Vector3 p = agent->transform().position();
    EXPECT_GT(agent->nextPosition().x, -3) << "the agent itself walks either way";
    if (c.updatePosition) {
      EXPECT_EQ(p, agent->nextPosition());
    } else {
      // With updatePosition off, the object stays where it was and only nextPosition moves on.
      // Moving the object is then up to whoever owns it.
      EXPECT_EQ(p, Vector3(-5, 0, 0));
    }
    // A yaw of 0 faces +z, so walking along +x means a yaw of 90 degrees.
    const float yaw = agent->transform().eulerAngles().y;
    EXPECT_NEAR(yaw, c.updateRotation ? 90.0f : 0.0f, 1.0f);
  }
}

TEST(NavComponents, AnObjectMovedByOthersTakesItsAgentAlongAndThePathStays) {
  Engine engine;
  AddFloor(engine, {0, 0, 0}, {20, 0, 20});
  NavMeshAgent* agent = AddWalker(engine, {-6, 0, 0});
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  engine.RunSeconds(0.5f);
  // A shove of a metre sideways, as a collision would give it.
  const Vector3 at = agent->transform().position();
  // The object is moved directly, not through the agent. The agent has to notice on the next
  // frame, shift by the same metre and keep its path, and it must still reach the goal from there.
  agent->transform().SetPosition(at + Vector3(0, 0, 1));
  engine.RunFrames(1);
  EXPECT_NEAR(agent->nextPosition().z, 1.0f, 0.15f);
  EXPECT_FALSE(agent->pathPending()) << "followed, not re-planned";
  EXPECT_TRUE(agent->hasPath());
  engine.RunSeconds(4);
  EXPECT_LT(glm::distance(agent->transform().position(), Vector3(6, 0, 0)), 0.3f);

  // Time stands still with timeScale 0.
  ASSERT_TRUE(agent->SetDestination({-6, 0, 0}));
  Time::SetTimeScale(0);
  const Vector3 frozen = agent->transform().position();
  // Frames still run here, but no game time passes, so the new destination must not move the
  // object until the scale is back at 1.
  engine.RunFrames(30);
  EXPECT_EQ(agent->transform().position(), frozen);
  Time::SetTimeScale(1);
  engine.RunSeconds(1);
  EXPECT_LT(agent->transform().position().x, frozen.x - 1);
}

TEST(NavComponents, AnAgentAboveTheGroundStepsOnWhenItsObjectComesDown) {
  Engine engine;
  AddFloor(engine, {0, 0, 0}, {20, 0, 20});
  NavMeshAgent* robot = AddWalker(engine, {2, 12, 2});
  EXPECT_FALSE(robot->isOnNavMesh());
  // Off the surface, a destination is refused and not kept for later, so it has to be given again
  // after the landing.
  EXPECT_FALSE(robot->SetDestination({-5, 0, -5}));
  // Falling (the physics would move it), the agent goes along and lands with it.
  int landedAt = -1;
  // Falling 0.25 a frame from 12, the object would reach the ground after 48 frames, so 60 are
  // enough to land. Steps of 0.25 are exact in a float, which keeps the expected height simple.
  for (int i = 0; i < 60 && landedAt < 0; ++i) {
    robot->transform().SetPosition(robot->transform().position() - Vector3(0, 0.25f, 0));
    engine.RunFrames(1);
    if (robot->isOnNavMesh()) landedAt = i;
    if (landedAt < 0) {
      ASSERT_FLOAT_EQ(robot->transform().position().y, 12 - 0.25f * static_cast<float>(i + 1))
          << "the object is left alone while off the surface";
    }
  }
  ASSERT_GE(landedAt, 0);
  // The agent joins the surface when it is near enough, which may be a little above the ground, so
  // only an upper limit is checked.
  EXPECT_LT(robot->transform().position().y, 2.5f);
  EXPECT_NEAR(robot->nextPosition().x, 2, 0.1f);
  ASSERT_TRUE(robot->SetDestination({-5, 0, -5}));
  engine.RunSeconds(4);
  EXPECT_LT(glm::distance(robot->transform().position(), Vector3(-5, 0, -5)), 0.3f);
}

TEST(NavComponents, ADisabledAgentIgnoresCallsAndStartsAfreshWhenEnabled) {
  Engine engine;
  AddFloor(engine, {0, 0, 0}, {20, 0, 20});
  NavMeshAgent* agent = AddWalker(engine, {-6, 0, 0});
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  // Stopping keeps the destination. Resume below sets the agent walking without a second
  // SetDestination.
  agent->Stop();
  EXPECT_TRUE(agent->isStopped());
  engine.RunSeconds(0.5f);
  EXPECT_LT(agent->transform().position().x, -5.9f) << "stopped before it set off";
  agent->Resume();
  engine.RunSeconds(0.5f);
  EXPECT_GT(agent->transform().position().x, -5.5f);

  agent->SetEnabled(false);
  const Vector3 parked = agent->transform().position();
  // Called while the agent is disabled, so it must leave no trace: isStopped stays false now and
  // also after enabling.
  agent->Stop();
  EXPECT_FALSE(agent->isStopped());
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination({0, 0, 5}));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->velocity(), Vector3(0));
  engine.RunSeconds(0.5f);
  EXPECT_EQ(agent->transform().position(), parked);

  // Enabling puts the agent on the surface where its object stands. The old path is not taken up
  // again, so a caller has to set a new destination.
  agent->SetEnabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->isStopped());
  EXPECT_NEAR(glm::distance(agent->nextPosition(), parked), 0.0f, 0.25f);
}

TEST(NavComponents, AMovingObstacleCutsOnlyOnceItStandsUnlessToldOtherwise) {
  struct Case {
    bool onlyStationary;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.onlyStationary ? "carve only when stationary" : "carve while moving");
    Engine engine;
    AddFloor(engine, {0, 0, 0}, {40, 0, 40});
    GameObject* cart = engine.CreateObject("Cart");
    cart->transform().SetPosition({-10, 0.5f, 0});
    auto* obstacle = cart->AddComponent<NavMeshObstacle>();
    obstacle->size = Vector3(1.5f, 1, 1.5f);
    obstacle->carveOnlyStationary = c.onlyStationary;
    // Pushed along at 3 m/s for a second.
    for (int i = 0; i < 60; ++i) {
      // 60 steps of 0.05 take the cart from x = -10 to x = -7 in one second.
      cart->transform().SetPosition(cart->transform().position() + Vector3(0.05f, 0, 0));
      engine.RunFrames(1);
      if (c.onlyStationary) {
        ASSERT_FALSE(obstacle->isCarving()) << "frame " << i;
      }
    }
    // Drops the height to 0. The cart's centre is 0.5 up, beyond the 0.3 that Walkable searches,
    // so without this the spot would look blocked with or without a hole.
    const Vector3 at = cart->transform().position() * Vector3(1, 0, 1);
    EXPECT_EQ(!Walkable(at), !c.onlyStationary) << "a hole follows it only when it may cut while moving";
    // Just over the half second of standing still that the stationary case needs before it cuts.
    engine.RunSeconds(0.6f);
    EXPECT_TRUE(obstacle->isCarving());
    EXPECT_FALSE(Walkable(at));
    // The start is 3 away from the cart's final place, far outside its half width of 0.75, so only
    // a hole left behind could block it.
    EXPECT_TRUE(Walkable({-10, 0, 0})) << "no hole left where it started";

    obstacle->SetEnabled(false);
    // The hole is closed by the next update after the obstacle is disabled.
    engine.RunFrames(1);
    EXPECT_FALSE(obstacle->isCarving());
    EXPECT_TRUE(Walkable(at));
  }
}

TEST(NavComponents, TheFacadeAnswersForTheCurrentScene) {
  Engine engine;
  AddFloor(engine, {0, 0, 0}, {10, 0, 10});
  AddFloor(engine, {10, 0, 0}, {10, 0, 10}, 2);
  const NavMeshTriangulation t = NavMesh::CalculateTriangulation();
  ASSERT_FALSE(t.vertices.empty());
  Vector3 lo(1e9f), hi(-1e9f);
  for (const Vector3& v : t.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // The two floors cover x from -5 to 15, and the surface is drawn in by the agent radius at both
  // ends: -5 + 0.5 = -4.5 and 15 - 0.5 = 14.5.
  EXPECT_NEAR(lo.x, -4.5f, 0.3f);
  EXPECT_NEAR(hi.x, 14.5f, 0.3f);
  EXPECT_NE(std::find(t.areas.begin(), t.areas.end(), 2), t.areas.end());
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-3, 0, 0}, {13, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_FALSE(NavMesh::CalculatePath({-3, 0, 0}, {13, 0, 0}, 1 << 0, path)) << "area 2 is off limits";
  // The path still held the complete result from the call above, so a failed call must overwrite
  // its status.
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
  NavMeshHit hit;
  // The point is 3 above the area 2 floor, within the reach of 3.5. The nearest area 0 ground ends
  // around x = 5, some 7 away, so the same query for that area fails.
  EXPECT_TRUE(NavMesh::SamplePosition({12, 3, 0}, hit, 3.5f, 1 << 2));
  EXPECT_FALSE(NavMesh::SamplePosition({12, 3, 0}, hit, 3.5f, 1 << 0));
}

}  // namespace
}  // namespace cc
