/*
 * Builds one Dear ImGui frame over the 3D view and turns clicks on the simulated ads into calls on
 * the ad network. Init makes the context, the fonts and the two backends, and until it succeeds
 * Draw returns at once. Draw starts the frame, lets its helpers append shapes in back-to-front
 * order, then renders the result. The helpers share ImGui's background list, where later calls
 * cover earlier ones, while the ads go on the foreground list. DrawPlatform also records where the
 * ads lie, and PointerEvent tests against those rectangles until the next Draw.
 */
#include "engine/desktop/imgui_layer.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/input/pointer_controls.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/platform/ad_network.h"

namespace cc {
namespace {

// A font that reads well at every size the widgets ask for; ImGui's own pixel font when the
// machine has none.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Baked at a few sizes; text takes the smallest that is at least as big as asked, so it is
// only ever scaled down, which keeps it sharp.
constexpr float kFontBakeSizes[] = {16, 26, 40, 64};
// Equal to one of the baked sizes, so Pick finds that very font; 27 would already select the 40
// one.
constexpr float kFontBakeSize = 26;  // what ImGui's own widgets use
constexpr Color kBannerColor{0.95f, 0.75f, 0.2f, 1};
constexpr Color kPanelColor{0.06f, 0.06f, 0.08f, 1};

// Packs a colour for ImGui. alphaScale touches the alpha alone, so a dimmed widget turns
// see-through rather than dark: alpha 0.8 at scale 0.5 gives 0.4.
ImU32 ToU32(Color c, float alphaScale = 1) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alphaScale, 0.0f, 1.0f)));
}

ImVec2 V(Vector2 v) { return ImVec2(v.x, v.y); }

// Where text of `size` starts inside `rect` for an anchor.
ImVec2 Align(const Rect& rect, ImVec2 size, TextAnchor anchor) {
  // Works on the enum's number, so TextAnchor must run row by row from the upper left, three to a
  // row: value 5 is column 2, row 1, the right edge at middle height.
  const int a = static_cast<int>(anchor);
  const int column = a % 3, row = a / 3;
  // Each column adds half of the spare width. Text 40 wide in a rect of 100 starts 0, 30 or 60 in;
  // text wider than the rect gets a negative offset and, when centred, overhangs both sides
  // equally.
  const float x = rect.x + (rect.width - size.x) * 0.5f * column;
  const float y = rect.y + (rect.height - size.y) * 0.5f * row;
  return ImVec2(x, y);
}

// Needs a list that is not empty and sorted by rising size. With all four sizes baked, 30 gives
// the 40 font, and anything above 64 falls through to the 64 one.
ImFont* Pick(const std::vector<std::pair<float, ImFont*>>& fonts, float size) {
  for (const auto& [baked, font] : fonts)
    if (baked >= size) return font;
  return fonts.back().second;
}

void DrawText(ImDrawList* dl, const std::vector<std::pair<float, ImFont*>>& fonts, const Rect& rect,
              const std::string& text, float fontSize, Color color, TextAnchor anchor, bool wrap) {
  // The empty font list must be caught here, because Pick reads the last entry without checking.
  if (text.empty() || fontSize <= 0 || fonts.empty()) return;
  ImFont* font = Pick(fonts, fontSize);
  // ImGui takes a wrap width of 0 as no wrapping, so a wrapped label in a rect of no width is held
  // at 1 to keep it wrapping.
  const float wrapWidth = wrap ? std::max(rect.width, 1.0f) : 0.0f;
  // Measured with the same font, size and wrap width as the drawing call, or the aligned block
  // would not match the lines ImGui lays out.
  const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, wrapWidth, text.c_str(), text.c_str() + text.size());
  const ImVec2 at = Align(rect, size, anchor);
  // Text that overflows is cut at the rect, with one pixel of slack on each side for glyph edges.
  const ImVec4 clip(rect.x - 1, rect.y - 1, rect.x + rect.width + 1, rect.y + rect.height + 1);
  // Multi-line labels are aligned as one block; ImGui lays out the lines.
  dl->AddText(font, fontSize, at, ToU32(color), text.c_str(), text.c_str() + text.size(), wrapWidth, &clip);
}

