// Voices of the mixer: when they stop, how loops, pitch, one-shots, mute and the master
// volume change what is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/audio/audio_mixer.h"

namespace cc {
namespace {

// A clip holding one level throughout: whatever is mixed from it shows up as that level
// times the gains, which makes the gains easy to read off the output.
ClipPtr Flat(float level, std::size_t frames, int rate = 1000, int channels = 1) {
  return std::make_shared<AudioClip>("flat", channels, rate,
                                     std::vector<float>(frames * channels, level));
}

std::vector<float> RenderFrames(AudioMixer& mixer, std::size_t frames) {
  std::vector<float> out(2 * frames);
  mixer.Render(out.data(), frames);
  return out;
}

// Steps the mixer the way a headless run does: whole frames of 1/60 s.
void RunFrames(AudioMixer& mixer, int frames) {
  for (int i = 0; i < frames; ++i) mixer.Advance(1.0 / 60.0);
}

TEST(MixerTime, PlayingEndsAfterLengthOverPitchUnlessLooping) {
  struct Case {
    float length, pitch;
    bool loop;
    int lastPlayingFrame;  // the clip still sounds after this many frames, not after one more
  } cases[] = {
      {1.0f, 1.0f, false, 59},  // 1 s: over during frame 60
      {1.0f, 2.0f, false, 29},  {1.0f, 0.5f, false, 119}, {0.5f, 1.5f, false, 19},  // 1/3 s
      {2.4f, 1.0f, false, 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " s at pitch " << c.pitch);
    AudioMixer mixer(1000);
    const VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, Flat(0.1f, std::size_t(std::lround(c.length * 1000))));
    mixer.SetPitch(v, c.pitch);
    mixer.Play(v);
    RunFrames(mixer, c.lastPlayingFrame);
    EXPECT_TRUE(mixer.IsPlaying(v));
    RunFrames(mixer, 1);
    EXPECT_FALSE(mixer.IsPlaying(v));
    EXPECT_EQ(mixer.State(v).time, 0.0);  // a finished clip rewinds
  }

