// Character figures: which pose a state's name stands for, and where the posed limbs end up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/desktop/figures.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/figure_look.h"
#include "engine/render/mesh_renderer.h"

namespace cc {
namespace {

// Several rows share text but must part ways: Falling is airborne while Fallen lies down, Hide is
// a pose while Hidden draws nothing, and CrouchIdle must crouch although it contains Idle. A layer
// prefix or trailing digit must not matter, and an empty name gives Idle.
TEST(FigurePose, StateNamesPickThePose) {
  const std::pair<const char*, FigurePose> cases[] = {
      {"Walk", FigurePose::Walk},          {"Base Layer.Run", FigurePose::Run},
      {"Sprint", FigurePose::Run},         {"CrouchIdle", FigurePose::Crouch},
      {"Falling", FigurePose::Airborne},   {"Jump", FigurePose::Airborne},
      {"Fallen", FigurePose::Fallen},      {"Dead", FigurePose::Fallen},
      {"Punch2", FigurePose::Punch},       {"Kick", FigurePose::Kick},
      {"AimPistol", FigurePose::Aim},      {"PhoneCall", FigurePose::Phone},
      {"Driving", FigurePose::Seated},     {"BikeRide", FigurePose::OnBike},
      {"Idle", FigurePose::Idle},          {"", FigurePose::Idle},
      {"Reload", FigurePose::Reload},      {"RobotReload", FigurePose::Reload},
      {"Hide", FigurePose::Hide},          {"TakeCover", FigurePose::Hide},
      {"Look", FigurePose::Look},          {"RobotElectricuted", FigurePose::Shocked},
      {"Hidden", FigurePose::Hidden},      {"RobotDead", FigurePose::Fallen},
      {"RobotShoot", FigurePose::Aim},     {"RobotWalk", FigurePose::Walk},
  };
  for (const auto& [name, pose] : cases) EXPECT_EQ(FigurePoseFromStateName(name), pose) << name;
}

// Wraps a list of drawn shapes and finds limbs by shape kind, side and position, since the shapes
// carry no limb names here. Of builds at the identity matrix, so positions are in the figure's own
// space. It also works on collected shapes through Body{f}, provided they hold one figure standing
// at x = 0, because the sign of x decides left or right.
struct Body {
  std::vector<ShapeDraw> shapes;
  static Body Of(FigurePose pose, float t) {
    Body b;
    BuildFigure(Matrix4(1), PoseJoints(pose, t), FigureColors{}, 0, b.shapes);
    return b;
  }
  // Column 3 of the world matrix is its translation, so this is the shape's origin and ignores its
  // size.
  Vector3 At(size_t i) const { return Vector3(shapes[i].world[3]); }
  float Top() const {
    float top = -1e9f;
    for (size_t i = 0; i < shapes.size(); ++i) top = std::max(top, At(i).y);
    return top;
  }
  // The lowest limb segment on one side (x < 0 left): the shin.
  Vector3 Shin(bool left) const { return Lowest(left, true); }
  // The highest-reaching outer arm segment on one side: the forearm is the last capsule.
  Vector3 Forearm(bool left) const {
    // Each match overwrites the last one, so the result depends on the order in which BuildFigure
    // emits capsules; no height is compared. With no capsule on that side it stays at zero.
    Vector3 best(0);
    for (size_t i = 0; i < shapes.size(); ++i)
      if (shapes[i].shape == MeshShape::Capsule && (At(i).x < 0) == left) best = At(i);
    return best;
  }

