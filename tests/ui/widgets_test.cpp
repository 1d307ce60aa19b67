// Widgets: the slider's range and its change event, the input field's character limit and
// edit events, and what the frame's draw list holds for each kind of widget.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

namespace cc {
namespace {

// One slider serves every row, so each row sets both bounds and the rounding flag before SetValue;
// nothing from the row before may decide the result.
TEST(Slider, HoldsItsValueInsideTheRange) {
  struct Case {
    float min, max;
    bool whole;
    float set, expected;
  };
  // In the 0.5 to 2.5 row, 0.2 has to end as 1, the lowest whole number inside the range, not as 0
  // or 0.5. Bounds given in reverse, 100 and 0, still cap 150 at the larger one. NAN lands on the
  // minimum and INFINITY on the maximum.
  const Case cases[] = {
      {0, 100, false, 50, 50},     {0, 100, false, 150, 100}, {0, 100, false, -5, 0},
      {0, 100, true, 33.6f, 34},   {0, 10, true, 9.7f, 10},   {0.5f, 2.5f, true, 0.2f, 1},
      {100, 0, false, 150, 100},   {0, 1, false, NAN, 0},     {0, 1, false, INFINITY, 1},
  };
  Engine engine;
  Slider* s = engine.CreateObject("Bar")->AddComponent<Slider>();
  for (const Case& c : cases) {
    s->minValue = c.min;
    s->maxValue = c.max;
    s->wholeNumbers = c.whole;
    s->SetValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.expected) << "[" << c.min << ", " << c.max << "] set " << c.set;
  }

  // Narrowing the range pulls the value in; the event runs for real changes only.
  int changes = 0;
  // Added after the table has run, so the changes made there are not counted.
  s->onValueChanged.AddListener([&] { ++changes; });
  s->minValue = 0;
  s->maxValue = 100;
  s->wholeNumbers = false;
  // From 1, left by the last row, 80 is the first change and its repeat is none. 500 is held to
  // 100, the second change, and setting 100 again then changes nothing.
  s->SetValue(80);
  s->SetValue(80);
  s->SetValue(500);
  s->SetValue(100);
  EXPECT_EQ(changes, 2);
  // Only the bound is written here, with no SetValue after it, yet value() has to give 40 at once.
  // The count checked further down is still 2, so this narrowing must not run the event either.
  s->maxValue = 40;
  EXPECT_FLOAT_EQ(s->value(), 40);
  EXPECT_FLOAT_EQ(s->normalizedValue(), 1);
  // 10 in a range of 0 to 40 is 0.25.
  s->SetValueWithoutNotify(10);
  EXPECT_EQ(changes, 2);
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
}

TEST(Slider, FromASceneWithAValueOutsideItsRange) {
  test::TempDir dir;
  // The event target "#ui" refers to the object's id, while GameObject::Find further down looks
  // for its name, "UI".
  dir.Write("hud.json", R"({"objects": [
    {"id": "ui", "name": "UI", "components": [{"type": "Receiver"}]},
    {"name": "Health", "components": [{"type": "Slider", "maxValue": 100, "value": 250,
      "onValueChanged": [{"target": "#ui:Receiver", "method": "Poke"}]}]}]})");
  Engine engine(test::WithAssets(dir.path()));
  SceneFile::Load(engine, "hud.json");
  Slider* s = GameObject::Find("Health")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(s->value(), 100);
  s->SetValue(60);
  // Exactly one poke, from SetValue(60): pulling the loaded 250 down to 100 must not run the bound
  // event.
  EXPECT_EQ(GameObject::Find("UI")->GetComponent<test::Receiver>()->pokes, 1);
}

