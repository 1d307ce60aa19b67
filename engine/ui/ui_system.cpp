/*
 * Turns the canvases and their widgets into one flat list of draw items in screen pixels, ordered
 * from back to front, and answers pointer input from that list. Layout rebuilds the cached trees
 * when they are stale, places each node from its parent and lets Emit add its items; HitTest then
 * reads the list backwards. PointerDown records what was hit in pressed_, dragging_ and focused_,
 * which the later move, release and typing calls use. Render empties the overlay that drawing
 * calls fill, and GUI moves it into the frame.
 */
#include "engine/ui/ui_system.h"

#include "engine/input/input_system.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace cc {
namespace {

AutoSystem<UISystem> autoSystem;

Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Z rotation in (-180, 180]: a needle turned to -150 reads back as 210 from the Euler angles.
float SignedZ(const Transform& t) { return mathf::DeltaAngle(0, t.localEulerAngles().z); }

// "a/b/c" names the object c whose parent is b whose parent is a, anywhere in the scene, as
// GameObject::Find has it. Clicks are rare, so spelling out each object's path is fine.
bool PathEndsWith(const GameObject& o, std::string_view path) {
  const std::string full = o.transform().Path();
  if (full.size() < path.size() || full.compare(full.size() - path.size(), path.size(), path) != 0) return false;
  // The match must start at a whole name: "City/Bank" fits "Menu/City/Bank" but not
  // "OldCity/Bank".
  return full.size() == path.size() || full[full.size() - path.size() - 1] == '/';
}

template <class T>
T* FindAt(Engine& engine, const std::string& path) {
  if (path.empty()) return nullptr;
  // An object that fits the path but has no T is passed over, and the search goes on to the next.
  for (auto& o : engine.objects())
    if (o->activeInHierarchy() && PathEndsWith(*o, path))
      if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}

Camera* MainCamera(Engine& engine) {
  for (Camera* c : engine.System<RenderSystem>().cameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

}  // namespace

// Where a widget is: its own rectangle, unscaled, in its parent's frame, and the map from
// that frame to canvas units (scale, then offset) that the scales of it and its ancestors
// make. Rotation only turns what is drawn.
struct UISystem::Placement {
  Rect rect;
  Vector2 scale{1, 1};
  Vector2 offset{0, 0};
  float rotation = 0;
  Vector2 pivot{0.5f, 0.5f};

  Rect CanvasRect() const {
    Rect r{offset.x + scale.x * rect.x, offset.y + scale.y * rect.y, scale.x * rect.width, scale.y * rect.height};
    // A rectangle at x 100 with width -40 becomes one at 60 with width 40.
    if (r.width < 0) r.x += r.width, r.width = -r.width;  // a mirrored widget still covers its box
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    return r;
  }
  Vector2 CanvasPivot() const {
    Vector2 p{rect.x + pivot.x * rect.width, rect.y + pivot.y * rect.height};
    return offset + scale * p;
  }
  // Looks the layout up for callers without a cached tree; Layout passes the one kept in the node.
  Placement Child(const GameObject& child) const { return Child(child, child.GetComponent<RectLayout>()); }
  Placement Child(const GameObject& child, const RectLayout* layout) const {
    Placement c;
    c.rect = layout ? layout->Place(rect) : rect;
    c.pivot = layout ? layout->pivot : Vector2(0.5f, 0.5f);
    const Vector3 s3 = child.transform().localScale();
    const Vector2 s(s3.x, s3.y);
    const Vector2 p{c.rect.x + c.pivot.x * c.rect.width, c.rect.y + c.pivot.y * c.rect.height};
    c.scale = scale * s;
    // Keeps the pivot still while the scale changes around it. With parent scale 1 and offset 0, a
    // pivot at 100 and a scale of 0.5 give offset 50: the pivot stays at 50 + 0.5 * 100 = 100, and
    // a point at 120 moves to 110.
    c.offset = offset + scale * p * (Vector2(1, 1) - s);
    // Most widgets are not turned: no need to read Euler angles back from them.
    const bool turned = child.transform().localRotation() != Quaternion(1, 0, 0, 0);
    // Angles add up down the tree but never enter scale or offset, so a turned parent does not
    // move its children.
    c.rotation = rotation + (turned ? SignedZ(child.transform()) : 0.0f);
    return c;
  }
};

// How one root canvas's units land on the screen.
struct UISystem::CanvasFrame {
  Vector2 origin{0, 0};  // screen point of canvas unit (0, 0)
  Vector2 scale{1, 1};   // pixels per canvas unit
  Rect units;            // the canvas's own rectangle in canvas units
  int sortingOrder = 0;

  Rect ToScreen(const Rect& r) const {
    return {origin.x + r.x * scale.x, origin.y + r.y * scale.y, r.width * scale.x, r.height * scale.y};
  }
  Vector2 ToScreen(Vector2 p) const { return origin + p * scale; }
};

UISystem::UISystem(Engine& engine) : EngineSystem(engine) {
  // Input scripts click widgets by their path.
  engine.System<InputSystem>().SetWidgetClickHook([this](const std::string& path) { return ClickPath(path); });
}
UISystem::~UISystem() = default;

UISystem* UISystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? &e->System<UISystem>() : nullptr;
}

void UISystem::Add(Canvas& canvas) {
  // Adding a canvas twice keeps one entry.
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
  treesDirty_ = true;
}
void UISystem::Remove(Canvas& canvas) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
  treesDirty_ = true;
}

