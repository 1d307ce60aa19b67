/*
 * Turns WAV bytes into float clips and clips back into 16-bit WAV. LoadWav reads a whole file and
 * hands it to ParseWav, which walks the chunks, checks the format it found and only then decodes
 * the samples through DecodeSample. Bad input is reported through Fail as a ClipLoad without a
 * clip, never as a partly filled one. In the other direction SaveWav16 writes out what EncodeWav16
 * builds in memory.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace cc {

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<float> data)
    : name(std::move(clipName)), channels(channelCount), frequency(rate), samples(std::move(data)) {
  // The members are already initialised here, so frames() sees the moved-in samples. 11025 frames
  // at 22050 per second give 0.5 s; a zero or negative channel count or rate gives length 0
  // instead of a division by zero.
  length = (channels > 0 && frequency > 0)
               ? static_cast<float>(static_cast<double>(frames()) / frequency)
               : 0.0f;
}

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Builds the value byte by byte, so it works at unaligned addresses and on any host byte order.
// Each byte is widened before its shift because a plain p[3] << 24 would be done in signed int.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

ClipLoad Fail(const std::string& name, const std::string& why) {
  return ClipLoad{nullptr, name + ": " + why};
}

// One sample of the given layout to [-1, 1]. 8-bit PCM is unsigned; wider PCM is signed.
float DecodeSample(const std::uint8_t* p, std::uint16_t format, int bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      // Going through an integer and memcpy keeps the bit pattern without an unaligned or aliasing
      // read. NaN and infinity become silence, since one such sample would spread through every
      // sum it enters.
      std::uint32_t u = ReadU32(p);
      std::memcpy(&f, &u, 4);
      return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    std::uint64_t u = std::uint64_t(ReadU32(p)) | std::uint64_t(ReadU32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    return std::isfinite(d) ? static_cast<float>(std::clamp(d, -1.0, 1.0)) : 0.0f;
  }
  switch (bits) {
    case 8:
      // The midpoint 128 is silence: 0 gives -1, 128 gives 0 and 255 gives 127/128.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(ReadU16(p)) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back down copies the sign
      // bit. Bytes 00 00 80 become 0x80000000, then -8388608 after the shift, and so -1.0.
      const std::uint32_t u =
          std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24;
      return static_cast<float>(static_cast<std::int32_t>(u) >> 8) / 8388608.0f;
    }
    default:
      return static_cast<std::int32_t>(ReadU32(p)) / 2147483648.0f;
  }
}

}  // namespace

ClipLoad ParseWav(std::span<const std::uint8_t> bytes, const std::string& name) {
  const std::size_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return Fail(name, "not a RIFF/WAVE file");

  bool haveFormat = false;
  std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;

  // Chunks follow each other with an 8-byte header; odd sizes are padded to even.
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = b + at;
    const std::uint32_t chunkSize = ReadU32(chunk + 4);
    const std::size_t body = at + 8;
    // The loop condition guarantees body <= size, so this subtraction cannot wrap. Comparing
    // against what is left also avoids adding an untested 32-bit size to an offset.
    if (chunkSize > size - body)
      return Fail(name, "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                            "' runs past the end of the file (truncated?)");
    // Chunks may come in any order and unknown ones are skipped, which is why the format is
    // checked only after the loop. If a chunk is repeated, the last one counts.
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return Fail(name, "format chunk too short");
      format = ReadU16(b + body);
      channels = ReadU16(b + body + 2);
      rate = ReadU32(b + body + 4);
      blockAlign = ReadU16(b + body + 12);
      bits = ReadU16(b + body + 14);
      if (format == kFormatExtensible) {
        // The real format sits in the first two bytes of the sub-format GUID.
        if (chunkSize < 40) return Fail(name, "extensible format chunk too short");
        // The 16 basic bytes are followed by 8 bytes of extension fields, so the GUID starts at 24
        // and its 16 bytes end at 40, the minimum tested above.
        format = ReadU16(b + body + 24);
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = b + body;
      dataSize = chunkSize;
    }
    at = body + chunkSize + (chunkSize & 1u);
  }

  if (!haveFormat) return Fail(name, "no format chunk");
  if (!data) return Fail(name, "no data chunk");
  if (format != kFormatPcm && format != kFormatFloat)
    return Fail(name,
                "unsupported sample format " + std::to_string(format) + " (only PCM and float)");
  const bool bitsOk = format == kFormatPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                           : (bits == 32 || bits == 64);
  if (!bitsOk) return Fail(name, "unsupported sample size of " + std::to_string(bits) + " bits");
  if (channels < 1 || channels > 2)
    return Fail(name,
                "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)");
  // Besides catching nonsense, the range lets the rate fit an int and keeps it above zero for
  // later divisions.
  if (rate < 1000 || rate > 384000)
    return Fail(name, "implausible sample rate " + std::to_string(rate));
  const std::size_t bytesPerSample = bits / 8;
  // The decoding loop steps by bytesPerSample with no gaps, so padded layouts must be refused:
  // 24-bit stereo has to declare 6 bytes per frame, not 8.
  if (blockAlign != bytesPerSample * channels)
    return Fail(name, "block size " + std::to_string(blockAlign) + " does not match " +
                          std::to_string(channels) + " channel(s) of " + std::to_string(bits) +
                          " bits");

  // Rounds down to whole frames. With 10 bytes of 16-bit stereo, 10 / 2 / 2 * 2 gives 4 samples,
  // and the last 2 bytes are dropped.
  const std::size_t count = dataSize / bytesPerSample / channels * channels;
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = DecodeSample(data + i * bytesPerSample, format, bits);
  return ClipLoad{
      std::make_shared<AudioClip>(name, channels, static_cast<int>(rate), std::move(samples)), {}};
}

ClipLoad LoadWav(const std::string& path, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(name, "cannot open " + path);
  // An empty or very short file passes through here and is refused by ParseWav's 12-byte test.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(name, "cannot read " + path);
  return ParseWav(bytes, name);
}

std::vector<std::uint8_t> EncodeWav16(const AudioClip& clip) {
  const std::uint32_t dataSize = static_cast<std::uint32_t>(clip.samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  const std::uint16_t channels = static_cast<std::uint16_t>(clip.channels);
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 44 header bytes minus 8 is 36, plus the
  // samples.
  put32(36 + dataSize);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(kFormatPcm);
  put16(channels);
  put32(static_cast<std::uint32_t>(clip.frequency));
  put32(static_cast<std::uint32_t>(clip.frequency) * channels * 2);
  put16(static_cast<std::uint16_t>(channels * 2));
  put16(16);
  tag("data");
  put32(dataSize);
  // Rounds to the nearest step and clamps, because +1.0 scales to 32768, one more than a signed
  // 16-bit value can hold; it is stored as 32767.
  for (float s : clip.samples) {
    // The same scale as reading (÷ 32768), so a 16-bit file survives a round trip exactly.
    const long v = std::clamp(std::lround(double(s) * 32768.0), -32768L, 32767L);
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  return out;
}

std::string SaveWav16(const AudioClip& clip, const std::string& path) {
  const auto bytes = EncodeWav16(clip);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + path;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test after it also catches errors that surface only then,
  // such as a full disk.
  out.close();
  if (!out) return "cannot write " + path;
  return {};
}

}  // namespace cc