// The four corners of a rect turned about a pivot, counter-clockwise on screen by degrees.
void Corners(const Rect& r, Vector2 pivot, float degrees, ImVec2 out[4]) {
  // Upper left, upper right, lower right, lower left. DrawWidgets hands out its texture
  // coordinates in this same order, so the two must change together.
  const Vector2 pts[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  const float rad = degrees * mathf::Deg2Rad;
  // y grows downwards, so a counter-clockwise turn on screen is a clockwise one in maths.
  const float c = std::cos(rad), s = std::sin(rad);
  for (int i = 0; i < 4; ++i) {
    const Vector2 d = pts[i] - pivot;
    // With the pivot at 0, a point at (10, 0) turned by 90 degrees lands on (0, -10), which is
    // straight up on screen.
    out[i] = ImVec2(pivot.x + d.x * c + d.y * s, pivot.y - d.x * s + d.y * c);
  }
}

}  // namespace

// Reads the controls afresh on each call and copies out the numbers needed for drawing, so the
// returned view holds no pointers into the scene.
KitView CollectKit(Engine& engine) {
  KitView kit;
  UISystem* ui = engine.FindSystem<UISystem>();
  // An object may carry a stick, a pad or both; each live one gets its own entry in the view.
  for (GameObject* object : engine.ObjectsWith<TouchJoystick, TouchPad>()) {
    if (!object->activeInHierarchy()) continue;
    const TouchJoystick* stick = object->GetComponent<TouchJoystick>();
    const TouchPad* pad = object->GetComponent<TouchPad>();
    // A disabled control is treated as absent, so the other one on the same object can still show.
    if (stick && !stick->enabled()) stick = nullptr;
    if (pad && !pad->enabled()) pad = nullptr;
    if (!stick && !pad) continue;
    // A control outside any canvas, or in an engine without a UI system, has nothing to hide it
    // and is kept.
    if (Canvas* canvas = object->GetComponentInParent<Canvas>(); canvas && ui && !ui->IsShown(*canvas)) continue;
    if (stick) kit.sticks.push_back({stick->centre, stick->movementRange, stick->KnobOffset()});
    if (pad) kit.areas.push_back({pad->areaOrigin, pad->areaSize});
  }
  return kit;
}

// After a failed Init there is nothing left to close. Otherwise the backends go first, because
// they keep their data in the ImGui context.
ImGuiLayer::~ImGuiLayer() {
  if (!ready_) return;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// Call it with the GL context current. On failure it fills `error`, destroys the ImGui context and
// leaves ready_ false, so Draw, ProcessEvent and the destructor do nothing.
bool ImGuiLayer::Init(SDL_Window* window, void* glContext, TextureLookup textures, std::string& error) {
  textures_ = std::move(textures);
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the overlay keeps no layout file in the player's folder
  io.LogFilename = nullptr;
  // With an error code, exists() reports trouble as false instead of throwing, and the fallback
  // font is used.
  std::error_code ec;
  if (std::filesystem::exists(kFontFile, ec)) {
    // Loading in rising order keeps fonts_ sorted the way Pick needs it. A size that fails to load
    // is left out.
    for (float size : kFontBakeSizes)
      if (ImFont* f = io.Fonts->AddFontFromFileTTF(kFontFile, size)) fonts_.push_back({size, f});
  }
  // Guarantees at least one font, which Pick relies on; all text is then scaled from this size.
  if (fonts_.empty()) fonts_.push_back({13, io.Fonts->AddFontDefault()});
  // ImGui's own widgets use the middle size.
  io.FontDefault = Pick(fonts_, kFontBakeSize);
  ImGui::StyleColorsDark();
  // The GL backend starts only if the SDL one did. The shader version matches the 3.3 core context
  // the renderer needs.
  if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    error = "the widget layer could not start on this OpenGL context";
    ImGui::DestroyContext();
    return false;
  }
  ready_ = true;
  return true;
}