void UISystem::AddHotkey(Button& button) {
  // Taking the button out first avoids a duplicate and moves it to the end, where PressHotkey
  // looks first.
  RemoveHotkey(button);
  hotkeys_.push_back(&button);
}

void UISystem::RemoveHotkey(Button& button) {
  hotkeys_.erase(std::remove(hotkeys_.begin(), hotkeys_.end(), &button), hotkeys_.end());
}

bool UISystem::PressHotkey(const std::string& name) {
  // Newest first, so of several usable buttons with one hotkey the one added last is pressed. The
  // others are not tried, even if its Press returns false.
  for (auto it = hotkeys_.rbegin(); it != hotkeys_.rend(); ++it) {
    Button* b = *it;
    if (b->hotkey != name || !b->IsInteractable()) continue;
    Canvas* canvas = b->GetComponentInParent<Canvas>();
    if (!canvas || !IsShown(*canvas)) continue;
    return b->Press();
  }
  return false;
}

std::vector<Button*> UISystem::ReachableButtons() {
  Layout();
  std::vector<Button*> out;
  for (const UIDrawItem& d : frame_.widgets) {
    GameObject* o = d.object.Get();
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    // An object with several pictures puts out several items, so its button can turn up here more
    // than once.
    if (!b || !b->IsInteractable() || std::find(out.begin(), out.end(), b) != out.end()) continue;
    // Only what a click at its middle would press: nothing covered by a dialog.
    if (HitTest({d.rect.x + d.rect.width / 2, d.rect.y + d.rect.height / 2}).button == b) out.push_back(b);
  }
  return out;
}