TEST(InputField, CutsToItsLimitInCharactersAndReportsEdits) {
  test::TempDir dir;
  dir.Write("profile.json", R"({"objects": [
    {"id": "ui", "name": "UI", "components": [{"type": "Receiver"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Name", "components": [{"type": "InputField", "characterLimit": 5, "placeholder": "Your name",
        "onValueChanged": [{"target": "#ui:Receiver", "method": "Poke"}],
        "onEndEdit": [{"target": "#ui:Receiver", "method": "Say", "arg": "done"}]}]}]}]})");
  Engine engine(test::WithAssets(dir.path()));
  SceneFile::Load(engine, "profile.json");
  engine.RunFrames(1);
  auto* field = GameObject::Find("Name")->GetComponent<InputField>();
  auto* receiver = GameObject::Find("UI")->GetComponent<test::Receiver>();

  // The cut keeps Z, o, ë, the space and Å: five characters but seven bytes in UTF-8. A limit
  // counted in bytes would stop earlier and could split a letter.
  field->SetText("Zoë Ångström");
  EXPECT_EQ(field->text(), "Zoë Å") << "five characters, however many bytes";
  // Backspace has to take both bytes of Å, or half a character would stay behind. That leaves four
  // characters, so only the K of "Kim" fits.
  EXPECT_TRUE(field->Backspace());
  EXPECT_EQ(field->text(), "Zoë ");
  EXPECT_TRUE(field->Type("Kim"));
  EXPECT_EQ(field->text(), "Zoë K");
  // One poke each for SetText, Backspace and the Type that was cut short.
  EXPECT_EQ(receiver->pokes, 3);
  // Type returns true even when the field is full: the result says the field takes input, not that
  // the text changed.
  EXPECT_TRUE(field->Type("more"));
  EXPECT_EQ(receiver->pokes, 3) << "nothing fitted, nothing changed";

  // The window types into the field that has the focus; leaving it ends the edit.
  UISystem& ui = engine.System<UISystem>();
  // Emptied first, because a full field would have no room for "Ann".
  field->SetText("");
  ui.PointerDown({640, 360});
  ui.PointerUp({640, 360});
  EXPECT_EQ(ui.focusedField(), field);
  EXPECT_TRUE(ui.TypeText("Ann"));
  // Submitting runs onEndEdit, which makes Receiver say "done", and drops the focus, so the next
  // TypeText has nowhere to go.
  EXPECT_TRUE(ui.SubmitText());
  EXPECT_EQ(field->text(), "Ann");
  EXPECT_EQ(receiver->said, std::vector<std::string>{"done"});
  EXPECT_FALSE(ui.TypeText("x")) << "no field has the focus after Enter";

  // EnterText finds the field by its path, replaces "Ann" instead of adding to it, and ends the
  // edit, which gives the second "done".
  EXPECT_TRUE(UI::EnterText(engine, "Canvas/Name", "Bo"));
  EXPECT_EQ(field->text(), "Bo");
  EXPECT_EQ(receiver->said.size(), 2u);

  // A field that is not interactable refuses typing, ending an edit and EnterText alike, and keeps
  // its text.
  field->interactable = false;
  EXPECT_FALSE(field->Type("x"));
  EXPECT_FALSE(field->EndEdit());
  EXPECT_FALSE(UI::EnterText(engine, "Canvas/Name", "Cy"));
  EXPECT_EQ(field->text(), "Bo");
}

TEST(DrawList, HoldsEachShownWidgetInDrawingOrder) {
  test::TempDir dir;
  // The canvas has eight children but only six entries are expected: Hidden is inactive and the
  // Text on Off is disabled. Prev has both an Image and a Button and still gives a single entry,
  // the Image; Next has no Image, so its Button is drawn itself.
  dir.Write("menu.json", R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [640, 360]}], "children": [
      {"name": "Badge", "components": [
        {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [64, 64]},
        {"type": "Image", "sprite": "gen:avatar3", "color": "#80ff80", "fillAmount": 2}]},
      {"name": "Cash", "components": [
        {"type": "Text", "text": "1200", "fontSize": 20, "color": [1, 1, 0], "alignment": "MiddleRight"}]},
      {"name": "Health", "components": [{"type": "Slider", "maxValue": 100, "value": 25, "fillColor": "#ff0000"}]},
      {"name": "Name", "components": [{"type": "InputField", "placeholder": "Your name"}]},
      {"name": "Next", "components": [{"type": "Button", "interactable": false}]},
      {"name": "Prev", "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
      {"name": "Hidden", "active": false, "components": [{"type": "Text", "text": "secret"}]},
      {"name": "Off", "components": [{"type": "Text", "text": "off", "enabled": false}]}
    ]}]})");
  Engine engine(test::WithAssets(dir.path()));
  SceneFile::Load(engine, "menu.json");
  engine.System<RenderSystem>().SetScreenSize(1280, 720);  // twice the reference
  engine.RunFrames(1);

  const auto& w = engine.System<UISystem>().Frame().widgets;
  ASSERT_EQ(w.size(), 6u);
  const UIDrawKind kinds[] = {UIDrawKind::Image, UIDrawKind::Text, UIDrawKind::Slider,
                              UIDrawKind::InputField, UIDrawKind::Button, UIDrawKind::Image};
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].kind, kinds[i]) << i;

  // Anchors and pivot at zero put the badge in the corner, and the canvas scale of 2 turns its 64
  // units into 128 pixels. The font size of 20 becomes 40 in the same way.
  EXPECT_EQ(w[0].rect, (Rect{0, 0, 128, 128}));
  ASSERT_NE(w[0].texture, nullptr);
  EXPECT_EQ(w[0].texture->path, "gen:avatar3");
  EXPECT_FLOAT_EQ(w[0].fill, 1) << "fill is held to 0..1";
  EXPECT_FLOAT_EQ(w[1].fontSize, 40);
  EXPECT_EQ(w[1].text, "1200");
  EXPECT_EQ(w[1].alignment, TextAnchor::MiddleRight);
  EXPECT_FALSE(w[1].raycastTarget);
  // 25 of 100; the entry's colour is the slider's fillColor.
  EXPECT_FLOAT_EQ(w[2].fill, 0.25f);
  EXPECT_EQ(w[2].color, Color::Red());
  // The field has no text, so the entry carries the placeholder string and a flag that tells it
  // from typed text.
  EXPECT_TRUE(w[3].placeholder);
  EXPECT_EQ(w[3].text, "Your name");
  EXPECT_FALSE(w[4].interactable);
  // A greyed-out button tints its picture with its disabled colour.
  const Button* prev = GameObject::Find("Prev")->GetComponent<Button>();
  EXPECT_EQ(w[5].color, prev->disabledColor);
  EXPECT_FALSE(w[5].interactable);
}

}  // namespace
}  // namespace cc
