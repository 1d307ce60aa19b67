/*
 * Gathers key, mouse and pad input between frames and answers for the named buttons and axes of an
 * input map. Player keys go through remap_ to the game keys they stand for, while PressGameKey
 * skips the bindings; both meet in HoldGameKey, which counts holders. BeginFrame latches the keys,
 * takes over the pending mouse values and eases the key axes, so it has to run once a frame,
 * before buttons and axes are read.
 */
#include "engine/input/input_state.h"

#include <algorithm>
#include <cmath>

#include "engine/input/axis_easing.h"

namespace cc {
namespace {

// Pads rest a little off centre; inside the dead zone reads 0, and past it the value grows
// from 0 so that a stick just leaving the dead zone does not jump.
float ApplyDeadZone(float value, float dead) {
  const float magnitude = std::fabs(value);
  if (magnitude < dead || magnitude == 0.0f) return 0.0f;
  // Stretches what lies past the dead zone over 0 to 1: with a dead zone of 0.2, a reading of 0.6
  // gives 0.4 / 0.8 = 0.5, and -0.6 gives -0.5.
  const float scaled = std::min(1.0f, (magnitude - dead) / (1.0f - dead));
  return value < 0 ? -scaled : scaled;
}

// Of several entries (or pads) the one pushed furthest wins; a tie keeps the first.
void KeepFurthest(float& best, float candidate) {
  if (std::fabs(candidate) > std::fabs(best)) best = candidate;
}

bool ValidKey(KeyCode key) {
  const int index = static_cast<int>(key);
  return index > 0 && index < kKeyCodeCount;
}

}  // namespace

// smoothed_ and bindings_ run parallel to the map's axes and actions, so they are rebuilt with it.
// RebuildRemap comes last because it reads both the map and the new bindings.
void InputState::SetMap(InputMap map) {
  ReleaseAllKeys();
  map_ = std::move(map);
  smoothed_.assign(map_.Axes().size(), 0.0f);
  warned_.clear();
  bindings_.clear();
  for (const ActionEntry& a : map_.Actions()) bindings_.push_back({a.key, a.pad});
  RebuildRemap();
}

// Two player keys bound to one game key hold it together: it is let go when the last goes.
void InputState::HoldGameKey(KeyCode key, bool down) {
  const int index = static_cast<int>(key);
  // With two holders the count goes 0, 1, 2, 1, 0: the latch is pressed on the first step and
  // released on the last. The > 0 test keeps the count from falling below zero.
  if (down) {
    if (holders_[index]++ == 0) keys_[index].Press();
  } else if (holders_[index] > 0 && --holders_[index] == 0) {
    keys_[index].Release();
  }
}

// The held flag drops repeated presses, so a held key adds one hold to each of its game keys.
// ReleaseKey walks the same remap_ list to take the holds back, which is why the remap must not
// change while keys are held.
void InputState::PressKey(KeyCode key) {
  if (!ValidKey(key) || playerHeld_[static_cast<int>(key)]) return;
  playerHeld_[static_cast<int>(key)] = true;
  playerKeys_[static_cast<int>(key)].Press();
  if (pendingPlayerDown_ == KeyCode::None) pendingPlayerDown_ = key;
  for (KeyCode game : remap_[static_cast<int>(key)]) HoldGameKey(game, true);
}

void InputState::ReleaseKey(KeyCode key) {
  if (!ValidKey(key) || !playerHeld_[static_cast<int>(key)]) return;
  playerHeld_[static_cast<int>(key)] = false;
  playerKeys_[static_cast<int>(key)].Release();
  for (KeyCode game : remap_[static_cast<int>(key)]) HoldGameKey(game, false);
}

// scriptHeld_ is kept apart from playerHeld_, so a script and the player can hold one game key at
// the same time and each gives back just its own hold.
void InputState::PressGameKey(KeyCode key) {
  if (!ValidKey(key) || scriptHeld_[static_cast<int>(key)]) return;
  scriptHeld_[static_cast<int>(key)] = true;
  HoldGameKey(key, true);
}

void InputState::ReleaseGameKey(KeyCode key) {
  if (!ValidKey(key) || !scriptHeld_[static_cast<int>(key)]) return;
  scriptHeld_[static_cast<int>(key)] = false;
  HoldGameKey(key, false);
}

void InputState::ReleaseAllKeys() {
  for (ButtonLatch& key : keys_) key.Release();
  holders_.fill(0);
  playerHeld_.fill(false);
  for (ButtonLatch& key : playerKeys_) key.Release();
  scriptHeld_.fill(false);
}

KeyCode InputState::Binding(int action, Slot slot) const {
  if (action < 0 || action >= static_cast<int>(bindings_.size())) return KeyCode::None;
  return bindings_[action][slot == Slot::Key ? 0 : 1];
}

void InputState::SetBinding(int action, Slot slot, KeyCode key) {
  if (action < 0 || action >= static_cast<int>(bindings_.size())) return;
  const ActionEntry& entry = map_.Actions()[action];
  // A fixed control (the mouse look, a stick) has no key to move.
  if ((slot == Slot::Key ? entry.key : entry.pad) == KeyCode::None) return;
  if (key != KeyCode::None && !ValidKey(key)) return;
  // Holds are dropped before the change because ReleaseKey can give them back only through the
  // remap they were made with. KeyCode::None gets this far too and leaves the slot unbound.
  ReleaseAllKeys();
  bindings_[action][slot == Slot::Key ? 0 : 1] = key;
  RebuildRemap();
}

void InputState::ResetBindings() {
  ReleaseAllKeys();
  for (size_t i = 0; i < bindings_.size(); ++i) bindings_[i] = {map_.Actions()[i].key, map_.Actions()[i].pad};
  RebuildRemap();
}

std::vector<int> InputState::ActionsBoundTo(KeyCode key, int except) const {
  std::vector<int> out;
  // Unbound slots hold None as well, so without this test a search for None would list the actions
  // with a free slot.
  if (key == KeyCode::None) return out;
  for (size_t i = 0; i < bindings_.size(); ++i) {
    if (static_cast<int>(i) != except && (bindings_[i][0] == key || bindings_[i][1] == key)) {
      out.push_back(static_cast<int>(i));
    }
  }
  return out;
}

const std::vector<KeyCode>& InputState::GameKeysOf(KeyCode key) const {
  static const std::vector<KeyCode> kNone;
  return ValidKey(key) ? remap_[static_cast<int>(key)] : kNone;
}

void InputState::RebuildRemap() {
  // Keys the actions own: their game keys and their default keys. Such a key acts only
  // through its current bindings; every other key acts as itself.
  std::array<bool, kKeyCodeCount> owned{};
  for (const ActionEntry& a : map_.Actions()) {
    for (KeyCode k : {a.gameKey, a.key, a.pad}) owned[static_cast<int>(k)] = true;
  }
  for (int k = 1; k < kKeyCodeCount; ++k) {
    auto& targets = remap_[k];
    targets.clear();
    if (!owned[k]) targets.push_back(static_cast<KeyCode>(k));
  }
  // Take an action whose game key and default key are W, rebound to J, which no action owns: W
  // ends with no targets, while J keeps itself and gains W. The search before the push stops a key
  // bound in both slots from holding its game key twice.
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const KeyCode game = map_.Actions()[i].gameKey;
    for (KeyCode bound : bindings_[i]) {
      if (!ValidKey(bound)) continue;
      auto& targets = remap_[static_cast<int>(bound)];
      if (std::find(targets.begin(), targets.end(), game) == targets.end()) targets.push_back(game);
    }
  }
}

