/*
 * Translates SDL keyboard, mouse, wheel and controller events into InputState calls in two stages.
 * Handle only queues a copy of each relevant event; Poll later replays the queue through Apply in
 * arrival order and empties it, so the state changes only during a poll. Controllers are tied to
 * numbered slots by their SDL instance id, and a slot holds the open handle and the d-pad
 * directions until the pad is removed.
 */
#include "engine/desktop/sdl_input_feed.h"

#include <utility>

#include "engine/input/input_state.h"

namespace cc {
namespace {

// Keys that do not belong to a run handled by arithmetic in KeyCodeFromSdlScancode. Keypad 0 is
// listed here because SDL places it after keypad 9, outside the 1..9 run.
constexpr std::pair<SDL_Scancode, KeyCode> kKeys[] = {
    {SDL_SCANCODE_RETURN, KeyCode::Return},       {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
    {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_TAB, KeyCode::Tab},
    {SDL_SCANCODE_SPACE, KeyCode::Space},         {SDL_SCANCODE_MINUS, KeyCode::Minus},
    {SDL_SCANCODE_EQUALS, KeyCode::Equals},       {SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, KeyCode::RightBracket}, {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash},
    {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon}, {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote},
    {SDL_SCANCODE_GRAVE, KeyCode::BackQuote},     {SDL_SCANCODE_COMMA, KeyCode::Comma},
    {SDL_SCANCODE_PERIOD, KeyCode::Period},       {SDL_SCANCODE_SLASH, KeyCode::Slash},
    {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},   {SDL_SCANCODE_INSERT, KeyCode::Insert},
    {SDL_SCANCODE_HOME, KeyCode::Home},           {SDL_SCANCODE_PAGEUP, KeyCode::PageUp},
    {SDL_SCANCODE_DELETE, KeyCode::Delete},       {SDL_SCANCODE_END, KeyCode::End},
    {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},   {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
    {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},      {SDL_SCANCODE_DOWN, KeyCode::DownArrow},
    {SDL_SCANCODE_UP, KeyCode::UpArrow},          {SDL_SCANCODE_KP_MINUS, KeyCode::KeypadMinus},
    {SDL_SCANCODE_KP_PLUS, KeyCode::KeypadPlus},  {SDL_SCANCODE_KP_ENTER, KeyCode::KeypadEnter},
    {SDL_SCANCODE_KP_0, KeyCode::Keypad0},        {SDL_SCANCODE_LCTRL, KeyCode::LeftControl},
    {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},    {SDL_SCANCODE_LALT, KeyCode::LeftAlt},
    {SDL_SCANCODE_RCTRL, KeyCode::RightControl},  {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
    {SDL_SCANCODE_RALT, KeyCode::RightAlt},
};

// Works only while the KeyCode values of a run are consecutive and in the same order as SDL's
// scancodes.
KeyCode Offset(KeyCode first, int by) { return static_cast<KeyCode>(static_cast<int>(first) + by); }

// SDL numbers its mouse buttons left 1, middle 2, right 3; the game's are left 0, right 1,
// middle 2.
KeyCode MouseKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    case SDL_BUTTON_X1: return KeyCode::Mouse3;
    case SDL_BUTTON_X2: return KeyCode::Mouse4;
    default: return KeyCode::None;
  }
}

}  // namespace

// Tries the consecutive runs first, then scans the table. SDL_SCANCODE_C is 2 past SDL_SCANCODE_A,
// so it gives KeyCode::A + 2.
KeyCode KeyCodeFromSdlScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return Offset(KeyCode::A, s - SDL_SCANCODE_A);
  // The number row runs 1..9 then 0.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return Offset(KeyCode::Alpha1, s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return KeyCode::Alpha0;
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return Offset(KeyCode::F1, s - SDL_SCANCODE_F1);
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return Offset(KeyCode::Keypad1, s - SDL_SCANCODE_KP_1);
  for (const auto& [scancode, key] : kKeys) {
    if (scancode == s) return key;
  }
  return KeyCode::None;
}

SdlInputFeed::~SdlInputFeed() {
  // A slot can be taken without a handle, when a pad was heard from before its added event was
  // applied, hence the test.
  for (Pad& pad : pads_) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
  }
}

// Looks up a pad's slot and, for an unknown id, claims a free one, so even a lookup can change
// pads_. Callers must handle -1 when all slots are taken.
int SdlInputFeed::SlotOf(SDL_JoystickID id) {
  for (int i = 0; i < kMaxPads; ++i) {
    // All slots are searched for the id before a free one is claimed: if pad 0 was unplugged while
    // pad 1 stays, taking the first free slot at once would move pad 1 to slot 0.
    if (pads_[i].id == id) return i;
  }
  for (int i = 0; i < kMaxPads; ++i) {
    if (pads_[i].id < 0) {
      pads_[i].id = id;
      return i;
    }
  }
  return -1;  // a fifth pad is not heard
}

