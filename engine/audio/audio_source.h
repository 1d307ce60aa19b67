#pragma once
// AudioSource plays clips from its object.
//
// Scene fields: clip, volume, pitch, loop, mute, playOnAwake (and enabled, as on every
// Behaviour). They are plain values that game code sets at will: they reach the sound at
// the start of the next frame, or at once through Play, PlayOneShot, isPlaying and time.
//
// An enabled source with playOnAwake starts its clip whenever it becomes active, so a music
// object plays while it is shown and a ring tone starts when its button appears; a source
// that is disabled, or whose object is hidden, stops.
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"

namespace cc {

class AudioSystem;

// Which of the player's volumes a source follows (the settings screen's sliders).
enum class AudioGroup { Effects, Music, Voice };

class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback speed: 2 plays an octave up and ends in half the time
  bool loop = false;
  bool mute = false;  // silent, but the clip keeps running
  bool playOnAwake = true;
  AudioGroup group = AudioGroup::Effects;

  // Restarts the clip if it is playing, resumes it if paused, else starts it.
  void Play();
  // Ends the clip and every one-shot.
  void Stop();
  void Pause();
  void UnPause();
  // Layers `oneShot` over whatever the source plays, at volume × volumeScale, with the
  // source's pitch and mute; it ends on its own. `clip` is left as it is.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);

  bool isPlaying() const;  // the clip or a one-shot is sounding; paused is not playing
  float time() const;      // seconds into the clip
  void SetTime(float seconds);

  // Every source on an active object of the running scene, in creation order.
  static std::vector<AudioSource*> FindActive();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Hands the fields to the mixer. The audio system does this for every source each frame.
  void Sync() const;
  // Path of the object, "Parent/Child", for records and log lines.
  std::string ObjectPath() const;
  // Its voice in the mixer (none until it first plays).
  VoiceId voice() const { return voice_; }

 private:
  AudioSystem& System() const;
  VoiceId Voice() const;
  bool CanPlay();
  void Begin();

  mutable AudioSystem* system_ = nullptr;
  mutable VoiceId voice_;
  bool warnedDisabled_ = false;
};

}  // namespace cc
