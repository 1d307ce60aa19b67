#pragma once
// The driving HUD of the city. Each frame it picks the control panel the player sees: the
// on-foot controls, or the driving controls with the tachometer while the vehicle camera is
// on. At the wheel it fills the gauges from the driven vehicle's record (speed, gear letter
// and colour, rev needle, boost bar) and hides the get-out button during the objectives
// that must be finished in the car; the director brings that button back when the mission
// ends. While the full-screen map is open the HUD leaves both control panels hidden.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"

namespace cc {

class AIVehicle;
class Camera;
class Image;
class Text;

class GameUI : public Behaviour {
 public:
  struct Panels {
    Ref<GameObject> tachometer;      // the gauge cluster, shown while driving
    Ref<GameObject> miniMap;
    Ref<GameObject> bigMap;          // the full-screen map; its buttons open and close it
    Ref<GameObject> vehicleControl;  // the driving controls (may be absent)
    Ref<GameObject> playerControl;   // the on-foot controls (may be absent)
  };
  struct MapUI {
    Ref<GameObject> playerIcon;
    Ref<Camera> miniMapView;
    Ref<Camera> bigMapView;  // orthographic: the zoom buttons change its size
    Ref<Transform> mapPlane;
  };
  struct VehicleUI {
    Ref<Image> tachometerNeedle;
    Ref<Image> barShiftGUI;  // the boost reserve, scaled from its left end
    Ref<Text> speedText;
    Ref<Text> gearText;
  };

  static inline Ref<GameObject> instPlayerIcon;  // one icon for every HUD; nothing uses it yet
  Panels panels;
  MapUI mapUI;
  VehicleUI vehicleUI;

 private:
  Ref<Transform> player;  // what the character camera orbits, taken before the first frame
  Ref<Transform> camera;  // the character camera's own object
  int gearst = 0;         // the gear shown
  float thisAngle = -150; // the rev needle's angle in degrees
  Ref<AIVehicle> AIVehicleComponent;  // the record of the vehicle the vehicle camera follows
  Vector3 curPosBigMap{0, 0, 0};      // z: where the big-map camera stood at start

 public:
  Ref<GameObject> getOutBtn;

  void Start() override;
  void Update() override;

  // Fills the gauges from the driven vehicle's record.
  void ShowVehicleUI();
  // Bound to the map's open and close buttons: the control panels stay hidden while it is
  // open. The map panel itself is switched by the buttons.
  void ShowBigMap(bool active);
  // Bound to the map's zoom buttons: a negative value zooms in.
  void MapSize(float value);
};

}  // namespace cc
