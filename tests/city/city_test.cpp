// The generated city: the generator's output and its refusals, the street network it
// plans, and the city as the game loads it (ground under the roads, the walkable surface
// across the whole city, the sea, ground for a parachute to land on).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/collider.h"
#include "engine/render/map_picture.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "hostiles/enemy_robot_shooter.h"
#include "tools/citygen/city_plan.h"
#include "missions/game_manager.h"
#include "support/city_scene.h"
#include "support/run_game.h"
#include "support/temp_dir.h"
#include "tools/citygen/city_scene.h"
#include "traffic/ways_control.h"
#include "vehicles/vehicle_control.h"

namespace cc::city {
namespace {

// Fixed at compile time, so the tests that read from the source tree don't depend on the directory
// they are started in.
const std::filesystem::path kSource = CITYCALL_SOURCE_DIR;

// Binary mode keeps the bytes as they are on disk, which the comparison with the committed scenes
// needs. A file that can't be opened gives an empty string: JSON parsing then throws on it, and a
// byte comparison fails.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Plans the city afresh from the committed layout, not from the written scenes, so the tests on
// the loaded city can hold the two against each other. The checks are EXPECT because ASSERT can't
// be used in a function that returns a value; after a failure the caller still gets a plan,
// perhaps an empty one.
Plan CityPlan() {
  Layout layout;
  std::string error;
  EXPECT_TRUE(ReadLayout(nlohmann::json::parse(Read(kSource / "tools/citygen/layout.json")), layout, error)) << error;
  Plan plan;
  EXPECT_TRUE(MakePlan(layout, plan, error)) << error;
  return plan;
}

// The generator runs twice in one process, so state left over from the first run would show as a
// difference in the second. The texts are compared inside EXPECT_TRUE, since EXPECT_EQ would print
// both scenes in full on a mismatch.
TEST(CityGenerator, SameLayoutSameBytesAndTheCommittedFragmentsAreItsOutput) {
  const std::string layout = Read(kSource / "tools/citygen/layout.json");
  std::string city1, roads1, city2, roads2, error;
  ASSERT_TRUE(Generate(layout, city1, roads1, error)) << error;
  ASSERT_TRUE(Generate(layout, city2, roads2, error)) << error;
  EXPECT_TRUE(city1 == city2 && roads1 == roads2) << "two runs, same bytes";
  EXPECT_TRUE(city1 == Read(kSource / "assets/scenes/gameplay/city.json"))
      << "assets/scenes/gameplay/city.json is not what the generator writes: run build/tools/citygen";
  EXPECT_TRUE(roads1 == Read(kSource / "assets/scenes/gameplay/city_roads.json"))
      << "assets/scenes/gameplay/city_roads.json is not what the generator writes: run build/tools/citygen";

  // Guards against a generator that ignores its seed: that one would pass the repeat check above
  // too.
  nlohmann::json other = nlohmann::json::parse(layout);
  other["seed"] = 7;
  std::string city3, roads3;
  ASSERT_TRUE(Generate(other.dump(), city3, roads3, error)) << error;
  EXPECT_NE(city3, city1) << "another seed, another city";
}

// Each refusal is checked by its whole message, so a layout turned down for some other reason
// fails the test as well.
TEST(CityGenerator, RefusesALayoutItCannotHonourNamingTheLandmark) {
  const nlohmann::json base = nlohmann::json::parse(Read(kSource / "tools/citygen/layout.json"));
  struct Case {
    const char* change;  // a landmark of the layout, changed
    const char* message;
  };
  // These positions are chosen against the committed layout.json. The lighthouse at z = 640 is in
  // the sea because the quay ends at z = 600, and the second bank needs the first to stay near
  // (-50, 85). When the plaza, the bank, the quay or the land moves in the layout, the cases must
  // move with it.
  const Case cases[] = {
      {R"({"name": "Lighthouse", "id": "lighthouse", "position": [0, 640], "size": [10, 10], "height": 30})",
       "landmark \"Lighthouse\" lies in the sea (north of the quay at z = 600)"},
      {R"({"name": "Second Bank", "id": "bank2", "position": [-50, 85], "size": [20, 20], "height": 10})",
       "landmarks \"Bank\" and \"Second Bank\" overlap"},
      {R"({"name": "Kiosk", "id": "kiosk", "position": [40, -100], "size": [6, 6], "height": 3})",
       "landmark \"Kiosk\" stands in the plaza"},
      {R"({"name": "Far Barn", "id": "barn", "position": [900, 0], "size": [20, 20], "height": 8})",
       "landmark \"Far Barn\" lies outside the land"},
      {R"({"name": "Long Mall", "id": "mall", "position": [-300, 200], "size": [30, 20], "height": 8, "look": "mall"})",
       "landmark \"Long Mall\": look: unknown look \"mall\""},
  };
  // Each case adds its landmark to a fresh copy of the layout, so a refused landmark can't cause
  // the refusal of the next one.
  for (const Case& c : cases) {
    nlohmann::json layout = base;
    layout["landmarks"].push_back(nlohmann::json::parse(c.change));
    std::string city, roads, error;
    EXPECT_FALSE(Generate(layout.dump(), city, roads, error)) << c.change;
    EXPECT_EQ(error, c.message);
  }
  nlohmann::json street = base;
  street["park"] = nlohmann::json::array({-150, 150});
  std::string streetCity, streetRoads, streetError;
  EXPECT_FALSE(Generate(street.dump(), streetCity, streetRoads, streetError));
  EXPECT_EQ(streetError, "park: [-150, 150] lies on a street, not in a block");
  // With the sea starting at z = 600, a basin placed at z = 598 can't keep the 3 m the message
  // asks for.
  nlohmann::json wet = base;
  wet["harbour"]["basin"]["position"] = nlohmann::json::array({225, 598});
  std::string city, roads, error;
  EXPECT_FALSE(Generate(wet.dump(), city, roads, error));
  EXPECT_EQ(error, "harbour: the basin must lie on the quay, 3 m or more from the street and from the sea");
}

double SegmentDistance(P2 p, P2 a, P2 b) {
  const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t));
}

