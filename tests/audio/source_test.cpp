// AudioSource and AudioListener in a running headless engine: playing state over frames,
// activation, one-shots, master volume and mute, clips named by scene files.
#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

using Kind = AudioEvent::Kind;

// Fixture that gives each test its own engine over an empty temporary assets folder. Tests build a
// source with Source(), step the engine in frames or seconds, then check the source, the event
// history of the audio system, or the peak that Loudest() mixes. The master volume, the clip cache
// and the assets root outlive an engine, so SetUp and TearDown put them back; otherwise one test
// would change the next.
class Sound : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    AudioListener::volume = 1.0f;  // one value for the whole run: start each test from 1
    Assets::ClearCache();
    EngineOptions o;
    o.assetsDir = dir.path();
    engine = std::make_unique<Engine>(o);
  }
  void TearDown() override {
    // The engine goes first, so its sources are gone before the cache is cleared and the root
    // leaves the temporary folder.
    engine.reset();
    AudioListener::volume = 1.0f;
    Assets::ClearCache();
    Assets::SetRoot("assets");
  }
  AudioSystem& audio() { return engine->System<AudioSystem>(); }

  static std::shared_ptr<AudioClip> Clip(const std::string& name) {
    std::string error;
    // A failed load is reported with its reason but does not end the test, so the caller then gets
    // a null clip.
    auto clip = Assets::Load<AudioClip>(name, error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }
  AudioSource* Source(const std::string& name, const std::string& clip,
                      Transform* parent = nullptr) {
    AudioSource* s = engine->CreateObject(name, parent)->AddComponent<AudioSource>();
    // The clip is set after the component already sits on an active object, so the source stays
    // silent until Play() or a reactivation. Tests that count events or wait for silence rely on
    // this.
    s->clip = Clip(clip);
    return s;
  }
  // Peak level of one device buffer mixed from the current voices.
  float Loudest() {
    std::vector<float> out(2 * 256);
    // Rendering also moves playing voices on by 256 output frames, so a call here shifts the times
    // read afterwards.
    audio().mixer().Render(out.data(), 256);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    return peak;
  }
};

TEST_F(Sound, PlayingLastsTheClipLengthOverPitchInFrames) {
  struct Case {
    const char* clip;
    float pitch;
    // Playing time is length over pitch: 0.5 s at pitch 0.5 lasts 1 s, which is 60 frames, so it
    // still plays after 59. The click's 0.04 s is 2.4 frames, so it survives two and ends in the
    // third.
    int framesPlaying;  // still playing after these frames of 1/60 s, over one frame later
  } cases[] = {
      {"gen:tone:length=1", 1.0f, 59},           {"gen:tone:length=1", 2.0f, 29},
      {"gen:tone:length=0.5", 0.5f, 59},         {"gen:click", 1.0f, 2},  // 0.04 s
      {"gen:babble:length=3,seed=4", 1.0f, 179},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clip << " at pitch " << c.pitch);
    AudioSource* s = Source("Speaker", c.clip);
    s->pitch = c.pitch;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    engine->RunFrames(c.framesPlaying);
    EXPECT_TRUE(s->isPlaying());
    engine->RunFrames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    Destroy(&s->gameObject());
    engine->RunFrames(1);
  }
  EXPECT_EQ(audio().mixer().VoiceCount(), 0u);  // destroyed sources leave no voices behind

  AudioSource* music = Source("Music", "gen:music:length=2");
  music->loop = true;
  music->Play();
  // Four full rounds of 2 s take 8 s, which leaves the position at 1.5 s.
  engine->RunSeconds(9.5f);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), 1.5f, 1e-3);
}

