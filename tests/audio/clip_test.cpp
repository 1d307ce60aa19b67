// Reading and writing WAV files, the placeholder clips made from names, and their cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_clip.h"
#include "engine/audio/clip_cache.h"
#include "engine/audio/clip_generator.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WAV numbers are little-endian, so the low byte goes first: 0xFFFE is written as FE FF. Shifting
// instead of copying memory gives the same bytes on any machine.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Chunk names are exactly four characters with no terminator, so t must have at least four.
void Tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(t[i]));
}

// The defaults describe a valid mono 16-bit PCM file, so MakeWav({}, data) works as it is. The
// tables below fill the fields by position, so a change in their order would silently change the
// rows.
struct Format {
  std::uint16_t format = 1, channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int blockAlign = -1;      // -1: the right value
  bool extensible = false;  // wrap `format` in WAVE_FORMAT_EXTENSIBLE
};

// A WAV file with the given format and raw sample bytes, and optionally a chunk of odd
// size in front of the data (files from editors often carry a LIST chunk).
Bytes MakeWav(const Format& f, const Bytes& data, bool oddChunkFirst = false) {
  // The body is built first because the RIFF header in front of it needs its size.
  Bytes body;
  Tag(body, "WAVE");
  if (oddChunkFirst) {
    Tag(body, "LIST");
    // The size field says 3 while 4 bytes follow: the pad byte is not counted, and a reader that
    // forgets it looks for the next chunk one byte too early.
    Put32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // 3 bytes plus the pad byte
  }
  Tag(body, "fmt ");
  // The plain format chunk has 16 bytes. The extensible one adds a 2-byte size and 22 bytes of
  // extra fields, 40 in all.
  Put32(body, f.extensible ? 40 : 16);
  Put16(body, f.extensible ? 0xFFFE : f.format);
  Put16(body, f.channels);
  Put32(body, f.rate);
  // One frame in bytes: stereo 16-bit gives 2 x 16 / 8 = 4. A row can pass its own value where
  // this sum would not suit, for instance 12 bits, which would round down to 1.
  const std::uint16_t align =
      f.blockAlign >= 0 ? std::uint16_t(f.blockAlign) : std::uint16_t(f.channels * f.bits / 8);
  Put32(body, f.rate * align);
  Put16(body, align);
  Put16(body, f.bits);
  if (f.extensible) {
    // The size of what follows: 2 bytes of valid bits, 4 of channel mask and the 16-byte GUID,
    // made of the 2-byte code and 14 more bytes.
    Put16(body, 22);
    Put16(body, f.bits);
    Put32(body, 3);
    Put16(body, f.format);  // the sub-format GUID starts with the real format code
    body.insert(body.end(), 14, 0);
  }
  Tag(body, "data");
  Put32(body, std::uint32_t(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  Bytes out;
  Tag(out, "RIFF");
  // The RIFF size counts what comes after this field, beginning with "WAVE", so it is the length
  // of the body without these first 8 bytes.
  Put32(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes FloatBytes(std::initializer_list<float> values) {
  Bytes b;
  for (float v : values) {
    std::uint32_t u;
    // memcpy takes the bit pattern of the float without breaking aliasing rules, and Put32 then
    // fixes the byte order.
    std::memcpy(&u, &v, 4);
    Put32(b, u);
  }
  return b;
}

TEST(WavRead, EverySampleLayoutDecodesToTheSameLevels) {
  // Each layout encodes the levels -1, -0.5, 0 and +0.5.
  Bytes f64;
  for (double v : {-1.0, -0.5, 0.0, 0.5}) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    // The low half goes first, which makes the eight bytes one little-endian double.
    Put32(f64, std::uint32_t(u));
    Put32(f64, std::uint32_t(u >> 32));
  }
  // Worked values: 8-bit samples are unsigned with silence at 128, so 64 becomes (64 - 128) / 128
  // = -0.5. The wider integers are signed: the 16-bit bytes 00 C0 are -16384, and divided by 32768
  // that is -0.5 too.
  struct Case {
    const char* what;
    Format format;
    Bytes data;
  } cases[] = {
      {"8-bit unsigned", {1, 1, 8000, 8}, {0, 64, 128, 192}},
      {"16-bit", {1, 1, 8000, 16}, {0x00, 0x80, 0x00, 0xC0, 0, 0, 0x00, 0x40}},
      {"24-bit", {1, 1, 8000, 24}, {0, 0, 0x80, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0x40}},
      {"32-bit", {1, 1, 8000, 32}, {0, 0, 0, 0x80, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"float", {3, 1, 8000, 32}, FloatBytes({-1.0f, -0.5f, 0.0f, 0.5f})},
      {"double", {3, 1, 8000, 64}, f64},
      {"extensible 16-bit", {1, 1, 8000, 16, -1, true}, {0x00, 0x80, 0x00, 0xC0, 0, 0, 0x00, 0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClipLoad load = ParseWav(MakeWav(c.format, c.data), "a.wav");
    ASSERT_TRUE(load) << load.error;
    // Exact comparison is fair here because -1, -0.5, 0 and 0.5 have exact float values.
    EXPECT_EQ(load.clip->samples, (std::vector<float>{-1.0f, -0.5f, 0.0f, 0.5f}));
    EXPECT_EQ(load.clip->frequency, 8000);
    EXPECT_FLOAT_EQ(load.clip->length, 4.0f / 8000.0f);
  }
}

TEST(WavRead, StereoLengthCountsFramesAndOddChunksAreSkipped) {
  Bytes data;
  // Six samples in two channels are three frames, and at 1000 frames a second they last 0.003 s.
  // Counting samples instead would give twice that.
  for (int i = 0; i < 6; ++i) Put16(data, std::uint16_t(i * 1000));
  const ClipLoad load = ParseWav(MakeWav({1, 2, 1000, 16}, data, /*oddChunkFirst=*/true), "s.wav");
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(load.clip->channels, 2);
  EXPECT_EQ(load.clip->frames(), 3u);
  EXPECT_FLOAT_EQ(load.clip->length, 0.003f);
  // The last sample has the right value only if reading began at the right byte, after the padded
  // chunk.
  EXPECT_FLOAT_EQ(load.clip->samples[5], 5000.0f / 32768.0f);
}

TEST(WavRead, BadFilesSayWhatIsWrong) {
  const Bytes pcm = {0, 0, 0, 0};
  Bytes truncated = MakeWav({}, pcm);
  // The data chunk still claims 4 bytes, but just 2 are left.
  truncated.resize(truncated.size() - 2);
  Bytes noData = MakeWav({}, pcm);
  // In a plain file the "data" name is at 12 (RIFF header) + 8 (chunk header) + 16 (format fields)
  // = 36. Renaming it leaves a well-formed file whose last chunk is unknown.
  std::memcpy(noData.data() + 36, "junk", 4);
  Bytes noFormat = MakeWav({}, pcm);
  // The first chunk name follows the 12-byte RIFF header.
  std::memcpy(noFormat.data() + 12, "junk", 4);
  // Each row should break one thing. The 12-bit and no-channel rows therefore pass a block size of
  // 2 by hand, and the surround row has 12 bytes, one whole frame of six 16-bit samples.
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"text",
       {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
       "not a RIFF/WAVE file"},
      {"truncated", truncated, "runs past the end"},
      {"no data", noData, "no data chunk"},
      {"no format", noFormat, "no format chunk"},
      {"ADPCM", MakeWav({2, 1, 8000, 4}, pcm), "unsupported sample format 2"},
      {"12-bit", MakeWav({1, 1, 8000, 12, 2}, pcm), "unsupported sample size of 12 bits"},
      {"16-bit float", MakeWav({3, 1, 8000, 16}, pcm), "unsupported sample size of 16 bits"},
      {"no channels", MakeWav({1, 0, 8000, 16, 2}, pcm), "unsupported channel count 0"},
      {"surround", MakeWav({1, 6, 8000, 16}, Bytes(12, 0)), "unsupported channel count 6"},
      {"rate 0", MakeWav({1, 1, 0, 16}, pcm), "implausible sample rate 0"},
      {"wrong block", MakeWav({1, 1, 8000, 16, 3}, pcm), "block size 3 does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClipLoad load = ParseWav(c.bytes, "audio/bad.wav");
    EXPECT_FALSE(load);
    // The name handed to ParseWav must open the message; the reason may stand anywhere after it.
    EXPECT_EQ(load.error.rfind("audio/bad.wav: ", 0), 0u) << load.error;
    EXPECT_NE(load.error.find(c.message), std::string::npos) << load.error;
  }
}

TEST(WavFile, SixteenBitRoundTripThroughDiskIsExact) {
  std::vector<float> samples;
  // From -32768 in steps of 257 this gives 256 values and ends exactly on 32767, so both ends of
  // the 16-bit range are covered. The two values added below make 258, or 129 stereo frames.
  // Dividing by 32768 is exact in float, which is why the samples can be compared for equality
  // later.
  for (int i = -32768; i < 32768; i += 257) samples.push_back(i / 32768.0f);
  samples.push_back(32767 / 32768.0f);
  samples.push_back(0.0f);  // an even count: whole stereo frames
  const AudioClip clip("round", 2, 44100, samples);
  const auto dir = std::filesystem::temp_directory_path() / "citycall_audio_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "round.wav").string();
  // SaveWav16 returns an error text, and an empty one means success.
  ASSERT_EQ(SaveWav16(clip, path), "");
  // The first argument is the file to open, the second the name the clip carries and that errors
  // would show.
  const ClipLoad back = LoadWav(path, "audio/round.wav");
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.clip->name, "audio/round.wav");
  EXPECT_EQ(back.clip->channels, 2);
  EXPECT_EQ(back.clip->frequency, 44100);
  EXPECT_EQ(back.clip->samples, samples);
  std::filesystem::remove_all(dir);

  const ClipLoad missing = LoadWav((dir / "none.wav").string(), "audio/none.wav");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
}

// The largest level regardless of sign; an empty clip gives 0.
float Peak(const AudioClip& c) {
  float p = 0;
  for (float v : c.samples) p = std::max(p, std::fabs(v));
  return p;
}

// Pins each kind's default length and loudness, and two rows with settings in the name.
TEST(GeneratedClip, EveryKindHasItsLengthAndLevelAndRepeatsExactly) {
  struct Case {
    const char* name;
    double length;
    float peak;
  } cases[] = {
      {"gen:tone", 1.0f, 0.5f},
      {"gen:engine", 1.0f, 0.6f},
      {"gen:gunshot", 0.35f, 0.9f},
      {"gen:footstep", 0.14f, 0.5f},
      {"gen:ring", 2.4f, 0.5f},
      {"gen:music", 10.0f, 0.4f},
      {"gen:click", 0.04f, 0.5f},
      {"gen:babble", 2.0f, 0.6f},
      {"gen:horn", 0.6f, 0.6f},
      {"gen:crash", 0.8f, 0.8f},
      {"gen:babble:length=3.5,seed=7", 3.5f, 0.6f},
      {"gen:tone:freq=1000,length=0.25,volume=1", 0.25f, 1.0f},
  };
  // The first ten rows cover the ten kinds. Adding a kind fails here, as a reminder to give it a
  // row.
  ASSERT_EQ(GeneratedClipKinds().size(), 10u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipLoad a = GenerateClip(c.name);
    ASSERT_TRUE(a) << a.error;
    EXPECT_EQ(a.clip->name, c.name);
    EXPECT_EQ(a.clip->frequency, kGeneratedClipRate);
    EXPECT_EQ(a.clip->frames(), std::size_t(std::lround(c.length * kGeneratedClipRate)));
    EXPECT_NEAR(a.clip->length, c.length, 1e-4);
    EXPECT_NEAR(Peak(*a.clip), c.peak, 1e-5);
    // The same name must give the same samples again, so a generator may not draw on the clock or
    // on random state shared between calls. The cache tests below rely on this.
    EXPECT_EQ(a.clip->samples, GenerateClip(c.name).clip->samples);
  }
}

TEST(GeneratedClip, SeedVariesTheSoundAndLoopsJoinWithoutAJump) {
  for (const char* kind : {"footstep", "babble", "music", "crash"}) {
    SCOPED_TRACE(kind);
    const std::string base = std::string("gen:") + kind;
    EXPECT_NE(GenerateClip(base + ":seed=1").clip->samples,
              GenerateClip(base + ":seed=2").clip->samples);
  }
  // Looping clips: the step from the last sample back to the first is no bigger than the
  // largest step inside the clip, so the seam makes no click.
  for (const char* name :
       {"gen:engine", "gen:engine:freq=37.3,length=0.77", "gen:ring", "gen:music"}) {
    SCOPED_TRACE(name);
    const ClipLoad load = GenerateClip(name);  // holds the clip while its samples are read
    ASSERT_TRUE(load) << load.error;
    const auto& s = load.clip->samples;
    float largest = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
      largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
    // When the clip loops, the first sample is played right after the last, so that step is
    // measured against the steps inside the clip.
    EXPECT_LE(std::fabs(s.front() - s.back()), largest);
  }
}

TEST(GeneratedClip, BadNamesAreRefusedWithTheReason) {
  // The rows follow the parts of a name, "gen:", the kind, then key=value settings split by
  // commas. They cover a missing "=", an empty value, text after the number, "nan", values out of
  // range, and the empty setting left by a trailing comma.
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"audio/ring.wav", "not a generated clip name"},
      {"gen:bell", "unknown generated clip 'bell' (known: babble, click, crash"},
      {"gen:tone:pitch=3", "'tone' has no setting 'pitch'"},
      {"gen:tone:length", "setting 'length' needs key=value"},
      {"gen:tone:length=", "setting 'length' is not a number"},
      {"gen:tone:length=2s", "setting 'length' is not a number: '2s'"},
      {"gen:tone:length=nan", "is not a number"},
      {"gen:babble:length=0", "setting 'length' = 0 is outside"},
      {"gen:music:bpm=1000", "setting 'bpm' = 1000 is outside"},
      {"gen:click:volume=2", "setting 'volume' = 2 is outside"},
      {"gen:tone:freq=440,", "setting '' needs key=value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipLoad load = GenerateClip(c.name);
    EXPECT_FALSE(load);
    EXPECT_NE(load.error.find(c.message), std::string::npos) << load.error;
    // The message begins with the complete name as it was asked for, settings included.
    EXPECT_EQ(load.error.rfind(std::string(c.name) + ": ", 0), 0u) << load.error;
  }
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// Generated clips kept in a data dir: the first start writes them, later starts read them
// back sample for sample, and a damaged or foreign file is made again.
TEST(GeneratedClipCache, WrittenOnceReadBackExactlyAndRemadeWhenDamaged) {
  test::TempDir dir;
  const std::string name = "gen:music:length=1.5,seed=3";
  // Made without the cache, as the reference for what the cached calls must return.
  const ClipLoad fresh = GenerateClip(name);
  ASSERT_TRUE(fresh);
  const std::filesystem::path file = ClipCacheFile(dir.path(), name);

  ClipLoad first = GenerateClipCached(name, dir.path());
  ASSERT_TRUE(first);
  EXPECT_EQ(first.clip->samples, fresh.clip->samples);
  ASSERT_TRUE(std::filesystem::exists(file));

  // What is in the file is what a later start plays: put other samples there to see it.
  AudioClip marked = *fresh.clip;
  // Changes one sample and leaves the rest of the clip whole, so the file is still accepted and
  // the changed value shows where the next clip came from.
  marked.samples[0] = 0.125f;
  ASSERT_TRUE(WriteCachedClip(file, marked));
  ClipLoad read = GenerateClipCached(name, dir.path());
  ASSERT_TRUE(read);
  // Generating the clip anew would give the original sample, so 0.125 proves that the file was
  // read.
  EXPECT_EQ(read.clip->samples[0], 0.125f);
  EXPECT_EQ(read.clip->name, name);
  EXPECT_FLOAT_EQ(read.clip->length, 1.5f);

  // A cut-off file, and another clip's file under this one's name, are not played.
  const auto size = std::filesystem::file_size(file);
  // Seven bytes short, the file has to be refused as a whole rather than played up to the cut.
  std::filesystem::resize_file(file, size - 7);
  EXPECT_EQ(ReadCachedClip(file, name), nullptr);
  ClipLoad remade = GenerateClipCached(name, dir.path());
  ASSERT_TRUE(remade);
  // Equal to the reference and not to the marked copy, so the clip was generated again. The check
  // after it shows that the damaged file was replaced as well.
  EXPECT_EQ(remade.clip->samples, fresh.clip->samples);
  ASSERT_NE(ReadCachedClip(file, name), nullptr) << "written whole again";
  // A complete, undamaged music clip under the ring's file name. ReadCachedClip must compare the
  // clip stored in the file with the name asked for, or the wrong sound would play.
  std::filesystem::copy_file(file, ClipCacheFile(dir.path(), "gen:ring"));
  EXPECT_EQ(ReadCachedClip(ClipCacheFile(dir.path(), "gen:ring"), "gen:ring"), nullptr);

  // A bad name says why and leaves nothing behind.
  ClipLoad bad = GenerateClipCached("gen:music:tempo=3", dir.path());
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.error.find("tempo"), std::string::npos);
  // A refused name must not create a file that a later start would find.
  EXPECT_FALSE(std::filesystem::exists(ClipCacheFile(dir.path(), "gen:music:tempo=3")));
}

}  // namespace
}  // namespace cc