// Follows the links both ways: from a road to its two junctions, and from those back to the road.
// The 25 m limit holds between neighbouring nodes and also between the end nodes and their
// junctions, so there is no longer gap anywhere along a route.
TEST(CityPlan, EveryRoadRunsFromJunctionToJunctionWithNodesCloseEnough) {
  const Plan plan = CityPlan();
  ASSERT_GT(plan.roads.size(), 100u);
  int twoWay = 0, oneWay = 0, lit = 0;
  for (const Road& r : plan.roads) {
    // These two are ASSERT because the numbers index plan.junctions below; a negative one, cast to
    // size_t, would read far outside the vector.
    ASSERT_GE(r.fromJunction, 0);
    ASSERT_GE(r.toJunction, 0);
    EXPECT_NE(r.fromJunction, r.toJunction);
    ASSERT_GE(r.nodes.size(), 2u) << "road " << r.index << ": its far end must read as a number above 1";
    for (size_t i = 0; i + 1 < r.nodes.size(); ++i)
      EXPECT_LE(std::hypot(r.nodes[i + 1].x - r.nodes[i].x, r.nodes[i + 1].z - r.nodes[i].z), 25) << "road " << r.index;
    const Junction& from = plan.junctions[static_cast<size_t>(r.fromJunction)];
    const Junction& to = plan.junctions[static_cast<size_t>(r.toJunction)];
    // Road numbers start at 1, but a junction stores them from 0: road 7 must be found as 6 in the
    // slot of the side it claims to join.
    EXPECT_EQ(from.road[r.fromSide], r.index - 1);
    EXPECT_EQ(to.road[r.toSide], r.index - 1);
    EXPECT_LE(std::hypot(r.nodes.front().x - from.at.x, r.nodes.front().z - from.at.z), 25);
    EXPECT_LE(std::hypot(r.nodes.back().x - to.at.x, r.nodes.back().z - to.at.z), 25);
    (r.oneWay ? oneWay : twoWay)++;
  }
  for (const Junction& j : plan.junctions) {
    EXPECT_TRUE(j.Ends() == 3 || j.Ends() == 4) << "junction " << j.index << " has " << j.Ends() << " ends";
    lit += j.lights;
  }
  EXPECT_GT(oneWay, 10);
  EXPECT_GT(twoWay, 10);
  // Without the cast this would be an integer division, which gives 0 for any share below one.
  const double share = static_cast<double>(lit) / static_cast<double>(plan.junctions.size());
  EXPECT_TRUE(share > 0.35 && share < 0.65) << "about half the junctions run lights: " << share;
}

