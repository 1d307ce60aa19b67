#pragma once
// The desktop's sound output: an SDL2 audio device whose thread pulls mixed stereo from an
// AudioMixer. Open fails softly (no sound card, no driver): the caller gets the reason and
// keeps running silent, advancing the mixer itself.
#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"

namespace cc {

class SdlAudioOutput final : public AudioOutput {
 public:
  explicit SdlAudioOutput(int wantedRate = 48000) : wantedRate_(wantedRate) {}
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  std::string Open(AudioMixer& mixer) override;
  void Close() override;
  bool IsOpen() const override { return device_ != 0; }
  std::string Describe() const override;

  int Rate() const { return rate_; }
  const std::string& DriverName() const { return driver_; }

 private:
  static void Pull(void* self, unsigned char* stream, int bytes);

  int wantedRate_;
  unsigned device_ = 0;
  bool ownsSubsystem_ = false;
  int rate_ = 0;
  std::string driver_;
  AudioMixer* mixer_ = nullptr;
};

}  // namespace cc