void UISystem::Navigate() {
  InputSystem& system = engine_.System<InputSystem>();
  const InputState& input = system.State();
  if (system.CursorCaptured() || focused_) {
    navFocus_.Reset();  // playing, or typing into a field
    return;
  }
  Vector2 dir{0, 0};  // screen directions, y down
  // Keeps the value furthest from zero, so an idle pad does not cancel one that is being pushed.
  auto strongest = [](float& into, float v) {
    if (std::fabs(v) > std::fabs(into)) into = v;
  };
  for (int pad = 0; pad < kMaxPads; ++pad) {
    strongest(dir.x, input.PadAxisValue(pad, static_cast<int>(PadAxis::DpadX)));
    // dir.y grows downwards: the D-pad's value is turned round for that, while the stick's is used
    // as it comes.
    strongest(dir.y, -input.PadAxisValue(pad, static_cast<int>(PadAxis::DpadY)));
    strongest(dir.x, input.PadAxisValue(pad, static_cast<int>(PadAxis::LeftX)));
    strongest(dir.y, input.PadAxisValue(pad, static_cast<int>(PadAxis::LeftY)));
  }
  // Arrow keys override the pads. With opposite keys held, right and down win because they are set
  // last.
  if (input.GetPlayerKey(KeyCode::LeftArrow)) dir.x = -1;
  if (input.GetPlayerKey(KeyCode::RightArrow)) dir.x = 1;
  if (input.GetPlayerKey(KeyCode::UpArrow)) dir.y = -1;
  if (input.GetPlayerKey(KeyCode::DownArrow)) dir.y = 1;
  const bool pushed = std::max(std::fabs(dir.x), std::fabs(dir.y)) > 0.5f;
  // One push makes one move. A stick at 0.6 moves the focus, easing to 0.4 and back to 0.6 does
  // nothing, and it must fall below 0.3 before the next push counts.
  const bool move = pushed && !navHeld_;
  if (!pushed && std::max(std::fabs(dir.x), std::fabs(dir.y)) < 0.3f) navHeld_ = false;
  if (pushed) navHeld_ = true;
  const bool press = input.GetPlayerKeyDown(KeyCode::JoystickButton0) || input.GetPlayerKeyDown(KeyCode::Return) ||
                     input.GetPlayerKeyDown(KeyCode::KeypadEnter);
  // Stops here on quiet frames, before the layout and the hit tests that finding the buttons
  // costs.
  if (!move && !press) return;

  std::vector<Button*> buttons = ReachableButtons();
  if (buttons.empty()) return;
  auto rectOf = [this](Button* b) { return ScreenRect(b->gameObject()).value_or(Rect{}); };
  auto centre = [&](Button* b) {
    const Rect r = rectOf(b);
    return Vector2{r.x + r.width / 2, r.y + r.height / 2};
  };
  Button* current = navFocus_.Get();
  // Also taken when the focused button has been hidden, disabled or covered since the last move.
  // The input that leads here places the focus and presses nothing.
  if (!current || std::find(buttons.begin(), buttons.end(), current) == buttons.end()) {
    // The first touch shows where the focus is: on the largest button, the main action of
    // most screens (of two alike, the one further right and down).
    Button* best = nullptr;
    float bestArea = -1, bestCorner = 0;
    for (Button* b : buttons) {
      const Rect r = rectOf(b);
      const float area = r.width * r.height, corner = r.x + r.y;
      // Areas within one square pixel count as equal, so rounding in the layout does not decide
      // between buttons of the same size.
      if (area > bestArea + 1 || (std::fabs(area - bestArea) <= 1 && corner > bestCorner)) {
        best = b;
        bestArea = area;
        bestCorner = corner;
      }
    }
    navFocus_ = best;
    return;
  }
  if (press) {
    current->Press();
    return;
  }
  // The nearest button that way; off to the side counts double.
  const Vector2 from = centre(current);
  // The stronger axis sets the direction, and a tie goes to the horizontal.
  const Vector2 way = glm::normalize(std::fabs(dir.x) >= std::fabs(dir.y) ? Vector2{dir.x > 0 ? 1.f : -1.f, 0}
                                                                          : Vector2{0, dir.y > 0 ? 1.f : -1.f});
  Button* next = nullptr;
  float bestScore = 0;
  for (Button* b : buttons) {
    if (b == current) continue;
    const Vector2 d = centre(b) - from;
    const float along = glm::dot(d, way);
    // A button must lie more than a pixel ahead, which leaves out those level with the current
    // one.
    if (along <= 1) continue;
    // The cross product is the distance to the side. Going right, a button 100 ahead and 30 off
    // scores 160 and loses to one 150 straight ahead.
    const float score = along + 2 * std::fabs(d.x * way.y - d.y * way.x);
    if (!next || score < bestScore) {
      next = b;
      bestScore = score;
    }
  }
  if (next) navFocus_ = next;
}

void UISystem::PollInput() {
  // Comes before the early return, since moving the focus does not depend on there being hotkeys.
  Navigate();
  if (hotkeys_.empty()) return;
  const InputState& input = engine_.System<InputSystem>().State();
  std::vector<std::string> down;
  // Names are gathered before anything is pressed, because a handler that shows or hides a button
  // may change hotkeys_ during the loop.
  for (Button* b : hotkeys_) {
    if (input.HasButton(b->hotkey) && input.GetButtonDown(b->hotkey) &&
        std::find(down.begin(), down.end(), b->hotkey) == down.end()) {
      down.push_back(b->hotkey);
    }
  }
  // One press per key and frame: the handler of the first may show the button of the next.
  for (const std::string& name : down) PressHotkey(name);
}

void UISystem::Render() {
  // Must run before the frame's drawing calls, or what they queued would be lost.
  overlay_.clear();
  guiColor = Color::White();
}

void UISystem::GUI() {
  Layout();
  frame_.overlay = std::move(overlay_);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  overlay_.clear();
}

