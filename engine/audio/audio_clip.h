#pragma once
// A clip is a block of decoded sound: float samples, interleaved by channel, at one rate.
// Clips never change once made, so every source and the mixer thread share them freely.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cc {

struct AudioClip {
  std::string name;            // asset name, for example "audio/horn.wav" or "gen:ring"
  int channels = 1;            // 1 (mono) or 2 (stereo, left first)
  int frequency = 22050;       // frames per second
  std::vector<float> samples;  // frames × channels values in [-1, 1]
  float length = 0.0f;         // seconds: frames / frequency

  AudioClip() = default;
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// What the mixer holds; scene fields hold std::shared_ptr<AudioClip> like every asset.
using ClipPtr = std::shared_ptr<const AudioClip>;

// Result of reading a clip: either a clip or one line saying what is wrong with the input.
struct ClipLoad {
  std::shared_ptr<AudioClip> clip;
  std::string error;
  explicit operator bool() const { return clip != nullptr; }
};

// Reads RIFF/WAVE data: PCM of 8, 16, 24 or 32 bits, or 32/64-bit float, mono or stereo.
// `name` is used for the clip and in the error text.
ClipLoad ParseWav(std::span<const std::uint8_t> bytes, const std::string& name);
ClipLoad LoadWav(const std::string& path, const std::string& name);

// Writes 16-bit PCM. Returns an empty string on success, else why it failed.
std::vector<std::uint8_t> EncodeWav16(const AudioClip& clip);
std::string SaveWav16(const AudioClip& clip, const std::string& path);

}  // namespace cc