// Does nothing before Init has succeeded, as the backend needs a live ImGui context.
void ImGuiLayer::ProcessEvent(const SDL_Event& event) {
  if (ready_) ImGui_ImplSDL2_ProcessEvent(&event);
}

void ImGuiLayer::Draw(const UIFrame* ui, const DesktopOverlay& overlay, const KitView& kit,
                      const std::string& notice) {
  if (!ready_) return;
  // Both backends go before ImGui::NewFrame, which uses the display size and frame time that the
  // SDL one sets.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Written first, so everything else covers it. The text is a 36th of the height, 20 pixels at
  // 720, and never below 14.
  if (!notice.empty())
    DrawText(ImGui::GetBackgroundDrawList(), fonts_, {0, 0, display.x, display.y}, notice,
             std::max(14.0f, display.y / 36), {0.75f, 0.75f, 0.75f, 1}, TextAnchor::MiddleCenter, false);
  // From here the order of calls is the order of layers: maps, widgets, immediate overlay, sticks,
  // then the minimap and the fade.
  DrawMapScreens(overlay, display.y);
  if (ui) {
    DrawWidgets(*ui);
    DrawOverlayCommands(*ui);
  }
  DrawKit(kit);
  DrawPlatform(overlay, display.x, display.y);
  // Closes the draw lists, so nothing can be added to this frame after it.
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Paints the items in list order, so a later widget covers an earlier one where they overlap.
void ImGuiLayer::DrawWidgets(const UIFrame& ui) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const UIDrawItem& w : ui.widgets) {
    const Rect& r = w.rect;
    const ImVec2 p0(r.x, r.y), p1(r.x + r.width, r.y + r.height);
    const float dim = w.interactable ? 1.0f : 0.5f;
    switch (w.kind) {
      case UIDrawKind::Image:
      case UIDrawKind::Button: {
        Rect shown = r;
        float u1 = 1;
        // The size checks keep an empty picture from causing a division by zero; it is then
        // stretched over the whole rect.
        if (w.texture && w.preserveAspect && w.texture->width > 0 && w.texture->height > 0) {
          // Fits the picture inside the rect and centres it. A 200x100 picture has aspect 2, so in
          // a 100x100 rect it becomes 100 wide and 50 high, 25 down from the top.
          const float aspect = static_cast<float>(w.texture->width) / w.texture->height;
          const float fitW = std::min(r.width, r.height * aspect), fitH = fitW / aspect;
          shown = {r.x + (r.width - fitW) * 0.5f, r.y + (r.height - fitH) * 0.5f, fitW, fitH};
        }
        // A partly filled image shows its left part (health bars, timers).
        if (w.kind == UIDrawKind::Image && w.fill < 1) {
          // Width and texture coordinate shrink by the same fraction, so the picture is cropped
          // and not squeezed: a fill of 0.25 shows its left quarter at normal proportions.
          const float f = std::clamp(w.fill, 0.0f, 1.0f);
          shown.width *= f;
          u1 = f;
          // Leaves the switch, so an image with no fill draws no focus frame or text either.
          if (shown.width <= 0) break;
        }
        ImVec2 q[4];
        // Turned after the fill has cut the width, so the fill runs along the image's own axis
        // even when it is rotated.
        Corners(shown, w.pivot, w.rotation, q);
        const ImU32 col = ToU32(w.color, dim);
        if (w.texture) {
          const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(textures_(w.texture)));
          dl->AddImageQuad(id, q[0], q[1], q[2], q[3], ImVec2(0, 0), ImVec2(u1, 0), ImVec2(u1, 1), ImVec2(0, 1), col);
        } else {
          dl->AddQuadFilled(q[0], q[1], q[2], q[3], col);
        }
        // The button the pad or the arrow keys have reached.
        if (w.focused) dl->AddQuad(q[0], q[1], q[2], q[3], ToU32({1, 0.9f, 0.3f, 1}), 4);
        // The label uses the widget's full rect `r`, so it stays upright and centred when the
        // picture is turned, fitted or partly filled.
        if (!w.text.empty())
          DrawText(dl, fonts_, r, w.text, w.fontSize, Color::Black(), TextAnchor::MiddleCenter, false);
        break;
      }
      case UIDrawKind::Text:
        DrawText(dl, fonts_, r, w.text, w.fontSize, w.color, w.alignment, true);
        break;
      case UIDrawKind::Slider: {
        const float f = std::clamp(w.fill, 0.0f, 1.0f);
        // For a slider 200 wide and 20 high the track is 7 thick and the knob's radius 9; a fill
        // of 0.25 puts the knob 50 from the left. The minimums keep thin sliders visible.
        const float trackH = std::max(4.0f, r.height * 0.35f);
        const float cy = r.y + r.height * 0.5f;
        dl->AddRectFilled(ImVec2(r.x, cy - trackH * 0.5f), ImVec2(r.x + r.width, cy + trackH * 0.5f),
                          ToU32(w.backgroundColor, dim), trackH * 0.5f);
        dl->AddRectFilled(ImVec2(r.x, cy - trackH * 0.5f), ImVec2(r.x + r.width * f, cy + trackH * 0.5f),
                          ToU32(w.color, dim), trackH * 0.5f);
        // The knob's centre travels the full width, so at either end half of it hangs over the
        // rect.
        dl->AddCircleFilled(ImVec2(r.x + r.width * f, cy), std::max(6.0f, r.height * 0.45f),
                            ToU32(Color::White(), dim));
        break;
      }
      case UIDrawKind::InputField: {
        dl->AddRectFilled(p0, p1, ToU32(w.backgroundColor, dim), 3);
        if (w.focused) dl->AddRect(p0, p1, ToU32({0.3f, 0.6f, 1, 1}), 3, 0, 2);
        // Keeps the text 6 pixels off the frame on both sides; the floor of 1 stops a narrow field
        // from getting a negative width.
        const Rect inner{r.x + 6, r.y, std::max(r.width - 12, 1.0f), r.height};
        // A copy, so the caret is added to what is shown and never to the field's own text. A
        // placeholder gives way to the bare caret while that is lit.
        std::string shown = w.text;
        // The caret blinks at the end of what was typed.
        if (w.focused && std::fmod(ImGui::GetTime(), 1.0) < 0.5) shown = (w.placeholder ? "" : shown) + "|";
        DrawText(dl, fonts_, inner, shown, w.fontSize, w.color, w.alignment, false);
        (void)p1;
        break;
      }
    }
  }
}

