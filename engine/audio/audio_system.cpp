/*
 * Once a frame, PollInput passes the listener and source settings to the mixer and, when no device
 * is open, moves the voices on itself. Sources are held as raw pointers, put in by Enroll and
 * taken out by Withdraw, so a source must be withdrawn before it is destroyed. The player's
 * volumes are read from prefs in the constructor and written back by SetGroupVolume, while Record
 * builds the history that Count searches.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/core/log.h"

namespace cc {

static AutoSystem<AudioSystem> autoSystem;

namespace {
constexpr const char* kGroupNames[] = {"Effects", "Music", "Voice"};
std::string VolumeKey(const std::string& name) { return "Settings.Volume." + name; }
}  // namespace

AudioSystem::AudioSystem(Engine& engine) : EngineSystem(engine) {
  auto stored = [&](const std::string& name) {
    return std::clamp(engine.prefs().GetInt(VolumeKey(name), 100), 0, 100) / 100.0f;
  };
  master_ = stored("Master");
  for (int g = 0; g < 3; ++g) groups_[g] = stored(kGroupNames[g]);
}

AudioSystem* AudioSystem::Current() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? &engine->System<AudioSystem>() : nullptr;
}

float AudioSystem::GroupVolume(const std::string& name) const {
  if (name == "Master") return master_;
  for (int g = 0; g < 3; ++g)
    if (name == kGroupNames[g]) return groups_[g];
  return 1;
}

void AudioSystem::SetGroupVolume(const std::string& name, float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  float* slot = name == "Master" ? &master_ : nullptr;
  for (int g = 0; g < 3; ++g)
    if (name == kGroupNames[g]) slot = &groups_[g];
  if (!slot) return;
  *slot = volume;
  // Prefs hold whole percents: 0.333 stays 0.333 for this run, but is saved as 33 and read back as
  // 0.33 at the next start. An unknown name has already returned, so it never creates a key.
  engine_.prefs().SetInt(VolumeKey(name), static_cast<int>(std::lround(volume * 100)));
}

AudioSystem::~AudioSystem() { UseOutput(nullptr); }

void AudioSystem::UseOutput(std::unique_ptr<AudioOutput> output) {
  // The old output is closed before the new one opens, and output_ stays null until Open succeeds,
  // so deviceOpen() is false after a failure.
  if (output_) output_->Close();
  output_.reset();
  if (!output) return;
  // A machine without sound plays on, silent, with the voices kept in time by the frame
  // loop as in a headless run.
  const std::string why = output->Open(mixer_);
  if (!why.empty()) {
    Log("Audio: " + why + "; playing silent");
    return;
  }
  Log("Audio: " + output->Describe());
  output_ = std::move(output);
}

void AudioSystem::PollInput() {
  mixer_.SetMasterVolume(AudioListener::volume * master_);
  for (const AudioSource* s : sources_) s->Sync();
  // Advancing here as well would move the voices twice.
  if (deviceOpen()) return;  // the output's thread moves the voices
  const TimeState& t = engine_.time();
  mixer_.Advance(followTimeScale ? t.deltaTime : t.unscaledDeltaTime);
}

std::vector<AudioSource*> AudioSystem::ActiveSources() const {
  std::vector<AudioSource*> out;
  for (AudioSource* s : sources_)
    if (s->gameObject().activeInHierarchy()) out.push_back(s);
  return out;
}

void AudioSystem::Enroll(AudioSource& source) { sources_.push_back(&source); }

void AudioSystem::Withdraw(AudioSource& source) { std::erase(sources_, &source); }

void AudioSystem::Record(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
                         float volume) {
  // Dropping a quarter at once keeps the shift of the whole vector rare: at 4096 records the
  // oldest 1024 go, and the next shift comes 1024 records later.
  if (history_.size() >= kHistoryLimit)
    history_.erase(history_.begin(), history_.begin() + kHistoryLimit / 4);
  history_.push_back(AudioEvent{kind, engine_.time().unscaledTime, source.ObjectPath(),
                                clip ? clip->name : std::string(), volume});
}

int AudioSystem::Count(AudioEvent::Kind kind, std::string_view clip,
                       std::string_view object) const {
  return static_cast<int>(std::count_if(history_.begin(), history_.end(), [&](const AudioEvent& e) {
    return e.kind == kind && (clip.empty() || e.clip == clip) &&
           (object.empty() || e.object == object);
  }));
}

}  // namespace cc