TEST_F(Sound, SoundKeepsRealTimeWhileGameTimeStandsStill) {
  // The win jingle plays over a stopped game; with followTimeScale it would stand still.
  for (bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "following the time scale" : "real time");
    audio().followTimeScale = follow;
    AudioSource* jingle = Source("Jingle", "gen:tone:length=0.5");
    jingle->Play();
    Time::SetTimeScale(0);
    engine->RunFrames(60);
    // 60 frames are 1 s of real time, twice the clip's length, so in real time it is over, while a
    // source following the stopped clock still counts as playing.
    EXPECT_EQ(jingle->isPlaying(), follow);
    if (follow) {
      EXPECT_EQ(jingle->time(), 0.0f);  // not moved at all
    }
    Time::SetTimeScale(1);
    // 30 frames are exactly the 0.5 s that the following source still has to play.
    engine->RunFrames(30);
    EXPECT_FALSE(jingle->isPlaying());
    Destroy(&jingle->gameObject());
    engine->RunFrames(1);
  }
}

TEST_F(Sound, ActivationStartsAndStopsPlayOnAwakeSources) {
  GameObject* phone = engine->CreateObject("PhoneButton");
  phone->SetActive(false);
  // Added while the object is inactive, so clip and loop are in place before the first activation
  // starts the sound.
  AudioSource* ring = phone->AddComponent<AudioSource>();
  ring->clip = Clip("gen:ring");
  ring->loop = true;
  EXPECT_FALSE(ring->isPlaying());

  phone->SetActive(true);  // shown: the ring starts
  EXPECT_TRUE(ring->isPlaying());
  engine->RunSeconds(1.0f);
  EXPECT_NEAR(ring->time(), 1.0f, 1e-3);
  phone->SetActive(false);  // hidden: silent
  EXPECT_FALSE(ring->isPlaying());
  phone->SetActive(true);  // shown again: from the start
  EXPECT_EQ(ring->time(), 0.0f);
  EXPECT_TRUE(ring->isPlaying());

  ring->SetEnabled(false);  // the phone answered: the ring source is disabled
  EXPECT_FALSE(ring->isPlaying());
  LogCapture log;
  ring->Play();
  ring->PlayOneShot(Clip("gen:click"));
  EXPECT_FALSE(ring->isPlaying());
  // Two calls were refused, Play and PlayOneShot, yet just one line is logged.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "AudioSource on PhoneButton: cannot play while disabled or inactive"});
  ring->SetEnabled(true);
  EXPECT_TRUE(ring->isPlaying());
  // The three starts are the two activations and the re-enabling; the refused Play leaves no
  // event.
  EXPECT_EQ(audio().Count(Kind::Play, "gen:ring", "PhoneButton"), 3);

  AudioSource* quiet = Source("Quiet", "gen:tone");
  quiet->playOnAwake = false;
  // The object was active before playOnAwake was cleared, so it is switched off and on to give the
  // source a fresh activation to ignore.
  quiet->gameObject().SetActive(false);
  quiet->gameObject().SetActive(true);
  EXPECT_FALSE(quiet->isPlaying());
}

TEST_F(Sound, PlayPauseStopAndClipSwaps) {
  AudioSource* s = Source("Radio", "gen:tone:length=2");
  s->Play();
  engine->RunSeconds(0.5f);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  // Longer than the whole 2 s clip, so a pause that let time run would show.
  engine->RunSeconds(3.0f);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 1e-3);
  s->Play();  // playing: restarts
  EXPECT_EQ(s->time(), 0.0f);
  s->SetTime(1.5f);
  engine->RunSeconds(0.25f);
  EXPECT_NEAR(s->time(), 1.75f, 1e-3);

  s->clip = Clip("gen:horn");  // a new clip silences the old one
  // Checked with no frame in between: the swap has to count at once.
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  s->PlayOneShot(Clip("gen:click"));
  s->Stop();  // the clip and its one-shots
  EXPECT_FALSE(s->isPlaying());
  // Stop ended a clip and a one-shot, but the history holds one Stop event for the clip.
  EXPECT_EQ(audio().Count(Kind::Stop, "gen:horn", "Radio"), 1);
}

