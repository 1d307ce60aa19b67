/*
 * Connects a scene component to one mixer voice. Playback calls and queries first push the
 * component's current fields to that voice through Sync, so changed fields take effect without
 * setters. Play, Stop, Pause, UnPause and PlayOneShot also report to the audio system as events.
 * Awake enrols the source there, and OnDestroy withdraws it and gives the voice back.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace cc {

static const Enum<AudioGroup> groups{
    {"effects", AudioGroup::Effects}, {"music", AudioGroup::Music}, {"voice", AudioGroup::Voice}};

static const auto registration = Register<AudioSource>("AudioSource")
                                     .Field("clip", &AudioSource::clip)
                                     .Field("volume", &AudioSource::volume)
                                     .Field("pitch", &AudioSource::pitch)
                                     .Field("loop", &AudioSource::loop)
                                     .Field("mute", &AudioSource::mute)
                                     .Field("playOnAwake", &AudioSource::playOnAwake)
                                     .Field("group", &AudioSource::group)
                                     .Method("Play", &AudioSource::Play)
                                     .Method("Stop", &AudioSource::Stop)
                                     .Method("Pause", &AudioSource::Pause)
                                     .Method("UnPause", &AudioSource::UnPause);

AudioSystem& AudioSource::System() const {
  // Looked up once and kept, as nearly every call here goes through it.
  if (!system_) system_ = &gameObject().engine().System<AudioSystem>();
  return *system_;
}

// Voices are made on first use: most sources in the city (every pedestrian carries one)
// never play at all.
VoiceId AudioSource::Voice() const {
  if (!voice_) voice_ = System().mixer().CreateVoice();
  return voice_;
}

void AudioSource::Sync() const {
  if (!voice_) return;
  // The group's gain is multiplied in here: volume 0.8 in a group at 0.5 reaches the mixer as 0.4.
  // Recorded events carry the volume without that gain.
  System().mixer().Apply(voice_, VoiceSettings{clip, volume * System().GroupGain(group), pitch, loop, mute});
}

std::string AudioSource::ObjectPath() const {
  std::string path = gameObject().name;
  // Walks up to the root, putting each parent in front, which gives a path such as
  // "City/Car/Horn".
  for (const Transform* t = transform().parent(); t; t = t->parent())
    path = t->gameObject().name + "/" + path;
  return path;
}

void AudioSource::Awake() { System().Enroll(*this); }

void AudioSource::OnEnable() {
  // Calls Begin directly, so the CanPlay test and its warning are not involved.
  if (playOnAwake && clip) Begin();
}

void AudioSource::OnDisable() {
  // Goes straight to the mixer, so no Stop event is recorded. The voice is kept for the next time
  // the source is enabled.
  if (voice_) System().mixer().Stop(voice_);
}

void AudioSource::OnDestroy() {
  System().Withdraw(*this);
  if (voice_) System().mixer().DestroyVoice(voice_);
  // Cleared so that a later Stop or isPlaying sees no voice and returns early.
  voice_ = {};
}

// A disabled source (or one on a hidden object) stays silent; the first attempt says so
// once, which is usually a scene that forgot to enable it.
bool AudioSource::CanPlay() {
  if (isActiveAndEnabled()) return true;
  if (!warnedDisabled_) {
    warnedDisabled_ = true;
    Log("AudioSource on " + ObjectPath() + ": cannot play while disabled or inactive");
  }
  return false;
}

void AudioSource::Begin() {
  const VoiceId v = Voice();
  // Must come before Play: a new voice has no clip until Sync sets it, and the mixer ignores Play
  // on a voice without one.
  Sync();
  System().mixer().Play(v);
  if (clip) System().Record(AudioEvent::Kind::Play, *this, clip.get(), volume);
}

void AudioSource::Play() {
  if (CanPlay()) Begin();
}

void AudioSource::Stop() {
  if (!voice_) return;
  System().mixer().Stop(voice_);
  System().Record(AudioEvent::Kind::Stop, *this, clip.get(), volume);
}

void AudioSource::Pause() {
  if (!voice_) return;
  System().mixer().Pause(voice_);
  System().Record(AudioEvent::Kind::Pause, *this, clip.get(), volume);
}

void AudioSource::UnPause() {
  if (!voice_) return;
  System().mixer().UnPause(voice_);
  System().Record(AudioEvent::Kind::UnPause, *this, clip.get(), volume);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  // The source's own clip may be empty, since the one-shot brings its own. Sync is still needed,
  // because the mixer scales one-shots by the voice's volume.
  if (!oneShot || !CanPlay()) return;
  const VoiceId v = Voice();
  Sync();
  System().mixer().PlayOneShot(v, oneShot, volumeScale);
  System().Record(AudioEvent::Kind::OneShot, *this, oneShot.get(), volume * volumeScale);
}

bool AudioSource::isPlaying() const {
  if (!voice_) return false;
  Sync();  // a clip swapped since the last frame has already stopped the old one
  return System().mixer().IsPlaying(voice_);
}

float AudioSource::time() const {
  if (!voice_) return 0.0f;
  Sync();
  return static_cast<float>(System().mixer().State(voice_).time);
}

void AudioSource::SetTime(float seconds) {
  const VoiceId v = Voice();
  // Without this a new voice would have no clip and the mixer would ignore the time. A Play on the
  // stopped voice then starts from the time set here.
  Sync();
  System().mixer().SetTime(v, seconds);
}

std::vector<AudioSource*> AudioSource::FindActive() {
  return Engine::Current().System<AudioSystem>().ActiveSources();
}

}  // namespace cc
