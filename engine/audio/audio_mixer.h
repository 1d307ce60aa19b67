#pragma once
// The mixer holds one voice per audio source: the source's clip and settings, where in the
// clip it is, and the one-shots layered on top of it. Time moves a voice forward in one of
// two ways: headless, the engine calls Advance with the frame's time and no samples are
// made; on the desktop the sound device pulls samples with Render from its own thread.
// Either way a voice stops by itself when its clip (or its last one-shot) has played out.
//
// Every call takes the mixer's lock, so the game thread and the device thread can share it.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace cc {

struct VoiceId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live voice
  explicit operator bool() const { return generation != 0; }
  bool operator==(const VoiceId&) const = default;
};

struct VoiceState {
  bool exists = false;
  bool playing = false;  // the clip or a one-shot is sounding (paused voices are not)
  bool paused = false;
  double time = 0;   // seconds into the main clip
  int oneShots = 0;  // one-shots still sounding
};

// Everything a source sets on its voice, applied in one call (one lock) per frame.
struct VoiceSettings {
  ClipPtr clip;
  float volume = 1, pitch = 1;
  bool loop = false, mute = false;
};

class AudioMixer {
 public:
  // More one-shots than this on one voice drop the oldest; a machine gun should not pile up
  // hundreds of overlapping shots when frames stall.
  static constexpr int kMaxOneShotsPerVoice = 32;

  explicit AudioMixer(int outputRate = 48000);

  VoiceId CreateVoice();
  void DestroyVoice(VoiceId voice);

  // Changing the clip stops what the voice was playing from its old clip.
  void SetClip(VoiceId voice, ClipPtr clip);
  ClipPtr Clip(VoiceId voice) const;
  void SetVolume(VoiceId voice, float volume);  // clamped to [0, 1]
  void SetPitch(VoiceId voice, float pitch);    // playback speed; below 0 counts as 0
  void SetLoop(VoiceId voice, bool loop);
  void SetMute(VoiceId voice, bool mute);                    // silent, but time still runs
  void Apply(VoiceId voice, const VoiceSettings& settings);  // all of the above at once

  // Play restarts a playing clip, resumes a paused one and otherwise starts at the voice's
  // time (0 unless SetTime moved it). Stop ends the clip and every one-shot.
  void Play(VoiceId voice);
  void Stop(VoiceId voice);
  void Pause(VoiceId voice);
  void UnPause(VoiceId voice);
  void PlayOneShot(VoiceId voice, ClipPtr clip, float volumeScale = 1.0f);
  void SetTime(VoiceId voice, double seconds);

  VoiceState State(VoiceId voice) const;
  float Volume(VoiceId voice) const;  // as last set; 0 for no voice
  bool IsPlaying(VoiceId voice) const { return State(voice).playing; }

  void SetMasterVolume(float volume);  // clamped to [0, 1]
  float MasterVolume() const;

  void SetOutputRate(int rate);
  int OutputRate() const;

  // Headless: move every playing voice `seconds` forward.
  void Advance(double seconds);
  // Desktop: mix `frames` frames of interleaved stereo into `out` (2 × frames floats),
  // moving the voices forward by frames / OutputRate() seconds.
  void Render(float* out, std::size_t frames);

  std::size_t VoiceCount() const;

 private:
  struct Sound {
    ClipPtr clip;
    double position = 0;  // in clip frames
    float scale = 1;
  };
  struct Voice {
    std::uint32_t generation = 0;
    bool live = false;
    ClipPtr clip;
    float volume = 1, pitch = 1;
    bool loop = false, mute = false;
    bool playing = false, paused = false;
    double position = 0;  // main clip, in clip frames
    std::vector<Sound> oneShots;
  };

  Voice* Find(VoiceId id);
  static void ChangeClip(Voice& v, ClipPtr clip);
  static float ClampVolume(float volume);
  static float ClampPitch(float pitch);
  const Voice* Find(VoiceId id) const;
  void Step(Voice& v, double seconds);
  void MixVoice(Voice& v, float* out, std::size_t frames);

  mutable std::mutex lock_;
  std::vector<Voice> voices_;
  std::vector<std::uint32_t> free_;
  float master_ = 1.0f;
  int outputRate_;
};

}  // namespace cc
