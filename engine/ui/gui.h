#pragma once
// The immediate overlay that components draw from OnGUI: labels, boxes, pictures and
// coloured rectangles at screen pixels (from the top-left, y down). What is drawn lasts one
// frame: the overlay starts empty before the frame's OnGUI calls, and what they drew is
// the frame's overlay, on top of every canvas (UISystem::Frame().overlay).
//
//   void TrafficStatus::OnGUI() {
//     GUI::color = Color::Black();
//     GUI::Label({10, 30, 200, 20}, "Max Vehicles: " + std::to_string(current) + "/8");
//   }
//
// GUI::color tints everything drawn after it is set; it is white again at the start of
// every frame.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/mathf.h"
#include "engine/render/texture.h"
#include "engine/ui/text.h"

namespace cc {

struct GUIStyle {
  int fontSize = 14;  // pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color textColor = Color::White();  // multiplied by GUI::color
  bool wordWrap = false;
};

enum class GUIDrawKind { Label, Box, Texture, Rect };

struct GUICommand {
  GUIDrawKind kind = GUIDrawKind::Label;
  Rect rect;           // screen pixels
  std::string text;
  Color color;         // final colour: the tint times the style's or the call's colour
  std::shared_ptr<Texture> texture;
  GUIStyle style;
};

class GUI {
 public:
  // The tint, readable and writable as a colour: GUI::color = Color::Red().
  struct ColorSlot {
    ColorSlot& operator=(Color c);
    operator Color() const;
  };
  static inline ColorSlot color;

  static void Label(Rect rect, std::string_view text);
  static void Label(Rect rect, std::string_view text, const GUIStyle& style);
  // A panel with an optional caption in its middle.
  static void Box(Rect rect, std::string_view text = {});
  static void DrawTexture(Rect rect, const std::shared_ptr<Texture>& texture);
  static void DrawRect(Rect rect, Color fill);
};

}  // namespace cc
