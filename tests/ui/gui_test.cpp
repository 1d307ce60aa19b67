// The immediate overlay: what components draw in OnGUI is the frame's overlay, gone the
// next frame unless drawn again; the tint applies from where it is set and is white again
// at the start of each frame.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace cc {
namespace {

// Runs a component whose OnGUI makes seven draw calls and compares the items the UI system
// recorded with them, by index and so by call order. The test changes the component's fields
// between frames, and the next frame's items must show the new values. Adding or moving a call in
// OnGUI shifts the indices the expectations use. A last test draws once the engine is gone.
struct StatusOverlay : Behaviour {
  int vehicles = 3;
  bool darken = true;
  void OnGUI() override {
    GUI::Label({10, 30, 200, 20}, "first, in the frame's starting tint");
    // Has to stay after the first label: set earlier, it would blacken item 0 too, which could
    // then no longer show whether a tint leaked from the frame before.
    if (darken) GUI::color = Color::Black();
    GUI::Label({10, 60, 200, 20}, "Max Vehicles: " + std::to_string(vehicles) + "/8");
    GUIStyle big;
    big.fontSize = 30;
    big.textColor = {1, 0.5f, 0.5f, 1};
    GUI::Label({10, 100, 200, 40}, "styled", big);
    GUI::DrawRect({0, 0, 50, 50}, {0.5f, 0.5f, 0.5f, 1});
    GUI::DrawTexture({0, 0, 8, 8}, GenerateTexture("gen:white"));
    // Adds no item, so seven calls leave six items and the box is item 5.
    GUI::DrawTexture({0, 0, 8, 8}, nullptr);  // nothing to draw
    GUI::Box({300, 300, 100, 50}, "box");
  }
};

TEST(Overlay, LastsOneFrameAndTintsFromWhereTheColourIsSet) {
  Engine engine;
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<Image>();
  auto* status = engine.CreateObject("Traffic")->AddComponent<StatusOverlay>();
  // The second frame is the one that counts: in the first there is no earlier black tint to carry
  // over.
  engine.RunFrames(2);

  // Held by reference and read again after later frames, so it relies on Frame() handing out the
  // same object each time.
  const UIFrame& f = engine.System<UISystem>().Frame();
  EXPECT_EQ(f.widgets.size(), 1u) << "the canvas is drawn under the overlay";
  ASSERT_EQ(f.overlay.size(), 6u);
  EXPECT_EQ(f.overlay[0].color, Color::White()) << "the tint set last frame does not carry over";
  EXPECT_EQ(f.overlay[1].kind, GUIDrawKind::Label);
  EXPECT_EQ(f.overlay[1].text, "Max Vehicles: 3/8");
  EXPECT_EQ(f.overlay[1].rect, (Rect{10, 60, 200, 20}));
  EXPECT_EQ(f.overlay[1].color, Color::Black());
  EXPECT_EQ(f.overlay[2].style.fontSize, 30);
  EXPECT_EQ(f.overlay[2].color, (Color{0, 0, 0, 1})) << "the style's colour times the tint";
  EXPECT_EQ(f.overlay[3].kind, GUIDrawKind::Rect);
  EXPECT_EQ(f.overlay[4].kind, GUIDrawKind::Texture);
  EXPECT_EQ(f.overlay[5].kind, GUIDrawKind::Box);
  EXPECT_EQ(f.overlay[5].style.alignment, TextAnchor::MiddleCenter);

  status->darken = false;
  status->vehicles = 4;
  engine.RunFrames(1);
  EXPECT_EQ(f.overlay[1].text, "Max Vehicles: 4/8");
  // With the tint left white, the product is the style's own colour.
  EXPECT_EQ(f.overlay[2].color, (Color{1, 0.5f, 0.5f, 1}));

  status->SetEnabled(false);
  engine.RunFrames(1);
  EXPECT_TRUE(f.overlay.empty()) << "nothing drawn this frame, nothing shown";
  EXPECT_EQ(f.widgets.size(), 1u);
}

TEST(Overlay, DrawingWithoutAnEngineIsDropped) {
  { Engine engine; }
  GUI::Label({0, 0, 10, 10}, "nobody is listening");
  GUI::color = Color::Red();
  // The red assigned above is dropped like the label, so the colour still reads white.
  EXPECT_EQ(static_cast<Color>(GUI::color), Color::White());
}

}  // namespace
}  // namespace cc
