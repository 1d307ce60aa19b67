#include "vehicles/game_control.h"

#include <algorithm>

#include "cameras/vehicle_camera.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas.h"
#include "gametypes/game_manager_base.h"
#include "player/player_controller.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/drive_vehicle.h"

namespace cc {

static const auto registration = Register<GameControl>("GameControl")
                                     .Field("controlMode", &GameControl::controlMode)
                                     .Field("getInVehicle", &GameControl::getInVehicle)
                                     .Field("drivingTimer", &GameControl::drivingTimer)
                                     .Field("touchControls", &GameControl::touchControls)
                                     .Method("VehicleAccelForward", &GameControl::VehicleAccelForward)
                                     .Method("VehicleAccelBack", &GameControl::VehicleAccelBack)
                                     .Method("VehicleSteer", &GameControl::VehicleSteer)
                                     .Method("VehicleHandBrake", &GameControl::VehicleHandBrake)
                                     .Method("VehicleShift", &GameControl::VehicleShift)
                                     .Method("Jumping", &GameControl::Jumping)
                                     .Method("Kick", &GameControl::Kick)
                                     .Method("Punch", &GameControl::Punch)
                                     .Method("CameraSwitch", &GameControl::CameraSwitch)
                                     .Method("GetInVehicle", &GameControl::GetInVehicle)
                                     .Method("GetOutVehicle", &GameControl::GetOutVehicle)
                                     .Method("GetPlayerVehicle", &GameControl::GetPlayerVehicle);

// Seconds a get-in or get-out request blocks the next one.
constexpr float kRequestCoolDown = 3;
// Seconds from the get-in request until the vehicle is the active player: by then the
// character has reached the handle and the door is opening.
constexpr float kHandOverDelay = 2;

static GameObject* ActivePlayer() {
  return GameManagerBase::instance ? GameManagerBase::instance->activePlayer.Get() : nullptr;
}

void GameControl::Awake() {
  manager = this;
  driving = false;
  ApplyControlModeSetting();
}

void GameControl::ApplyControlModeSetting() {
  settingsSeen_ = PlayerPrefs::Revision();
  controlMode = ControlModeSetting::Get() == ControlModeSetting::Touch ? ControlMode::touch : ControlMode::simple;
  ShowTouchControls();
}

void GameControl::ShowTouchControls() {
  // The kit is put away under a pause, win or lose screen, the big map and the settings.
  const InputSystem* input = InputSystem::Current();
  const bool show = controlMode == ControlMode::touch && !(input && input->ModalShown());
  for (const Ref<Canvas>& kit : touchControls) {
    if (kit && kit->enabled() != show) kit->SetEnabled(show);
  }
}

void GameControl::Start() {
  // The traffic manager holds the rigs; the bridge only needs the vehicle camera's views.
  if (AIContoller::manager) vehicleCamera = AIContoller::manager->vehicleCamera;
}

void GameControl::OnDestroy() {
  if (manager.Get() == this) manager = nullptr;
}

void GameControl::Update() {
  // The settings screen may change the mode at any time, also from the pause panel.
  if (PlayerPrefs::Revision() != settingsSeen_) ApplyControlModeSetting();
  ShowTouchControls();
  drivingTimer = std::max(0.0f, drivingTimer - Time::deltaTime());
  // The keyboard stands in for the pedals and the wheel; each value moves only when its key
  // goes down or comes up, so an on-screen control held meanwhile is not overwritten.
  if (Input::GetKeyDown(KeyCode::W)) accelFwd = 1;
  if (Input::GetKeyUp(KeyCode::W)) accelFwd = 0;
  if (Input::GetKeyDown(KeyCode::S)) accelBack = -1;
  if (Input::GetKeyUp(KeyCode::S)) accelBack = 0;
  if (Input::GetKeyDown(KeyCode::D)) steerAmount = 1;
  if (Input::GetKeyUp(KeyCode::D)) steerAmount = 0;
  if (Input::GetKeyDown(KeyCode::A)) steerAmount = -1;
  if (Input::GetKeyUp(KeyCode::A)) steerAmount = 0;
}

void GameControl::VehicleAccelForward(float amount) { accelFwd = amount; }
void GameControl::VehicleAccelBack(float amount) { accelBack = amount; }
void GameControl::VehicleSteer(float amount) { steerAmount = amount; }
void GameControl::VehicleHandBrake(bool HBrakeing) { brake = HBrakeing; }
void GameControl::VehicleShift(bool Shifting) { shift = Shifting; }
void GameControl::Jumping() { jump = true; }
// The melee buttons act through the character's own controller; these bindings stay empty.
void GameControl::Kick() {}
void GameControl::Punch() {}

void GameControl::CameraSwitch() {
  if (vehicleCamera) vehicleCamera->NextView();
}

void GameControl::GetInVehicle() {
  if (GameObject* player = ActivePlayer())
    if (auto* controller = player->GetComponent<PlayerController>())
      if (controller->shootModeStatus) controller->ShowShootingMode();
  if (drivingTimer == 0) {
    driving = true;
    drivingTimer = kRequestCoolDown;
  }
  Invoke(&GameControl::GetPlayerVehicle, kHandOverDelay);
}

void GameControl::GetOutVehicle() {
  if (drivingTimer != 0) return;
  driving = false;
  drivingTimer = kRequestCoolDown;
}

void GameControl::GetPlayerVehicle() {
  GameObject* player = ActivePlayer();
  if (!player) return;
  auto* drive = player->GetComponent<DriveVehicle>();
  // The chosen vehicle stays recorded after a visit; only a visit under way hands it over, so
  // a press away from any vehicle does not put the character's last car back in charge.
  if (!drive || !drive->m_AIVehicle || !(drive->gettingOnCar || drive->gettingOnBike)) return;
  GameObject& vehicle = drive->m_AIVehicle->gameObject();
  // One detector per vehicle, however often the hand-over is repeated (the director sees to it).
  GameManagerBase::instance->AddPlayerDetector(vehicle);
  GameManagerBase::instance->activePlayer = &vehicle;
  // The vehicle is now what the cameras follow; its pose moves with the physics steps only.
  if (auto* body = vehicle.GetComponent<Rigidbody>()) body->interpolation = RigidbodyInterpolation::None;
}

}  // namespace cc
