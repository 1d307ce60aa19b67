#pragma once
// The desktop backend of the engine input: turns the window's SDL events (keyboard, mouse,
// wheel, game controllers, focus) into InputState reports. The window hands it every event
// it pumps between frames, and the input system's poll at the start of the next frame
// reports them, in order; touches arrive as SDL's mouse events, so a finger works the
// on-screen kit like mouse button 0.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <array>
#include <vector>

#include "engine/input/input_feed.h"
#include "engine/input/input_map.h"
#include "engine/input/key_code.h"

namespace cc {

class InputState;

// The key code of an SDL scancode; None for keys the game has no code for.
KeyCode KeyCodeFromSdlScancode(SDL_Scancode scancode);

class SdlInputFeed final : public InputFeed {
 public:
  SdlInputFeed() = default;
  ~SdlInputFeed() override;  // closes the controllers it opened
  SdlInputFeed(const SdlInputFeed&) = delete;
  SdlInputFeed& operator=(const SdlInputFeed&) = delete;

  // Keeps the event for the next poll; answers whether it is input (and so taken).
  bool Handle(const SDL_Event& event);
  // Reports the events kept since the last poll.
  void Poll(InputState& state) override;

 private:
  void Apply(const SDL_Event& event, InputState& state);
  // Pads take the first free slot when first heard from, and give it up when unplugged.
  int SlotOf(SDL_JoystickID id);
  void ReleasePad(int slot, InputState& state);
  void SetDpadAxes(int slot, InputState& state);

  std::vector<SDL_Event> pending_;
  struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    bool up = false, down = false, left = false, right = false;
  };
  std::array<Pad, kMaxPads> pads_{};
};

}  // namespace cc