// Uses the same list as the widgets and runs after them, so these commands lie on top, in the
// order they were issued.
void ImGuiLayer::DrawOverlayCommands(const UIFrame& ui) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const GUICommand& c : ui.overlay) {
    const ImVec2 p0(c.rect.x, c.rect.y), p1(c.rect.x + c.rect.width, c.rect.y + c.rect.height);
    switch (c.kind) {
      case GUIDrawKind::Label:
        DrawText(dl, fonts_, c.rect, c.text, static_cast<float>(c.style.fontSize), c.color, c.style.alignment,
                 c.style.wordWrap);
        break;
      case GUIDrawKind::Box:
        // The panel keeps its own greys and takes only the alpha from the command's colour: alpha
        // 0.5 gives a fill of 0.35. The text takes the whole colour.
        dl->AddRectFilled(p0, p1, ToU32({0.1f, 0.1f, 0.1f, 0.7f * c.color.a}), 4);
        dl->AddRect(p0, p1, ToU32({0.5f, 0.5f, 0.5f, c.color.a}), 4);
        DrawText(dl, fonts_, c.rect, c.text, static_cast<float>(c.style.fontSize), c.color, TextAnchor::UpperCenter,
                 true);
        break;
      case GUIDrawKind::Texture:
        if (c.texture) {
          const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(textures_(c.texture)));
          dl->AddImage(id, p0, p1, ImVec2(0, 0), ImVec2(1, 1), ToU32(c.color));
        }
        break;
      case GUIDrawKind::Rect:
        dl->AddRectFilled(p0, p1, ToU32(c.color));
        break;
    }
  }
}