// Tests each footprint against each straight piece of each road's centre line, first for crossing
// it and then for coming nearer than half the road's width.
TEST(CityPlan, NoBuildingStandsOnARoadAndBlocksKeepTheirSizes) {
  const Plan plan = CityPlan();
  for (const Building& b : plan.buildings) {
    for (const Road& r : plan.roads) {
      for (size_t i = 0; i + 1 < r.points.size(); ++i) {
        // The nearest point of the footprint to the road's centre line stays off the carriageway.
        const P2 a = r.points[i], c = r.points[i + 1];
        // The piece's middle, moved to the nearest point of the footprint. It covers a piece
        // shorter than the wall it faces, where the corners alone would measure too far: beside a
        // wall from z = 0 to 40, a piece from z = 15 to 25 at 6 m is about 16 m from either
        // corner, but 6 m from this point.
        const P2 probe{std::clamp((a.x + c.x) / 2, b.foot.x0, b.foot.x1), std::clamp((a.z + c.z) / 2, b.foot.z0, b.foot.z1)};
        const double corner[4][2] = {{b.foot.x0, b.foot.z0}, {b.foot.x1, b.foot.z0}, {b.foot.x0, b.foot.z1}, {b.foot.x1, b.foot.z1}};
        double nearest = SegmentDistance(probe, a, c);
        for (auto& k : corner) nearest = std::min(nearest, SegmentDistance({k[0], k[1]}, a, c));
        // Relies on the pieces running along x or z: when the x values differ, the piece is taken
        // to lie at a.z for its whole length. The comparisons are strict, so a line exactly along
        // a wall doesn't count as crossing; the distance check below catches it with a distance of
        // 0.
        const bool crosses = a.x == c.x ? (a.x > b.foot.x0 && a.x < b.foot.x1 && std::max(a.z, c.z) > b.foot.z0 &&
                                           std::min(a.z, c.z) < b.foot.z1)
                                        : (a.z > b.foot.z0 && a.z < b.foot.z1 && std::max(a.x, c.x) > b.foot.x0 &&
                                           std::min(a.x, c.x) < b.foot.x1);
        ASSERT_FALSE(crosses) << b.name << " stands on road " << r.index;
        // The distance is to the centre line, so a road 10 m wide needs more than 5 m.
        ASSERT_GT(nearest, r.width / 2) << b.name << " reaches onto road " << r.index;
      }
    }
  }
  const Box2& land = plan.layout.land;
  EXPECT_GE(land.Width(), 1200);
  EXPECT_GE(land.Depth(), 1200);
  int blocks = 0, inRange = 0;
  for (const Block& b : plan.blocks) {
    if (b.kind != GroundKind::Block) continue;
    ++blocks;
    const double w = b.area.Width() + 10, d = b.area.Depth() + 10;  // centre line to centre line
    // Adds 1 for a block in range and 0 otherwise. An area of 70 by 100 m counts as 80 by 110 and
    // is in range; one of 30 by 100 counts as 40 by 110 and is too narrow.
    inRange += std::min(w, d) >= 50 && std::max(w, d) <= 160;
  }
  // Whole-number arithmetic: 99 blocks give 792 / 10 = 79, so at least 80 must be in range. A plan
  // without blocks fails too, since 0 is not above 0.
  EXPECT_GT(inRange, blocks * 8 / 10) << "most blocks are about 60 to 140 m";
}