std::optional<UISystem::CanvasFrame> UISystem::FrameOf(Canvas& root) {
  const RenderSystem& render = engine_.System<RenderSystem>();
  const int w = render.screenWidth(), h = render.screenHeight();
  CanvasFrame f;
  f.sortingOrder = root.sortingOrder;
  if (root.renderMode == RenderMode::ScreenSpaceOverlay) {
    const float s = root.ScaleFor(w, h);
    f.scale = {s, s};
    // The canvas covers the whole screen in its own units. At 1920 x 1080 with reference 1280 x
    // 720 the scale is 1.5 and the units are 1280 x 720; at 1920 x 720 they are about 1568 x 588.
    f.units = {0, 0, w / s, h / s};
    return f;
  }
  // A world canvas: project its corners through the main camera; it shows only when all
  // four are in front of the camera.
  Camera* camera = MainCamera(engine_);
  const Vector2 size = root.referenceResolution;
  if (!camera || size.x <= 0 || size.y <= 0) return std::nullopt;
  const Transform& t = root.transform();
  Vector2 lo(INFINITY), hi(-INFINITY);
  for (int corner = 0; corner < 4; ++corner) {
    // Bit 0 of the corner number picks left or right and bit 1 the top or bottom half, which
    // covers the four corners.
    const float u = (corner & 1) ? 0.5f : -0.5f, v = (corner & 2) ? 0.5f : -0.5f;
    // The minus sign turns canvas y, which grows downwards, into the object's y, which grows
    // upwards.
    const Vector3 world = t.TransformPoint(Vector3(u * size.x, -v * size.y, 0));
    const Vector3 screen = camera->WorldToScreenPoint(world);
    if (screen.z < camera->nearClipPlane) return std::nullopt;
    lo = glm::min(lo, Vector2(screen));
    hi = glm::max(hi, Vector2(screen));
  }
  // The canvas is fitted to the upright box around its projected corners, so one seen at an angle
  // is squeezed and not slanted. The two axes may therefore get different scales.
  f.origin = lo;
  f.scale = (hi - lo) / size;
  f.units = {0, 0, size.x, size.y};
  return f;
}

bool UISystem::IsShown(Canvas& canvas) {
  // Checks each canvas from this one to the top, because an outer canvas that is off hides the
  // inner ones.
  for (const Transform* t = &canvas.transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && !c->isActiveAndEnabled()) return false;
  Canvas& root = canvas.rootCanvas();
  return root.targetDisplay == display_ && FrameOf(root).has_value();
}

void UISystem::RebuildTrees() {
  trees_.clear();
  for (Canvas* c : canvases_) {
    // Inner canvases become nodes of their root's tree. One whose outer canvas is switched off
    // gets no tree of its own, so it stays hidden too.
    if (!c->isRootCanvas()) continue;
    CanvasTree& tree = trees_.emplace_back();
    tree.canvas = c;
    AddNodes(tree, c->gameObject(), -1);
  }
  treesDirty_ = false;
  // Lets Layout keep the trees until the hierarchy's version changes or a canvas is added or
  // removed.
  treesVersion_ = engine_.hierarchyVersion();
}

void UISystem::AddNodes(CanvasTree& tree, GameObject& object, int parent) {
  // Nodes are stored parent first, each followed by its whole subtree; Layout depends on this
  // order.
  const int index = static_cast<int>(tree.nodes.size());
  TreeNode& node = tree.nodes.emplace_back();
  node.object = &object;
  node.parent = parent;
  node.layout = object.GetComponent<RectLayout>();
  node.canvas = object.GetComponent<Canvas>();
  node.button = object.GetComponent<Button>();
  // Widgets keep the order of the object's components, which becomes their drawing order.
  for (auto& c : object.components()) {
    Component* comp = c.get();
    if (dynamic_cast<Image*>(comp))
      node.widgets.push_back({UIDrawKind::Image, comp});
    else if (dynamic_cast<Text*>(comp))
      node.widgets.push_back({UIDrawKind::Text, comp});
    else if (dynamic_cast<Slider*>(comp))
      node.widgets.push_back({UIDrawKind::Slider, comp});
    else if (dynamic_cast<InputField*>(comp))
      node.widgets.push_back({UIDrawKind::InputField, comp});
  }
  for (Transform* child : object.transform().children()) AddNodes(tree, child->gameObject(), index);
  // Looked up again by index, since the recursion may have reallocated the vector and left `node`
  // dangling. With A holding one child and B beside it, A is 1 and its end is 3, the index of B.
  tree.nodes[static_cast<size_t>(index)].end = static_cast<int>(tree.nodes.size());
}