// The areas' outlines come first so that a stick lying inside one is painted over it.
void ImGuiLayer::DrawKit(const KitView& kit) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const KitAreaView& a : kit.areas) {
    if (a.size.x <= 0 || a.size.y <= 0) continue;
    dl->AddRect(V(a.origin), V(a.origin + a.size), ToU32({1, 1, 1, 0.18f}), 8, 0, 2);
  }
  for (const KitStickView& s : kit.sticks) {
    dl->AddCircleFilled(V(s.centre), s.range, ToU32({1, 1, 1, 0.1f}), 48);
    dl->AddCircle(V(s.centre), s.range, ToU32({1, 1, 1, 0.4f}), 48, 3);
    // The knob's radius is 0.42 of the range: for a range of 100 it is 42, so a knob pushed out by
    // the full range reaches 42 past the ring.
    dl->AddCircleFilled(V(s.centre + s.knobOffset), s.range * 0.42f, ToU32({1, 1, 1, 0.5f}), 32);
  }
}

// A marker's icon on a map: a disc in its colour with a dark rim, larger for an objective.
static void DrawMark(ImDrawList* dl, ImVec2 at, const std::string& icon, Color color, float size, float scale) {
  // At size and scale 1 the radius is 5, or 7 for an objective. The floor of 2 keeps tiny marks
  // visible.
  const float r = std::max(2.0f, (icon == "objective" ? 7.0f : 5.0f) * scale * size);
  // The rim is a slightly larger disc underneath; the coloured one then covers its middle.
  dl->AddCircleFilled(at, r + 1.5f * scale, ToU32({0.05f, 0.05f, 0.05f, 0.85f}), 20);
  dl->AddCircleFilled(at, r, ToU32(color), 20);
}

// ImGui's GL backend takes the texture name in this handle type; going through uintptr_t widens
// the number to the handle's size first.
static ImTextureID TextureHandle(unsigned id) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)); }

void ImGuiLayer::DrawMapScreens(const DesktopOverlay& overlay, float height) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // Sizes are laid out for a height of 720: at 1080 they grow by 1.5, and below 360 they stay at
  // half.
  const float scale = std::max(0.5f, height / 720.0f);
  for (const MapScreen& map : overlay.mapScreens) {
    const Rect& r = map.pixelRect;
    if (r.width <= 0 || r.height <= 0) continue;
    // World to the camera's part of the screen, y down.
    auto onScreen = [&](float x, float z) {
      // Every point is taken at height 0, so a mark is placed by its x and z alone, on the same
      // plane as the picture.
      const Vector4 clip = map.viewProjection * Vector4(x, 0, z, 1);
      // Guards the division when w is almost 0. After it, -1 to 1 is spread over the rect with y
      // flipped: 0.5 in both axes lands three quarters across and one quarter down.
      const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1.0f;
      return ImVec2(r.x + (clip.x / w * 0.5f + 0.5f) * r.width, r.y + (0.5f - clip.y / w * 0.5f) * r.height);
    };
    // Cuts the picture and marks at the map's edge. Each push needs the pop at the end of the
    // loop, or later drawing would be clipped too.
    dl->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), true);
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), ToU32(map.background));
    // A zero scale would divide by zero below; such a map shows only its background and marks.
    if (overlay.mapPicture && overlay.uvPerUnit.x != 0 && overlay.uvPerUnit.y != 0) {
      // The picture's corners in the world: where u and v are 0 and 1.
      const float x0 = -overlay.uvAtOrigin.x / overlay.uvPerUnit.x, x1 = (1 - overlay.uvAtOrigin.x) / overlay.uvPerUnit.x;
      // Solves uvAtOrigin + z * uvPerUnit for 0 and for 1. With 0.5 at the origin and 0.01 per
      // unit, the picture spans -50 to 50.
      const float z0 = -overlay.uvAtOrigin.y / overlay.uvPerUnit.y, z1 = (1 - overlay.uvAtOrigin.y) / overlay.uvPerUnit.y;
      // The corners go through the same mapping as the marks, which is what keeps the icons on
      // their places in the picture.
      dl->AddImageQuad(TextureHandle(textures_(overlay.mapPicture)), onScreen(x0, z0), onScreen(x1, z0),
                       onScreen(x1, z1), onScreen(x0, z1), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1));
    }
    for (const MapMark& mark : overlay.marks)
      DrawMark(dl, onScreen(mark.position.x, mark.position.z), mark.icon, mark.color, mark.size, scale);
    dl->PopClipRect();
  }
}

