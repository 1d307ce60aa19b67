#pragma once
// A device backend of the engine input: the desktop's keyboard, mouse and pads. The runner
// that owns the devices hands one to the input system, which asks it at the start of every
// frame, before the frame's script lines and before the input eases, to report what its
// devices did since the last frame. Headless runs have none; their input comes from scripts
// and tests.
namespace cc {

class InputState;

class InputFeed {
 public:
  virtual ~InputFeed() = default;
  virtual void Poll(InputState& state) = 0;
};

}  // namespace cc