void UISystem::Layout() {
  const RenderSystem& render = engine_.System<RenderSystem>();
  frame_.screenWidth = render.screenWidth();
  frame_.screenHeight = render.screenHeight();
  frame_.widgets.clear();
  // The trees hold plain pointers to objects and components, so they must be renewed before any
  // node is read.
  if (treesDirty_ || treesVersion_ != engine_.hierarchyVersion()) RebuildTrees();

  struct Root {
    const CanvasTree* tree;
    CanvasFrame frame;
  };
  std::vector<Root> roots;
  for (const CanvasTree& tree : trees_) {
    if (tree.canvas->targetDisplay != display_) continue;
    if (auto f = FrameOf(*tree.canvas)) roots.push_back({&tree, *f});
  }
  // World canvases sit in the scene, behind everything on the screen; then by sorting
  // order, then in the order the canvases were made.
  std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
    const Canvas* ca = a.tree->canvas;
    const Canvas* cb = b.tree->canvas;
    const bool aWorld = ca->renderMode == RenderMode::WorldSpace;
    const bool bWorld = cb->renderMode == RenderMode::WorldSpace;
    // World canvases sort first, which means they are drawn first and end up at the back.
    if (aWorld != bWorld) return aWorld;
    if (ca->sortingOrder != cb->sortingOrder) return ca->sortingOrder < cb->sortingOrder;
    return ca->serial() < cb->serial();
  });
  std::vector<Placement> places;
  for (const Root& r : roots) {
    const std::vector<TreeNode>& nodes = r.tree->nodes;
    places.resize(nodes.size());
    // The other fields of entry 0 are never written and keep their defaults, so the root object's
    // own local scale does not affect its widgets.
    places[0].rect = r.frame.units;
    Emit(nodes[0], places[0], r.frame, frame_.widgets);
    // Hidden objects and switched-off inner canvases take their whole subtree with them.
    for (size_t i = 1; i < nodes.size();) {
      const TreeNode& n = nodes[i];
      // Flags are read on each layout, so switching an object or canvas off needs no new tree for
      // this test.
      if (!n.object->activeInHierarchy() || (n.canvas && !n.canvas->enabled())) {
        i = static_cast<size_t>(n.end);
        continue;
      }
      // The parent comes earlier in the list and was not skipped, so its placement is already set
      // for this root.
      places[i] = places[static_cast<size_t>(n.parent)].Child(*n.object, n.layout);
      Emit(n, places[i], r.frame, frame_.widgets);
      ++i;
    }
  }
}

