#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, the renderer and the
// widget layer drawn into it, and the events it pumps turned into what the engine hears:
// keys, mouse, pads and touches into engine input (through the SDL input feed), pointer and
// typing into the widgets, focus loss and regain into the application's pause, size
// changes into the screen size. F11 switches full screen.
//
// The windowed runner drives it; tests drive it the same way with an engine of their own.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/gl_renderer.h"
#include "engine/desktop/imgui_layer.h"
#include "engine/desktop/touch_pointer.h"

namespace cc {

class Engine;
class SdlInputFeed;

class DesktopWindow {
 public:
  struct Settings {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool hidden = false;  // tests and screenshots need no window on the desktop
    std::string title = "Citycall";
  };

  DesktopWindow();
  ~DesktopWindow();  // closes the window and SDL's video
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Opens the window and its context; false with one line saying why (no display, no
  // OpenGL 3.3). Call once.
  bool Open(const Settings& settings, std::string& error);
  bool IsOpen() const { return window_ != nullptr; }

  // The engine whose frames this window shows and whose input it feeds (it must outlive
  // the attachment; Detach or the destructor ends it).
  void Attach(Engine& engine);
  void Detach();

  // Takes every pending event; false once the player has asked to close the window.
  bool PumpEvents();
  // Handles one event as PumpEvents would.
  void HandleEvent(const SDL_Event& event);
  bool closeRequested() const { return closeRequested_; }

  // Draws the attached engine's last frame: the scene, the figures, then the widgets and
  // overlays. Swap shows it.
  void Draw();
  void Swap();
  // The pixels of what Draw drew (before Swap), RGBA, top row first.
  std::vector<std::uint8_t> ReadPixels() const;

  void SetFullscreen(bool fullscreen);
  bool fullscreen() const { return fullscreen_; }
  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  SDL_Window* sdlWindow() const { return window_; }
  GlRenderer& renderer() { return *renderer_; }  // after a successful Open

 private:
  void UpdateSize();
  void SetPaused(bool paused);
  Vector2 ToDrawable(Vector2 windowPoint) const;
  void Pointer(const SDL_Event& event, Vector2 at);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool videoStarted_ = false;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<ImGuiLayer> imgui_;
  TouchPointer touch_;
  Engine* engine_ = nullptr;
  std::shared_ptr<SdlInputFeed> feed_;  // the attached engine's input feed
  int drawableWidth_ = 0, drawableHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  bool fullscreen_ = false;
  bool paused_ = false;
  bool vsync_ = true;
  bool focused_ = true;
  bool cursorCaptured_ = false;
  unsigned displayApplied_ = ~0u;  // the engine's display revision the window follows
  void ApplyDisplayMode();
  void NoteDisplayMode();
  void ApplyCursor();
  bool closeRequested_ = false;
};

}  // namespace cc
