/*
 * Each late update projects the active player's position through the map camera and pins this
 * object's layout anchors to the matching fraction of the screen. Without a player, camera or
 * layout the mark stays where it was.
 */
#include "vehicles/map_player_icon.h"

#include "engine/core/game_object.h"
#include "engine/core/mathf.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_layout.h"
#include "gametypes/game_manager_base.h"

namespace cc {

static const auto registration = Register<MapPlayerIcon>("MapPlayerIcon").Field("mapCamera", &MapPlayerIcon::mapCamera);

void MapPlayerIcon::LateUpdate() {
  GameObject* player = GameManagerBase::instance ? GameManagerBase::instance->activePlayer.Get() : nullptr;
  RectLayout* layout = GetComponent<RectLayout>();
  if (!player || !mapCamera || !layout) return;
  // Viewport points run from the top-left of the camera's part of the screen.
  const Vector3 seen = mapCamera->WorldToViewportPoint(player->transform().position());
  const Rect part = mapCamera->rect;
  // A player outside the view is held at its edge: with part.x 0.25 and part.width 0.5, a seen.x
  // of 1.3 clamps to 1 and gives 0.75.
  const Vector2 at{part.x + mathf::Clamp01(seen.x) * part.width, part.y + mathf::Clamp01(seen.y) * part.height};
  layout->anchorMin = layout->anchorMax = at;
  layout->position = {0, 0};
}

}  // namespace cc
