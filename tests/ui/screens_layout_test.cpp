// Every screen of every scene at 1280 x 720, 1920 x 1080 and 1024 x 768: no two controls a
// player can reach overlap, no control or text sits under the banner strip or the minimap,
// no text is hidden under a control drawn over it, no control shows through a pause, win or
// lose screen (or any modal screen) it is not part of, and every text stays inside its
// panel and on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/cursor.h"
#include "engine/platform/platform_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}};

float Overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

bool Inside(const Rect& inner, const Rect& outer, float slack = 2) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

bool IsUnder(const GameObject* object, const GameObject* ancestor) {
  for (const Transform* t = &object->transform(); t; t = t->parent())
    if (&t->gameObject() == ancestor) return true;
  return false;
}

std::string Path(const GameObject* o) { return o ? o->transform().Path() : "?"; }

// The control (button, slider, text field) a widget belongs to, if any.
GameObject* ControlOf(GameObject* object) {
  for (Transform* t = &object->transform(); t; t = t->parent()) {
    GameObject& o = t->gameObject();
    if (o.GetComponent<Button>() || o.GetComponent<Slider>() || o.GetComponent<InputField>()) return &o;
  }
  return nullptr;
}

int SortingOf(GameObject* object) {
  Canvas* canvas = object->GetComponentInParent<Canvas>();
  return canvas ? canvas->rootCanvas().sortingOrder : 0;
}

struct Control {
  GameObject* object;
  Rect rect;
  size_t order;  // drawing order of its first widget
};

// The problems of what is on the screen now, each one line.
std::vector<std::string> Clashes(Engine& engine) {
  UISystem& ui = engine.System<UISystem>();
  ui.Layout();
  const UIFrame& frame = ui.Frame();
  const float w = static_cast<float>(frame.screenWidth), h = static_cast<float>(frame.screenHeight);
  std::vector<std::string> out;

  // What the platform draws over the game: the banner strip and the minimap.
  std::vector<std::pair<std::string, Rect>> covers;
  const PlatformOverlay overlay = engine.System<PlatformSystem>().Overlay();
  const float scale = std::max(0.5f, h / 720.0f);
  covers.push_back({"the banner strip", {0, 0, w, 50 * scale}});
  // The minimap is drawn beneath the widgets: a modal screen hides it.
  const bool modal = std::any_of(frame.widgets.begin(), frame.widgets.end(), [](const UIDrawItem& d) {
    return d.object && d.object->GetComponent<ModalScreen>() && d.kind == UIDrawKind::Image;
  });
  if (overlay.minimap && overlay.minimap->hasPlayer && !modal) {
    const float r = std::min(w, h) * 0.13f;
    covers.push_back({"the minimap", {w - 2 * r - 16 * scale, 50 * scale + 16 * scale, 2 * r, 2 * r}});
  }

  std::vector<Control> controls;
  for (size_t i = 0; i < frame.widgets.size(); ++i) {
    GameObject* object = frame.widgets[i].object.Get();
    GameObject* control = object ? ControlOf(object) : nullptr;
    if (!control) continue;
    if (std::any_of(controls.begin(), controls.end(), [&](const Control& c) { return c.object == control; })) continue;
    auto rect = ui.ScreenRect(*control);
    if (!rect) continue;
    // Only what a player can reach: the control takes a click at its middle.
    const UIHit hit = ui.HitTest({rect->x + rect->width / 2, rect->y + rect->height / 2});
    GameObject* took = hit.button ? &hit.button->gameObject()
                       : hit.slider ? &hit.slider->gameObject()
                       : hit.field  ? &hit.field->gameObject()
                                    : nullptr;
    if (took != control) continue;
    controls.push_back({control, *rect, i});
  }
  for (size_t a = 0; a < controls.size(); ++a) {
    for (size_t b = a + 1; b < controls.size(); ++b) {
      if (IsUnder(controls[a].object, controls[b].object) || IsUnder(controls[b].object, controls[a].object)) continue;
      if (Overlap(controls[a].rect, controls[b].rect) > 4)
        out.push_back(Path(controls[a].object) + " overlaps " + Path(controls[b].object));
    }
    for (const auto& [name, cover] : covers) {
      if (SortingOf(controls[a].object) < 30 && Overlap(controls[a].rect, cover) > 4)
        out.push_back(Path(controls[a].object) + " clashes with " + name);
    }
  }

  for (size_t i = 0; i < frame.widgets.size(); ++i) {
    const UIDrawItem& item = frame.widgets[i];
    GameObject* object = item.object.Get();
    if (!object) continue;
    // A control showing through a modal screen it is not part of (and not on a canvas above it).
    if (item.kind == UIDrawKind::Image && object->GetComponent<ModalScreen>()) {
      for (const Control& c : controls) {
        if (c.order > i && !IsUnder(c.object, object) && SortingOf(c.object) <= SortingOf(object) &&
            Overlap(c.rect, item.rect) > 4)
          out.push_back(Path(c.object) + " lies on " + Path(object) + ", a screen it is not part of");
      }
    }
    if (item.kind != UIDrawKind::Text || item.text.empty()) continue;
    if (!Inside(item.rect, {0, 0, w, h})) out.push_back("text of " + Path(object) + " runs off the screen");
    for (const auto& [name, cover] : covers) {
      if (SortingOf(object) < 30 && Overlap(item.rect, cover) > 4) out.push_back("text of " + Path(object) + " clashes with " + name);
    }
    // Inside the panel it is written on: the nearest widget above it with a picture.
    for (Transform* t = object->transform().parent(); t; t = t->parent()) {
      auto owner = std::find_if(frame.widgets.begin(), frame.widgets.end(), [&](const UIDrawItem& d) {
        return d.object.Get() == &t->gameObject() && d.kind == UIDrawKind::Image;
      });
      if (owner == frame.widgets.end()) continue;
      if (!Inside(item.rect, owner->rect)) out.push_back("text of " + Path(object) + " runs out of " + Path(owner->object.Get()));
      break;
    }
    // Not hidden under a control drawn after it, unless a whole panel was laid over it
    // (a dialog over the menu hides the menu's labels, as it should).
    GameObject* own = ControlOf(object);
    const Vector2 middle{item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2};
    bool underPanel = false;
    for (size_t j = i + 1; j < frame.widgets.size() && !underPanel; ++j) {
      const UIDrawItem& d = frame.widgets[j];
      GameObject* o = d.object.Get();
      underPanel = o && d.kind == UIDrawKind::Image && d.color.a >= 0.5f && !ControlOf(o) && !IsUnder(object, o) &&
                   d.rect.Contains(middle);
    }
    if (underPanel) continue;
    for (const Control& c : controls) {
      if (c.order > i && c.object != own && !IsUnder(object, c.object) && Overlap(item.rect, c.rect) > 4)
        out.push_back("text of " + Path(object) + " is covered by " + Path(c.object));
    }
  }
  return out;
}

