/*
 * Registers the minimap components' fields and works out where each marker falls on a round map
 * centred on the player. Both components enter PlatformSystem's lists in OnEnable and leave them
 * in OnDisable. View reads the markers back from there on each call and caches nothing, so its
 * result is a snapshot of that moment.
 */
#include "engine/platform/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/platform/platform_system.h"

namespace cc {

static const auto markerRegistration = Register<MinimapMarker>("MinimapMarker")
                                           .Field("icon", &MinimapMarker::icon)
                                           .Field("color", &MinimapMarker::color)
                                           .Field("size", &MinimapMarker::size)
                                           .Field("clampToEdge", &MinimapMarker::clampToEdge);

static const auto overlayRegistration = Register<MinimapOverlay>("MinimapOverlay")
                                            .Field("player", &MinimapOverlay::player)
                                            .Field("worldRadius", &MinimapOverlay::worldRadius)
                                            .Field("rotateWithPlayer", &MinimapOverlay::rotateWithPlayer);

void MinimapMarker::Remove(GameObject* object) {
  if (object == nullptr) return;
  if (MinimapMarker* marker = object->GetComponent<MinimapMarker>()) Destroy(marker);
}

void MinimapMarker::OnEnable() { gameObject().engine().System<PlatformSystem>().Add(*this); }
void MinimapMarker::OnDisable() { gameObject().engine().System<PlatformSystem>().Remove(*this); }

void MinimapOverlay::OnEnable() { gameObject().engine().System<PlatformSystem>().Add(*this); }
void MinimapOverlay::OnDisable() { gameObject().engine().System<PlatformSystem>().Remove(*this); }

MinimapView MinimapOverlay::View() const {
  MinimapView view;
  view.worldRadius = worldRadius;
  GameObject* centre = player.Get();
  if (centre == nullptr) return view;  // no player yet: nothing to place the map around
  view.hasPlayer = true;
  view.centre = centre->transform().position();
  view.heading = centre->transform().eulerAngles().y;

  // Left-handed, Y up: a yaw of h turns forward (+Z) toward +X, so the player's forward on
  // the ground is (sin h, cos h) and its right (cos h, -sin h).
  const float yaw = rotateWithPlayer ? glm::radians(view.heading) : 0.0f;
  // With rotation off, yaw is 0, so ahead is (0, 1) and right is (1, 0): world +Z stays up the
  // map.
  const Vector2 ahead(std::sin(yaw), std::cos(yaw));
  const Vector2 right(std::cos(yaw), -std::sin(yaw));
  // The floor keeps the divisions below defined for a zero or negative radius; view.worldRadius
  // still carries the raw field.
  const float reach = std::max(worldRadius, 1e-3f);

  for (MinimapMarker* marker : gameObject().engine().System<PlatformSystem>().Markers()) {
    const Vector3 offset = marker->transform().position() - view.centre;
    const Vector2 ground(offset.x, offset.z);
    // Height is ignored. With radius 120, heading 90 and a marker 60 units toward +X, ahead is (1,
    // 0) and the marker lands at (0, 0.5), straight up the map.
    Vector2 onMap(glm::dot(ground, right) / reach, glm::dot(ground, ahead) / reach);
    const float distance = glm::length(onMap);
    const bool atEdge = distance > 1.0f;
    if (atEdge) {
      if (!marker->clampToEdge) continue;
      // Keeps the direction and shortens the length to 1: (1.2, 1.6) has length 2 and becomes
      // (0.6, 0.8). The divisor is above 1 here, so it cannot be zero.
      onMap /= distance;
    }
    view.blips.push_back({marker, onMap, atEdge, marker->icon, marker->color, marker->size});
  }
  return view;
}

}  // namespace cc
