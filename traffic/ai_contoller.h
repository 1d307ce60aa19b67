#pragma once
// The traffic manager of the city. Everything that lives in the traffic reaches it through
// `manager`: the vehicle and pedestrian templates, the limits and live counts of both, the
// two camera rigs, and `player`, the point every traffic distance is measured from (the
// character camera's object, which stays with the player on foot and at the wheel alike).
// Once a second it looks at the reload key and samples the frame rate for its overlay.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_file.h"

namespace cc {

class PlayerCamera;
class VehicleCamera;

class AIContoller : public Behaviour {
 public:
  static inline Ref<AIContoller> manager;

  bool showStatus = true;
  void ToggleStatus() { showStatus = !showStatus; }  // bound to a key in the scene
  int maxVehicles = 8;
  int maxHumans = 8;
  Ref<VehicleCamera> vehicleCamera;
  Ref<PlayerCamera> playerCamera;
  std::vector<std::shared_ptr<Prefab>> vehiclesPrefabs;
  std::vector<std::shared_ptr<Prefab>> humansPrefabs;
  int currentVehicles = 0;
  int currentHumans = 0;
  Ref<Transform> player;

  void Awake() override;
  void OnDestroy() override;
  void OnGUI() override;

  // The once-a-second housekeeping.
  void repeating();

  float fps() const { return fps_; }
  // The overlay's three lines, as drawn.
  std::string VehiclesLine() const;
  std::string HumansLine() const;
  std::string FpsLine() const;

 private:
  int frameCount = 0;
  float dt = 0;
  float fps_ = 0;
  float updateRate = 10;
};

}  // namespace cc
