#pragma once
// A canvas: the root of a tree of widgets. Its widgets are laid out in canvas units, which
// the canvas scales to the screen: a screen of the reference resolution shows one canvas
// unit per pixel; on another screen the scale follows the width, the height, or a blend of
// the two (matchWidthOrHeight 0, 1, or between, blended in log space so that a screen twice
// as wide and half as tall gives the same scale as the reference at 0.5).
//
// A world-space canvas (health bars over enemies) is referenceResolution canvas units
// across in its object's X-Y plane, centred on the object, one canvas unit being one local
// unit of the object (so its scale sets its size in the world); it shows where the main
// camera sees it.
//
// Only a canvas on the display being shown (targetDisplay 0 unless the window says
// otherwise) is drawn and takes clicks. A canvas inside another canvas is part of that
// canvas; switching it off hides its part.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int targetDisplay = 0;
  Vector2 referenceResolution{1280, 720};  // canvas units the screen spans at scale 1
  float matchWidthOrHeight = 0.5f;         // 0 follow the width, 1 the height
  int sortingOrder = 0;                    // higher canvases draw on top and take clicks first

  // Screen pixels per canvas unit on a screen of this size (screen-space canvases).
  float ScaleFor(int screenWidth, int screenHeight) const;
  // The outermost canvas this one belongs to (itself when it is the outermost).
  Canvas& rootCanvas();
  bool isRootCanvas() { return &rootCanvas() == this; }
  std::uint64_t serial() const { return serial_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::uint64_t serial_ = 0;  // creation order: canvases of one sorting order draw in it
};

}  // namespace cc
