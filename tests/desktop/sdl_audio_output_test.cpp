// The SDL2 sound output, on SDL's dummy driver (a real device thread that pulls samples and
// throws them away) and on a driver that cannot exist, alone and as an engine's output.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/desktop/sdl_audio_output.h"

namespace cc {
namespace {

TEST(AudioDevice, DummyDriverPullsTheMixerUntilTheClipEnds) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioMixer mixer;
  SdlAudioOutput device(22050);
  ASSERT_EQ(device.Open(mixer), "");
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.DriverName(), "dummy");
  EXPECT_EQ(mixer.OutputRate(), device.Rate());

  const VoiceId v = mixer.CreateVoice();
  mixer.SetClip(v, std::make_shared<AudioClip>("short", 1, 22050, std::vector<float>(1100, 0.1f)));
  mixer.Play(v);
  // Only the device thread moves this voice; wait (generously) for it to play out.
  for (int i = 0; i < 1000 && mixer.IsPlaying(v); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(mixer.IsPlaying(v));
  device.Close();
  EXPECT_FALSE(device.IsOpen());
}

TEST(AudioDevice, MissingDriverFailsWithAReasonAndStaysClosed) {
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioMixer mixer;
  SdlAudioOutput device;
  const std::string why = device.Open(mixer);
  EXPECT_EQ(why.rfind("no audio", 0), 0u) << why;
  EXPECT_FALSE(device.IsOpen());
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The windowed runner hands each engine this output.
TEST(SoundDevice, DesktopEnginesOpenTheDeviceOrPlaySilentInTime) {
  {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    EngineOptions o;
    o.headless = false;
    Engine engine(o);
    engine.System<AudioSystem>().UseOutput(std::make_unique<SdlAudioOutput>());
    EXPECT_TRUE(engine.System<AudioSystem>().deviceOpen());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("Audio: dummy output at ", 0), 0u) << log.Lines()[0];
  }

  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  EngineOptions o;
  o.headless = false;
  Engine engine(o);
  engine.System<AudioSystem>().UseOutput(std::make_unique<SdlAudioOutput>());
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("Audio: no audio", 0), 0u) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("; playing silent"), std::string::npos) << log.Lines()[0];
  EXPECT_FALSE(engine.System<AudioSystem>().deviceOpen());

  AudioSource* s = engine.CreateObject("Speaker")->AddComponent<AudioSource>();
  s->clip = GenerateClip("gen:tone:length=0.5").clip;
  s->Play();
  engine.RunFrames(29);
  EXPECT_TRUE(s->isPlaying());
  engine.RunFrames(1);
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace cc