// The city as the game loads it.
class LoadedCity : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> engine;
  // Loads the real GamePlay scene from the source tree's assets for each test. The build list is
  // read before FindScene, whose result is dereferenced at once. A failed ASSERT in SetUp makes
  // gtest skip the test body, so the tests can count on a loaded city.
  void SetUp() override {
    SetLogToStderr(false);
    EngineOptions options;
    options.assetsDir = kSource / "assets";
    engine = std::make_unique<Engine>(options);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("GamePlay"), error)) << error;
    engine->RunFrames(2);
  }
  // gtest calls this after a failed SetUp as well, so logging is turned on again either way. The
  // engine goes first, while logging is still off, which keeps its shutdown quiet.
  void TearDown() override {
    engine.reset();
    SetLogToStderr(true);
  }
};

// Compares the loaded scene with the plan: a ray straight down at each planned node must meet the
// ground within 5 cm of height 0, and the walkable surface must join far corners of the land.
TEST_F(LoadedCity, GroundUnderEveryRoadNodeAndTheWalkableSurfaceSpansTheCity) {
  const Plan plan = CityPlan();
  int checked = 0;
  for (const Road& r : plan.roads)
    for (const P2& n : r.nodes) {
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(Vector3(n.x, 0.5, n.z), Vector3(0, -1, 0), hit, 5)) << "road " << r.index;
      EXPECT_NEAR(hit.point.y, 0, 0.05) << "road " << r.index << " lies on the road surface";
      ++checked;
    }
  // Shows that the loops above really visited nodes; an empty plan would otherwise pass.
  EXPECT_GT(checked, 1000);

  // From the sidewalk at the south-west corner to the quay at the north-east.
  NavMeshHit a, b;
  const Box2& land = plan.layout.land;
  ASSERT_TRUE(NavMesh::SamplePosition(Vector3(land.x0 + 8, 0.2, land.z0 + 8), a, 5, NavMesh::AllAreas));
  // The goal is 30 m and 10 m in from the corner, the start 8 m each way. On land of 1200 by 1200
  // m that puts them about 1657 m apart in a straight line, so a path of 1500 m or less couldn't
  // have joined them.
  ASSERT_TRUE(NavMesh::SamplePosition(Vector3(land.x1 - 30, 0.2, land.z1 - 10), b, 5, NavMesh::AllAreas));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(a.position, b.position, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_GT(path.Length(), 1500) << "the walk goes round the blocks";
  // Across the middle too: from a block's sidewalk through crossings to the park.
  NavMeshHit c, d;
  ASSERT_TRUE(NavMesh::SamplePosition(Vector3(plan.start.x, 0.2, plan.start.z), c, 3, NavMesh::AllAreas));
  ASSERT_TRUE(NavMesh::SamplePosition(Vector3(plan.layout.park.x, 0.2, plan.layout.park.z), d, 5, NavMesh::AllAreas));
  ASSERT_TRUE(NavMesh::CalculatePath(c.position, d.position, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
}

// Walks the tree under o and appends to both lists without clearing them, so one pair of lists can
// gather several trees.
void Collect(GameObject& o, std::vector<WaysControl*>& junctions, std::vector<TrafficLight*>& posts) {
  if (auto* j = o.GetComponent<WaysControl>()) junctions.push_back(j);
  if (auto* p = o.GetComponent<TrafficLight>()) posts.push_back(p);
  for (Transform* c : o.transform().children()) Collect(c->gameObject(), junctions, posts);
}

// Collect starts only from objects without a parent, because it goes down to the children itself.
// Starting from a child too would list its post twice and break the count of exactly one post per
// way.
TEST_F(LoadedCity, EveryLitJunctionHasAPostWithThreeLampsAtEachEndItControls) {
  std::vector<WaysControl*> junctions;
  std::vector<TrafficLight*> posts;
  for (auto& o : engine->objects())
    if (!o->transform().parent()) Collect(*o, junctions, posts);
  ASSERT_GT(junctions.size(), 100u);
  int lit = 0;
  for (WaysControl* j : junctions) {
    EXPECT_TRUE(j->ways == 3 || j->ways == 4) << j->gameObject().name;
    if (!j->TCActive) continue;
    ++lit;
    // Lets the loop reach way1 to way4 by number. Only the first `ways` entries are looked at, so
    // a junction of three may leave way4 unset.
    const Ref<Transform>* ends[4] = {&j->way1, &j->way2, &j->way3, &j->way4};
    for (int k = 0; k < j->ways; ++k) {
      bool phased = false;
      // Each entry of trafficNumbers is a bit mask of the ways in one phase, with bit 0 for way1:
      // a mask of 5 (binary 101) holds way1 and way3.
      for (int mask : j->trafficNumbers) phased = phased || (mask >> k & 1);
      EXPECT_TRUE(phased) << j->gameObject().name << " way" << k + 1 << " is in a phase";
      int shown = 0;
      for (TrafficLight* p : posts)
        if (p->currentNode.Get() == ends[k]->Get() && p->redLight && p->yellowLight && p->greenLight) ++shown;
      // A post belongs to a way when both refer to the same node. A count of 0 means no post with
      // three lamps stands there, and 2 means it was placed twice.
      EXPECT_EQ(shown, 1) << j->gameObject().name << " way" << k + 1;
    }
  }
  EXPECT_GT(lit, static_cast<int>(junctions.size()) / 3);
}

// A robot dropped by parachute waits under its canopy until it touches "Ground": the street,
// a pavement, the plaza and the quay all are.
TEST_F(LoadedCity, ARobotDroppedOnAnyKindOfGroundLands) {
  const Plan plan = CityPlan();
  // One road node first, then the first block of each ground kind; the count of 4 below fails if
  // the plan lacks one of those kinds.
  std::vector<P2> spots = {plan.roads.front().nodes.front()};
  for (GroundKind kind : {GroundKind::Block, GroundKind::Plaza, GroundKind::Quay})
    for (const Block& b : plan.blocks)
      if (b.kind == kind) {
        // Clear of the buildings: a corner just inside the kerb, or the open middle of the plaza.
        spots.push_back(kind == GroundKind::Plaza ? b.area.Middle() : P2{b.area.x0 + 1.5, b.area.z0 + 1.5});
        break;
      }
  ASSERT_EQ(spots.size(), 4u);
  std::string error;
  auto prefab = Assets::Load<Prefab>("prefabs/hostiles/robot_parachute.json", error);
  ASSERT_TRUE(prefab) << error;
  std::vector<EnemyRobotShooter*> robots;
  for (const P2& at : spots)
    robots.push_back(Instantiate(*prefab, Vector3(at.x, 4, at.z), Quaternion(1, 0, 0, 0))->GetComponent<EnemyRobotShooter>());
  // The robots fall from 4 m together, so a single run of 4 s serves the four spots. `robots` and
  // `spots` share their order, which lets the messages name the spot.
  engine->RunSeconds(4);
  for (size_t i = 0; i < robots.size(); ++i) {
    EXPECT_TRUE(robots[i]->isOnGround) << "spot " << i << " at " << spots[i].x << ", " << spots[i].z;
    EXPECT_FALSE(robots[i]->transform().Find("Parachute")->gameObject().activeSelf()) << "spot " << i;
  }
}

TEST_F(LoadedCity, ACarDrivenIntoTheSeaStartsTheLevelOver) {
  const Plan plan = CityPlan();
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  // The reload destroys the car, leaving `car` and `body` dangling, but a Ref then tests false.
  // That is how the reload is seen, and why the new car is looked up by name afterwards.
  Ref<GameObject> before = car;
  auto* body = car->GetComponent<Rigidbody>();
  // At the end of the quay, going north at speed.
  body->SetPosition(Vector3(0, 0.8f, plan.layout.quay - 3));
  // At 15 m/s the 3 m to the edge take 0.2 s, which leaves most of the 3 s for the fall and the
  // reload.
  body->SetVelocity(Vector3(0, 0, 15));
  engine->RunSeconds(3);
  EXPECT_FALSE(before) << "the level was loaded again";
  GameObject* again = GameObject::Find("ParkedCar");
  ASSERT_TRUE(again);
  EXPECT_LT(again->transform().position().z, plan.layout.quay - 100) << "the new car waits at the start";
}

TEST_F(LoadedCity, TheMapPictureShowsTheStreetsTheBuildingsAndTheSea) {
  const Plan plan = CityPlan();
  MapPicture* map = engine->System<RenderSystem>().mapPicture();
  ASSERT_TRUE(map);
  const Texture& picture = *map->Picture();
  // Reads the picture's colour at a world position, each channel from 0 to 1. The pixels are four
  // bytes each, row by row, and the fourth byte is skipped. A coordinate of exactly 1 would give a
  // column equal to the width, one past the last, hence the clamp.
  auto at = [&](double x, double z) {
    const Vector2 uv = map->PictureUV(Vector3(x, 0, z));
    const int i = std::clamp(static_cast<int>(uv.x * picture.width), 0, picture.width - 1);
    const int j = std::clamp(static_cast<int>(uv.y * picture.height), 0, picture.height - 1);
    const std::uint8_t* p = &picture.pixels[(static_cast<size_t>(j) * picture.width + i) * 4];
    return Vector3(p[0], p[1], p[2]) / 255.0f;
  };
  auto brightness = [](Vector3 c) { return (c.r + c.g + c.b) / 3; };
  const Color ground = GameObject::Find("City/Ground/Ground")->GetComponent<MeshRenderer>()->color;

  // The colour of the ground object is the reference for road brightness, so recolouring the
  // ground doesn't upset the road checks.
  const float road = brightness(Vector3(ground.r, ground.g, ground.b));

  // A metre off the middle line, half way between two nodes away from the crossings, every
  // road shows the road surface.
  int roads = 0;
  for (const Road& r : plan.roads) {
    if (r.nodes.size() < 3) continue;  // short links between junctions are all crossings
    const P2 a = r.nodes[1], b = r.nodes[2];
    const double len = std::hypot(b.x - a.x, b.z - a.z);
    // The middle between the two nodes, moved 1 m at right angles to the road. From (0, 50) to (0,
    // 70) the direction is (0, 20) and the length 20, so the point read is (1, 60).
    const Vector3 lane = at((a.x + b.x) / 2 + (b.z - a.z) / len, (a.z + b.z) / 2 - (b.x - a.x) / len);
    EXPECT_NEAR(brightness(lane), road, 0.04) << "road " << r.index;
    ++roads;
  }
  EXPECT_GT(roads, 100);
  // A building's roof stands out from the street, and from the water.
  for (const Building& b : plan.buildings) {
    const Vector3 roof = at(b.foot.Middle().x, b.foot.Middle().z);
    EXPECT_GT(brightness(roof), road + 0.04f) << b.name;
    // A roof may be at most 0.1 bluer than it is red, while water below must be more than 0.15
    // bluer, so no colour can pass for both.
    EXPECT_LT(roof.b, roof.r + 0.1f) << b.name << " is not drawn as water";
  }
  // The sea beyond the quay is blue, and so is the dock basin.
  const Vector3 sea = at(0, plan.layout.quay + 30);
  EXPECT_GT(sea.b, sea.r + 0.15f);
  const Vector3 basin = at(plan.layout.basin.Middle().x, plan.layout.basin.Middle().z);
  EXPECT_GT(basin.b, basin.r + 0.15f);
}

// The dock basin is the sea water a driver reaches without going over the quay's edge: it
// drowns the driver (the lose screen), where the open sea starts the level over (above).
using CityAtTheWheel = test::CityScene;

// The script is fixed before the run, so the test fits its own steps around it: the player must be
// in the car before 15 s, and the car must stand at the basin before W goes down at 16 s. W is
// never released after that, so the car keeps driving.
TEST_F(CityAtTheWheel, ACarDrivenIntoTheDockBasinDrownsTheDriver) {
  // Walk to the car parked by the start and get in, as a player would.
  GameManager* gm = Start(R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
                          R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
                          R"({"t": 4.5, "key": "F", "state": "down"})" "\n"
                          R"({"t": 6.0, "key": "F", "state": "up"})" "\n"
                          R"({"t": 6.0, "key": "W", "state": "up"})" "\n"
                          R"({"t": 6.0, "key": "D", "state": "up"})" "\n"
                          R"({"t": 16.0, "key": "W", "state": "down"})" "\n");
  ASSERT_TRUE(gm);
  auto atTheWheel = [&] { return gm->activePlayer && gm->activePlayer->GetComponent<VehicleControl>(); };
  while (!atTheWheel() && engine->time().unscaledTime < 15) RunTo(engine->time().unscaledTime + 0.5);
  GameObject* car = gm->activePlayer.Get();
  ASSERT_TRUE(car && car->GetComponent<VehicleControl>()) << "the player is at the wheel";
  // Full health at the wheel shows that what is lost later was lost after this point.
  EXPECT_EQ(gm->playerHealth, 100);

  // On the quay, south of the basin, facing it; from 16 s the player drives on.
  RunTo(15.9);
  const Box2 basin = CityPlan().layout.basin;
  ASSERT_GT(basin.Width(), 0);
  auto* body = car->GetComponent<Rigidbody>();
  // 7 m south of the basin's edge, turned north and at rest, so that it is the player's own
  // driving that takes the car into the water.
  body->SetPosition(Vector3(basin.Middle().x, 0.95f, basin.z0 - 7));
  body->SetRotation(mathf::Euler(Vector3(0, 0, 0)));
  body->SetVelocity(Vector3(0, 0, 0));
  // If the level were loaded again, gm would dangle. The Ref tells the two outcomes apart and has
  // to be checked before gm is read.
  Ref<GameManager> director = gm;
  RunTo(engine->time().unscaledTime + 5);
  ASSERT_TRUE(director) << "the level was not started over";
  EXPECT_TRUE(gm->dead);
  EXPECT_LE(gm->playerHealth, 0);
  GameObject* lose = GameObject::Find("HUD/LoseScreen");
  ASSERT_TRUE(lose);
  EXPECT_TRUE(lose->activeInHierarchy()) << "the lose screen shows";
}

TEST_F(LoadedCity, ABodyFallenBelowTheWorldIsPutBackOnTheStreet) {
  // A car that went through the ground comes back on the street, upright and at rest.
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  auto* body = car->GetComponent<Rigidbody>();
  body->SetPosition(Vector3(-200, -40, 100));
  body->SetRotation(mathf::Euler(Vector3(80, 30, 0)));
  body->SetVelocity(Vector3(0, -110, 0));  // 400 km/h
  // At 110 m/s the car would be another 55 m down after this half second, so a height above the
  // street can only come from being put back.
  engine->RunSeconds(0.5f);
  const Vector3 back = car->transform().position();
  EXPECT_GT(back.y, 0.2f) << "above the street";
  EXPECT_LT(mathf::Distance(Vector3(back.x, 0, back.z), Vector3(-200, 0, 100)), 120) << "near where it was lost";
  EXPECT_LT(mathf::Angle(car->transform().up(), Vector3(0, 1, 0)), 15) << "on its wheels";

  // Anything else is put on the nearest walkable point.
  GameObject* crate = engine->CreateObject("Crate");
  crate->AddComponent<BoxCollider>();
  auto* crateBody = crate->AddComponent<Rigidbody>();
  crateBody->SetPosition(Vector3(300, -30, -300));
  // A plain body without vehicle parts takes the other way back. Its landing point is looked up
  // within 2 m of the walkable surface, then compared with the place it was lost, ignoring height.
  engine->RunFrames(3);
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition(crate->transform().position(), hit, 2, NavMesh::AllAreas))
      << "the crate stands on the walkable surface";
  EXPECT_LT(mathf::Distance(Vector3(hit.position.x, 0, hit.position.z), Vector3(300, 0, -300)), 80);
}

}  // namespace
}  // namespace cc::city

