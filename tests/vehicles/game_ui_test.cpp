// The driving HUD: its gauges read from the driven vehicle's record, the panel switch that
// follows the vehicle camera, the get-out button of the car-only objectives, the big map
// that freezes the panels, and the real city's HUD driven through its own buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "missions/game_manager.h"
#include "support/temp_dir.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/game_control.h"
#include "vehicles/game_ui.h"

namespace cc {
namespace {

bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A HUD with every panel and gauge, the traffic manager's two camera rigs, and the
// director's record of who is driving which mission. The director's own start-up (story,
// calls, music) plays no part here, so it waits on a hidden object as the scene's director.
class DrivingHud : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* rigs = engine.CreateObject("Rigs");
    vehicleCamera = rigs->AddComponent<VehicleCamera>();
    vehicleCamera->SetEnabled(false);
    GameObject* traffic = engine.CreateObject("Traffic");
    traffic->SetActive(false);
    auto* manager = traffic->AddComponent<AIContoller>();
    manager->vehicleCamera = vehicleCamera;
    manager->playerCamera = rigs->AddComponent<PlayerCamera>();
    traffic->SetActive(true);

    GameObject* directorObject = engine.CreateObject("Director");
    directorObject->SetActive(false);
    director = directorObject->AddComponent<GameManager>();
    GameManager::instance = director;
    character = engine.CreateObject("Character");
    director->activePlayer = character;

    GameObject* canvas = engine.CreateObject("HUD");
    canvas->SetActive(false);
    canvas->AddComponent<Canvas>();
    hud = canvas->AddComponent<GameUI>();
    auto make = [&](const char* name, GameObject* parent, bool active) {
      GameObject* o = engine.CreateObject(name, &parent->transform());
      o->SetActive(active);
      return o;
    };
    tachometer = hud->panels.tachometer = make("Tachometer", canvas, false);
    vehicleControls = hud->panels.vehicleControl = make("VehicleControls", canvas, false);
    onFoot = hud->panels.playerControl = make("OnFootControls", canvas, false);
    bigMap = hud->panels.bigMap = make("BigMap", canvas, false);
    getOut = hud->getOutBtn = make("GetOut", vehicleControls, true);
    needle = hud->vehicleUI.tachometerNeedle = make("Needle", tachometer, true)->AddComponent<Image>();
    bar = hud->vehicleUI.barShiftGUI = make("Bar", tachometer, true)->AddComponent<Image>();
    speed = hud->vehicleUI.speedText = make("Speed", tachometer, true)->AddComponent<Text>();
    gear = hud->vehicleUI.gearText = make("Gear", tachometer, true)->AddComponent<Text>();
    mapView = hud->mapUI.bigMapView = make("BigMapView", bigMap, true)->AddComponent<Camera>();
    mapView->orthographic = true;
    mapView->orthographicSize = 120;
    canvas->SetActive(true);

    vehicle = engine.CreateObject("Vehicle");
    record = vehicle->AddComponent<AIVehicle>();
    engine.RunFrames(1);
  }
  void TearDown() override { GameManager::instance = nullptr; }

  // Sits the player in a vehicle as the hand-over leaves it: the vehicle camera follows it
  // and the vehicle is the active player.
  void Drive(GameObject* driven) {
    vehicleCamera->target = &driven->transform();
    vehicleCamera->SetEnabled(true);
    director->activePlayer = driven;
  }
  void Walk() {
    vehicleCamera->SetEnabled(false);
    director->activePlayer = character;
  }
  void OpenMap(bool open) {  // what the map buttons of the city do
    bigMap->SetActive(open);
    hud->ShowBigMap(open);
  }
  GameObject* Vehicle(const std::string& prefab) {
    return Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/" + prefab + ".json"), {0, 0.8f, 0}, mathf::Identity());
  }
  void ExpectDriving(bool driving) {
    EXPECT_EQ(tachometer->activeSelf(), driving);
    EXPECT_EQ(vehicleControls->activeSelf(), driving);
    EXPECT_EQ(onFoot->activeSelf(), !driving);
  }

  Engine engine;
  VehicleCamera* vehicleCamera = nullptr;
  GameManager* director = nullptr;
  GameObject* character = nullptr;
  GameUI* hud = nullptr;
  GameObject *tachometer = nullptr, *vehicleControls = nullptr, *onFoot = nullptr, *bigMap = nullptr,
             *getOut = nullptr;
  Image *needle = nullptr, *bar = nullptr;
  Text *speed = nullptr, *gear = nullptr;
  Camera* mapView = nullptr;
  GameObject* vehicle = nullptr;
  AIVehicle* record = nullptr;
};

