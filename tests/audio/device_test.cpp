// The SDL2 output, on SDL's dummy driver (a real device thread that pulls samples and
// throws them away) and on a driver that cannot exist.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/audio_device.h"

namespace cc {
namespace {

TEST(AudioDevice, DummyDriverPullsTheMixerUntilTheClipEnds) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioMixer mixer;
  AudioDevice device;
  ASSERT_EQ(device.Open(mixer, 22050), "");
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
  AudioDevice device;
  const std::string why = device.Open(mixer);
  EXPECT_EQ(why.rfind("no audio", 0), 0u) << why;
  EXPECT_FALSE(device.IsOpen());
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace cc
