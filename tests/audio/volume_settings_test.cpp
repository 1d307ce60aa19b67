// The player's volumes: each source follows its group, the master multiplies the game's own
// (which the pause screen sets to 0), and the choice is stored for the next run.
#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

TEST(PlayerVolumes, ReachTheMixerByGroupUnderThePauseMuteAndAreKept) {
  test::TempDir dir;
  EngineOptions options;
  options.dataDir = dir.path();
  {
    Engine engine(options);
    auto clip = Assets::Load<AudioClip>("gen:tone:freq=220,length=3");
    auto source = [&](const char* name, AudioGroup group) {
      auto* s = engine.CreateObject(name)->AddComponent<AudioSource>();
      s->clip = clip;
      s->volume = 0.8f;
      s->group = group;
      s->Play();
      return s;
    };
    AudioSource* music = source("Music", AudioGroup::Music);
    AudioSource* voice = source("Voice", AudioGroup::Voice);
    AudioSource* shot = source("Shot", AudioGroup::Effects);
    AudioSystem& audio = engine.System<AudioSystem>();
    audio.SetGroupVolume("Master", 0.5f);
    audio.SetGroupVolume("Music", 0.25f);
    audio.SetGroupVolume("Voice", 0);
    audio.SetGroupVolume("Effects", 7);  // past the top: full
    engine.RunFrames(1);
    AudioMixer& mixer = audio.mixer();
    EXPECT_FLOAT_EQ(mixer.MasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(mixer.Volume(music->voice()), 0.2f);
    EXPECT_FLOAT_EQ(mixer.Volume(voice->voice()), 0);
    EXPECT_FLOAT_EQ(mixer.Volume(shot->voice()), 0.8f);

    AudioListener::volume = 0;  // the pause screen
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(mixer.MasterVolume(), 0);
    AudioListener::volume = 1;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(mixer.MasterVolume(), 0.5f);
  }
  Engine engine(options);
  AudioSystem& audio = engine.System<AudioSystem>();
  EXPECT_FLOAT_EQ(audio.GroupVolume("Master"), 0.5f);
  EXPECT_FLOAT_EQ(audio.GroupVolume("Music"), 0.25f);
  EXPECT_FLOAT_EQ(audio.GroupVolume("Voice"), 0);
  EXPECT_FLOAT_EQ(audio.GroupVolume("Effects"), 1);
}

}  // namespace
}  // namespace cc