void InputState::SetPadAxis(int pad, int axis, float value) {
  if (pad < 0 || pad >= kMaxPads || axis < 0 || axis >= kPadAxisCount || !std::isfinite(value)) {
    return;
  }
  pads_[pad][axis] = std::clamp(value, -1.0f, 1.0f);
  // A trigger pulled past half way on any pad also reads as a button, so it can be bound.
  if (axis == static_cast<int>(PadAxis::LeftTrigger) || axis == static_cast<int>(PadAxis::RightTrigger)) {
    bool pulled = false;
    // Looks at each pad, because letting go on one must not release the button while another still
    // pulls. It runs on each trigger report; PressKey and ReleaseKey ignore a state that has not
    // changed.
    for (const auto& p : pads_) pulled = pulled || p[axis] > 0.5f;
    const KeyCode key = axis == static_cast<int>(PadAxis::LeftTrigger) ? KeyCode::JoystickLeftTrigger
                                                                        : KeyCode::JoystickRightTrigger;
    if (pulled) {
      PressKey(key);
    } else {
      ReleaseKey(key);
    }
  }
}

void InputState::SetAxisScale(const std::string& name, float scale) {
  if (!std::isfinite(scale)) return;
  if (scale == 1.0f) {
    axisScales_.erase(name);
  } else {
    axisScales_[name] = scale;
  }
}

void InputState::SetAxisOverride(const std::string& name, float value) {
  if (value == 0.0f || !std::isfinite(value)) {
    overrides_.erase(name);
  } else {
    overrides_[name] = value;
  }
}

