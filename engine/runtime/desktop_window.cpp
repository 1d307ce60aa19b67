#include "engine/runtime/desktop_window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/desktop/figures.h"
#include "engine/desktop/sdl_input_feed.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_system.h"
#include "engine/render/map_picture.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace cc {

DesktopWindow::DesktopWindow() = default;

DesktopWindow::~DesktopWindow() {
  Detach();
  if (window_) {
    // The renderer and the widget layer free their GL objects while the context lives.
    imgui_.reset();
    renderer_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
  }
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

bool DesktopWindow::Open(const Settings& settings, std::string& error) {
  if (window_) return true;
  // Touches come through TouchPointer, once; SDL would otherwise also send them as mouse
  // events of its own.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return false;
  }
  videoStarted_ = true;
  // With no display SDL falls back to drawing off screen, which would run the game where
  // nobody sees it; that happens only when asked for by name in SDL_VIDEODRIVER. A busy X
  // server can turn the first connection away, so with DISPLAY set it is tried again.
  auto offscreen = [] {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return (driver == "offscreen" || driver == "dummy") && !(asked && driver == asked);
  };
  if (offscreen() && std::getenv("DISPLAY")) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      SDL_VideoQuit();
      if (SDL_VideoInit("x11") == 0) break;
      SDL_Delay(100);
    }
    if (!SDL_GetCurrentVideoDriver()) SDL_VideoInit(nullptr);
  }
  if (offscreen() || !SDL_GetCurrentVideoDriver()) {
    error = "no display to open a window on (set DISPLAY, or run under xvfb-run)";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                             settings.height, flags);
  if (!window_) {
    error = std::string("the window could not be opened (") + SDL_GetError() + ")";
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Vsync where the driver offers it; a driver without it just runs free.
  if (settings.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!settings.vsync) SDL_GL_SetSwapInterval(0);
  vsync_ = settings.vsync;
  // The touch-style controls are the default control mode only where there is a touch screen.
  ControlModeSetting::SetTouchScreen(SDL_GetNumTouchDevices() > 0);
  std::string why;
  renderer_ = std::make_unique<GlRenderer>();
  imgui_ = std::make_unique<ImGuiLayer>();
  GlRenderer* renderer = renderer_.get();
  if (!renderer_->Init(why) ||
      !imgui_->Init(window_, context_, [renderer](const std::shared_ptr<Texture>& t) { return renderer->TextureId(t); },
                    why)) {
    error = why;
    imgui_.reset();
    renderer_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    return false;
  }
  UpdateSize();
  return true;
}

void DesktopWindow::Attach(Engine& engine) {
  Detach();
  engine_ = &engine;
  feed_ = std::make_shared<SdlInputFeed>();
  engine.System<InputSystem>().UseFeed(feed_);
  // The size and mode the player chose in an earlier run; on a first run the window keeps
  // what it opened with and that becomes the stored choice.
  RenderSystem& render = engine.System<RenderSystem>();
  displayApplied_ = ~0u;
  UpdateSize();
  if (render.hasStoredDisplayMode()) {
    ApplyDisplayMode();
  } else {
    displayApplied_ = render.displayRevision();
    NoteDisplayMode();
  }
}

// The window the player asked for in the settings (and had the last time the game ran).
void DesktopWindow::ApplyDisplayMode() {
  if (!window_ || !engine_) return;
  RenderSystem& render = engine_->System<RenderSystem>();
  if (render.displayRevision() == displayApplied_) return;
  displayApplied_ = render.displayRevision();
  const DisplayMode mode = render.displayMode();
  if (mode.fullscreen != fullscreen_) SetFullscreen(mode.fullscreen);
  if (!fullscreen_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != mode.width || h != mode.height) {
      SDL_SetWindowSize(window_, mode.width, mode.height);
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  if (mode.vsync != vsync_) {
    vsync_ = mode.vsync;
    if (vsync_ && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!vsync_) SDL_GL_SetSwapInterval(0);
  }
  UpdateSize();
}

// What the player did to the window by hand is kept for the next run.
void DesktopWindow::NoteDisplayMode() {
  if (!window_ || !engine_) return;
  RenderSystem& render = engine_->System<RenderSystem>();
  DisplayMode mode = render.displayMode();
  mode.fullscreen = fullscreen_;
  mode.vsync = vsync_;
  if (!fullscreen_) {
    mode.width = windowWidth_;
    mode.height = windowHeight_;
  }
  render.NoteDisplayMode(mode);
}

// Mouse look holds the pointer while the game asks for it and the window has the focus;
// a full-screen ad wants the pointer for its own buttons.
void DesktopWindow::ApplyCursor() {
  if (!window_ || !engine_) return;
  bool capture = focused_ && engine_->System<InputSystem>().CursorCaptured();
  if (const PlatformSystem* platform = engine_->FindSystem<PlatformSystem>())
    capture = capture && !platform->Overlay().ads.fullScreen.has_value();
  if (capture == cursorCaptured_) return;
  cursorCaptured_ = capture;
  SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
}

void DesktopWindow::Detach() {
  if (engine_ && feed_) {
    InputSystem& input = engine_->System<InputSystem>();
    if (input.Feed() == feed_) input.UseFeed(nullptr);
  }
  feed_.reset();
  engine_ = nullptr;
  paused_ = false;
}

void DesktopWindow::UpdateSize() {
  if (!window_) return;
  SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  if (engine_) engine_->System<RenderSystem>().SetScreenSize(drawableWidth_, drawableHeight_);
}

void DesktopWindow::SetFullscreen(bool fullscreen) {
  if (!window_ || fullscreen == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log(std::string("full screen is not available: ") + SDL_GetError());
    return;
  }
  fullscreen_ = fullscreen;
  UpdateSize();
}

void DesktopWindow::SetPaused(bool paused) {
  if (paused == paused_ || !engine_) return;
  paused_ = paused;
  engine_->SendApplicationPause(paused);
}

bool DesktopWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return !closeRequested_;
}