namespace cc::city {
namespace {

// A tiny network: two junctions joined by two roads of two nodes, and a spawner.
std::string SmallCity(const std::string& breakage) {
  // With an empty `breakage` the network is sound; each known name spoils one thing in it.
  // References read "#id/child", so "#r1/2" is the node named 2 under Road1. The edits below go by
  // position in the list (1 is JunctionB, 2 is Road1, 4 is the spawner), so a new object belongs
  // at the end. An unknown name changes nothing, and its case then fails because the city loads.
  nlohmann::json j = nlohmann::json::parse(R"({"objects": [
    {"id": "a", "name": "JunctionA", "components": [{"type": "WaysControl", "ways": 2, "way1": "#r1/1", "way2": "#r2/1"}]},
    {"id": "b", "name": "JunctionB", "position": [0, 0, 40],
     "components": [{"type": "WaysControl", "ways": 2, "way1": "#r1/2", "way2": "#r2/2"}]},
    {"id": "r1", "name": "Road1", "components": [{"type": "VehiclePath"}], "children": [
      {"name": "1", "layer": "RoadNode", "position": [-3, 0, 10], "components": [{"type": "Node", "previousNode": "#a", "nextNode": "#r1/2"}]},
      {"name": "2", "layer": "RoadNode", "position": [-3, 0, 30], "components": [{"type": "Node", "previousNode": "#r1/1", "nextNode": "#b"}]}]},
    {"id": "r2", "name": "Road2", "components": [{"type": "VehiclePath"}], "children": [
      {"name": "1", "layer": "RoadNode", "position": [3, 0, 10], "components": [{"type": "Node", "previousNode": "#a", "nextNode": "#r2/2"}]},
      {"name": "2", "layer": "RoadNode", "position": [3, 0, 30], "components": [{"type": "Node", "previousNode": "#r2/1", "nextNode": "#b"}]}]},
    {"name": "Spawner", "components": [{"type": "CreateAI", "nodeMask": ["RoadNode"]}]}]})");
  if (breakage == "unlinked node") j["objects"][2]["children"][1]["components"][0].erase("nextNode");
  if (breakage == "unset road end") j["objects"][1]["components"][0]["ways"] = 3;
  if (breakage == "spawner without nodes") j["objects"][4]["components"][0]["nodeMask"] = nlohmann::json::array({"Default"});
  return j.dump();
}