 private:
  Vector3 Lowest(bool left, bool) const {
    // The huge starting y lets the first capsule on the side win. If there is none, this value
    // comes back, so a height check that expects a raised limb would pass on an empty figure.
    Vector3 best(0, 1e9f, 0);
    for (size_t i = 0; i < shapes.size(); ++i)
      if (shapes[i].shape == MeshShape::Capsule && (At(i).x < 0) == left && At(i).y < best.y) best = At(i);
    return best;
  }
};

bool BuildsNothing(const FigureJoints& joints) {
  std::vector<ShapeDraw> shapes;
  BuildFigure(Matrix4(1), joints, FigureColors{}, 0, shapes);
  return shapes.empty();
}

TEST(FigurePose, WalkCycleSwapsTheLeadingLeg) {
  for (FigurePose pose : {FigurePose::Walk, FigurePose::Run}) {
    // The two times catch opposite halves of the stride, with the left leg ahead at 0.25 and the
    // right at 1.75. Larger z is forward, and the 0.1 margin asks for a real step rather than a
    // rounding difference.
    const Body quarter = Body::Of(pose, 0.25f), threeQuarters = Body::Of(pose, 1.75f);
    EXPECT_GT(quarter.Shin(true).z, quarter.Shin(false).z + 0.1f);
    EXPECT_GT(threeQuarters.Shin(false).z, threeQuarters.Shin(true).z + 0.1f);
  }
  // Standing still, the feet are side by side.
  const Body idle = Body::Of(FigurePose::Idle, 0.3f);
  EXPECT_NEAR(idle.Shin(true).z, idle.Shin(false).z, 1e-4f);
}

TEST(FigurePose, BodyPosesMoveTheFigureAsExpected) {
  const float standing = Body::Of(FigurePose::Idle, 0).Top();
  EXPECT_NEAR(standing, 1.71f, 0.05f);  // the head's middle on a 1.8 figure
  // Both limits are relative to the standing height: with the head at about 1.71, sitting must
  // bring it below roughly 1.36 and crouching below 1.41.
  EXPECT_LT(Body::Of(FigurePose::Seated, 0).Top(), standing - 0.35f);
  EXPECT_LT(Body::Of(FigurePose::Crouch, 0).Top(), standing - 0.3f);
  const Body fallen = Body::Of(FigurePose::Fallen, 0);
  EXPECT_LT(fallen.Top(), 0.5f);  // lying on the ground
  // Arms: a punch reaches forward at its middle and is drawn back at its start; aiming
  // holds the gun hand out at shoulder height; the phone hand is up at the head.
  EXPECT_GT(Body::Of(FigurePose::Punch, 0.5f).Forearm(false).z, 0.35f);
  EXPECT_LT(Body::Of(FigurePose::Punch, 0.0f).Forearm(false).z, 0.3f);
  const Vector3 aim = Body::Of(FigurePose::Aim, 0).Forearm(false);
  EXPECT_GT(aim.z, 0.4f);
  EXPECT_GT(aim.y, 1.3f);
  EXPECT_GT(Body::Of(FigurePose::Phone, 0).Forearm(false).y, 1.35f);
  // Shin returns the lowest capsule on the side, so this requires the whole right leg's capsules
  // to be above 0.4, not just the foot end.
  EXPECT_GT(Body::Of(FigurePose::Kick, 0.5f).Shin(false).y, 0.4f);
}

TEST(FigurePose, AnUpperLayerPoseKeepsTheLegs) {
  const FigureJoints walk = PoseJoints(FigurePose::Walk, 0.25f);
  // The first argument supplies the legs and the second the arms. The checks compare for exact
  // equality because joints should be taken over unblended.
  const FigureJoints both = WithArmsOf(walk, PoseJoints(FigurePose::Phone, 0));
  EXPECT_EQ(both.hip[0], walk.hip[0]);
  EXPECT_EQ(both.knee[1], walk.knee[1]);
  EXPECT_EQ(both.elbow[1], PoseJoints(FigurePose::Phone, 0).elbow[1]);
}

class FigureScene : public ::testing::Test {
 protected:
  FigureScene() {
    // The asset root is static and so outlasts a single test. It has to be set before Character
    // loads a controller by relative path.
    Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
    GameObject* cam = engine.CreateObject("Camera");
    // Six units back and facing +z, so characters at the origin are in view and one at z = -20 is
    // behind the camera.
    cam->transform().SetPosition({0, 1, -6});
    camera = cam->AddComponent<Camera>();
  }
  Animator* Character(const std::string& name, Vector3 at) {
    GameObject* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    auto* a = o->AddComponent<Animator>();
    std::string error;
    a->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/walker.json", error);
    // A failed load is reported here with its reason, but the animator is still returned and the
    // calling test carries on.
    EXPECT_TRUE(a->runtimeAnimatorController) << error;
    return a;
  }
  Engine engine;
  Camera* camera = nullptr;
};

TEST_F(FigureScene, CharactersGetFiguresSeenByTheCamerasThatShowThem) {
  Animator* walker = Character("Walker", {0, 0, 0});
  Character("Behind", {0, 0, -20});  // behind the camera
  Animator* boxed = Character("Boxed", {2, 0, 0});
  boxed->gameObject().AddComponent<MeshRenderer>();  // draws its own shape
  engine.RunFrames(1);
  std::vector<ShapeDraw> figures = CollectFigures(engine, engine.System<RenderSystem>().Frame());
  // Three characters stand in the scene but Boxed should add nothing, leaving two figures of the
  // same default build. An odd total fails the check below: 25 shapes would give 12 each, and 24
  // is not 25.
  const size_t perFigure = figures.size() / 2;
  ASSERT_GT(perFigure, 10u);
  ASSERT_EQ(figures.size(), perFigure * 2);
  // Figures come out in creation order here, so the front shape belongs to Walker and the back one
  // to Behind.
  EXPECT_EQ(figures.front().seenBy, 1u);
  EXPECT_EQ(figures.back().seenBy, 0u);

  // Off the camera's culling mask: drawn for nobody.
  walker->gameObject().layer = 9;
  // Clears bit 9 alone and leaves the other layers visible. The figure is still collected
  // afterwards; just its seenBy drops to 0.
  camera->cullingMask.value = ~(1u << 9);
  engine.RunFrames(1);
  figures = CollectFigures(engine, engine.System<RenderSystem>().Frame());
  EXPECT_EQ(figures.front().seenBy, 0u);
}

TEST_F(FigureScene, ALookPicksTheBuildAndAHiddenStateDrawsNothing) {
  Animator* person = Character("Person", {0, 0, 0});
  engine.RunFrames(1);
  // Counted before the look is added, as the baseline that the robot build has to exceed.
  const size_t personShapes = CollectFigures(engine, engine.System<RenderSystem>().Frame()).size();
  auto* look = person->gameObject().AddComponent<FigureLook>();
  look->build = FigureBuild::Robot;
  look->accent = {0, 1, 0, 1};
  engine.RunFrames(1);
  std::vector<ShapeDraw> robot = CollectFigures(engine, engine.System<RenderSystem>().Frame());
  EXPECT_GT(robot.size(), personShapes);  // plates, visor, lamp, antenna and a gun
  EXPECT_TRUE(std::any_of(robot.begin(), robot.end(), [](const ShapeDraw& d) { return d.color == Color{0, 1, 0, 1}; }));
  // With no capsules in a robot, Body's Shin and Forearm find nothing to measure on it.
  EXPECT_TRUE(std::none_of(robot.begin(), robot.end(), [](const ShapeDraw& d) { return d.shape == MeshShape::Capsule; }));
  // A switched-off animator (a robot under its canopy) holds its pose and is still drawn.
  person->SetEnabled(false);
  engine.RunFrames(1);
  EXPECT_EQ(CollectFigures(engine, engine.System<RenderSystem>().Frame()).size(), robot.size());
  EXPECT_TRUE(BuildsNothing(PoseJoints(FigurePose::Hidden, 0)));
  // A gunman's figure goes when he dies (his ragdoll takes its place).
  Destroy(&person->gameObject());
  GameObject* gunman = engine.CreateObject("Gunman");
  gunman->AddComponent<CapsuleCollider>();
  auto* anim = gunman->AddComponent<Animator>();
  anim->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/gunman.json");
  engine.RunFrames(2);
  EXPECT_FALSE(CollectFigures(engine, engine.System<RenderSystem>().Frame()).empty());
  anim->SetTrigger("Dead");
  // Setting the trigger doesn't change the figure by itself; the animator needs frames to act on
  // it and reach the new state.
  engine.RunFrames(2);
  // The list can be empty only because the earlier person was destroyed too; its figure would
  // otherwise still be counted.
  EXPECT_TRUE(CollectFigures(engine, engine.System<RenderSystem>().Frame()).empty());
}

TEST_F(FigureScene, AnAnimatedMarkerIsNoCharacter) {
  // A bobbing objective marker: it has a "Run" state, but it neither walks nor stands.
  const auto dir = std::filesystem::temp_directory_path() / "citycall_figure_test";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, which flushes the file before Load
  // reads it.
  std::ofstream(dir / "marker.json") << R"({"parameters": [{"name": "RunNow", "type": "bool"}],
    "layers": [{"name": "Base Layer", "defaultState": "Run",
                "states": [{"name": "Idle", "length": 1}, {"name": "Run", "length": 1, "loop": true}]}]})";
  Assets::SetRoot(dir);
  std::string error;
  auto marker = Assets::Load<AnimatorController>("marker.json", error);
  // Restored ahead of the ASSERT, which returns from the test on failure, and before Character
  // needs walker.json from the real assets.
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
  ASSERT_TRUE(marker) << error;
  GameObject* o = engine.CreateObject("Objective");
  o->AddComponent<Animator>()->runtimeAnimatorController = marker;
  engine.RunFrames(1);
  EXPECT_TRUE(CollectFigures(engine, engine.System<RenderSystem>().Frame()).empty());
  // A control: once a true character is added the list fills, so the empty result above came from
  // the marker and not from a collector that finds nothing.
  Character("Walker", {0, 0, 0});
  engine.RunFrames(1);
  EXPECT_FALSE(CollectFigures(engine, engine.System<RenderSystem>().Frame()).empty());
  std::filesystem::remove_all(dir);
}

