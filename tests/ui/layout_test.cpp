// Canvas layout: anchored and stretched widgets on two screen sizes, the canvas scale for
// screens of other shapes, scaled and turned widgets, and world canvases placed by the
// main camera.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_system.h"

namespace cc {
namespace {

// Builds small canvases in code, runs a frame and compares the resulting pixel rectangles with
// ones worked out by hand, y growing downwards. A frame has to run after each change of the screen
// size, a transform or the camera, because the expectations are about the layout that frame
// produces. Rectangles are read through ScreenRect and, in places, also from the frame's draw
// list, which adds rotation and pivot. Only the scale test works on bare Canvas objects without an
// engine.
void ExpectRect(const std::optional<Rect>& got, Rect want) {
  // Guards the dereferences below. A failed ASSERT returns from this helper only, so the calling
  // test carries on with its next check.
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->x, want.x, 0.01f);
  EXPECT_NEAR(got->y, want.y, 0.01f);
  EXPECT_NEAR(got->width, want.width, 0.01f);
  EXPECT_NEAR(got->height, want.height, 0.01f);
}

GameObject* Widget(Engine& engine, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                   Vector2 position, Vector2 size) {
  GameObject* o = engine.CreateObject("Widget", parent);
  auto* l = o->AddComponent<RectLayout>();
  l->anchorMin = anchorMin;
  l->anchorMax = anchorMax;
  l->pivot = pivot;
  l->position = position;
  l->size = size;
  // The picture is what puts the widget in the draw list; the layout alone gives it only a place.
  o->AddComponent<Image>();
  return o;
}

TEST(Layout, AnchoredWidgetsOnTwoScreenSizes) {
  struct Case {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect at720p, at1440p;
  };
  // Size is added to the span between the anchors, and the pivot is placed at its own fraction of
  // that span plus position. The left column is 720 - 100 = 620 high, its pivot at 0.5 x 720 =
  // 360, so its top is 360 - 310 = 50. The top-right button starts at 1280 - 10 - 100 = 1170.
  const Case cases[] = {
      {"top-right button", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50}, {1170, 10, 100, 50}, {2340, 20, 200, 100}},
      {"panel stretched with a 10-unit margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20},
       {10, 10, 1260, 700}, {20, 20, 2520, 1400}},
      {"bar at the bottom centre", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -5}, {400, 30}, {440, 685, 400, 30},
       {880, 1370, 800, 60}},
      {"column down the left side", {0, 0}, {0, 1}, {0, 0.5f}, {20, 0}, {150, -100}, {20, 50, 150, 620},
       {40, 100, 300, 1240}},
      {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {590, 310, 100, 100},
       {1180, 620, 200, 200}},
  };
  Engine engine;
  GameObject* canvas = engine.CreateObject("Canvas");
  // At 2560x1440 the scale is 2 and the canvas still measures 1280x720 units, so each number
  // expected there is double its 720p one.
  canvas->AddComponent<Canvas>()->referenceResolution = {1280, 720};
  std::vector<GameObject*> widgets;
  for (const Case& c : cases)
    widgets.push_back(Widget(engine, &canvas->transform(), c.anchorMin, c.anchorMax, c.pivot, c.position, c.size));
  UISystem& ui = engine.System<UISystem>();
  RenderSystem& render = engine.System<RenderSystem>();
  for (int pass = 0; pass < 2; ++pass) {
    render.SetScreenSize(pass == 0 ? 1280 : 2560, pass == 0 ? 720 : 1440);
    engine.RunFrames(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + (pass == 0 ? " at 1280x720" : " at 2560x1440"));
      const Rect want = pass == 0 ? cases[i].at720p : cases[i].at1440p;
      ExpectRect(ui.ScreenRect(*widgets[i]), want);
      // The draw list says the same: the canvas draws nothing itself, so widget i is item i.
      ExpectRect(ui.Frame().widgets.at(i).rect, want);
    }
  }
}

TEST(Layout, CanvasScaleFollowsWidthHeightOrABlend) {
  struct Case {
    int width, height;
    float match;
    float scale;
  };
  // The blend is geometric. At 2560x720 the ratios are 2 and 1, and halfway gives the root of 2,
  // not 1.5; at 640x1440 they are 0.5 and 2, which cancel to 1. These cases rest on the default
  // reference size being 1280x720.
  const Case cases[] = {
      {1280, 720, 0.5f, 1},    {2560, 1440, 0.5f, 2}, {2560, 720, 0, 2},         {2560, 720, 1, 1},
      {2560, 720, 0.5f, std::sqrt(2.0f)},            {640, 1440, 0.5f, 1},       {1920, 1080, 0.5f, 1.5f},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ScaleFor(c.width, c.height), c.scale, 1e-4f) << c.width << "x" << c.height << " match " << c.match;
  }
  Canvas odd;
  // Dividing by this size would give no usable ratio, hence the fallback to 1.
  odd.referenceResolution = {0, 0};
  EXPECT_EQ(odd.ScaleFor(1280, 720), 1) << "a canvas without a reference size is drawn one to one";
}

