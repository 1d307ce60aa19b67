/*
 * Queues immediate drawing calls on the current UI system as overlay commands. Label, Box,
 * DrawTexture and DrawRect all go through Add, which multiplies their colour by the shared
 * guiColor that GUI::color reads and writes. Call order is kept in the queue.
 */
#include "engine/ui/gui.h"

#include "engine/ui/ui_system.h"

namespace cc {
namespace {

// Alpha is multiplied too, so a half-transparent tint fades what it touches.
Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Drawing outside a running engine has nowhere to go and is dropped.
void Add(GUIDrawKind kind, Rect rect, std::string_view text, Color color, std::shared_ptr<Texture> texture,
         const GUIStyle& style) {
  UISystem* ui = UISystem::Current();
  if (!ui) return;
  // The tint is fixed here, so setting GUI::color later leaves commands already queued as they
  // were.
  ui->AddOverlay({kind, rect, std::string(text), Tint(ui->guiColor, color), std::move(texture), style});
}

}  // namespace

GUI::ColorSlot& GUI::ColorSlot::operator=(Color c) {
  if (UISystem* ui = UISystem::Current()) ui->guiColor = c;
  return *this;
}

GUI::ColorSlot::operator Color() const {
  UISystem* ui = UISystem::Current();
  // White leaves colours unchanged when multiplied, so it stands for no tint.
  return ui ? ui->guiColor : Color::White();
}

void GUI::Label(Rect rect, std::string_view text) { Label(rect, text, GUIStyle{}); }

void GUI::Label(Rect rect, std::string_view text, const GUIStyle& style) {
  Add(GUIDrawKind::Label, rect, text, style.textColor, nullptr, style);
}

void GUI::Box(Rect rect, std::string_view text) {
  GUIStyle style;
  style.alignment = TextAnchor::MiddleCenter;
  Add(GUIDrawKind::Box, rect, text, Color::White(), nullptr, style);
}

void GUI::DrawTexture(Rect rect, const std::shared_ptr<Texture>& texture) {
  if (!texture) return;
  Add(GUIDrawKind::Texture, rect, {}, Color::White(), texture, GUIStyle{});
}

void GUI::DrawRect(Rect rect, Color fill) { Add(GUIDrawKind::Rect, rect, {}, fill, nullptr, GUIStyle{}); }

}  // namespace cc