TEST_F(DrivingHud, GearReadOutByGearboxAndSpeed) {
  struct Case {
    bool automatic, neutral;
    int gear;
    float speed;
    const char* text;
    Color color;
  };
  const std::vector<Case> cases = {
      {true, false, 0, 3, "R", Color::Red()},       // rolling in gear 0 is reversing
      {true, false, 2, 0.5f, "N", Color::White()},  // standing still, whatever the gear
      {true, false, 3, 40, "3", Color::Green()},
      {true, false, 1, 1, "N", Color::White()},     // exactly 1 is not rolling yet
      {true, true, 3, 40, "3", Color::Green()},     // the automatic box has no neutral
      {false, true, 3, 50, "N", Color::White()},    // manual neutral at any speed
      {false, false, 0, 0, "R", Color::Red()},
      {false, false, 4, 0, "4", Color::Green()},    // manual shows its gear standing still
  };
  Drive(vehicle);
  for (const Case& c : cases) {
    record->automaticGear = c.automatic;
    record->neutralGear = c.neutral;
    record->currentGear = c.gear;
    record->vehicleSpeed = c.speed;
    engine.RunFrames(1);
    const std::string what = std::string(c.automatic ? "automatic" : "manual") + " gear " + std::to_string(c.gear) +
                             " at " + std::to_string(c.speed);
    EXPECT_EQ(gear->text, c.text) << what;
    EXPECT_TRUE(SameColor(gear->color, c.color)) << what;
  }
}

TEST_F(DrivingHud, SpeedNeedleAndBoostBar) {
  Drive(vehicle);
  struct SpeedCase {
    float speed;
    const char* text;
  };
  for (const SpeedCase& c : std::vector<SpeedCase>{{59.9f, "59"}, {0.99f, "0"}, {120, "120"}, {-2.5f, "-2"}}) {
    record->vehicleSpeed = c.speed;
    engine.RunFrames(1);
    EXPECT_EQ(speed->text, c.text) << c.speed;
  }

  // The needle's turn is set in the screen's frame, whatever its parent is turned by.
  tachometer->transform().SetLocalEulerAngles({0, 0, 30});
  struct NeedleCase {
    float rpm, turn;  // turn: counter-clockwise on screen, degrees
  };
  for (const NeedleCase& c : std::vector<NeedleCase>{
           {0, 175}, {1000, 125}, {3500, 0}, {5300, -90}, {8000, -90}, {-200, 180}}) {
    record->motorRPM = c.rpm;
    engine.RunFrames(1);
    EXPECT_NEAR(mathf::DeltaAngle(c.turn, needle->transform().eulerAngles().z), 0, 1e-3f) << c.rpm << " rpm";
    EXPECT_NEAR(mathf::DeltaAngle(0, needle->transform().eulerAngles().x), 0, 1e-3f);
    EXPECT_NEAR(mathf::DeltaAngle(0, needle->transform().eulerAngles().y), 0, 1e-3f);
  }

  for (float reserve : {100.0f, 25.0f, 0.0f}) {
    record->powerShift = reserve;
    engine.RunFrames(1);
    EXPECT_EQ(bar->transform().localScale(), Vector3(reserve / 100, 1, 1)) << reserve;
  }
}