TEST(BrokenCity, TheGameRefusesRoadsItCannotDriveNamingWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"unlinked node", "city.json: Road1/2: Node.nextNode: not set: every road runs from a junction to a junction"},
      {"unset road end", "city.json: JunctionB: WaysControl.way3: not set, but ways is 3"},
      {"spawner without nodes",
       "city.json: Spawner: CreateAI.nodeMask: the spawner finds no node: no road node stands on these layers"},
  };
  test::TempDir dir;
  // The small city puts its nodes on the layer RoadNode, so the game's own layer list is copied
  // into the temporary assets.
  dir.Write("layers.json", Read(kSource / "assets/layers.json"));
  EngineOptions options;
  options.assetsDir = dir.path();
  Engine engine(options);
  dir.Write("city.json", SmallCity(""));
  // Loading the sound network first shows that the refusals below come from the breakage and not
  // from the network itself.
  SceneFile::Load(engine, "city.json");  // the sound network loads
  for (const auto& [breakage, message] : cases) {
    // The file keeps its name for each case, because the expected messages begin with it.
    dir.Write("city.json", SmallCity(breakage));
    try {
      SceneFile::Load(engine, "city.json");
      ADD_FAILURE() << breakage << ": loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // The engine above worked on the temporary directory, which is deleted when the test ends. The
  // asset root is static, so it is set back for whatever runs next in this process.
  Assets::SetRoot("assets");

  // The game itself stops with exit code 3 and the same line.
  const std::filesystem::path scene = dir.Write("broken_city.json", SmallCity("unset road end"));
  const test::GameRun run = test::RunGame({"--headless", "--scene", scene.string(), "--seconds", "1"});
  EXPECT_EQ(run.exitCode, 3) << run.output;
  // Searches for the message without its file name, since this scene is called broken_city.json.
  EXPECT_NE(run.output.find("JunctionB: WaysControl.way3: not set, but ways is 3"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace cc::city