// A scene at one size; each state is set up from the last and checked.
struct Screens {
  TempDir dir;
  std::unique_ptr<Engine> engine;
  std::vector<std::string> problems;

  void Start(const std::string& scene, Size size, const std::function<void()>& before = {}) {
    engine.reset();
    EngineOptions options;
    options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    options.dataDir = dir.path() / (scene + std::to_string(size.width));
    engine = std::make_unique<Engine>(options);
    engine->System<RenderSystem>().SetScreenSize(size.width, size.height);
    if (before) before();
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene(scene), error)) << error;
    engine->RunFrames(3);
    tag = scene + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  void Check(const std::string& state) {
    for (const std::string& p : Clashes(*engine)) problems.push_back(tag + ", " + state + ": " + p);
  }
  void Show(const std::string& path, bool on = true) {
    for (auto& o : engine->objects())
      if (o->transform().Path() == path) o->SetActive(on);
    engine->RunFrames(1);
  }
  std::string tag;
};

TEST(ScreensLayout, NoScreenAtThreeSizesHasClashingWidgets) {
  SetLogToStderr(false);
  Screens s;
  for (Size size : kSizes) {
    s.Start("Consent", size);
    s.Check("the consent dialog");

    s.Start("MainSelection", size);
    s.Check("the main menu");
    s.Show("Canvas/ProfileDialog");
    s.Check("the profile dialog");
    s.Show("Canvas/ProfileDialog", false);
    s.Show("Canvas/BonusDialog");
    s.Check("the daily bonus");
    s.Show("Canvas/ClaimedDialog");
    s.Check("the claimed bonus");
    s.Show("Canvas/BonusDialog", false);
    s.Show("Canvas/ClaimedDialog", false);
        s.Show("SettingsScreen/Panel");
    s.Check("the settings");
    s.Show("SettingsScreen/Panel", false);
    UI::ClickPath(*s.engine, "Canvas/MainMenu/Play");
    s.engine->RunFrames(1);
    s.Check("the shop");
    s.Show("Canvas/PlayerSelection/ShortCash");
    s.Check("the shop, short of cash");

    s.Start("LevelSelection", size, [] { PlayerPrefs::SetInt("ModesLevelSelection", 1); });
    s.Check("the chapters");
    s.Start("BeatEmUpLevelSelection", size, [] { PlayerPrefs::SetInt("ModesLevelSelection", 2); });
    s.Check("the beat 'em up levels");
    s.Start("BeatEmUp", size);
    s.Check("the arena");

    for (auto mode : {ControlModeSetting::KeyboardMouse, ControlModeSetting::Touch}) {
      const std::string kit = mode == ControlModeSetting::Touch ? " with the on-screen controls" : "";
      s.Start("GamePlay", size, [mode] {
        GameManager::isRestart = false;
        ControlModeSetting::Set(mode);
      });
      UI::ClickPath(*s.engine, "Story/StoryOverlay/SkipButton");
      s.engine->RunSeconds(4);
      s.Check("free roam" + kit);
      UIManager* ui = UIManager::instance;
      ui->mobilePhoneBtn->SetActive(true);
      ui->mobilePhoneArrowBtn->SetActive(true);
      s.engine->RunFrames(1);
      s.Check("a call ringing" + kit);
      ui->mobilePhoneBtn->SetActive(false);
      ui->mobilePhoneArrowBtn->SetActive(false);
      ui->subtitle->SetActive(true);
      ui->subtitle->transform().GetChild(0)->gameObject().GetComponent<Text>()->text =
          "Listen carefully: the package is waiting for you at the docks, and you have little time.";
      s.engine->RunFrames(1);
      s.Check("a call's subtitles" + kit);
      ui->subtitle->SetActive(false);
      s.Show("HUD/VehicleControls");
      s.Show("HUD/Tachometer");
      s.Check("driving" + kit);
      s.Show("HUD/VehicleControls", false);
      s.Show("HUD/Tachometer", false);
      for (const char* screen : {"HUD/BigMap", "HUD/PauseScreen", "HUD/WinScreen", "HUD/LoseScreen", "HUD/ResetDialog",
                                 "HUD/RateUsScreen"}) {
        s.Show(screen);
        s.Check(std::string("the screen ") + screen + kit);
        s.Show(screen, false);
      }
    }
  }
  s.engine.reset();
  SetLogToStderr(true);
  std::ostringstream all;
  for (const std::string& p : s.problems) all << "\n  " << p;
  EXPECT_TRUE(s.problems.empty()) << s.problems.size() << " clashes:" << all.str();
}

}  // namespace
}  // namespace cc::test