TEST_F(FigureScene, SpeedAndSwitchParametersPoseTheBody) {
  Animator* a = Character("Walker", {0, 0, 0});
  engine.RunFrames(1);
  // Adds the fore-and-aft and height differences between the shins, so a stride counts whether the
  // legs are spread or one is lifted. It relies on Walker being alone at x = 0.
  auto shins = [&] {
    std::vector<ShapeDraw> f = CollectFigures(engine, engine.System<RenderSystem>().Frame());
    Body b{f};
    return std::abs(b.Shin(true).z - b.Shin(false).z) + std::abs(b.Shin(true).y - b.Shin(false).y);
  };
  // Measured rather than taken as zero, so the stride check compares against this controller's own
  // standing pose.
  const float standing = shins();
  a->SetFloat("Forward", 1.0f);
  engine.RunSeconds(0.3f);  // a quarter stride into the run
  EXPECT_GT(shins(), standing + 0.2f);
  a->SetFloat("Forward", 0.0f);
  a->SetBool("AttendCall", true);
  engine.RunFrames(1);
  std::vector<ShapeDraw> f = CollectFigures(engine, engine.System<RenderSystem>().Frame());
  // Uses the same height limit as the direct Phone pose check, this time reached through the
  // AttendCall parameter, the animator state and the collected figure.
  EXPECT_GT(Body{f}.Forearm(false).y, 1.35f);  // phone at the ear
}

}  // namespace
}  // namespace cc
