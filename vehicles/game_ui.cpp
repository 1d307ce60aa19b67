#include "vehicles/game_ui.h"

#include <cmath>
#include <string>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gametypes/game_manager_base.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/vehicle_control.h"

namespace cc {

static const auto panelsRecord = Record<GameUI::Panels>("Panels")
                                     .Field("tachometer", &GameUI::Panels::tachometer)
                                     .Field("miniMap", &GameUI::Panels::miniMap)
                                     .Field("bigMap", &GameUI::Panels::bigMap)
                                     .Field("vehicleControl", &GameUI::Panels::vehicleControl)
                                     .Field("playerControl", &GameUI::Panels::playerControl);

static const auto mapRecord = Record<GameUI::MapUI>("MapUI")
                                  .Field("playerIcon", &GameUI::MapUI::playerIcon)
                                  .Field("miniMapView", &GameUI::MapUI::miniMapView)
                                  .Field("bigMapView", &GameUI::MapUI::bigMapView)
                                  .Field("mapPlane", &GameUI::MapUI::mapPlane);

static const auto vehicleRecord = Record<GameUI::VehicleUI>("VehicleUI")
                                      .Field("tachometerNeedle", &GameUI::VehicleUI::tachometerNeedle)
                                      .Field("barShiftGUI", &GameUI::VehicleUI::barShiftGUI)
                                      .Field("speedText", &GameUI::VehicleUI::speedText)
                                      .Field("gearText", &GameUI::VehicleUI::gearText);

static const auto registration = Register<GameUI>("GameUI")
                                     .Field("panels", &GameUI::panels)
                                     .Field("mapUI", &GameUI::mapUI)
                                     .Field("vehicleUI", &GameUI::vehicleUI)
                                     .Field("getOutBtn", &GameUI::getOutBtn)
                                     .Method("ShowVehicleUI", &GameUI::ShowVehicleUI)
                                     .Method("ShowBigMap", &GameUI::ShowBigMap)
                                     .Method("MapSize", &GameUI::MapSize);

// The traffic manager holds the vehicle camera; a HUD in a scene without one treats the
// player as on foot.
static VehicleCamera* TheVehicleCamera() {
  return AIContoller::manager ? AIContoller::manager->vehicleCamera.Get() : nullptr;
}

static void Show(const Ref<GameObject>& panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

// The read-out of a speed figure: truncated toward zero, so 59.9 reads 59 and -0.4 reads 0.
static std::string SpeedText(float speed) {
  if (!std::isfinite(speed)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(speed)));
}

void GameUI::Start() {
  if (mapUI.bigMapView) curPosBigMap.z = mapUI.bigMapView->transform().position().z;
  if (AIContoller::manager)
    if (PlayerCamera* rig = AIContoller::manager->playerCamera.Get()) {
      player = rig->target;
      camera = &rig->transform();
    }
}

void GameUI::Update() {
  // The map is a screen of its own: the panels wait until it is closed.
  if (panels.bigMap && panels.bigMap->activeSelf()) return;
  VehicleCamera* vehicleCamera = TheVehicleCamera();
  if (vehicleCamera && vehicleCamera->enabled()) {
    ShowVehicleUI();
    if (panels.vehicleControl) {
      panels.vehicleControl->SetActive(true);
      // Objectives that must be finished at the wheel of a car: leaving it is not offered.
      // A motorbike carries no VehicleControl and keeps the button.
      GameManagerBase* director = GameManagerBase::instance.Get();
      GameObject* active = director ? director->activePlayer.Get() : nullptr;
      if (active && active->GetComponent<VehicleControl>() && director->StayAtTheWheel()) Show(getOutBtn, false);
    }
    Show(panels.playerControl, false);
  } else {
    Show(panels.tachometer, false);
    Show(panels.vehicleControl, false);
    Show(panels.playerControl, true);
  }
}

void GameUI::ShowVehicleUI() {
  VehicleCamera* vehicleCamera = TheVehicleCamera();
  Transform* target = vehicleCamera ? vehicleCamera->target.Get() : nullptr;
  AIVehicleComponent = target ? target->gameObject().GetComponent<AIVehicle>() : nullptr;
  if (panels.tachometer && !panels.tachometer->activeSelf()) panels.tachometer->SetActive(true);
  // A followed object without a vehicle record leaves the gauges as they were.
  const AIVehicle* record = AIVehicleComponent.Get();
  if (!record) return;

  gearst = record->currentGear;
  if (Text* speed = vehicleUI.speedText.Get()) speed->text = SpeedText(record->vehicleSpeed);

  if (Text* gear = vehicleUI.gearText.Get()) {
    if (record->automaticGear) {
      // Standing still reads N whatever the box holds; rolling in gear 0 is reversing.
      if (gearst >= 1 && record->vehicleSpeed > 1) {
        gear->color = Color::Green();
        gear->text = std::to_string(gearst);
      } else if (record->vehicleSpeed > 1) {
        gear->color = Color::Red();
        gear->text = "R";
      } else {
        gear->color = Color::White();
        gear->text = "N";
      }
    } else if (record->neutralGear) {
      gear->color = Color::White();
      gear->text = "N";
    } else if (record->currentGear == 0) {
      gear->color = Color::Red();
      gear->text = "R";
    } else {
      gear->color = Color::Green();
      gear->text = std::to_string(record->currentGear);
    }
  }

  // 20 rpm a degree: idle rests the needle near the bottom of the dial, the limiter near
  // its right end.
  thisAngle = mathf::Clamp(record->motorRPM / 20 - 175, -180.0f, 90.0f);
  if (Image* needle = vehicleUI.tachometerNeedle.Get()) needle->transform().SetRotation(mathf::Euler(0, 0, -thisAngle));

  if (Image* bar = vehicleUI.barShiftGUI.Get()) bar->transform().SetLocalScale({record->powerShift / 100, 1, 1});
}

void GameUI::ShowBigMap(bool active) {
  Show(panels.vehicleControl, !active);
  Show(panels.playerControl, !active);
}

void GameUI::MapSize(float value) {
  if (Camera* view = mapUI.bigMapView.Get()) view->orthographicSize += value;
}

}  // namespace cc