void SdlInputFeed::ReleasePad(int slot, InputState& state) {
  Pad& pad = pads_[slot];
  for (int axis = 0; axis < kPadAxisCount; ++axis) state.SetPadAxis(slot, axis, 0.0f);
  // Pad buttons are shared by every pad; releasing them on unplug beats leaving one stuck.
  for (int b = 0; b < kPadButtonCount; ++b) state.ReleaseKey(PadButtonKey(b));
  if (pad.controller) SDL_GameControllerClose(pad.controller);
  // The reset sets id back to -1, which is how SlotOf recognises a free slot; it must follow the
  // close, as it also wipes the handle.
  pad = Pad{};
}

// Builds two axes from the four remembered directions, with right and up positive. Left alone
// gives 0 - 1 = -1; left and right together give 1 - 1 = 0.
void SdlInputFeed::SetDpadAxes(int slot, InputState& state) {
  const Pad& p = pads_[slot];
  state.SetPadAxis(slot, static_cast<int>(PadAxis::DpadX), (p.right ? 1.0f : 0.0f) - (p.left ? 1.0f : 0.0f));
  state.SetPadAxis(slot, static_cast<int>(PadAxis::DpadY), (p.up ? 1.0f : 0.0f) - (p.down ? 1.0f : 0.0f));
}

bool SdlInputFeed::Handle(const SDL_Event& e) {
  bool input = false;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      input = true;
      break;
    default:
      break;
  }
  // Losing the focus is no input, but it lets go of the keys.
  const bool focusLost = e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
  // The event is copied, so the caller may reuse its own. A focus loss is queued too, keeping its
  // place among the key events, yet false is returned for it.
  if (input || focusLost) pending_.push_back(e);
  return input;
}

void SdlInputFeed::Poll(InputState& state) {
  for (const SDL_Event& e : pending_) Apply(e, state);
  pending_.clear();
}

void SdlInputFeed::Apply(const SDL_Event& e, InputState& state) {
  switch (e.type) {
    case SDL_KEYDOWN:
      // SDL repeats key-down events while a key is held; only the first one counts as a press.
      if (!e.key.repeat) state.PressKey(KeyCodeFromSdlScancode(e.key.keysym.scancode));
      return;
    case SDL_KEYUP:
      state.ReleaseKey(KeyCodeFromSdlScancode(e.key.keysym.scancode));
      return;
    case SDL_MOUSEMOTION:
      state.SetMousePosition({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      // SDL's y grows downwards, so the delta is negated to make upward motion positive: a yrel of
      // -5 is reported as +5. The position above keeps SDL's direction.
      state.AddMouseDelta({static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The position is set before the button, so a click is placed correctly even if no motion
      // event came first.
      state.SetMousePosition({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      const KeyCode key = MouseKey(e.button.button);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        state.PressKey(key);
      } else {
        state.ReleaseKey(key);
      }
      return;
    }
    case SDL_MOUSEWHEEL: {
      // With a flipped wheel SDL reports the opposite signs; multiplying by -1 turns them back.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      state.AddScroll({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
      return;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // In an added event, which is a device index, while the other controller events carry an
      // instance id. The pad must therefore be opened before its slot can be found.
      SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
      if (!controller) return;
      const int slot = SlotOf(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
      // The slot may already hold a handle if the pad is announced twice. SDL counts opens of the
      // same controller, so this close drops only the extra one and the stored handle stays valid.
      if (slot < 0 || pads_[slot].controller) {
        SDL_GameControllerClose(controller);
      } else {
        pads_[slot].controller = controller;
      }
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      for (int i = 0; i < kMaxPads; ++i) {
        // Compares ids directly instead of calling SlotOf, which would claim a slot for a pad that
        // never had one.
        if (pads_[i].id == e.cdevice.which) ReleasePad(i, state);
      }
      return;
    case SDL_CONTROLLERAXISMOTION: {
      const int slot = SlotOf(e.caxis.which);
      // The axis index is checked before it is used. Values are scaled so that 32767 becomes 1.0
      // and 16384 about 0.5.
      if (slot < 0 || e.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return;
      // Sticks and triggers keep SDL's order, which is PadAxis's; sticks read y down.
      state.SetPadAxis(slot, e.caxis.axis, static_cast<float>(e.caxis.value) / 32767.0f);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int slot = SlotOf(e.cbutton.which);
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (down) {
        state.PressKey(PadButtonKey(e.cbutton.button));
      } else {
        state.ReleaseKey(PadButtonKey(e.cbutton.button));
      }
      // Only the d-pad axes need a slot; the button key itself has already been reported.
      if (slot < 0) return;
      Pad& pad = pads_[slot];
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: pad.up = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: pad.down = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: pad.left = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: pad.right = down; break;
        // Other buttons leave the d-pad axes as they are.
        default: return;
      }
      SetDpadAxes(slot, state);
      return;
    }
    case SDL_WINDOWEVENT:
      // A key let go while another window had the focus would otherwise stay held.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) state.ReleaseAllKeys();
      return;
    default:
      return;
  }
}

}  // namespace cc
