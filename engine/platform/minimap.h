#pragma once
// The minimap overlay. The overlay is told which object is the player; every object that
// should show on the map carries a MinimapMarker, and taking that component away (or
// hiding its object) takes the object off the map. The overlay works out where each
// marker sits on the round map around the player for the renderer to draw.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"

namespace cc {

class MinimapMarker : public Behaviour {
 public:
  std::string icon = "marker";     // which picture the map draws
  Color color{1, 0.85f, 0, 1};
  float size = 1;                  // relative to the map's standard icon
  bool clampToEdge = true;         // out of range: pinned to the rim (else not drawn)

  // Takes the object off the map: destroys its marker, if it has one.
  static void Remove(GameObject* object);

  void OnEnable() override;
  void OnDisable() override;
};

struct MinimapBlip {
  Ref<MinimapMarker> marker;
  Vector2 position{0, 0};  // map units: the player at 0, the rim at length 1, +y ahead
  bool atEdge = false;     // farther than the map reaches, pinned to the rim
  std::string icon;
  Color color;
  float size = 1;
};

struct MinimapView {
  bool hasPlayer = false;
  Vector3 centre{0, 0, 0};  // the player's world position
  float heading = 0;        // the player's yaw in degrees
  float worldRadius = 0;
  std::vector<MinimapBlip> blips;  // in the order the markers came onto the map
};

class MinimapOverlay : public Behaviour {
 public:
  Ref<GameObject> player;       // the map's centre; the game sets it when the player changes
  float worldRadius = 120;      // world units from the centre to the rim
  bool rotateWithPlayer = true; // the player's forward points up the map

  void SetPlayer(GameObject* object) { player = object; }
  MinimapView View() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cc