TEST_F(Sound, OneShotsLayerOverlapAndLeaveTheClipAlone) {
  GameObject* gunman = engine->CreateObject("Gunman");
  AudioSource* gun = Source("Gun", "gen:engine", &gunman->transform());
  gun->volume = 0.5f;
  const auto shot = Clip("gen:gunshot");  // 0.35 s
  gun->PlayOneShot(shot);
  // The first shot runs from 0 to 0.35 s and the second from 0.2 to 0.55 s, so the checks at 0.4 s
  // and 0.6 s fall after the end of each.
  engine->RunSeconds(0.2f);
  gun->PlayOneShot(shot, 0.5f);
  EXPECT_EQ(gun->clip->name, "gen:engine");
  EXPECT_TRUE(gun->isPlaying());
  engine->RunSeconds(0.2f);  // the first is over, the second still sounds
  EXPECT_TRUE(gun->isPlaying());
  engine->RunSeconds(0.2f);
  EXPECT_FALSE(gun->isPlaying());

  std::vector<std::pair<std::string, float>> shots;
  for (const AudioEvent& e : audio().history())
    if (e.kind == Kind::OneShot) shots.emplace_back(e.object + " " + e.clip, e.volume);
  // An event's volume is the source volume times the shot's scale: 0.5 * 1 and 0.5 * 0.5. The
  // object is named by its path from the root.
  EXPECT_EQ(shots, (std::vector<std::pair<std::string, float>>{{"Gunman/Gun gen:gunshot", 0.5f},
                                                               {"Gunman/Gun gen:gunshot", 0.25f}}));
  // Indexes 0 and 1 are the two shots because the gun's own clip was never started.
  EXPECT_NEAR(audio().history()[1].time - audio().history()[0].time, 0.2, 1e-3);
}

TEST_F(Sound, MasterVolumeAndMuteSilenceTheMixButTimeRuns) {
  AudioSource* music = Source("Music", "gen:music");
  music->loop = true;
  music->Play();
  AudioSource* hidden = Source("Hidden", "gen:engine");
  hidden->loop = true;
  hidden->Play();
  // Deactivated after it started, so FindActive below must leave it out.
  hidden->gameObject().SetActive(false);
  engine->RunFrames(1);
  EXPECT_GT(Loudest(), 0.05f);

  // The pause screen: master volume 0, and every source on an active object muted.
  AudioListener::volume = 0.0f;
  engine->RunFrames(1);
  EXPECT_EQ(audio().mixer().MasterVolume(), 0.0f);
  EXPECT_EQ(Loudest(), 0.0f);
  // Back to 1 before muting, so the silence measured next can come from the mute alone.
  AudioListener::volume = 1.0f;
  const auto active = AudioSource::FindActive();
  ASSERT_EQ(active, std::vector<AudioSource*>{music});
  for (AudioSource* s : active) s->mute = true;
  engine->RunFrames(1);
  EXPECT_EQ(Loudest(), 0.0f);
  const float before = music->time();
  engine->RunSeconds(1.0f);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time() - before, 1.0f, 1e-2);  // (plus the rendered buffer)

  music->mute = false;
  music->volume = 0.25f;
  engine->RunFrames(1);
  const float quarter = Loudest();
  EXPECT_GT(quarter, 0.0f);
  // At most 0.25 * 0.4 = 0.1. The lower bound is just above zero because one short buffer need not
  // contain the clip's peak.
  EXPECT_LE(quarter, 0.25f * 0.4f + 1e-4);  // the music clip peaks at 0.4
}

