#pragma once
// The control bridge of the city: the on-screen driving controls write its shared values (kept
// in GameControlBase, where the modules below vehicles read them) and the drive models read
// them. A get-in or get-out request is accepted only once the cool-down has run out; two
// seconds after a get-in request the vehicle takes over the active-player role.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "gametypes/game_control_base.h"
#include "gametypes/singleton_ref.h"

#include <vector>

namespace cc {

class VehicleCamera;
class Canvas;

class GameControl : public GameControlBase {
 public:
  static inline SingletonRef<GameControl, GameControlBase> manager{GameControlBase::manager};

  Ref<GameObject> getInVehicle;      // the get-in button, shown near a door handle
  Ref<VehicleCamera> vehicleCamera;  // the traffic manager's, taken before the first frame
  float drivingTimer = 0;            // seconds before the next get-in / get-out is accepted
  // The on-screen kit's canvases (sticks, buttons, pedals): drawn and pressable only in
  // touch mode. The mode itself follows the player's setting (ControlModeSetting).
  std::vector<Ref<Canvas>> touchControls;
  unsigned settingsSeen_ = ~0u;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // The stored control mode, applied now (touch, or simple for keyboard, mouse and pads).
  void ApplyControlModeSetting();
  void ShowTouchControls();

  // Bound to the on-screen controls in the scene.
  void VehicleAccelForward(float amount);
  void VehicleAccelBack(float amount);
  void VehicleSteer(float amount);
  void VehicleHandBrake(bool HBrakeing);
  void VehicleShift(bool Shifting);
  void Jumping();
  void Kick();
  void Punch();
  void CameraSwitch();
  void GetInVehicle();
  void GetOutVehicle();
  void GetPlayerVehicle();
};

}  // namespace cc
