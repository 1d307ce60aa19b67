#pragma once
// Where the mixed sound goes. The desktop's output plays it on the sound card, from a thread
// of its own that pulls samples from the mixer; the windowed runner hands one to the audio
// system. An engine without an output (headless runs, tests) plays silent, and the audio
// system moves the voices on by each frame's time instead.
#include <string>

namespace cc {

class AudioMixer;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Starts pulling from `mixer`, which must outlive the output, and sets the mixer's output
  // rate to the one it plays at. Returns an empty string on success, else one line saying
  // why there is no sound.
  virtual std::string Open(AudioMixer& mixer) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // What is playing, for the log: "pulseaudio output at 48000 Hz".
  virtual std::string Describe() const = 0;
};

}  // namespace cc