TEST_F(DrivingHud, PanelsFollowTheVehicleCamera) {
  ExpectDriving(false);
  Drive(vehicle);
  engine.RunFrames(1);
  ExpectDriving(true);
  Walk();
  engine.RunFrames(1);
  ExpectDriving(false);

  // A HUD without control panels, or a vehicle camera following nothing, switches what it has.
  hud->panels.vehicleControl = nullptr;
  hud->panels.playerControl = nullptr;
  vehicleCamera->target = nullptr;
  LogCapture log;
  vehicleCamera->SetEnabled(true);
  engine.RunFrames(2);
  EXPECT_TRUE(tachometer->activeSelf());
  vehicleCamera->SetEnabled(false);
  engine.RunFrames(1);
  EXPECT_FALSE(tachometer->activeSelf());
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST_F(DrivingHud, GetOutHiddenOnlyInACarDuringTheObjectivesKeptAtTheWheel) {
  struct Case {
    int level, objective;
    const char* prefab;
    bool hidden;
  };
  const std::vector<Case> cases = {
      {1, 0, "car", true},        {5, 0, "car", true},   {2, 1, "car", true},   {8, 1, "car", true},
      {1, 0, "jeep", true},       {1, 0, "motorbike", false},                    {8, 1, "motorbike", false},
      {1, 1, "car", false},       {5, 1, "car", false},  {2, 0, "car", false},  {8, 0, "car", false},
      {0, 0, "car", false},       {3, 1, "car", false},  {1, -1, "car", false},
  };
  for (const Case& c : cases) {
    getOut->SetActive(true);
    director->levelNum = c.level;
    director->objCount = c.objective;
    GameObject* driven = Vehicle(c.prefab);
    Drive(driven);
    engine.RunFrames(1);
    EXPECT_EQ(getOut->activeSelf(), !c.hidden) << c.prefab << " in mission " << c.level << " objective " << c.objective;
    Walk();
    Destroy(driven);
    engine.RunFrames(1);
  }

  // The rule looks at the active player, not at what the camera follows: until the car takes
  // over that role the button stays.
  director->levelNum = 1;
  director->objCount = 0;
  getOut->SetActive(true);
  GameObject* car = Vehicle("car");
  Drive(car);
  director->activePlayer = nullptr;
  engine.RunFrames(1);
  EXPECT_TRUE(getOut->activeSelf());
}

TEST_F(DrivingHud, HiddenGetOutStaysHiddenUntilTheDirectorShowsIt) {
  director->levelNum = 1;
  director->objCount = 0;
  Drive(Vehicle("car"));
  engine.RunFrames(1);
  ASSERT_FALSE(getOut->activeSelf());
  director->objCount = 1;  // past the objective, still at the wheel
  engine.RunFrames(1);
  EXPECT_FALSE(getOut->activeSelf());
  Walk();
  engine.RunFrames(1);
  EXPECT_FALSE(getOut->activeSelf());
  Drive(vehicle);
  engine.RunFrames(1);
  EXPECT_FALSE(getOut->activeSelf());
}

TEST_F(DrivingHud, OpenMapFreezesThePanelsUntilClosed) {
  Drive(vehicle);
  record->vehicleSpeed = 30;
  engine.RunFrames(1);
  ASSERT_EQ(speed->text, "30");
  OpenMap(true);
  EXPECT_FALSE(vehicleControls->activeSelf());
  EXPECT_FALSE(onFoot->activeSelf());

  Walk();  // leaving the car behind the map
  record->vehicleSpeed = 0;
  engine.RunFrames(3);
  EXPECT_TRUE(tachometer->activeSelf());
  EXPECT_FALSE(vehicleControls->activeSelf());
  EXPECT_FALSE(onFoot->activeSelf());
  EXPECT_EQ(speed->text, "30") << "the gauges wait too";

  OpenMap(false);
  engine.RunFrames(1);
  ExpectDriving(false);
}

TEST_F(DrivingHud, MapSizeAddsToTheMapViewsSize) {
  hud->MapSize(-10);
  EXPECT_FLOAT_EQ(mapView->orthographicSize, 110);
  hud->MapSize(25);
  EXPECT_FLOAT_EQ(mapView->orthographicSize, 135);
}

// The city's own HUD: the player walks to the parked car and gets in (as the scripted car
// visit does), then drives with the on-screen pedal and opens the map with its buttons.
class CityHud : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
  }
  void TearDown() override {
    GameControl::accelFwd = 0;
    GameControl::accelBack = 0;
    GameControl::steerAmount = 0;
    GameControl::brake = GameControl::shift = false;
    SetLogToStderr(true);
  }
  test::TempDir dir;
};

