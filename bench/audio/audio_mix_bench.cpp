// What the sound thread costs per device buffer, and what headless time-keeping costs per
// frame, as the city fills with sources.
#include <benchmark/benchmark.h>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/clip_generator.h"

namespace {

using cc::AudioMixer;

void FillCity(AudioMixer& mixer, int sources) {
  const cc::ClipPtr engine = cc::GenerateClip("gen:engine").clip;
  const cc::ClipPtr step = cc::GenerateClip("gen:footstep").clip;
  for (int i = 0; i < sources; ++i) {
    const cc::VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, engine);
    mixer.SetLoop(v, true);
    mixer.SetPitch(v, 0.6f + 0.01f * (i % 50));
    mixer.SetVolume(v, 0.5f);
    mixer.Play(v);
    if (i % 4 == 0) mixer.PlayOneShot(v, step);
  }
}

// One 1024-frame buffer at 48 kHz (about 21 ms of sound) with N looping sources.
void BM_RenderBuffer(benchmark::State& state) {
  AudioMixer mixer(48000);
  FillCity(mixer, static_cast<int>(state.range(0)));
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    mixer.Render(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024 * state.range(0));
}
BENCHMARK(BM_RenderBuffer)->Arg(8)->Arg(64)->Arg(256);

// One headless frame of time for N sources.
void BM_AdvanceFrame(benchmark::State& state) {
  AudioMixer mixer(48000);
  FillCity(mixer, static_cast<int>(state.range(0)));
  for (auto _ : state) mixer.Advance(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdvanceFrame)->Arg(64)->Arg(1024);

// Scene load cost of the longest placeholder clips.
void BM_GenerateClip(benchmark::State& state, const char* name) {
  for (auto _ : state) benchmark::DoNotOptimize(cc::GenerateClip(name));
}
BENCHMARK_CAPTURE(BM_GenerateClip, music, "gen:music");
BENCHMARK_CAPTURE(BM_GenerateClip, babble8s, "gen:babble:length=8");

}  // namespace

BENCHMARK_MAIN();
