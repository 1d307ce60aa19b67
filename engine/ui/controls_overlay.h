#pragma once
// The controls overlay: every action of the input map with the player's key and pad control
// for it, drawn over the game (F1, or the pause panel's Controls button). It also gives the
// one-time hint on the first entry into the city, which says how to open it. The hint waits
// while the HUD it goes with is sent off screen (the opening story does that) and counts down
// from the frame it shows.
//   {"type": "ControlsOverlay", "hintSeconds": 8, "hud": "#hud:Canvas"}
#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/ui/canvas.h"

namespace cc {

class ControlsOverlay : public Behaviour {
 public:
  static constexpr const char* kHintShown = "Settings.ControlsHintShown";  // 1 once given

  bool visible = false;
  float hintSeconds = 8;  // how long the first-entry hint stays up; 0: no hint
  Ref<Canvas> hud;        // the hint shows with this canvas; none: at once

  void Start() override;
  void Update() override;
  void OnGUI() override;

  void Toggle() { visible = !visible; }  // button handlers
  void Show() { visible = true; }
  void Hide() { visible = false; }
  bool hintShowing() const { return hintLeft_ > 0; }
  bool hintWaiting() const { return hintPending_; }
  std::string HintText() const;

 private:
  float hintLeft_ = 0;
  bool hintPending_ = false;  // due, but its HUD is not on screen yet
};

}  // namespace cc