TEST_F(Sound, ScenesNameClipsByPathAndBadClipsStopTheLoad) {
  // 11025 frames at 22050 Hz give the half second that the length check expects.
  const auto wav = EncodeWav16(AudioClip("horn", 1, 22050, std::vector<float>(11025, 0.25f)));
  dir.Write("audio/horn.wav", std::string(wav.begin(), wav.end()));  // half a second
  dir.Write("audio/bad.wav", "this is not a sound");
  dir.Write("s.json", R"({"objects": [
    {"name": "Listener", "components": [{"type": "AudioListener"}]},
    {"name": "UI", "children": [{"name": "Phone", "components": [
      {"type": "AudioSource", "clip": "gen:ring", "loop": true, "volume": 0.5}]}]},
    {"name": "Car", "components": [
      {"type": "AudioSource", "clip": "audio/horn.wav", "playOnAwake": false, "pitch": 2, "mute": true}]},
    {"name": "Off", "components": [{"type": "AudioSource", "clip": "gen:click", "enabled": false}]}]})");
  SceneFile::Load(*engine, "s.json");
  ASSERT_NE(GameObject::Find("Listener")->GetComponent<AudioListener>(), nullptr);
  AudioSource* ring = GameObject::Find("UI/Phone")->GetComponent<AudioSource>();
  AudioSource* horn = GameObject::Find("Car")->GetComponent<AudioSource>();
  AudioSource* off = GameObject::Find("Off")->GetComponent<AudioSource>();
  // No frame has run since the load: loading alone starts an enabled playOnAwake source.
  EXPECT_TRUE(ring->isPlaying());
  EXPECT_TRUE(ring->loop);
  EXPECT_EQ(ring->volume, 0.5f);
  EXPECT_FALSE(horn->isPlaying());
  EXPECT_TRUE(horn->mute);
  EXPECT_EQ(horn->clip->name, "audio/horn.wav");
  EXPECT_FLOAT_EQ(horn->clip->length, 0.5f);
  EXPECT_FALSE(off->isPlaying());
  horn->Play();
  // 0.5 s at pitch 2 lasts 0.25 s, or 15 frames. The source is muted, which does not stop its
  // time.
  engine->RunFrames(14);
  EXPECT_TRUE(horn->isPlaying());
  engine->RunFrames(1);  // 0.5 s at pitch 2
  EXPECT_FALSE(horn->isPlaying());
  // Compares pointers, so an equal but separately loaded clip would fail.
  EXPECT_EQ(Clip("audio/horn.wav"), horn->clip);  // loaded once, shared

  struct Case {
    // Raw JSON pasted into the scene, quotes included, which lets the last case pass a bare number
    // where a path is expected.
    const char* clip;
    const char* reason;
  } cases[] = {
      {R"("gen:bell")", R"(asset "gen:bell": unknown generated clip 'bell' (known: babble,)"},
      {R"("gen:tone:length=0")",
       R"(asset "gen:tone:length=0": setting 'length' = 0 is outside 0.001 .. 600)"},
      {R"("audio/none.wav")", R"(asset "audio/none.wav": cannot open )"},
      {R"("../horn.wav")",
       R"(asset "../horn.wav": a clip path must stay inside the assets folder)"},
      {R"("audio/horn.mp3")",
       R"(asset "audio/horn.mp3": a clip is a .wav file or a generated clip)"},
      {R"("audio/bad.wav")", R"(asset "audio/bad.wav": not a RIFF/WAVE file)"},
      {"3", "expected an asset path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    dir.Write("b.json", std::string(R"({"objects": [{"name": "Box", "components": [
      {"type": "AudioSource", "clip": )") +
                            c.clip + "}]}]}");
    try {
      SceneFile::Load(*engine, "b.json");
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      const std::string message = e.what();
      // The message must begin with the file, object, component and field; the reason is searched
      // for anywhere, since some entries give just the start of it.
      EXPECT_EQ(message.rfind("b.json: Box: AudioSource.clip: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    // A failed load must not leave its half-built object in the scene, and the next case uses the
    // same name.
    EXPECT_EQ(GameObject::Find("Box"), nullptr);
  }
}

}  // namespace
}  // namespace cc
