/*
 * Plays an AudioMixer through an SDL audio device. Open starts SDL's audio subsystem, opens a
 * stereo float device and gives the mixer the rate obtained; after that SDL's audio thread calls
 * Pull, which has the mixer fill each buffer. Close undoes this in reverse and also cleans up
 * before a repeated Open or after a failed one.
 */
#include "engine/desktop/sdl_audio_output.h"

#include <SDL.h>

namespace cc {

SdlAudioOutput::~SdlAudioOutput() { Close(); }

std::string SdlAudioOutput::Open(AudioMixer& mixer) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return std::string("no audio driver: ") + SDL_GetError();
  ownsSubsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = wantedRate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // about 21 ms at 48 kHz: short enough for gun shots to feel immediate
  want.callback = &SdlAudioOutput::Pull;
  want.userdata = this;
  SDL_AudioSpec got{};
  // Set before the device exists, because Pull uses the pointer unchecked.
  mixer_ = &mixer;
  // Only the rate may differ from what we ask for; the mixer renders at whatever it gets.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    // The message is copied before Close, whose own SDL calls could replace it.
    std::string why = std::string("no audio device: ") + SDL_GetError();
    Close();
    return why;
  }
  rate_ = got.freq;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  mixer.SetOutputRate(rate_);
  // SDL opens devices paused; starting last means the first Pull finds the mixer's rate already
  // set.
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

void SdlAudioOutput::Close() {
  // Closing the device ends the callbacks, so mixer_ may only be cleared after this.
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (ownsSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
  }
  mixer_ = nullptr;
  rate_ = 0;
  driver_.clear();
}

std::string SdlAudioOutput::Describe() const { return driver_ + " output at " + std::to_string(rate_) + " Hz"; }

void SdlAudioOutput::Pull(void* self, unsigned char* stream, int bytes) {
  auto* device = static_cast<SdlAudioOutput*>(self);
  // A stereo frame is two floats, 8 bytes, so 8192 bytes ask for 1024 frames.
  const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  device->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace cc
