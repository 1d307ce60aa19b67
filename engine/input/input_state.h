#pragma once
// The engine's input as the game reads it: keys by code, named buttons and axes of the
// InputMap, mouse buttons, the mouse and the pads.
//
// A device backend (the desktop window, an input script, a test) reports what happens with
// the Press / Release / Add / Set calls at any time; BeginFrame(frameTime) at the input poll
// turns that into the frame's view, which stays the same for the whole frame however often
// it is read. Mouse motion and scroll are per frame: they add up between polls and read as
// zero in a frame in which nothing moved.
//
// The player's bindings sit between the two sides: a key the device reports is the
// player's key, and it acts as the game key of every action it is bound to (the map's
// "actions"). A key no action uses acts as itself; a game key or default binding that the
// player moved elsewhere does nothing. The pad's triggers also read as two buttons
// (JoystickLeftTrigger, JoystickRightTrigger) once pulled past half way.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/button_latch.h"
#include "engine/input/input_map.h"
#include "engine/input/key_code.h"

namespace cc {

class InputState {
 public:
  InputState() { RebuildRemap(); }
  explicit InputState(InputMap map) { SetMap(std::move(map)); }

  void SetMap(InputMap map);
  const InputMap& Map() const { return map_; }

  // Where the first read of a name the map lacks is reported (once per name); the engine
  // points this at its log. Reading such a name answers 0 / false.
  void SetWarningHandler(std::function<void(const std::string&)> handler) {
    warn_ = std::move(handler);
  }

  // --- device side ---------------------------------------------------------------------
  // The player's key (remapped by the bindings).
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  // A game key pressed as such, past the bindings (a script's named-button line).
  void PressGameKey(KeyCode key);
  void ReleaseGameKey(KeyCode key);
  void ReleaseAllKeys();  // the window lost focus: nothing stays stuck down
  // Mouse motion in pixels, x to the right and y UP (the feed flips the window's y).
  void AddMouseDelta(glm::vec2 delta) { pendingMouseDelta_ += delta; }
  // Pointer position in window pixels from the top-left corner.
  void SetMousePosition(glm::vec2 position) { pendingMousePosition_ = position; }
  // Wheel notches; y > 0 away from the player.
  void AddScroll(glm::vec2 notches) { pendingScroll_ += notches; }
  // pad 0..kMaxPads-1, axis a PadAxis; sticks -1..1 (y down, as pads report), triggers 0..1.
  void SetPadAxis(int pad, int axis, float value);
  // Holds a named axis at a value whatever the devices say (scripts, bots); both GetAxis
  // and GetAxisRaw read it. 0 hands the axis back to the devices.
  void SetAxisOverride(const std::string& name, float value);

  // --- the player's bindings of the map's actions ---------------------------------------
  enum class Slot { Key, Pad };
  KeyCode Binding(int action, Slot slot) const;
  // Binds the action's key or pad slot (None unbinds it). Keys held now are let go.
  void SetBinding(int action, Slot slot, KeyCode key);
  void ResetBindings();  // back to the map's defaults
  // The other actions that `key` is bound to already, in either slot.
  std::vector<int> ActionsBoundTo(KeyCode key, int except = -1) const;
  // The game keys a key of the player acts as.
  const std::vector<KeyCode>& GameKeysOf(KeyCode key) const;
  // The first key of the player (before the bindings) that went down since the last poll,
  // in this frame's view; None when none did. For "press a key" prompts.
  KeyCode PlayerKeyDown() const { return playerDown_; }
  // A key of the player (before the bindings) going down this frame: menus read the pad's A
  // and Enter this way, whatever game keys they are bound to.
  bool GetPlayerKeyDown(KeyCode key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount && playerKeys_[i].pressed;
  }
  bool GetPlayerKey(KeyCode key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount && playerKeys_[i].held;
  }

  // Scales what a named axis reads (the look axes by the camera sensitivity, -1 inverts);
  // 1 by default. An override set by a script is not scaled.
  void SetAxisScale(const std::string& name, float scale);

