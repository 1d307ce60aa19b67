#pragma once
// The on-screen input kit: named virtual buttons and axes that on-screen controls (sticks,
// buttons, the look swipe area) write and game code reads, for players without a keyboard.
//
// The kit also serves the keyboard, mouse and pad: a name the kit has no live control for
// reads through to the engine's input of the same name, so "Fire" answers to the mouse and
// to an on-screen fire button alike. Virtual buttons change at the input poll (BeginFrame),
// like keys: a control pressed during frame N reads as pressed throughout frame N+1. Forcing
// a button up acts at once. Axes set with SetAxis read at once; a kit axis with a rate in
// the map's "kit" section eases toward its control at each poll.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/input/button_latch.h"
#include "engine/input/input_map.h"

namespace cc {

class InputState;

class InputKit {
 public:
  // The engine input that names without a live kit control read through to; may be null.
  void SetEngineInput(const InputState* engine) { engine_ = engine; }
  // Takes the easing of kit axes from the map's "kit" section.
  void Configure(const InputMap& map);

  // --- buttons ---------------------------------------------------------------------------
  void RegisterButton(const std::string& name);
  void UnregisterButton(std::string_view name);
  bool ButtonExists(std::string_view name) const;
  // Pressing or releasing a button the kit does not know registers it.
  void SetButtonDown(const std::string& name);
  void SetButtonUp(const std::string& name);
  // Releases the button now, for the rest of this frame too, even while the finger (or the
  // key behind the name) stays down; it can only be pressed again by letting go first.
  void ForceButtonUp(const std::string& name);
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;

  // --- axes ------------------------------------------------------------------------------
  void RegisterAxis(const std::string& name);
  void UnregisterAxis(std::string_view name);
  bool AxisExists(std::string_view name) const;
  void SetAxis(const std::string& name, float value);
  void SetAxisPositive(const std::string& name) { SetAxis(name, 1.0f); }
  void SetAxisNegative(const std::string& name) { SetAxis(name, -1.0f); }
  void SetAxisZero(const std::string& name) { SetAxis(name, 0.0f); }
  // Adds to the axis for the next frame only (a swipe's motion): what is added between two
  // polls reads during the frame after the second, then the pulse is gone.
  void AddAxisPulse(const std::string& name, float amount);
  // The eased value; the control's own value. A kit axis at 0 reads through to the engine.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;

  // The input poll; call after the engine input's BeginFrame.
  void BeginFrame(float frameTime);

 private:
  struct Axis {
    float value = 0.0f;         // set by the control
    float pendingPulse = 0.0f;  // added since the last poll
    float pulse = 0.0f;         // this frame's pulse
    float eased = 0.0f;
    KitAxisEntry easing;
    float Raw() const { return value + pulse; }
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class T>
  using ByName = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

  Axis& AxisFor(const std::string& name);
  const ButtonLatch* FindButton(std::string_view name) const;
  using EngineRead = bool (InputState::*)(std::string_view) const;
  bool Button(std::string_view name, bool ButtonLatch::*edge, EngineRead engineRead) const;
  float EngineAxis(std::string_view name, bool raw) const;

  const InputState* engine_ = nullptr;
  ByName<ButtonLatch> buttons_;
  ByName<Axis> axes_;
  ByName<KitAxisEntry> easings_;
  // Names forced up while the engine's button of that name is still held down.
  std::unordered_set<std::string, NameHash, std::equal_to<>> engineHeldDown_;
};

}  // namespace cc