TEST_F(CityHud, SeatedTheTachometerShowsAndThePedalDrivesInTouchMode) {
  dir.Write("getin.jsonl",
            R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
            R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
            R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
            R"({"t": 4.5, "key": "F", "state": "down"})" "\n"
            R"({"t": 6.0, "key": "F", "state": "up"})" "\n"
            R"({"t": 6.0, "key": "W", "state": "up"})" "\n"
            R"({"t": 6.0, "key": "D", "state": "up"})" "\n");
  EngineOptions options;
  options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
  options.dataDir = dir.path() / "data";
  options.scriptFile = dir.path() / "getin.jsonl";
  Engine engine(options);
  ASSERT_EQ(engine.startupError(), "");
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  ASSERT_TRUE(engine.LoadSceneNow(*engine.FindScene("GamePlay"), error)) << error;
  GameObject* car = GameObject::Find("ParkedCar");
  GameObject* hudObject = GameObject::Find("HUD");
  ASSERT_TRUE(car && hudObject && GameControl::manager);
  GameUI* hud = hudObject->GetComponent<GameUI>();
  ASSERT_TRUE(hud && hud->panels.tachometer && hud->panels.vehicleControl && hud->panels.playerControl &&
              hud->panels.bigMap && hud->panels.miniMap && hud->mapUI.bigMapView && hud->vehicleUI.speedText &&
              hud->vehicleUI.gearText && hud->vehicleUI.tachometerNeedle && hud->vehicleUI.barShiftGUI);
  const auto runTo = [&](float second) {
    while (Time::time() < second) engine.Frame(1.0f / 60.0f);
  };

  runTo(2.5f);
  EXPECT_FALSE(hud->panels.tachometer->activeSelf());
  EXPECT_TRUE(hud->panels.playerControl->activeSelf());
  runTo(11.0f);
  ASSERT_EQ(GameManager::instance->activePlayer, car) << "seated in the parked car";
  EXPECT_TRUE(hud->panels.tachometer->activeSelf());
  EXPECT_TRUE(hud->panels.vehicleControl->activeSelf());
  EXPECT_FALSE(hud->panels.playerControl->activeSelf());
  EXPECT_EQ(hud->vehicleUI.speedText->text, "0");

  // Hold the GAS pedal where it is drawn, as a finger or the mouse would: the pedals are
  // drawn and pressable once the player picks the touch-style controls.
  ControlModeSetting::Set(ControlModeSetting::Touch);
  engine.Frame(1.0f / 60.0f);
  ASSERT_EQ(GameControl::manager->controlMode, ControlMode::touch);
  UISystem& ui = engine.System<UISystem>();
  GameObject* pedal = GameObject::Find("HUD/VehicleControls/Accelerate");
  ASSERT_TRUE(pedal);
  ui.Layout();
  std::optional<Rect> at = ui.ScreenRect(*pedal);
  ASSERT_TRUE(at);
  const Vector2 point{at->x + at->width / 2, at->y + at->height / 2};
  const Vector3 parked = car->transform().position();
  ui.PointerDown(point);
  EXPECT_EQ(GameControl::accelFwd, 1);
  runTo(14.0f);
  EXPECT_GT(mathf::Distance(car->transform().position(), parked), 5) << "the pedal drove the car";
  EXPECT_GT(std::stoi(hud->vehicleUI.speedText->text), 5);
  EXPECT_TRUE(SameColor(hud->vehicleUI.gearText->color, Color::Green()))
      << "in a forward gear: " << hud->vehicleUI.gearText->text;
  ui.PointerUp(point);
  EXPECT_EQ(GameControl::accelFwd, 0);

  // The map: its button opens the panel (and its camera), the zoom buttons change the view,
  // and closing it gives the driving panel back.
  Camera* mapView = hud->mapUI.bigMapView.Get();
  const float size = mapView->orthographicSize;
  EXPECT_FALSE(mapView->isActiveAndEnabled());
  ASSERT_TRUE(UI::ClickPath(engine, "HUD/MapButton"));
  runTo(14.2f);
  EXPECT_TRUE(hud->panels.bigMap->activeSelf());
  EXPECT_TRUE(mapView->isActiveAndEnabled());
  EXPECT_FALSE(hud->panels.vehicleControl->activeSelf());
  EXPECT_FALSE(hud->panels.miniMap->activeSelf());
  EXPECT_FALSE(UI::ClickPath(engine, "HUD/MapButton")) << "put away while the map is open";
  ASSERT_TRUE(UI::ClickPath(engine, "HUD/BigMap/ZoomIn"));
  EXPECT_FLOAT_EQ(mapView->orthographicSize, size - 100);
  ASSERT_TRUE(UI::ClickPath(engine, "HUD/BigMap/ZoomOut"));
  ASSERT_TRUE(UI::ClickPath(engine, "HUD/BigMap/ZoomOut"));
  EXPECT_FLOAT_EQ(mapView->orthographicSize, size + 100);
  // Dragged with the pointer, the city goes along with it: its camera slides the other way.
  const Vector3 over = mapView->transform().position();
  auto play = [&](const std::string& lines) {
    std::string error;
    auto script = InputScript::Parse(lines, "drag", error);
    ASSERT_TRUE(script) << error;
    engine.System<InputSystem>().PlayScript(std::move(*script));
    engine.Frame(1.0f / 60.0f);
  };
  play(R"({"t": 0, "mousePosition": [640, 360]})" "\n" R"({"t": 0, "key": "Mouse0", "state": "down"})" "\n");
  play(R"({"t": 0, "mousePosition": [740, 420]})" "\n");
  play(R"({"t": 0, "key": "Mouse0", "state": "up"})" "\n" R"({"t": 0, "mousePosition": [900, 100]})" "\n");
  const float perPixel = 2 * mapView->orthographicSize / mapView->pixelRect().height;
  EXPECT_NEAR(mapView->transform().position().x, over.x - 100 * perPixel, 0.01f);
  EXPECT_NEAR(mapView->transform().position().z, over.z + 60 * perPixel, 0.01f);
  ASSERT_TRUE(UI::ClickPath(engine, "HUD/BigMap/Close"));
  runTo(14.4f);
  EXPECT_FALSE(hud->panels.bigMap->activeSelf());
  EXPECT_TRUE(hud->panels.miniMap->activeSelf());
  EXPECT_TRUE(hud->panels.vehicleControl->activeSelf());
  EXPECT_FALSE(hud->panels.playerControl->activeSelf());
}

}  // namespace
}  // namespace cc
