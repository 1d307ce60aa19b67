#pragma once
// Everything drawn over the 3D view, through Dear ImGui (its SDL2 and OpenGL3 backends):
// the canvases' widgets and the immediate overlay of the frame, the on-screen input kit
// (thumb sticks and swipe areas), the screen fade, the minimap, and the simulated ads (the
// banner as a strip, an interstitial or rewarded video as a full-screen panel with a close
// button that the player clicks like any button).
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/mathf.h"
#include "engine/platform/platform_system.h"
#include "engine/ui/ui_system.h"

struct ImFont;

namespace cc {

class Engine;
struct Texture;

// One thumb stick or swipe area of the on-screen kit, in window pixels.
struct KitStickView {
  Vector2 centre{0};
  float range = 100;
  Vector2 knobOffset{0};
};
struct KitAreaView {
  Vector2 origin{0};
  Vector2 size{0};  // 0 x 0: the whole window (drawn as nothing)
};
struct KitView {
  std::vector<KitStickView> sticks;
  std::vector<KitAreaView> areas;
};
// The live on-screen controls of the engine's scene. A control inside a canvas shows only
// while that canvas does (the HUD sent away during a cut-scene takes its stick with it).
KitView CollectKit(Engine& engine);

// A map camera's part of the screen (Camera::showsMap): the map picture goes there.
struct MapScreen {
  Matrix4 viewProjection{1};  // the camera's world to clip
  Rect pixelRect;
  Color background;
};

// What the platform services put on screen, with how the minimap turns, and the map picture
// with the map cameras that show it.
struct DesktopOverlay : PlatformOverlay {
  bool minimapTurnsWithPlayer = true;
  std::vector<MapScreen> mapScreens;
  std::shared_ptr<Texture> mapPicture;  // none: the maps show their icons on a plain ground
  // Picture coordinates of a world point: uvAtOrigin + (x, z) * uvPerUnit, component-wise.
  Vector2 uvAtOrigin{0}, uvPerUnit{0};
};

class ImGuiLayer {
 public:
  // Maps a picture to the GL texture ImGui draws it with (the renderer's texture cache).
  using TextureLookup = std::function<unsigned(const std::shared_ptr<Texture>&)>;

  ImGuiLayer() = default;
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  bool Init(SDL_Window* window, void* glContext, TextureLookup textures, std::string& error);
  // Hands an event to ImGui's SDL backend (display size, timing).
  void ProcessEvent(const SDL_Event& event);
  // A pointer event at a point of the screen (drawable pixels), from a mouse or a finger:
  // true when the ads drawn last frame take it (a full-screen ad takes every one; a
  // banner the ones on it), so the game's widgets must not see it. A release on the close
  // button closes the ad, on "Learn more" or a banner opens it.
  bool PointerEvent(const SDL_Event& event, Vector2 point);

  // Builds and draws the frame's overlay into the current framebuffer. The actions the
  // player took on the ad panel are applied to the ad network. A notice (the screen has no
  // camera) is written in the middle of the screen, under everything else.
  void Draw(const UIFrame* ui, const DesktopOverlay& overlay, const KitView& kit, const std::string& notice = {});

 private:
  void DrawWidgets(const UIFrame& ui);
  void DrawOverlayCommands(const UIFrame& ui);
  void DrawKit(const KitView& kit);
  void DrawPlatform(const DesktopOverlay& overlay, float width, float height);
  // The map cameras' pictures and icons, beneath the widgets (the big map's buttons).
  void DrawMapScreens(const DesktopOverlay& overlay, float height);

  TextureLookup textures_;
  std::vector<std::pair<float, ImFont*>> fonts_;  // baked size, font; smallest first
  bool ready_ = false;
  // Where last frame's ads were drawn, for the pointer.
  std::vector<Rect> bannerRects_;
  bool fullScreenShown_ = false;
  Rect closeRect_, learnRect_;
};

}  // namespace cc