void ImGuiLayer::DrawPlatform(const DesktopOverlay& overlay, float width, float height) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // Ads cover the game's widgets, so they go on the layer in front.
  ImDrawList* front = ImGui::GetForegroundDrawList();
  const float scale = std::max(0.5f, height / 720.0f);
  // Forgets last frame's ads before drawing this one's, so an ad that has gone stops catching the
  // pointer.
  bannerRects_.clear();
  fullScreenShown_ = false;

  // Banner strips: the width of the window at the banner's edge, the ad in its middle.
  float topStrip = 0;
  for (const AdScreen::Strip& b : overlay.ads.banners) {
    const float bw = b.size.width * scale, bh = b.size.height * scale;
    const bool bottom = b.position == AdPosition::Bottom || b.position == AdPosition::BottomLeft ||
                        b.position == AdPosition::BottomRight;
    // Any position that is neither at the bottom nor in the centre counts as top.
    const float y = bottom ? height - bh : (b.position == AdPosition::Center ? (height - bh) * 0.5f : 0.0f);
    float x = (width - bw) * 0.5f;
    if (b.position == AdPosition::TopLeft || b.position == AdPosition::BottomLeft) x = 0;
    if (b.position == AdPosition::TopRight || b.position == AdPosition::BottomRight) x = width - bw;
    // Banners at the top all start at y 0 and overlap, so the tallest one, not their sum, decides
    // how far the minimap moves down.
    if (!bottom && b.position != AdPosition::Center) topStrip = std::max(topStrip, bh);
    front->AddRectFilled(ImVec2(0, y), ImVec2(width, y + bh), ToU32({0.08f, 0.08f, 0.1f, 0.92f}));
    front->AddRectFilled(ImVec2(x, y), ImVec2(x + bw, y + bh), ToU32(kBannerColor));
    front->AddRect(ImVec2(x, y), ImVec2(x + bw, y + bh), ToU32({0.3f, 0.2f, 0.05f, 1}), 0, 0, 2);
    DrawText(front, fonts_, {x, y, bw, bh}, b.test ? "Test Ad" : "Ad", std::min(bh * 0.5f, 22 * scale),
             {0.15f, 0.1f, 0.02f, 1}, TextAnchor::MiddleCenter, false);
    // Only the ad itself is recorded; a press on the dark strip beside it goes through to the
    // game.
    bannerRects_.push_back({x, y, bw, bh});
  }

  // The minimap, a round map at the top right under any banner.
  if (overlay.minimap && overlay.minimap->hasPlayer) {
    // Taken from the shorter side, so the map fits in either orientation: 1280x720 gives a radius
    // of 93.6.
    const float radius = std::min(width, height) * 0.13f;
    const ImVec2 c(width - radius - 16 * scale, topStrip + radius + 16 * scale);
    const MinimapView& view = *overlay.minimap;
    if (overlay.mapPicture) {
      // The picture round the player as a fan of triangles: each rim point of the disc goes
      // back to the world point it stands for (map units: the rim of the icons is 1 away,
      // +y ahead), and from there to the picture.
      const float yaw = overlay.minimapTurnsWithPlayer ? view.heading * mathf::Deg2Rad : 0.0f;
      // Directions on the ground as (x, z). Heading 0 looks along +z with +x to the right; heading
      // 90 looks along +x with -z to the right.
      const Vector2 ahead(std::sin(yaw), std::cos(yaw)), right(std::cos(yaw), -std::sin(yaw));
      // World units per pixel, with worldRadius at 0.92 of the disc. For 46 units and a radius of
      // 100 that is 0.5, so the picture runs on to 50 units at the disc's edge.
      const float perPixel = view.worldRadius / (radius * 0.92f);
      auto uvAt = [&](float dx, float dy) {
        // Screen y grows downwards, so dy is subtracted along `ahead`: at heading 0 a point above
        // the centre reads the ground at greater z.
        const Vector2 ground = Vector2(view.centre.x, view.centre.z) + (right * dx - ahead * dy) * perPixel;
        const Vector2 uv = overlay.uvAtOrigin + ground * overlay.uvPerUnit;
        return ImVec2(uv.x, uv.y);
      };
      constexpr int kRim = 64;
      const ImU32 tint = ToU32(Color::White());
      dl->PushTextureID(TextureHandle(textures_(overlay.mapPicture)));
      // Reserves exactly what is written below: one centre and 64 rim vertices, and three indices
      // for each of 64 triangles. The counts must match or the draw list is corrupted.
      dl->PrimReserve(kRim * 3, kRim + 1);
      // Read after PrimReserve, which may restart the vertex numbering. The centre is `first` and
      // the rim points follow from first + 1.
      const auto first = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
      dl->PrimWriteVtx(c, uvAt(0, 0), tint);
      for (int k = 0; k < kRim; ++k) {
        const float a = 2 * 3.14159265f * k / kRim;
        const float dx = std::cos(a) * radius, dy = std::sin(a) * radius;
        dl->PrimWriteVtx(ImVec2(c.x + dx, c.y + dy), uvAt(dx, dy), tint);
      }
      for (int k = 0; k < kRim; ++k) {
        dl->PrimWriteIdx(first);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(first + 1 + k));
        // The remainder closes the fan: for k = 63 it gives 0, so the last triangle ends on the
        // first rim point.
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(first + 1 + (k + 1) % kRim));
      }
      dl->PopTextureID();
    } else {
      dl->AddCircleFilled(c, radius, ToU32({0.05f, 0.08f, 0.1f, 0.65f}), 64);
    }
    dl->AddCircle(c, radius, ToU32({1, 1, 1, 0.7f}), 64, 2.5f * scale);
    // The 0.92 used for the icons must equal the one in perPixel, or they would drift from their
    // places on the picture.
    for (const MinimapBlip& blip : view.blips) {
      // Map units: the rim is 1 away, +y ahead (up on the screen).
      const ImVec2 p(c.x + blip.position.x * radius * 0.92f, c.y - blip.position.y * radius * 0.92f);
      DrawMark(dl, p, blip.icon, blip.color, blip.size, scale);
    }
    // The player's arrow points up on a map that turns with the player, else along the
    // player's heading on a map with north up (a positive yaw turns right, clockwise).
    const float s = 7 * scale;
    const float turn = overlay.minimapTurnsWithPlayer ? 0.0f : overlay.minimap->heading * mathf::Deg2Rad;
    // Turns an offset from the map's centre clockwise on screen: at 90 degrees the tip at (0,
    // -1.4s) moves to (1.4s, 0), pointing right.
    auto arrow = [&](float x, float y) {
      return ImVec2(c.x + x * std::cos(turn) - y * std::sin(turn), c.y + x * std::sin(turn) + y * std::cos(turn));
    };
    dl->AddTriangleFilled(arrow(0, -s * 1.4f), arrow(-s, s), arrow(s, s), ToU32(Color::White()));
  }

  // Last on the background list, so it covers the widgets, sticks and minimap but not the ads. The
  // cover scales the colour's own alpha: 0.25 of an opaque colour gives 0.25.
  if (overlay.fadeCover > 0) {
    Color fade = overlay.fadeColor;
    fade.a *= std::clamp(overlay.fadeCover, 0.0f, 1.0f);
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), ToU32(fade));
  }

  // A full-screen ad covers everything until it is closed or runs out.
  if (overlay.ads.fullScreen) {
    const AdScreen::FullScreen& ad = *overlay.ads.fullScreen;
    fullScreenShown_ = true;
    front->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), ToU32(kPanelColor));
    const bool rewarded = ad.format == AdFormat::RewardedVideo;
    const std::string title = std::string(ad.test ? "Test " : "") + (rewarded ? "Rewarded Video" : "Interstitial");
    DrawText(front, fonts_, {0, height * 0.3f, width, 60 * scale}, title, 44 * scale, Color::White(),
             TextAnchor::MiddleCenter, false);
    // Rounds up, so 4.2 seconds reads as 5 and the line disappears instead of showing 0.
    if (ad.secondsLeft > 0)
      DrawText(front, fonts_, {0, height * 0.3f + 70 * scale, width, 40 * scale},
               (rewarded ? "Reward in " : "Closes in ") + std::to_string(static_cast<int>(std::ceil(ad.secondsLeft))) +
                   " s",
               26 * scale, {0.8f, 0.8f, 0.8f, 1}, TextAnchor::MiddleCenter, false);
    // Kept in a member because PointerEvent tests the button after this frame. At 1280x720 it lies
    // at (530, 446.4) and measures 220x56.
    learnRect_ = {(width - 220 * scale) * 0.5f, height * 0.62f, 220 * scale, 56 * scale};
    front->AddRectFilled(ImVec2(learnRect_.x, learnRect_.y),
                         ImVec2(learnRect_.x + learnRect_.width, learnRect_.y + learnRect_.height),
                         ToU32({0.2f, 0.45f, 0.9f, 1}), 8 * scale);
    DrawText(front, fonts_, learnRect_, "Learn more", 24 * scale, Color::White(), TextAnchor::MiddleCenter, false);
    const float side = 48 * scale;
    // The whole square takes the click, including the corners outside the round button.
    closeRect_ = {width - side - 16 * scale, 16 * scale, side, side};
    const ImVec2 cc(closeRect_.x + side / 2, closeRect_.y + side / 2);
    front->AddCircleFilled(cc, side / 2, ToU32({0.25f, 0.25f, 0.28f, 1}), 32);
    const float arm = side * 0.22f;
    front->AddLine(ImVec2(cc.x - arm, cc.y - arm), ImVec2(cc.x + arm, cc.y + arm), ToU32(Color::White()), 3 * scale);
    front->AddLine(ImVec2(cc.x - arm, cc.y + arm), ImVec2(cc.x + arm, cc.y - arm), ToU32(Color::White()), 3 * scale);
  }
}

// Works on the mouse event types alone, so a finger's touch must arrive as one of them. The
// position comes from `point`, not from the event's own coordinates.
bool ImGuiLayer::PointerEvent(const SDL_Event& e, Vector2 point) {
  if (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP && e.type != SDL_MOUSEMOTION) return false;
  // The button field of the event union is valid only for button events, so the type is tested
  // first.
  const bool release = e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT;
  SimulatedAdNetwork& network = SimulatedAdNetwork::Default();
  // While a full-screen ad is up it takes every pointer event; its buttons act on release,
  // as buttons do.
  if (fullScreenShown_) {
    // Only the place of the release counts; where the press began is not checked.
    if (release && closeRect_.Contains(point))
      network.CloseFullScreenAd();
    else if (release && learnRect_.Contains(point))
      network.ClickFullScreenAd();
    // Taken even when no button was hit, so nothing beneath the panel reacts.
    return true;
  }
  for (const Rect& r : bannerRects_) {
    if (!r.Contains(point)) continue;
    // Presses and movement over a banner are also swallowed, but only a release of the left button
    // counts as a click.
    if (release) network.ClickBanner();
    return true;
  }
  return false;
}

}  // namespace cc