  AudioMixer mixer(1000);
  const VoiceId v = mixer.CreateVoice();
  mixer.SetClip(v, Flat(0.1f, 1000));
  mixer.SetLoop(v, true);
  mixer.Play(v);
  mixer.Advance(10.25);
  EXPECT_TRUE(mixer.IsPlaying(v));
  EXPECT_NEAR(mixer.State(v).time, 0.25, 1e-9);
  mixer.SetLoop(v, false);  // the loop switch is read live: the clip now ends this round
  mixer.Advance(0.74);
  EXPECT_TRUE(mixer.IsPlaying(v));
  mixer.Advance(0.02);
  EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST(MixerTime, PlayStopPauseAndClipChanges) {
  AudioMixer mixer(1000);
  const VoiceId v = mixer.CreateVoice();
  mixer.Play(v);  // no clip: nothing happens
  EXPECT_FALSE(mixer.IsPlaying(v));

  mixer.SetClip(v, Flat(0.1f, 1000));
  mixer.Play(v);
  mixer.Advance(0.4);
  mixer.Pause(v);
  mixer.Advance(5.0);  // paused voices keep their place
  EXPECT_FALSE(mixer.IsPlaying(v));
  EXPECT_TRUE(mixer.State(v).paused);
  EXPECT_NEAR(mixer.State(v).time, 0.4, 1e-9);
  mixer.Play(v);  // Play on a paused voice resumes
  EXPECT_NEAR(mixer.State(v).time, 0.4, 1e-9);
  mixer.Play(v);  // Play on a playing voice restarts
  EXPECT_EQ(mixer.State(v).time, 0.0);
  mixer.Advance(0.3);
  mixer.Pause(v);
  mixer.UnPause(v);
  EXPECT_TRUE(mixer.IsPlaying(v));
  EXPECT_NEAR(mixer.State(v).time, 0.3, 1e-9);

  mixer.PlayOneShot(v, Flat(0.1f, 500));
  mixer.Stop(v);  // ends the clip and the one-shots
  EXPECT_FALSE(mixer.IsPlaying(v));
  EXPECT_EQ(mixer.State(v).oneShots, 0);
  EXPECT_EQ(mixer.State(v).time, 0.0);

  mixer.SetTime(v, 0.9);  // set while stopped: Play starts there
  mixer.Play(v);
  mixer.Advance(0.11);
  EXPECT_FALSE(mixer.IsPlaying(v));

  mixer.Play(v);
  mixer.SetClip(v, Flat(0.2f, 1000));  // a new clip stops the old one
  EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST(MixerTime, OneShotsOverlapAndKeepTheVoicePlaying) {
  AudioMixer mixer(1000);
  const VoiceId v = mixer.CreateVoice();
  const ClipPtr shot = Flat(0.1f, 300);  // 0.3 s
  mixer.PlayOneShot(v, shot);
  mixer.Advance(0.2);
  mixer.PlayOneShot(v, shot);
  EXPECT_EQ(mixer.State(v).oneShots, 2);
  EXPECT_TRUE(mixer.IsPlaying(v));
  mixer.Advance(0.15);  // first is over at 0.3 s, second runs to 0.5 s
  EXPECT_EQ(mixer.State(v).oneShots, 1);
  EXPECT_TRUE(mixer.IsPlaying(v));
  mixer.Advance(0.16);
  EXPECT_FALSE(mixer.IsPlaying(v));

  for (int i = 0; i < AudioMixer::kMaxOneShotsPerVoice + 10; ++i) mixer.PlayOneShot(v, shot);
  EXPECT_EQ(mixer.State(v).oneShots, AudioMixer::kMaxOneShotsPerVoice);
}

TEST(MixerRender, GainsMultiplyAndOneShotsAdd) {
  // Levels chosen so every product is exact in float.
  struct Case {
    const char* what;
    float volume, master, shotScale;
    bool mute, withShot;
    float expected;
  } cases[] = {
      {"clip alone", 1.0f, 1.0f, 0, false, false, 0.25f},
      {"source volume", 0.5f, 1.0f, 0, false, false, 0.125f},
      {"master volume", 1.0f, 0.5f, 0, false, false, 0.125f},
      {"both", 0.5f, 0.5f, 0, false, false, 0.0625f},
      {"one-shot on top", 1.0f, 1.0f, 0.5f, false, true, 0.25f + 0.5f * 0.5f},
      {"one-shot follows volume", 0.5f, 1.0f, 1.0f, false, true, 0.5f * (0.25f + 0.5f)},
      {"muted", 1.0f, 1.0f, 1.0f, true, true, 0.0f},
      {"master 0", 1.0f, 0.0f, 1.0f, false, true, 0.0f},
      {"volume clamped to 1", 4.0f, 1.0f, 0, false, false, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioMixer mixer(1000);
    const VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, Flat(0.25f, 1000));
    mixer.SetVolume(v, c.volume);
    mixer.SetMute(v, c.mute);
    mixer.SetMasterVolume(c.master);
    mixer.Play(v);
    if (c.withShot) mixer.PlayOneShot(v, Flat(0.5f, 1000), c.shotScale);
    const auto out = RenderFrames(mixer, 100);
    for (float s : out) ASSERT_FLOAT_EQ(s, c.expected);
    // Silence or not, the voice has moved on by what was rendered.
    EXPECT_NEAR(mixer.State(v).time, 0.1, 1e-9);
  }
}

TEST(MixerRender, PitchResamplesAndEndsWhereAdvanceWould) {
  // A ramp 0, 1, 2 … (scaled) makes the read positions visible in the output.
  std::vector<float> ramp(100);
  std::iota(ramp.begin(), ramp.end(), 0.0f);
  for (float& r : ramp) r /= 128.0f;
  const ClipPtr clip = std::make_shared<AudioClip>("ramp", 1, 1000, ramp);

  struct Case {
    float pitch;
    int outputRate;
    std::size_t soundingFrames;  // output frames before the clip runs out
    float step;                  // ramp units per output frame
  } cases[] = {
      {1.0f, 1000, 100, 1.0f}, {2.0f, 1000, 50, 2.0f},
      {0.5f, 1000, 200, 0.5f}, {1.0f, 2000, 200, 0.5f},  // a 1 kHz clip on a 2 kHz device
      {1.5f, 500, 34, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.outputRate);
    AudioMixer mixer(c.outputRate);
    const VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, clip);
    mixer.SetPitch(v, c.pitch);
    mixer.Play(v);
    const auto out = RenderFrames(mixer, 400);
    for (std::size_t f = 1; f + 1 < c.soundingFrames; ++f)
      ASSERT_NEAR(out[2 * f] - out[2 * f - 2], c.step / 128.0f, 1e-5) << "frame " << f;
    for (std::size_t f = c.soundingFrames; f < 400; ++f) ASSERT_EQ(out[2 * f], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(v));

    AudioMixer timed(c.outputRate);
    const VoiceId t = timed.CreateVoice();
    timed.SetClip(t, clip);
    timed.SetPitch(t, c.pitch);
    timed.Play(t);
    timed.Advance((c.soundingFrames - 1) / double(c.outputRate));
    EXPECT_TRUE(timed.IsPlaying(t));
    timed.Advance(1.0 / c.outputRate);
    EXPECT_FALSE(timed.IsPlaying(t));
  }
}

TEST(MixerRender, StereoKeepsSidesAndMonoFillsBoth) {
  AudioMixer mixer(1000);
  const VoiceId stereo = mixer.CreateVoice();
  std::vector<float> lr;
  for (int i = 0; i < 50; ++i) lr.insert(lr.end(), {0.5f, -0.25f});
  mixer.SetClip(stereo, std::make_shared<AudioClip>("lr", 2, 1000, lr));
  mixer.Play(stereo);
  const VoiceId mono = mixer.CreateVoice();
  mixer.SetClip(mono, Flat(0.125f, 50));
  mixer.Play(mono);
  const auto out = RenderFrames(mixer, 10);
  for (int f = 0; f < 10; ++f) {
    EXPECT_FLOAT_EQ(out[2 * f], 0.625f);
    EXPECT_FLOAT_EQ(out[2 * f + 1], -0.125f);
  }
  // Loud sums are clipped rather than wrapped.
  mixer.SetVolume(mono, 1.0f);
  mixer.SetClip(mono, Flat(1.0f, 50));
  mixer.Play(mono);
  EXPECT_FLOAT_EQ(RenderFrames(mixer, 1)[0], 1.0f);
}

TEST(MixerVoices, DestroyedIdsGoStaleWhenTheSlotIsReused) {
  AudioMixer mixer(1000);
  const VoiceId a = mixer.CreateVoice();
  mixer.SetClip(a, Flat(0.1f, 1000));
  mixer.Play(a);
  mixer.DestroyVoice(a);
  const VoiceId b = mixer.CreateVoice();
  EXPECT_EQ(a.index, b.index);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(mixer.State(a).exists);
  EXPECT_TRUE(mixer.State(b).exists);
  EXPECT_FALSE(mixer.IsPlaying(b));  // the new owner starts clean
  mixer.SetClip(a, Flat(0.1f, 1000));
  mixer.Play(a);  // calls on the stale id reach nothing
  EXPECT_FALSE(mixer.IsPlaying(b));
  EXPECT_EQ(mixer.Clip(b), nullptr);
  EXPECT_EQ(mixer.VoiceCount(), 1u);
}

}  // namespace
}  // namespace cc
