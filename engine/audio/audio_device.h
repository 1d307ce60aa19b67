#pragma once
// The desktop's sound output: an SDL2 audio device whose thread pulls mixed stereo from an
// AudioMixer. Open fails softly (no sound card, no driver): the caller gets the reason and
// keeps running silent, advancing the mixer itself.
#include <string>

#include "engine/audio/audio_mixer.h"

namespace cc {

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default output for `mixer` (which must outlive the device) and starts it.
  // Returns an empty string on success, else one line saying why there is no sound.
  std::string Open(AudioMixer& mixer, int wantedRate = 48000);
  void Close();

  bool IsOpen() const { return device_ != 0; }
  int Rate() const { return rate_; }
  const std::string& DriverName() const { return driver_; }

 private:
  static void Pull(void* self, unsigned char* stream, int bytes);

  unsigned device_ = 0;
  bool ownsSubsystem_ = false;
  int rate_ = 0;
  std::string driver_;
  AudioMixer* mixer_ = nullptr;
};

}  // namespace cc