void UISystem::Emit(const TreeNode& node, const Placement& place, const CanvasFrame& frame,
                    std::vector<UIDrawItem>& out) {
  GameObject& object = *node.object;
  const Rect screen = frame.ToScreen(place.CanvasRect());
  // Text follows the vertical scale, without its sign so that a mirrored label keeps a positive
  // size. A font of 14 with canvas scale 1.5 and widget scale 2 is 42 pixels.
  const float pixelsPerUnit = frame.scale.y * std::fabs(place.scale.y);
  auto item = [&](UIDrawKind kind) {
    UIDrawItem d;
    d.kind = kind;
    d.object = &object;
    d.rect = screen;
    d.pivot = frame.ToScreen(place.CanvasPivot());
    d.rotation = place.rotation;
    d.sortingOrder = frame.sortingOrder;
    return d;
  };
  const Button* button = node.button;
  // An object without a button counts as pressable, which keeps its picture from being marked as
  // not interactable.
  const bool pressable = !button || (button->interactable && button->enabled());
  const Color buttonTint = !button ? Color::White() : pressable ? button->normalColor : button->disabledColor;
  bool drewPicture = false;

  for (const auto& [kind, comp] : node.widgets) {
    switch (kind) {
      case UIDrawKind::Image: {
        auto* image = static_cast<Image*>(comp);
        // Goes on to the next widget without setting drewPicture, so a button whose picture is
        // switched off falls back to the plain box.
        if (!image->enabled()) continue;
        UIDrawItem d = item(UIDrawKind::Image);
        // The button's state colours its picture by multiplication; the label keeps its own
        // colour.
        d.color = Tint(image->color, buttonTint);
        d.texture = image->sprite;
        d.preserveAspect = image->preserveAspect;
        d.fill = mathf::Clamp01(image->fillAmount);
        d.raycastTarget = image->raycastTarget;
        d.interactable = pressable;
        d.focused = button && button == navFocus_.Get();
        out.push_back(std::move(d));
        drewPicture = true;
        break;
      }
      case UIDrawKind::Text: {
        auto* text = static_cast<Text*>(comp);
        if (!text->enabled()) continue;
        UIDrawItem d = item(UIDrawKind::Text);
        d.color = text->color;
        d.text = text->text;
        d.fontSize = text->fontSize * pixelsPerUnit;
        d.alignment = text->alignment;
        d.raycastTarget = text->raycastTarget;
        out.push_back(std::move(d));
        break;
      }
      case UIDrawKind::Slider: {
        auto* slider = static_cast<Slider*>(comp);
        if (!slider->enabled()) continue;
        UIDrawItem d = item(UIDrawKind::Slider);
        d.color = slider->fillColor;
        d.backgroundColor = slider->backgroundColor;
        d.fill = slider->normalizedValue();
        d.interactable = slider->interactable;
        out.push_back(std::move(d));
        break;
      }
      case UIDrawKind::InputField: {
        auto* field = static_cast<InputField*>(comp);
        if (!field->enabled()) continue;
        UIDrawItem d = item(UIDrawKind::InputField);
        // The placeholder depends on the text alone, so it also shows while an empty field has the
        // focus.
        d.placeholder = field->text().empty();
        d.text = d.placeholder ? field->placeholder : field->text();
        d.color = d.placeholder ? field->placeholderColor : field->textColor;
        d.backgroundColor = field->color;
        d.fontSize = field->fontSize * pixelsPerUnit;
        d.alignment = TextAnchor::MiddleLeft;
        d.interactable = field->interactable;
        d.focused = focused_.Get() == field;
        out.push_back(std::move(d));
        break;
      }
      // AddNodes never lists a button as a widget; its box is added after the loop.
      case UIDrawKind::Button:
        break;
    }
  }
  // A button with no picture of its own still shows (and takes clicks) as a plain box.
  if (button && button->enabled() && !drewPicture) {
    // Children are emitted after their parent, so a label on a child object is drawn over this
    // box.
    UIDrawItem d = item(UIDrawKind::Button);
    d.color = buttonTint;
    d.interactable = pressable;
    out.push_back(std::move(d));
  }
}

std::optional<UISystem::Placement> UISystem::PlacementOf(const GameObject& object, CanvasFrame* frameOut) {
  if (!object.activeInHierarchy()) return std::nullopt;
  std::vector<const GameObject*> chain;  // the object up to its root canvas
  Canvas* root = nullptr;
  // Goes all the way up: a disabled canvas at any level hides the object, and the last canvas
  // found is the root.
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    chain.push_back(&t->gameObject());
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) {
      if (!c->enabled()) return std::nullopt;
      root = c;
    }
  }
  if (!root || root->targetDisplay != display_) return std::nullopt;
  auto frame = FrameOf(*root);
  if (!frame) return std::nullopt;
  while (chain.back() != &root->gameObject()) chain.pop_back();
  // Repeats for one object the steps Layout takes for a tree. Objects above the root canvas have
  // been dropped, the root takes the frame's rectangle, and the fold starts at the child just
  // below it.
  Placement place;
  place.rect = frame->units;
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) place = place.Child(**it);
  if (frameOut) *frameOut = *frame;
  return place;
}

std::optional<Rect> UISystem::ScreenRect(const GameObject& object) {
  CanvasFrame frame;
  auto place = PlacementOf(object, &frame);
  if (!place) return std::nullopt;
  return frame.ToScreen(place->CanvasRect());
}

// ---- Clicks ----

bool UISystem::ClickPath(const std::string& path) {
  // The first active match decides: if it cannot be pressed, no other object with that path is
  // tried. There is no hit test, so a button covered by another widget is pressed too.
  Button* button = FindAt<Button>(engine_, path);
  if (!button || !button->IsInteractable()) return false;
  Canvas* canvas = button->GetComponentInParent<Canvas>();
  if (!canvas || !IsShown(*canvas)) return false;
  return button->Press();
}