Vector2 DesktopWindow::ToDrawable(Vector2 windowPoint) const {
  // The widgets measure in drawable pixels; pointers report window points.
  const float sx = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1.0f;
  const float sy = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1.0f;
  return {windowPoint.x * sx, windowPoint.y * sy};
}

void DesktopWindow::Pointer(const SDL_Event& e, Vector2 at) {
  UISystem* ui = engine_ ? engine_->FindSystem<UISystem>() : nullptr;
  if (!ui) return;
  if (e.type == SDL_MOUSEMOTION) {
    ui->PointerMove(at);
  } else if (e.button.button == SDL_BUTTON_LEFT) {
    if (e.type == SDL_MOUSEBUTTONDOWN)
      ui->PointerDown(at);
    else
      ui->PointerUp(at);
  }
}

void DesktopWindow::HandleEvent(const SDL_Event& in) {
  SDL_Event event = in;
  if (auto mouse = touch_.ToMouse(in, windowWidth_, windowHeight_)) {
    event = *mouse;
  } else if (in.type == SDL_FINGERDOWN || in.type == SDL_FINGERMOTION || in.type == SDL_FINGERUP) {
    return;  // a second finger
  }
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          focused_ = false;
          ApplyCursor();
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          focused_ = true;
          SetPaused(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          UpdateSize();
          break;
        case SDL_WINDOWEVENT_RESIZED:
          UpdateSize();
          NoteDisplayMode();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.scancode == SDL_SCANCODE_F11 && !event.key.repeat) {
        SetFullscreen(!fullscreen_);
        NoteDisplayMode();
      }
      if (UISystem* ui = engine_ ? engine_->FindSystem<UISystem>() : nullptr; ui && ui->focusedField()) {
        if (event.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) ui->Backspace();
        if (event.key.keysym.scancode == SDL_SCANCODE_RETURN || event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)
          ui->SubmitText();
      }
      break;
    case SDL_TEXTINPUT:
      if (UISystem* ui = engine_ ? engine_->FindSystem<UISystem>() : nullptr; ui && ui->focusedField())
        ui->TypeText(event.text.text);
      break;
    default:
      break;
  }
  if (imgui_) imgui_->ProcessEvent(event);
  // The ads on screen take the pointer before the game's widgets do.
  const bool pointer =
      event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
  if (pointer) {
    const Vector2 at = ToDrawable(event.type == SDL_MOUSEMOTION ? Vector2(event.motion.x, event.motion.y)
                                                                : Vector2(event.button.x, event.button.y));
    if (cursorCaptured_) {
      // A captured pointer turns the camera; it points at no widget.
    } else if (imgui_ && imgui_->PointerEvent(event, at)) {
      // The game never hears the press; a release still reaches it, so that nothing
      // pressed before the ad came up stays held.
      if (event.type != SDL_MOUSEBUTTONUP) return;
    } else {
      Pointer(event, at);
    }
  }
  if (feed_) feed_->Handle(event);
}

void DesktopWindow::Draw() {
  if (!window_ || !renderer_) return;
  ApplyDisplayMode();
  ApplyCursor();
  SDL_GL_MakeCurrent(window_, context_);
  if (!engine_) {
    glViewport(0, 0, drawableWidth_, drawableHeight_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  const RenderFrame& frame = engine_->System<RenderSystem>().Frame();
  renderer_->Draw(frame, CollectFigures(*engine_, frame), drawableWidth_, drawableHeight_);
  const UISystem* ui = engine_->FindSystem<UISystem>();
  const PlatformSystem* platform = engine_->FindSystem<PlatformSystem>();
  // As the player would otherwise stare at black without knowing why.
  const bool anyCamera = std::any_of(frame.cameras.begin(), frame.cameras.end(),
                                     [](const CameraView& c) { return c.targetDisplay == 0; });
  DesktopOverlay overlay;
  if (platform) {
    static_cast<PlatformOverlay&>(overlay) = platform->Overlay();
    if (const MinimapOverlay* map = platform->CurrentMinimap()) overlay.minimapTurnsWithPlayer = map->rotateWithPlayer;
  }
  for (const CameraView& c : frame.cameras)
    if (c.map && c.targetDisplay == 0) overlay.mapScreens.push_back({c.projection * c.view, c.pixelRect, c.clearColor});
  // The map picture is drawn the first time a map is on screen.
  const bool mapShown = !overlay.mapScreens.empty() || (overlay.minimap && overlay.minimap->hasPlayer);
  if (MapPicture* picture = engine_->System<RenderSystem>().mapPicture(); picture && mapShown) {
    overlay.mapPicture = picture->Picture();
    const Vector2 origin = picture->PictureUV(Vector3(0));
    overlay.uvAtOrigin = origin;
    overlay.uvPerUnit = {picture->PictureUV(Vector3(1, 0, 0)).x - origin.x, picture->PictureUV(Vector3(0, 0, 1)).y - origin.y};
  }
  imgui_->Draw(ui ? &ui->Frame() : nullptr, overlay, CollectKit(*engine_),
               anyCamera ? std::string() : "Display 1: no cameras rendering");
}

void DesktopWindow::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

std::vector<std::uint8_t> DesktopWindow::ReadPixels() const { return ReadScreenPixels(drawableWidth_, drawableHeight_); }

}  // namespace cc
