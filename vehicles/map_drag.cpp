/*
 * Turns the pointer's movement between frames into a ground offset for the map camera; a press
 * only sets the starting point, so the view cannot jump to it.
 */
#include "vehicles/map_drag.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/map_picture.h"
#include "engine/render/render_system.h"

namespace cc {

static const auto registration = Register<MapDrag>("MapDrag").Field("mapCamera", &MapDrag::mapCamera);

void MapDrag::Update() {
  Camera* view = mapCamera.Get();
  if (!view) return;
  const Vector2 at = Input::MousePosition();
  if (Input::GetMouseButtonDown(0)) {
    dragging_ = true;
    last_ = at;
  }
  if (!Input::GetMouseButton(0)) dragging_ = false;
  if (!dragging_ || at == last_) return;
  // The camera looks straight down with north up the screen: a pixel is this much ground,
  // and the screen's y runs south.
  const Vector2 moved = at - last_;
  last_ = at;
  // The view is twice orthographicSize tall: size 100 on 800 pixels gives 0.25 a pixel. The floor
  // of 1 prevents division by zero.
  const float perPixel = 2 * view->orthographicSize / std::max(view->pixelRect().height, 1.0f);
  Vector3 p = view->transform().position();
  p.x -= moved.x * perPixel;
  p.z += moved.y * perPixel;
  if (const RenderSystem* render = RenderSystem::Current())
    if (const MapPicture* map = render->mapPicture()) {
      // std::clamp needs low <= high, so an inverted area collapses to its minimum. The area's y
      // bounds world z.
      p.x = std::clamp(p.x, map->areaMin.x, std::max(map->areaMin.x, map->areaMax.x));
      p.z = std::clamp(p.z, map->areaMin.y, std::max(map->areaMin.y, map->areaMax.y));
    }
  view->transform().SetPosition(p);
}

}  // namespace cc
