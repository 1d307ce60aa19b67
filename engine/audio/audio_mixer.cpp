/*
 * Keeps a table of voices and moves them through their clips, either without sound in Advance or
 * while adding samples to a buffer in Render. Public calls take the lock and look the voice up
 * with Find; the private helpers expect the lock to be held already, as the mutex is not
 * recursive. A voice marked as playing always has a clip with frames, because Play refuses
 * anything else and ChangeClip clears the flag, so Step and MixVoice use the clip without testing
 * it.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace cc {
namespace {

// The sample of one channel at a fractional frame, read linearly between neighbours. Past
// the end a looping sound reads from its start, anything else reads silence.
inline float SampleAt(const AudioClip& clip, double position, int channel, bool wrap) {
  // The position must not be negative. At 2.25, between samples 0.4 and 0.8, the result is 0.4 +
  // 0.4 * 0.25 = 0.5. The channel is capped to the last one the clip has, so asking a mono clip
  // for the right channel returns its only channel.
  const std::size_t frames = clip.frames();
  const std::size_t i = static_cast<std::size_t>(position);
  const float frac = static_cast<float>(position - static_cast<double>(i));
  const int ch = std::min(channel, clip.channels - 1);
  const float a = i < frames ? clip.samples[i * clip.channels + ch] : 0.0f;
  std::size_t j = i + 1;
  float b = 0.0f;
  if (j < frames)
    b = clip.samples[j * clip.channels + ch];
  else if (wrap && frames > 0)
    b = clip.samples[(j % frames) * clip.channels + ch];
  return a + (b - a) * frac;
}

// Rounding slack, in clip frames: sixty frames of 1/60 s add up to a hair under one second,
// and a one-second clip should still be over after them.
constexpr double kEndSlack = 1e-6;

// Moves a position on by `delta` frames; false once a non-looping sound has run out.
inline bool Move(double& position, double delta, std::size_t frames, bool loop) {
  position += delta;
  if (position + kEndSlack < static_cast<double>(frames)) return true;
  // Back to 0, so that the next Play starts from the beginning.
  if (!loop || frames == 0) {
    position = 0;
    return false;
  }
  // fmod copes with a step longer than the whole clip. In a 22050-frame loop, 22049.5 plus 1
  // becomes 0.5. Adding the slack first sends a position a hair under the end to the start, and
  // taking it off again could go below 0, hence the max.
  position = std::fmod(position + kEndSlack, static_cast<double>(frames));
  position = std::max(0.0, position - kEndSlack);
  return true;
}

}  // namespace

AudioMixer::AudioMixer(int outputRate) : outputRate_(std::max(1, outputRate)) {}

// Returns null for an empty id, an index out of range, a freed slot or an id from an earlier owner
// of the slot. The pointer is good only while the lock is held, since CreateVoice may reallocate
// the table.
AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
  if (!id || id.index >= voices_.size()) return nullptr;
  Voice& v = voices_[id.index];
  return v.live && v.generation == id.generation ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
  return const_cast<AudioMixer*>(this)->Find(id);
}

VoiceId AudioMixer::CreateVoice() {
  std::lock_guard guard(lock_);
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(voices_.size());
    voices_.emplace_back();
  }
  Voice& v = voices_[index];
  // If slot 3 was last used as generation 5, its next owner gets 6, and calls with the old id no
  // longer match. On wrap-around the count skips 0, which means no voice.
  const std::uint32_t generation = v.generation + 1 == 0 ? 1 : v.generation + 1;
  v = Voice{};
  v.generation = generation;
  v.live = true;
  return VoiceId{index, generation};
}

void AudioMixer::DestroyVoice(VoiceId id) {
  std::lock_guard guard(lock_);
  // A second destroy of the same id finds nothing, so a slot cannot enter the free list twice. The
  // slot stays in the table, which keeps the other indices valid.
  if (Voice* v = Find(id)) {
    const std::uint32_t generation = v->generation;
    *v = Voice{};
    v->generation = generation;  // kept, so the next owner of the slot gets a new id
    free_.push_back(id.index);
  }
}

void AudioMixer::ChangeClip(Voice& v, ClipPtr clip) {
  // Apply passes the clip every time it is called, so without this test each call would stop the
  // sound. Pointers are compared, not samples. One-shots carry on through a change of clip.
  if (v.clip == clip) return;
  v.clip = std::move(clip);
  v.playing = false;
  v.position = 0;
}

float AudioMixer::ClampVolume(float volume) {
  return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

// There is no upper limit, and NaN or infinity counts as 0, which holds the position still.
float AudioMixer::ClampPitch(float pitch) {
  return std::isfinite(pitch) ? std::max(pitch, 0.0f) : 0.0f;
}

void AudioMixer::SetClip(VoiceId id, ClipPtr clip) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) ChangeClip(*v, std::move(clip));
}

ClipPtr AudioMixer::Clip(VoiceId id) const {
  std::lock_guard guard(lock_);
  const Voice* v = Find(id);
  return v ? v->clip : nullptr;
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) v->volume = ClampVolume(volume);
}

void AudioMixer::SetPitch(VoiceId id, float pitch) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) v->pitch = ClampPitch(pitch);
}

// Setting everything under one lock keeps Render on another thread from mixing with half-updated
// settings.
void AudioMixer::Apply(VoiceId id, const VoiceSettings& settings) {
  std::lock_guard guard(lock_);
  Voice* v = Find(id);
  if (!v) return;
  ChangeClip(*v, settings.clip);
  v->volume = ClampVolume(settings.volume);
  v->pitch = ClampPitch(settings.pitch);
  v->loop = settings.loop;
  v->mute = settings.mute;
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) v->loop = loop;
}

void AudioMixer::SetMute(VoiceId id, bool mute) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) v->mute = mute;
}

void AudioMixer::Play(VoiceId id) {
  std::lock_guard guard(lock_);
  Voice* v = Find(id);
  if (!v) return;
  // A voice paused with only one-shots sounding has no main clip to resume, so it falls through:
  // the one-shots continue and the clip starts as well.
  if (v->paused) {
    v->paused = false;
    if (v->playing) return;  // resumed where it was
  }
  if (!v->clip || v->clip->frames() == 0) return;
  // Only a voice already playing is rewound; a stopped one keeps the position SetTime gave it.
  if (v->playing) v->position = 0;
  v->playing = true;
}

void AudioMixer::Stop(VoiceId id) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) {
    v->playing = false;
    v->paused = false;
    v->position = 0;
    v->oneShots.clear();
  }
}

void AudioMixer::Pause(VoiceId id) {
  std::lock_guard guard(lock_);
  Voice* v = Find(id);
  // An idle voice is not marked as paused, otherwise a one-shot added later would wait for an
  // UnPause.
  if (v && (v->playing || !v->oneShots.empty())) v->paused = true;
}

void AudioMixer::UnPause(VoiceId id) {
  std::lock_guard guard(lock_);
  if (Voice* v = Find(id)) v->paused = false;
}

void AudioMixer::PlayOneShot(VoiceId id, ClipPtr clip, float volumeScale) {
  std::lock_guard guard(lock_);
  Voice* v = Find(id);
  if (!v || !clip || clip->frames() == 0) return;
  // The 33rd one-shot pushes out the first, which is the oldest because new ones are added at the
  // back.
  if (v->oneShots.size() >= static_cast<std::size_t>(kMaxOneShotsPerVoice))
    v->oneShots.erase(v->oneShots.begin());
  const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  v->oneShots.push_back(Sound{std::move(clip), 0.0, scale});
}

void AudioMixer::SetTime(VoiceId id, double seconds) {
  std::lock_guard guard(lock_);
  Voice* v = Find(id);
  if (!v || !v->clip || !std::isfinite(seconds)) return;
  const double frames = static_cast<double>(v->clip->frames());
  // Clamped to the last frame: 5 s into a one-second clip at 22050 gives 22049, so the clip still
  // has something to play.
  v->position = std::clamp(seconds * v->clip->frequency, 0.0, std::max(0.0, frames - 1));
}

float AudioMixer::Volume(VoiceId voice) const {
  std::lock_guard lock(lock_);
  const Voice* v = Find(voice);
  return v ? v->volume : 0.0f;
}

VoiceState AudioMixer::State(VoiceId id) const {
  std::lock_guard guard(lock_);
  const Voice* v = Find(id);
  if (!v) return {};
  VoiceState s;
  s.exists = true;
  s.paused = v->paused;
  s.oneShots = static_cast<int>(v->oneShots.size());
  s.playing = !v->paused && (v->playing || !v->oneShots.empty());
  // Time is measured in the clip's own seconds, so at pitch 2 it runs twice as fast as the clock.
  s.time = v->clip ? v->position / v->clip->frequency : 0.0;
  return s;
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard guard(lock_);
  master_ = ClampVolume(volume);
}

float AudioMixer::MasterVolume() const {
  std::lock_guard guard(lock_);
  return master_;
}

void AudioMixer::SetOutputRate(int rate) {
  std::lock_guard guard(lock_);
  outputRate_ = std::max(1, rate);
}

int AudioMixer::OutputRate() const {
  std::lock_guard guard(lock_);
  return outputRate_;
}

std::size_t AudioMixer::VoiceCount() const {
  std::lock_guard guard(lock_);
  return voices_.size() - free_.size();
}

void AudioMixer::Step(Voice& v, double seconds) {
  if (v.paused) return;
  // At pitch 1, 1/60 s of a 22050 Hz clip is 367.5 frames. One-shots share the voice's pitch but
  // never loop, and are erased once they run out.
  if (v.playing)
    v.playing = Move(v.position, seconds * v.pitch * v.clip->frequency, v.clip->frames(), v.loop);
  std::erase_if(v.oneShots, [&](Sound& s) {
    return !Move(s.position, seconds * v.pitch * s.clip->frequency, s.clip->frames(), false);
  });
}

void AudioMixer::Advance(double seconds) {
  // Written this way round so that NaN is turned away along with zero and negative times.
  if (!(seconds > 0)) return;
  std::lock_guard guard(lock_);
  for (Voice& v : voices_)
    if (v.live) Step(v, seconds);
}

void AudioMixer::MixVoice(Voice& v, float* out, std::size_t frames) {
  const float gain = v.mute ? 0.0f : v.volume * master_;
  if (gain <= 0.0f) {
    // Silent voices still have to keep time.
    Step(v, static_cast<double>(frames) / outputRate_);
    return;
  }
  auto mix = [&](const AudioClip& clip, double& position, float level, bool loop) {
    // Clip frames per output frame: a 22050 Hz clip at pitch 1 on a 48000 Hz output moves 0.459375
    // each time.
    const double step = static_cast<double>(v.pitch) * clip.frequency / outputRate_;
    const std::size_t clipFrames = clip.frames();
    // For mono this is 0, so the one channel feeds both outputs.
    const int right = clip.channels > 1 ? 1 : 0;
    const float* data = clip.samples.data();
    const int stride = clip.channels;
    std::size_t f = 0;
    while (f < frames) {
      // Inner run: every read and its right-hand neighbour lie inside the clip, so the
      // loop needs no end tests. The edges go through the careful path below.
      const double room = static_cast<double>(clipFrames) - 1.0 - position;
      // With 100 frames, position 90 and step 2, room is 9 and run is 4: the reads at 90, 92, 94
      // and 96 and their neighbours all stay below frame 100.
      std::size_t run = step > 0 ? static_cast<std::size_t>(std::max(0.0, room / step))
                                 : (room > 0 ? frames : 0);  // pitch 0 holds one place
      run = std::min(run, frames - f);
      // A local copy: through the reference, every store to `out` could alias it.
      double pos = position;
      for (std::size_t k = 0; k < run; ++k, ++f) {
        // Signed conversion: double to unsigned 64-bit is a slow path on x86.
        const std::int64_t i = static_cast<std::int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(i));
        const float* a = data + i * stride;
        const float* b = a + stride;
        out[2 * f] += level * (a[0] + (b[0] - a[0]) * frac);
        out[2 * f + 1] += level * (a[right] + (b[right] - a[right]) * frac);
        pos += step;
      }
      // The fast run cannot pass the last frame, so it needs no Move; ending and looping are
      // handled only by the single-frame path below.
      position = pos;
      if (f >= frames) break;
      out[2 * f] += level * SampleAt(clip, position, 0, loop);
      out[2 * f + 1] += level * SampleAt(clip, position, 1, loop);
      ++f;
      // A sound that ends partway simply stops adding, and the rest of the buffer keeps what other
      // voices put there.
      if (!Move(position, step, clipFrames, loop)) return false;
    }
    return true;
  };
  if (v.playing) v.playing = mix(*v.clip, v.position, gain, v.loop);
  std::erase_if(v.oneShots,
                [&](Sound& s) { return !mix(*s.clip, s.position, gain * s.scale, false); });
}

void AudioMixer::Render(float* out, std::size_t frames) {
  // Voices add to the buffer, so it must start at zero.
  std::fill(out, out + 2 * frames, 0.0f);
  std::lock_guard guard(lock_);
  for (Voice& v : voices_)
    if (v.live && !v.paused) MixVoice(v, out, frames);
  // Limits the finished sum rather than each voice: two voices at 0.8 make 1.6, which becomes 1.
  for (std::size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace cc
