// Clicking widgets: a scene's button bound to a method with an argument, clicked by its
// object path and by the pointer; clicks that must do nothing (greyed out, switched off,
// hidden, on another display); and which widget a pointer reaches when several overlap.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_system.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

namespace cc {
namespace {

const char* kPauseScene = R"({"objects": [
  {"id": "ui", "name": "UI", "components": [{"type": "Receiver"}]},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "PausePanel", "components": [
       {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
       {"type": "Image", "color": [0, 0, 0, 0.5]}],
     "children": [
       {"name": "Resume", "components": [
          {"type": "RectLayout", "position": [0, -40], "size": [200, 60]},
          {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "#ui:Receiver", "method": "Take", "arg": 3},
                                         {"target": "#ui:Receiver", "method": "Say", "arg": "resumed"}]}],
        "children": [{"name": "Label", "components": [{"type": "Text", "text": "RESUME"}]}]},
       {"name": "Quit", "components": [
          {"type": "RectLayout", "position": [0, 40], "size": [200, 60]},
          {"type": "Button", "onClick": [{"target": "#ui:Receiver", "method": "Take", "arg": 7}]}]}
     ]}
  ]}
]})";

struct PauseScene {
  test::TempDir dir;
  Engine engine;
  test::Receiver* receiver = nullptr;
  PauseScene() : engine(test::WithAssets(dir.path())) {}
  void Load() {
    dir.Write("pause.json", kPauseScene);
    SceneFile::Load(engine, "pause.json");
    engine.RunFrames(1);
    receiver = GameObject::Find("UI")->GetComponent<test::Receiver>();
  }
  UISystem& ui() { return engine.System<UISystem>(); }
  Vector2 CentreOf(const std::string& path) {
    Rect r = ui().ScreenRect(*GameObject::Find(path)).value();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Tap(Vector2 p) {
    ui().PointerDown(p);
    ui().PointerUp(p);
  }
};

TEST(Click, ByPathRunsTheBoundHandlersWithTheirArguments) {
  PauseScene s;
  s.Load();
  EXPECT_TRUE(UI::ClickPath(s.engine, "Canvas/PausePanel/Resume"));
  EXPECT_EQ(s.receiver->taken, std::vector<int>{3});
  EXPECT_EQ(s.receiver->said, std::vector<std::string>{"resumed"});
  EXPECT_TRUE(UI::ClickPath(s.engine, "PausePanel/Quit")) << "a tail of the path, as Find takes it";
  EXPECT_EQ(s.receiver->taken, (std::vector<int>{3, 7}));

  // The pointer presses the same buttons, also through the label lying on one.
  s.Tap(s.CentreOf("Canvas/PausePanel/Resume"));
  s.Tap(s.CentreOf("Canvas/PausePanel/Resume/Label"));
  s.Tap(s.CentreOf("Canvas/PausePanel/Quit"));
  EXPECT_EQ(s.receiver->taken, (std::vector<int>{3, 7, 3, 3, 7}));
  // The panel between the buttons stops the pointer and presses nothing.
  s.Tap({10, 10});
  EXPECT_EQ(s.receiver->taken.size(), 5u);
}

TEST(Click, RefusedWhenTheButtonCannotBePressed) {
  struct Case {
    const char* name;
    const char* path;
    std::function<void()> setUp;
  };
  auto button = [] { return GameObject::Find("Canvas/PausePanel/Resume")->GetComponent<Button>(); };
  const Case cases[] = {
      {"not interactable", "Canvas/PausePanel/Resume", [&] { button()->interactable = false; }},
      {"button switched off", "Canvas/PausePanel/Resume", [&] { button()->SetEnabled(false); }},
      {"its panel hidden", "Canvas/PausePanel/Resume", [] { GameObject::Find("PausePanel")->SetActive(false); }},
      {"its canvas switched off", "Canvas/PausePanel/Resume",
       [] { GameObject::Find("Canvas")->GetComponent<Canvas>()->SetEnabled(false); }},
      {"its canvas sent to display 3", "Canvas/PausePanel/Resume",
       [] { GameObject::Find("Canvas")->GetComponent<Canvas>()->targetDisplay = 3; }},
      {"no such object", "Canvas/PausePanel/Missing", [] {}},
      {"an object without a button", "Canvas/PausePanel", [] {}},
      {"an empty path", "", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PauseScene s;
    s.Load();
    const Vector2 point = s.CentreOf("Canvas/PausePanel/Resume");
    c.setUp();
    s.engine.RunFrames(1);
    EXPECT_FALSE(UI::ClickPath(s.engine, c.path));
    // Where the button itself cannot be pressed, the pointer cannot press it either.
    if (std::string(c.path) == "Canvas/PausePanel/Resume") s.Tap(point);
    EXPECT_TRUE(s.receiver->taken.empty());
    EXPECT_TRUE(s.receiver->said.empty());
  }
}

struct Overlap {
  Engine engine;
  int lowClicks = 0, highClicks = 0;
  Button* low = nullptr;
  Button* high = nullptr;

  // Two full-screen buttons on two canvases; the higher canvas is made first.
  Overlap() {
    high = MakeButton(MakeCanvas("High", 2), highClicks);
    low = MakeButton(MakeCanvas("Low", 1), lowClicks);
    engine.RunFrames(1);
  }
  GameObject* MakeCanvas(const char* name, int order) {
    GameObject* o = engine.CreateObject(name);
    o->AddComponent<Canvas>()->sortingOrder = order;
    return o;
  }
  Button* MakeButton(GameObject* canvas, int& clicks) {
    GameObject* o = engine.CreateObject("Button", &canvas->transform());
    o->AddComponent<Image>();
    Button* b = o->AddComponent<Button>();
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }
  void Tap(Vector2 p = {640, 360}) {
    engine.System<UISystem>().PointerDown(p);
    engine.System<UISystem>().PointerUp(p);
  }
};

TEST(Click, ThePointerReachesOnlyTheTopmostWidget) {
  Overlap o;
  o.Tap();
  EXPECT_EQ(o.highClicks, 1);
  EXPECT_EQ(o.lowClicks, 0);

  o.high->interactable = false;
  o.Tap();
  EXPECT_EQ(o.highClicks + o.lowClicks, 1) << "a greyed-out button on top still covers the one below";

  o.high->gameObject().SetActive(false);
  o.Tap();
  EXPECT_EQ(o.lowClicks, 1);

  // A see-through picture over the low button lets the pointer through; a panel does not.
  GameObject* glass = o.engine.CreateObject("Glass", &o.low->transform().parent()->gameObject().transform());
  glass->AddComponent<Image>()->raycastTarget = false;
  o.Tap();
  EXPECT_EQ(o.lowClicks, 2);
  glass->GetComponent<Image>()->raycastTarget = true;
  o.Tap();
  EXPECT_EQ(o.lowClicks, 2);
  EXPECT_EQ(o.engine.System<UISystem>().HitTest({640, 360}).object, glass);
  glass->SetActive(false);

  // Pressed, then released somewhere else: the button hears it go up, but it is no click.
  int ups = 0;
  o.low->onPointerUp.AddListener([&] { ++ups; });
  auto* lowLayout = o.low->gameObject().AddComponent<RectLayout>();
  lowLayout->size = {100, 100};
  o.engine.System<UISystem>().PointerDown({640, 360});
  o.engine.System<UISystem>().PointerUp({10, 10});
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(o.lowClicks, 2);
}


// The layout keeps its own lists of each canvas's widgets; every change of the tree under a
// canvas must reach them: objects added, moved in front, destroyed, moved to another canvas,
// components added and destroyed.
TEST(Click, LayoutAndPointerFollowTheTreeAsItChanges) {
  Engine engine;
  UISystem& ui = engine.System<UISystem>();
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* away = engine.CreateObject("Away");
  away->AddComponent<Canvas>()->targetDisplay = 3;
  GameObject* go = engine.CreateObject("Go", &canvas->transform());
  go->AddComponent<Image>();
  int clicks = 0;
  go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  auto tap = [&](Vector2 p = {640, 360}) {
    ui.PointerDown(p);
    ui.PointerUp(p);
  };
  auto kinds = [&] {
    std::vector<UIDrawKind> k;
    for (const UIDrawItem& d : ui.Frame().widgets) k.push_back(d.kind);
    return k;
  };
  engine.RunFrames(1);
  tap();
  EXPECT_EQ(clicks, 1);

  GameObject* panel = engine.CreateObject("Panel", &canvas->transform());
  panel->AddComponent<Image>();
  engine.RunFrames(1);
  EXPECT_EQ(ui.Frame().widgets.size(), 2u);
  tap();
  EXPECT_EQ(clicks, 1) << "a panel made after the button covers it";

  go->transform().SetAsLastSibling();
  tap();
  EXPECT_EQ(clicks, 2) << "moved in front";

  Destroy(panel);
  engine.RunFrames(2);  // the frame that destroys it still draws it
  EXPECT_EQ(ui.Frame().widgets.size(), 1u);
  EXPECT_EQ(ui.Frame().widgets[0].object.Get(), go);

  go->transform().SetParent(&away->transform(), false);
  engine.RunFrames(1);
  EXPECT_TRUE(ui.Frame().widgets.empty()) << "on a canvas of another display";
  tap();
  EXPECT_EQ(clicks, 2);

  go->transform().SetParent(&canvas->transform(), false);
  auto* layout = go->AddComponent<RectLayout>();
  layout->size = {100, 50};
  engine.RunFrames(1);
  ASSERT_EQ(ui.Frame().widgets.size(), 1u);
  EXPECT_EQ(ui.Frame().widgets[0].rect, (Rect{590, 335, 100, 50}));
  tap({10, 10});
  EXPECT_EQ(clicks, 2) << "outside its new size";

  Destroy(go->GetComponent<Image>());
  engine.RunFrames(2);
  EXPECT_EQ(kinds(), std::vector<UIDrawKind>{UIDrawKind::Button}) << "a button without a picture is a plain box";
  tap();
  EXPECT_EQ(clicks, 3);
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// A hotkey presses the button that carries it; with two shown, the one that appeared last
// (the pause panel's Resume over the HUD's pause button) takes the key; a hidden or greyed
// button never does.
TEST(Click, AHotkeyPressesTheLatestShownButtonThatCarriesIt) {
  test::TempDir dir;
  dir.Write("input.json", R"({"axes": [], "buttons": [{"name": "Pause", "keys": ["P", "Escape"]}]})");
  dir.Write("hud.json", R"({"objects": [
    {"id": "ui", "name": "UI", "components": [{"type": "Receiver"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "PauseButton", "components": [{"type": "Button", "hotkey": "Pause", "onClick": [
        {"target": "#ui:Receiver", "method": "Take", "arg": 1}, {"target": "#panel", "method": "SetActive", "arg": true}]}]},
      {"id": "panel", "name": "PausePanel", "active": false, "children": [
        {"name": "Resume", "components": [{"type": "Button", "hotkey": "Pause", "onClick": [
          {"target": "#ui:Receiver", "method": "Take", "arg": 2}, {"target": "#panel", "method": "SetActive", "arg": false}]}]}]}]}]})");
  Engine engine(test::WithAssets(dir.path()));
  SceneFile::Load(engine, "hud.json");
  engine.RunFrames(1);
  auto* receiver = GameObject::Find("UI")->GetComponent<test::Receiver>();
  InputState& input = engine.System<InputSystem>().State();
  auto tap = [&](KeyCode key) {
    input.PressKey(key);
    engine.RunFrames(1);
    input.ReleaseKey(key);
    engine.RunFrames(1);
  };
  tap(KeyCode::P);
  EXPECT_EQ(receiver->taken, std::vector<int>{1});
  tap(KeyCode::Escape);
  EXPECT_EQ(receiver->taken, (std::vector<int>{1, 2}));
  EXPECT_FALSE(GameObject::Find("PausePanel"));

  GameObject::Find("PauseButton")->GetComponent<Button>()->interactable = false;
  tap(KeyCode::P);
  EXPECT_EQ(receiver->taken, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace cc
