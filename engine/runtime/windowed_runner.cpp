// The windowed runner: the same frame loop as the headless one, paced by the real clock,
// with the window pumped before every frame and drawn after it.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/desktop/screenshot.h"
#include "engine/desktop/sdl_audio_output.h"
#include "engine/platform/device.h"
#include "engine/runtime/data_dir_lock.h"
#include "engine/runtime/desktop_window.h"
#include "engine/runtime/runner.h"

namespace cc {
namespace {

// A frame that took longer than this (a stall, a breakpoint, a dragged window) counts as
// this long, so the game does not leap ahead.
constexpr float kLongestFrame = 0.1f;
constexpr float kShortestFrame = 1.0f / 250.0f;

int RunWindowed(const RunOptions& options, const std::filesystem::path& assetsDir) {
  const bool screenshot = !options.screenshot.empty();
  DataDirLock lock;
  if (!LockDataDir(options, lock)) return kExitBadArguments;
  // The window first: without a display there is nothing to run in.
  DesktopWindow window;
  DesktopWindow::Settings settings;
  settings.vsync = !screenshot;
  std::string error;
  if (!window.Open(settings, error)) {
    Log("citycall: " + error + "; run with --headless to play without a window");
    return kExitNoDisplay;
  }

  // The machine's own device services, keeping the screen awake through SDL. SDL keeps it
  // awake by default; the game asks for that itself when it wants it.
  auto device = std::make_shared<DesktopDevice>();
  device->SetScreenAwakeHandler([](bool awake) {
    if (awake)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  });
  SDL_EnableScreenSaver();
  Device::Use(device);

  int code = kExitOk;
  {
    Engine engine(EngineOptionsFor(options, assetsDir, false));
    // The desktop's backends: sound to the sound card, and the window's keys, mouse and
    // pads to the engine input (Attach).
    engine.System<AudioSystem>().UseOutput(std::make_unique<SdlAudioOutput>());
    window.Attach(engine);
    code = StartRun(engine, options);
    if (code == kExitOk) {
      StopOnSignals();
      auto& t = engine.time();
      auto last = std::chrono::steady_clock::now();
      bool shot = false;
      while (!StopSignalled() && !engine.quitRequested()) {
        if (!window.PumpEvents()) break;
        if (!screenshot && options.seconds > 0 && RunIsOver(t, options.seconds)) break;
        // A game whose clock stops before the screenshot time (paused) still ends.
        if (screenshot && t.unscaledTime >= options.screenshotAt + kRealTimeSlack) break;
        // A screenshot is taken at an exact game time, so its frames are a fixed 1/60 s
        // whatever the machine's speed; play follows the real clock.
        const auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (screenshot) dt = 1.0f / 60.0f;
        engine.Frame(std::clamp(dt, 1e-4f, kLongestFrame));
        window.Draw();
        if (screenshot && t.time >= options.screenshotAt - 1e-6) {
          if (!WritePng(options.screenshot, window.drawableWidth(), window.drawableHeight(), window.ReadPixels(),
                        error)) {
            Log("citycall: " + error);
            code = kExitBadArguments;
          } else {
            Log("Screenshot at game time " + std::to_string(t.time) + " s written to " + options.screenshot.string());
          }
          shot = true;
          break;
        }
        window.Swap();
        // Without vsync (a driver that offers none) the loop would spin as fast as it can;
        // a few hundred frames a second is plenty and spares the machine.
        if (!screenshot && SDL_GL_GetSwapInterval() == 0) {
          const float spent = std::chrono::duration<float>(std::chrono::steady_clock::now() - now).count();
          if (spent < kShortestFrame) SDL_Delay(static_cast<Uint32>((kShortestFrame - spent) * 1000));
        }
      }
      if (screenshot && !shot && code == kExitOk) {
        Log("citycall: the run ended before game time " + std::to_string(options.screenshotAt) +
            " s (the game's clock stopped at " + std::to_string(t.time) + " s); no screenshot written");
        code = kExitContentError;
      }
      Log("Windowed run ended at game time " + std::to_string(t.time) + " s after " + std::to_string(t.frameCount) +
          " frames");
      code = EndRun(engine, options, code);
    }
    window.Detach();
    // The engine closes here and flushes the saved progress to disk.
  }
  Device::UseHeadless();
  return code;
}

const bool registered = [] {
  SetWindowedRunner(RunWindowed);
  return true;
}();

}  // namespace
}  // namespace cc
