/*
 * Turns a canvas's size settings into one pixel scale and finds the outermost canvas above an
 * object. It also keeps the UI system's canvas list in step with enabling and disabling. Awake
 * gives each canvas the next serial, which later breaks ties in the draw order.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/ui/ui_system.h"

namespace cc {
namespace {

const Enum<RenderMode> modeNames({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                  {"WorldSpace", RenderMode::WorldSpace}});

const auto registration = Register<Canvas>("Canvas")
                              .Field("renderMode", &Canvas::renderMode)
                              .Field("targetDisplay", &Canvas::targetDisplay)
                              .Field("referenceResolution", &Canvas::referenceResolution)
                              .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
                              .Field("sortingOrder", &Canvas::sortingOrder);

std::uint64_t gLastSerial = 0;

}  // namespace

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
  // Guards the divisions and the logarithms below, which have no finite result for a zero size.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
  // A 1920 x 720 screen against 1280 x 720 gives log2 of 1.5 and of 1; halfway between them is a
  // scale of about 1.22.
  const float byWidth = std::log2(screenWidth / referenceResolution.x);
  const float byHeight = std::log2(screenHeight / referenceResolution.y);
  return std::exp2(mathf::Lerp(byWidth, byHeight, matchWidthOrHeight));
}

Canvas& Canvas::rootCanvas() {
  // The walk goes on to the top of the hierarchy, so the last canvas found is the outermost.
  Canvas* root = this;
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return *root;
}

void Canvas::Awake() { serial_ = ++gLastSerial; }

void Canvas::OnEnable() { gameObject().engine().System<UISystem>().Add(*this); }
void Canvas::OnDisable() {
  if (auto* ui = gameObject().engine().FindSystem<UISystem>()) ui->Remove(*this);
}

}  // namespace cc