UIHit UISystem::HitTest(Vector2 point) {
  Layout();
  UIHit hit;
  // Later items are drawn over earlier ones, so the walk starts from the top.
  for (auto it = frame_.widgets.rbegin(); it != frame_.widgets.rend(); ++it) {
    if (!it->raycastTarget || !it->rect.Contains(point)) continue;
    GameObject* object = it->object.Get();
    if (!object) continue;
    // Set even when no control is found, which tells the caller that a plain panel stopped the
    // click.
    hit.object = object;
    // The control is the nearest one at or above the widget that stopped the click: a
    // button's label or picture presses the button.
    for (Transform* t = &object->transform(); t; t = t->parent()) {
      GameObject& o = t->gameObject();
      if (auto* b = o.GetComponent<Button>()) {
        if (b->IsInteractable()) hit.button = b;
        // Stops at a disabled button as well, so the click does not pass to a control further up.
        break;
      }
      if (auto* s = o.GetComponent<Slider>()) {
        if (s->interactable && s->isActiveAndEnabled()) hit.slider = s;
        break;
      }
      if (auto* f = o.GetComponent<InputField>()) {
        if (f->interactable && f->isActiveAndEnabled()) hit.field = f;
        break;
      }
      // Tested after the controls, so one on the canvas object itself is still found, but none
      // beyond that canvas.
      if (o.GetComponent<Canvas>()) break;
    }
    return hit;
  }
  return hit;
}

void UISystem::SetSliderFromPoint(Slider& slider, Vector2 point) {
  auto rect = ScreenRect(slider.gameObject());
  if (!rect || rect->width <= 0) return;
  // On a bar from 200 to 600, a point at 300 gives 0.25. Points past either end are clamped by the
  // slider.
  slider.SetNormalizedValue((point.x - rect->x) / rect->width);
}

void UISystem::PointerDown(Vector2 point) {
  UIHit hit = HitTest(point);
  // Runs on each press, so clicking anything but the focused field, even empty space, ends its
  // editing.
  if (focused_.Get() != hit.field) Focus(hit.field);
  pressed_ = hit.button;
  dragging_ = hit.slider;
  if (hit.button) hit.button->PointerDown();
  // The value jumps to the pressed point at once, before any drag.
  if (hit.slider) SetSliderFromPoint(*hit.slider, point);
}

void UISystem::PointerMove(Vector2 point) {
  // Needs no hit test, so a drag goes on after the pointer leaves the bar. The slider is checked
  // again because it may have been disabled or hidden since the press.
  if (Slider* s = dragging_.Get(); s && s->interactable && s->isActiveAndEnabled()) SetSliderFromPoint(*s, point);
}

void UISystem::PointerUp(Vector2 point) {
  Button* pressed = pressed_.Get();
  // Both are cleared before any handler runs, so a handler finds no press or drag in progress.
  pressed_ = nullptr;
  dragging_ = nullptr;
  if (!pressed) return;
  // Sent wherever the release happens, so the button gets its release even when the click is
  // cancelled.
  pressed->PointerUp();
  // A click is a press and a release on the same button; sliding off it cancels.
  if (HitTest(point).button == pressed) pressed->Press();
}

InputField* UISystem::focusedField() const { return focused_.Get(); }

void UISystem::Focus(InputField* field) {
  InputField* before = focused_.Get();
  // Changed before EndEdit runs the handlers, so they see the new focus and a focus they set
  // themselves is not overwritten.
  focused_ = field;
  if (before && before != field) before->EndEdit();
}

bool UISystem::TypeText(std::string_view typed) {
  InputField* f = focused_.Get();
  return f && f->Type(typed);
}

bool UISystem::Backspace() {
  InputField* f = focused_.Get();
  return f && f->Backspace();
}

bool UISystem::SubmitText() {
  InputField* f = focused_.Get();
  if (!f) return false;
  // Cleared first, so a handler that moves the focus does not end this field a second time.
  focused_ = nullptr;
  return f->EndEdit();
}

bool UI::ClickPath(Engine& engine, const std::string& path) { return engine.System<UISystem>().ClickPath(path); }

bool UI::EnterText(Engine& engine, const std::string& path, const std::string& text) {
  InputField* field = FindAt<InputField>(engine, path);
  if (!field || !field->interactable || !field->isActiveAndEnabled()) return false;
  Canvas* canvas = field->GetComponentInParent<Canvas>();
  if (!canvas || !engine.System<UISystem>().IsShown(*canvas)) return false;
  // Replaces the whole text, without needing the focus. Handlers for a change run here if the text
  // differs, and those for the end of editing follow; if the first disable the field, EndEdit
  // refuses and the result is false.
  field->SetText(text);
  return field->EndEdit();
}

}  // namespace cc
