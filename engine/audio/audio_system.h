#pragma once
// The engine's sound service: one mixer for the running engine, the output the runner hands
// it (the sound card on the desktop, none headless), and the record of what was played,
// which headless tests assert on.
//
// Sound runs on the real clock, not on game time. The pause screen stops game time and
// mutes every source instead of pausing them, and the win jingle plays over a game whose
// time is stopped; both only work if sources keep playing while the time scale is 0. So
// headless runs move the voices by each frame's unscaled time, as the device does on the
// desktop. Set followTimeScale to make sound stand still with game time instead.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/core/engine.h"

namespace cc {

class AudioSource;
enum class AudioGroup;

struct AudioEvent {
  enum class Kind { Play, OneShot, Stop, Pause, UnPause };
  Kind kind = Kind::Play;
  double time = 0;     // unscaled seconds since the engine started
  std::string object;  // path of the source's object, "Parent/Child"
  std::string clip;    // clip name, "" when none
  float volume = 0;    // the source's volume (times the scale, for a one-shot)
};

class AudioSystem final : public EngineSystem {
 public:
  // Records kept; the oldest go first, so a long run cannot grow without end.
  static constexpr std::size_t kHistoryLimit = 4096;

  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;

  int Order() const override { return 300; }
  // At the start of each frame, before any game code runs: the listener volume and every
  // source's fields reach the mixer, and the voices move on by the time since the last
  // frame. A clip started in one frame's Update has played exactly one frame's worth when
  // the next Update looks at it.
  void PollInput() override;

  AudioMixer& mixer() { return mixer_; }

  // The player's volumes, 0..1: "Master" (times the game's own master volume, which the
  // pause screen sets to 0), "Music", "Effects" and "Voice" (each source follows its group).
  // Stored as "Settings.Volume.<name>" in percent and read when the engine starts; they
  // reach the mixer at the next frame.
  float GroupVolume(const std::string& name) const;
  void SetGroupVolume(const std::string& name, float volume);
  float GroupGain(AudioGroup group) const { return groups_[static_cast<int>(group)]; }
  // The system of the running engine; null when none runs.
  static AudioSystem* Current();
  // Plays the mixer through `output` from now on, in place of any before it (null: none).
  // An output that will not open is logged and dropped, and the engine plays on silent.
  void UseOutput(std::unique_ptr<AudioOutput> output);
  bool deviceOpen() const { return output_ && output_->IsOpen(); }
  bool followTimeScale = false;

  // Sources of the scene in creation order, and those on active objects (what "every audio
  // source in the scene" means to game code: hidden objects are not found).
  const std::vector<AudioSource*>& sources() const { return sources_; }
  std::vector<AudioSource*> ActiveSources() const;

  const std::vector<AudioEvent>& history() const { return history_; }
  void ClearHistory() { history_.clear(); }
  // Records of this kind, narrowed to a clip name and an object path when they are given.
  int Count(AudioEvent::Kind kind, std::string_view clip = {}, std::string_view object = {}) const;

  // Used by AudioSource.
  void Enroll(AudioSource& source);
  void Withdraw(AudioSource& source);
  void Record(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
              float volume);

 private:
  AudioMixer mixer_;
  float master_ = 1;
  float groups_[3] = {1, 1, 1};  // by AudioGroup
  std::unique_ptr<AudioOutput> output_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioEvent> history_;
};

}  // namespace cc