TEST(Layout, ScaledAndTurnedWidgets) {
  Engine engine;
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  // A boost bar anchored at the left, its pivot at its left end, scaled to half its length:
  // it shrinks towards its pivot, and what fills it shrinks with it.
  GameObject* bar = Widget(engine, &canvas->transform(), {0, 0}, {0, 0}, {0, 0.5f}, {100, 100}, {200, 20});
  bar->transform().SetLocalScale({0.5f, 1, 1});
  // Has no RectLayout, so it covers its whole parent and must come out with the bar's rectangle.
  GameObject* fill = engine.CreateObject("Fill", &bar->transform());
  fill->AddComponent<Image>();
  // A needle turned about its pivot, on a dial that is turned too.
  GameObject* dial = Widget(engine, &canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  dial->transform().SetLocalEulerAngles({0, 0, 10});
  GameObject* needle = Widget(engine, &dial->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {4, 40});
  needle->transform().SetLocalEulerAngles({0, 0, -30});
  engine.RunFrames(1);

  UISystem& ui = engine.System<UISystem>();
  // The pivot sits at (100, 100) on the left edge, so x stays 100 while the width halves to 100;
  // shrinking about the middle would put x at 150.
  ExpectRect(ui.ScreenRect(*bar), {100, 90, 100, 20});
  ExpectRect(ui.ScreenRect(*fill), {100, 90, 100, 20});
  ExpectRect(ui.ScreenRect(*needle), {638, 360, 4, 40});  // turning does not move the layout
  int drawn = 0;
  for (const UIDrawItem& d : ui.Frame().widgets)
    if (d.object.Get() == needle) {
      ++drawn;
      // The turns add up along the parents: 10 - 30 = -20. The dial turns about its centre, which
      // is also the needle's pivot, so that point stays at (640, 360).
      EXPECT_NEAR(d.rotation, -20, 1e-3f);
      EXPECT_NEAR(d.pivot.x, 640, 1e-3f);
      EXPECT_NEAR(d.pivot.y, 360, 1e-3f);
    }
  // Without this count the test would pass even if the needle were never drawn.
  EXPECT_EQ(drawn, 1);
}

TEST(Layout, WorldCanvasesShowWhereTheMainCameraSeesThem) {
  Engine engine;
  GameObject* eye = engine.CreateObject("Camera");
  eye->tag = "MainCamera";
  eye->AddComponent<Camera>();
  // A health bar 100 x 20 canvas units at 0.01 world units each, 10 units ahead.
  GameObject* bar = engine.CreateObject("HealthBar");
  bar->transform().SetPosition({0, 0, 10});
  bar->transform().SetLocalScale(Vector3(0.01f));
  Canvas* canvas = bar->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  canvas->referenceResolution = {100, 20};
  GameObject* fill = engine.CreateObject("Fill", &bar->transform());
  fill->AddComponent<Image>();
  engine.RunFrames(1);

  UISystem& ui = engine.System<UISystem>();
  // Half the screen height, 360 pixels, spans 10 x tan 30° = 5.77 units at that distance, which
  // makes about 62.4 pixels per unit. The bar is 1 x 0.2 units, so about 62.4 x 12.5 pixels around
  // the screen's centre.
  const float pixelsPerUnit = 360 / (10 * std::tan(glm::radians(30.0f)));  // at 10 units
  ExpectRect(ui.ScreenRect(*fill), {640 - pixelsPerUnit / 2, 360 - pixelsPerUnit * 0.1f, pixelsPerUnit, pixelsPerUnit * 0.2f});
  EXPECT_TRUE(ui.IsShown(*canvas));

  bar->transform().SetPosition({0, 0, -10});
  engine.RunFrames(1);
  EXPECT_FALSE(ui.ScreenRect(*fill).has_value()) << "behind the camera";
  EXPECT_TRUE(ui.Frame().widgets.empty());
  // Back in view first, so that the missing camera is the only reason left for an empty draw list.
  bar->transform().SetPosition({0, 0, 10});
  eye->SetActive(false);
  engine.RunFrames(1);
  EXPECT_TRUE(ui.Frame().widgets.empty()) << "no main camera, no world canvas";
}

}  // namespace
}  // namespace cc
