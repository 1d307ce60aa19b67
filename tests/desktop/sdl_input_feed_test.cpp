// The desktop feed: SDL's keyboard, mouse, wheel, controller and focus events as the engine
// input reads them once the feed is polled. Events are built by hand, as SDL would deliver
// them; no window needed.
#include <gtest/gtest.h>

#include <string>

#include "engine/desktop/sdl_input_feed.h"
#include "engine/input/input_state.h"

namespace cc {
namespace {

// Hand-built SDL events go through SdlInputFeed::Handle, wait there until Poll hands them to an
// InputState, and show in its getters once BeginFrame has started a frame. Each step keeps that
// order. Feed and input last for a whole test, so a later step begins with the keys, buttons and
// sticks an earlier one left held.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat;
  return e;
}

// The state field stays 0 even for a press, so the event type alone tells down from up. The pad is
// SDL's instance id, not a slot number.
SDL_Event PadButton(Uint32 type, SDL_JoystickID pad, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  return e;
}

TEST(SdlInputFeed, KeysMapToTheGameCodes) {
  struct Case {
    SDL_Scancode scancode;
    KeyCode key;
  };
  // The last pair is a key with no game code, which must come out as None.
  const Case cases[] = {
      {SDL_SCANCODE_W, KeyCode::W},           {SDL_SCANCODE_Z, KeyCode::Z},
      {SDL_SCANCODE_1, KeyCode::Alpha1},      {SDL_SCANCODE_0, KeyCode::Alpha0},
      {SDL_SCANCODE_F12, KeyCode::F12},       {SDL_SCANCODE_KP_9, KeyCode::Keypad9},
      {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift}, {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
      {SDL_SCANCODE_PAGEUP, KeyCode::PageUp}, {SDL_SCANCODE_UP, KeyCode::UpArrow},
      {SDL_SCANCODE_RETURN, KeyCode::Return}, {SDL_SCANCODE_APPLICATION, KeyCode::None},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromSdlScancode(c.scancode), c.key) << c.scancode;
}

TEST(SdlInputFeed, KeyboardMouseAndFocusReachTheInput) {
  InputState input;
  SdlInputFeed feed;
  EXPECT_TRUE(feed.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_F)));
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_RIGHT;
  click.button.x = 40;
  click.button.y = 30;
  feed.Handle(click);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 45;
  motion.motion.y = 20;
  motion.motion.xrel = 5;
  motion.motion.yrel = -10;  // the window's y grows downward: this is a move up
  feed.Handle(motion);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  feed.Handle(wheel);
  feed.Poll(input);
  input.BeginFrame(0.1f);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::F));
  // SDL numbers the right button 3; the input counts it as 1.
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  // The position keeps the window's downward y, so the last event's 45, 20 comes through as it is,
  // while the delta's y is turned over: yrel -10 reads as 10.
  EXPECT_EQ(input.MousePosition(), glm::vec2(45, 20));
  EXPECT_EQ(input.MouseDelta(), glm::vec2(5, 10));
  // A flipped wheel reports its direction reversed, so y = 1 must read as -1.
  EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0, -1));

  feed.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_F, 1));  // auto-repeat is no new press
  feed.Poll(input);
  input.BeginFrame(0.1f);
  EXPECT_FALSE(input.GetKeyDown(KeyCode::F));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // Handle returns false here yet still takes the event in: F and the right button, held until
  // now, are let go at the next poll though no up event came for either.
  EXPECT_FALSE(feed.Handle(focus));
  feed.Poll(input);
  input.BeginFrame(0.1f);
  EXPECT_FALSE(input.GetKey(KeyCode::F));
  EXPECT_FALSE(input.GetMouseButton(1));
}

// Ids 7 and 9 take slots 0 and 1 in the order their first events arrive; no device-added event is
// sent.
TEST(SdlInputFeed, ControllersFillPadSlotsAndTheDpadReadsAsAxes) {
  InputState input;
  SdlInputFeed feed;
  SDL_Event stick{};
  stick.type = SDL_CONTROLLERAXISMOTION;
  stick.caxis.which = 7;
  stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  stick.caxis.value = -32767;
  feed.Handle(stick);
  stick.caxis.which = 9;  // a second pad takes the next slot
  stick.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  stick.caxis.value = 16384;
  feed.Handle(stick);
  feed.Handle(PadButton(SDL_CONTROLLERBUTTONDOWN, 7, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
  feed.Handle(PadButton(SDL_CONTROLLERBUTTONDOWN, 7, SDL_CONTROLLER_BUTTON_DPAD_UP));
  feed.Handle(PadButton(SDL_CONTROLLERBUTTONDOWN, 9, SDL_CONTROLLER_BUTTON_A));
  feed.Poll(input);
  input.BeginFrame(0.1f);
  // The stick keeps SDL's sign, so full up is -32767 / 32767 = -1, while up on the d-pad reads +1.
  EXPECT_FLOAT_EQ(input.PadAxisValue(0, static_cast<int>(PadAxis::LeftY)), -1.0f);
  EXPECT_NEAR(input.PadAxisValue(1, static_cast<int>(PadAxis::RightTrigger)), 0.5f, 1e-4);
  EXPECT_EQ(input.PadAxisValue(0, static_cast<int>(PadAxis::DpadX)), -1.0f);
  EXPECT_EQ(input.PadAxisValue(0, static_cast<int>(PadAxis::DpadY)), 1.0f);
  // The A press came from pad 9 in slot 1, so this key is not tied to the first slot.
  EXPECT_TRUE(input.GetKeyDown(KeyCode::JoystickButton0));
  EXPECT_TRUE(input.GetKey(PadButtonKey(SDL_CONTROLLER_BUTTON_DPAD_LEFT)));

  feed.Handle(PadButton(SDL_CONTROLLERBUTTONUP, 7, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
  feed.Poll(input);
  input.BeginFrame(0.1f);
  EXPECT_EQ(input.PadAxisValue(0, static_cast<int>(PadAxis::DpadX)), 0.0f);

  // Pad 7 goes while its stick and d-pad up are still held, so slot 0 must fall back to rest
  // without release events. Pad 9 stays in slot 1 with its trigger at 16384 / 32767, about 0.5.
  SDL_Event unplug{};
  unplug.type = SDL_CONTROLLERDEVICEREMOVED;
  unplug.cdevice.which = 7;
  feed.Handle(unplug);
  feed.Poll(input);
  input.BeginFrame(0.1f);
  EXPECT_EQ(input.PadAxisValue(0, static_cast<int>(PadAxis::LeftY)), 0.0f);
  EXPECT_EQ(input.PadAxisValue(0, static_cast<int>(PadAxis::DpadY)), 0.0f);
  EXPECT_NEAR(input.PadAxisValue(1, static_cast<int>(PadAxis::RightTrigger)), 0.5f, 1e-4);
}

}  // namespace
}  // namespace cc
