#pragma once
// The user interface service: lays out the canvases for the screen, keeps the frame's
// overlay, and answers clicks. Once a frame, after OnGUI, it publishes the frame's draw
// list (Frame()): the widgets of every shown canvas in drawing order, then the overlay.
// The window's ImGui backend draws that list; headless runs keep it for tests.
//
// Clicks: UI::ClickPath(engine, "Canvas/PausePanel/Resume") presses the button at an
// object path, as an input script's click does. The pointer calls (PointerDown / Move /
// Up) serve the window: they press the topmost interactable widget under the point, and
// a widget that stops clicks (a panel's image) hides what lies beneath it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/mathf.h"
#include "engine/ui/gui.h"
#include "engine/ui/text.h"

namespace cc {

class Button;
class Canvas;
class InputField;
class RectLayout;
class Slider;
struct Texture;

enum class UIDrawKind { Image, Text, Slider, InputField, Button };

// One widget to draw: plain data, in screen pixels from the top-left.
struct UIDrawItem {
  UIDrawKind kind = UIDrawKind::Image;
  Ref<GameObject> object;       // what it belongs to
  Rect rect;
  Vector2 pivot{0, 0};          // the screen point it turns about
  float rotation = 0;           // degrees, counter-clockwise on screen
  Color color;                  // picture tint, text colour, slider fill
  Color backgroundColor;        // slider track, input field background
  std::string text;             // label text, or the field's text or placeholder
  bool placeholder = false;     // the field is empty and shows its placeholder
  float fontSize = 14;          // pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  std::shared_ptr<Texture> texture;
  bool preserveAspect = false;
  float fill = 1;               // image fill amount, slider position, 0..1
  bool interactable = true;
  bool focused = false;         // the input field being typed into
  bool raycastTarget = true;    // stops clicks
  int sortingOrder = 0;         // of its canvas
};

struct UIFrame {
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<UIDrawItem> widgets;  // back to front
  std::vector<GUICommand> overlay;  // drawn after (over) the widgets, in call order
};

// What lies under a screen point: the topmost widget that stops clicks, and the control it
// belongs to when that control takes input now.
struct UIHit {
  GameObject* object = nullptr;
  Button* button = nullptr;
  Slider* slider = nullptr;
  InputField* field = nullptr;
};

class UISystem : public EngineSystem {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem() override;
  // The UI system of the current engine; null when no engine runs.
  static UISystem* Current();

  int Order() const override { return 500; }
  // Hotkeys and menu navigation, after the input poll and before any component runs. While
  // the pointer is free (menus, pause, dialogs) the pad's d-pad or left stick and the arrow
  // keys move a focus between the buttons a player can reach, and the pad's A or Enter
  // presses the focused one; the first touch only shows the focus, on the largest button.
  void PollInput() override;
  Button* navigationFocus() const { return navFocus_.Get(); }
  void Render() override;  // the overlay of a new frame begins (before OnGUI)
  void GUI() override;     // lays out and publishes the frame

  const UIFrame& Frame() const { return frame_; }
  // Lays the canvases out now (the widgets of Frame() change; the overlay stays).
  void Layout();
  // Where an object under a shown canvas is on the screen now; none when it is hidden or
  // not under a shown canvas.
  std::optional<Rect> ScreenRect(const GameObject& object);

  // The display the window shows; canvases aimed at another display are not drawn.
  int display() const { return display_; }
  void SetDisplay(int display) { display_ = display; }
  // A canvas is shown when it and every canvas around it are enabled on active objects,
  // its root canvas targets the display shown and, for a world canvas, the main camera
  // sees it.
  bool IsShown(Canvas& canvas);

  // ---- Clicks and typing ----
  // The button at an object path ("Canvas/PausePanel/Resume", or any tail of it, matched
  // as GameObject::Find matches) pressed as a player would: true when a shown, enabled,
  // interactable button took the click and ran its handlers.
  bool ClickPath(const std::string& path);
  UIHit HitTest(Vector2 screenPoint);
  void PointerDown(Vector2 screenPoint);
  void PointerMove(Vector2 screenPoint);
  void PointerUp(Vector2 screenPoint);
  InputField* focusedField() const;
  void Focus(InputField* field);  // null: the field being edited ends its edit
  bool TypeText(std::string_view typed);
  bool Backspace();
  bool SubmitText();

  // ---- For the GUI facade ----
  void AddOverlay(GUICommand command) { overlay_.push_back(std::move(command)); }
  Color guiColor = Color::White();

  // ---- Canvases enter and leave with OnEnable and OnDisable ----
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  // ---- Buttons with a hotkey enter and leave the same way ----
  void AddHotkey(Button& button);
  void RemoveHotkey(Button& button);
  // Presses the shown, interactable button with this hotkey that appeared last.
  bool PressHotkey(const std::string& name);

 private:
  struct Placement;
  struct CanvasFrame;
  // One object under a root canvas with the components the layout reads, found once per
  // change of the object tree rather than looked up every frame. Nodes are kept in drawing
  // order (an object, then its children's subtrees); `end` is one past its subtree.
  struct TreeNode {
    GameObject* object = nullptr;
    int parent = -1;
    int end = 0;
    const RectLayout* layout = nullptr;
    Canvas* canvas = nullptr;  // an inner canvas here hides its part while switched off
    Button* button = nullptr;
    std::vector<std::pair<UIDrawKind, Component*>> widgets;  // pictures, labels, sliders, fields
  };
  struct CanvasTree {
    Canvas* canvas = nullptr;
    std::vector<TreeNode> nodes;
  };
  std::optional<CanvasFrame> FrameOf(Canvas& root);
  void RebuildTrees();
  void AddNodes(CanvasTree& tree, GameObject& object, int parent);
  void Emit(const TreeNode& node, const Placement& place, const CanvasFrame& frame, std::vector<UIDrawItem>& out);
  std::optional<Placement> PlacementOf(const GameObject& object, CanvasFrame* frameOut);
  void SetSliderFromPoint(Slider& slider, Vector2 screenPoint);

  std::vector<Canvas*> canvases_;
  std::vector<CanvasTree> trees_;   // the root canvases among canvases_, in their order
  bool treesDirty_ = true;
  uint64_t treesVersion_ = 0;       // the engine's hierarchy version they were built at

  std::vector<Button*> hotkeys_;  // in the order they appeared
  void Navigate();
  std::vector<Button*> ReachableButtons();
  Ref<Button> navFocus_;
  bool navHeld_ = false;  // a direction is held: the next move waits for it to come back
  std::vector<GUICommand> overlay_;
  UIFrame frame_;
  int display_ = 0;
  Ref<Button> pressed_;
  Ref<Slider> dragging_;
  Ref<InputField> focused_;
};

// The click API for input scripts and bots.
class UI {
 public:
  static bool ClickPath(Engine& engine, const std::string& path);
  // Puts text into the input field at an object path and ends the edit, as a player
  // typing a name and pressing Enter: true when the field took it.
  static bool EnterText(Engine& engine, const std::string& path, const std::string& text);
};

}  // namespace cc