void InputState::BeginFrame(float frameTime) {
  for (ButtonLatch& key : keys_) key.Latch();
  for (ButtonLatch& key : playerKeys_) key.Latch();
  playerDown_ = pendingPlayerDown_;
  pendingPlayerDown_ = KeyCode::None;
  mouseDelta_ = pendingMouseDelta_;
  scroll_ = pendingScroll_;
  mousePosition_ = pendingMousePosition_;
  // Motion is spent by the frame that takes it, so it goes back to zero; the mouse position is a
  // state and carries over.
  pendingMouseDelta_ = glm::vec2(0.0f);
  pendingScroll_ = glm::vec2(0.0f);
  ++frames_;

  const auto& axes = map_.Axes();
  for (size_t i = 0; i < axes.size(); ++i) {
    const AxisEntry& e = axes[i];
    // Key axes are the ones with a value carried from frame to frame; mouse and joystick entries
    // are worked out when they are read.
    if (e.source != AxisSource::Keys) continue;
    smoothed_[i] = EaseAxis(smoothed_[i], KeyTarget(e), e.sensitivity, e.gravity, e.snap, frameTime);
  }
}

const ButtonLatch& InputState::Latch(KeyCode key) const {
  const int index = static_cast<int>(key);
  return keys_[index > 0 && index < kKeyCodeCount ? index : 0];
}

bool InputState::AnyKey() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const ButtonLatch& k) { return k.held; });
}

bool InputState::AnyKeyDown() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const ButtonLatch& k) { return k.pressed; });
}

// Passes `known` through and, when it is false, warns once per name until the next SetMap. Buttons
// and axes share the set, so a name missing as both is reported for whichever is asked first.
bool InputState::Known(bool known, std::string_view kind, std::string_view name) const {
  if (!known && warn_ && warned_.emplace(name).second) {
    warn_(std::string("Input ") + std::string(kind) + " \"" + std::string(name) +
          "\" is not set up in the input map");
  }
  return known;
}

bool InputState::AnyButtonKey(std::string_view name, bool ButtonLatch::*edge) const {
  const auto& entries = map_.ButtonEntries(name);
  if (!Known(!entries.empty(), "button", name)) return false;
  for (int i : entries) {
    for (KeyCode k : map_.Buttons()[i].keys) {
      if (Latch(k).*edge) return true;
    }
  }
  return false;
}

float InputState::KeyTarget(const AxisEntry& e) const {
  const bool positive = GetKey(e.positive) || GetKey(e.altPositive);
  const bool negative = GetKey(e.negative) || GetKey(e.altNegative);
  return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

float InputState::PadValue(const AxisEntry& e) const {
  float best = 0.0f;
  for (int pad = 0; pad < kMaxPads; ++pad) {
    // Joystick 0 listens to all pads and n to pad n - 1. The furthest raw reading is picked first,
    // and the dead zone is applied once to the winner.
    if (e.joystick == 0 || e.joystick == pad + 1) KeepFurthest(best, pads_[pad][e.padAxis]);
  }
  return ApplyDeadZone(best, e.dead) * e.sensitivity;
}

float InputState::EntryValue(const AxisEntry& e, int index, bool raw) const {
  float value = 0.0f;
  switch (e.source) {
    case AxisSource::Keys:
      // `raw` gives the key target of -1, 0 or 1 without easing; opposite keys held together give
      // 0.
      value = raw ? KeyTarget(e) : smoothed_[index];
      break;
    case AxisSource::Mouse:
      value = e.mouseAxis == MouseAxis::X   ? mouseDelta_.x
              : e.mouseAxis == MouseAxis::Y ? mouseDelta_.y
                                            : scroll_.y;
      value *= e.sensitivity;
      break;
    case AxisSource::Joystick:
      value = PadValue(e);
      break;
  }
  return e.invert ? -value : value;
}

// An override wins before the map is asked, so it also works for a name the map lacks, and it is
// not scaled. Otherwise the entry furthest from 0 counts with its sign: 0.4 and -0.9 give -0.9,
// which a scale of 2 turns into -1.8.
float InputState::ReadAxis(std::string_view name, bool raw) const {
  if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
  const auto& entries = map_.AxisEntries(name);
  if (!Known(!entries.empty(), "axis", name)) return 0.0f;
  float best = 0.0f;
  for (int i : entries) KeepFurthest(best, EntryValue(map_.Axes()[i], i, raw));
  if (auto scale = axisScales_.find(name); scale != axisScales_.end()) best *= scale->second;
  return best;
}

float InputState::PadAxisValue(int pad, int axis) const {
  if (pad < 0 || pad >= kMaxPads || axis < 0 || axis >= kPadAxisCount) return 0.0f;
  return pads_[pad][axis];
}

}  // namespace cc