  // The input poll: latches keys, steps every key-driven axis by frameTime seconds of
  // sensitivity or gravity, and moves the mouse and scroll of the frame into view.
  void BeginFrame(float frameTime);

  // --- game side: this frame's view ------------------------------------------------------
  bool GetKey(KeyCode key) const { return Latch(key).held; }
  bool GetKeyDown(KeyCode key) const { return Latch(key).pressed; }
  bool GetKeyUp(KeyCode key) const { return Latch(key).released; }
  bool AnyKey() const;
  bool AnyKeyDown() const;

  bool GetMouseButton(int button) const { return GetKey(MouseButtonKey(button)); }
  bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseButtonKey(button)); }
  bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseButtonKey(button)); }

  // Named buttons: held while any key of any entry with the name is held; down / up when
  // one of those keys went down / up this frame.
  bool GetButton(std::string_view name) const { return AnyButtonKey(name, &ButtonLatch::held); }
  bool GetButtonDown(std::string_view name) const {
    return AnyButtonKey(name, &ButtonLatch::pressed);
  }
  bool GetButtonUp(std::string_view name) const {
    return AnyButtonKey(name, &ButtonLatch::released);
  }

  // Named axes: of all entries with the name, the value pushed furthest from 0. Key entries
  // ease toward -1 / 0 / +1 by sensitivity and gravity; GetAxisRaw gives the -1 / 0 / +1
  // they ease toward. Mouse and pad entries are the same in both.
  float GetAxis(std::string_view name) const { return ReadAxis(name, false); }
  float GetAxisRaw(std::string_view name) const { return ReadAxis(name, true); }

  bool HasButton(std::string_view name) const { return map_.HasButton(name); }
  bool HasAxis(std::string_view name) const { return map_.HasAxis(name); }

  glm::vec2 MousePosition() const { return mousePosition_; }
  glm::vec2 MouseDelta() const { return mouseDelta_; }
  glm::vec2 MouseScrollDelta() const { return scroll_; }
  float PadAxisValue(int pad, int axis) const;
  int FrameCount() const { return frames_; }

 private:
  const ButtonLatch& Latch(KeyCode key) const;
  void RebuildRemap();
  void HoldGameKey(KeyCode key, bool down);
  bool AnyButtonKey(std::string_view name, bool ButtonLatch::*edge) const;
  float ReadAxis(std::string_view name, bool raw) const;
  float EntryValue(const AxisEntry& entry, int index, bool raw) const;
  float PadValue(const AxisEntry& entry) const;
  float KeyTarget(const AxisEntry& entry) const;
  bool Known(bool known, std::string_view kind, std::string_view name) const;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  InputMap map_;
  std::array<ButtonLatch, kKeyCodeCount> keys_{};       // game keys
  std::array<int, kKeyCodeCount> holders_{};             // player keys holding each game key
  std::array<bool, kKeyCodeCount> playerHeld_{};
  std::array<ButtonLatch, kKeyCodeCount> playerKeys_{};
  KeyCode pendingPlayerDown_ = KeyCode::None, playerDown_ = KeyCode::None;
  std::unordered_map<std::string, float, NameHash, std::equal_to<>> axisScales_;
  std::array<bool, kKeyCodeCount> scriptHeld_{};
  std::array<std::vector<KeyCode>, kKeyCodeCount> remap_;  // player key -> game keys
  std::vector<std::array<KeyCode, 2>> bindings_;          // per action: key, pad
  std::vector<float> smoothed_;  // one per axis entry of the map (key entries only move)
  std::unordered_map<std::string, float, NameHash, std::equal_to<>> overrides_;
  std::array<std::array<float, kPadAxisCount>, kMaxPads> pads_{};
  glm::vec2 pendingMouseDelta_{0.0f}, mouseDelta_{0.0f};
  glm::vec2 pendingScroll_{0.0f}, scroll_{0.0f};
  glm::vec2 pendingMousePosition_{0.0f}, mousePosition_{0.0f};
  int frames_ = 0;
  std::function<void(const std::string&)> warn_;
  mutable std::unordered_set<std::string> warned_;
};

}  // namespace cc
