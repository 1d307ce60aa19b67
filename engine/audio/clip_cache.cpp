/*
 * GenerateClipCached looks for a clip's file first and runs the generator only when ReadCachedClip
 * rejects it, then stores the result for the next start. A file is a raw Header, the clip's name
 * and the float samples, in that order, and reader and writer must agree on it. The reader treats
 * any mismatch as a miss, so a damaged file costs time but never reaches the mixer as sound.
 */
#include "engine/audio/clip_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/audio/clip_generator.h"
#include "engine/core/cache_folder.h"

#ifndef CITYCALL_CLIP_GENERATOR_HASH
#error "the build gives the generator's source hash (engine/audio/CMakeLists.txt)"
#endif

namespace cc {
namespace {

constexpr char kMagic[8] = {'C', 'C', 'C', 'L', 'I', 'P', '2', '\0'};
constexpr std::size_t kKeep = 256;  // files in the folder; the game names a few dozen clips

// Written and read as plain memory, so field order, sizes and padding are the file format. A
// changed layout needs a new kMagic, or old files would be read with the fields in the wrong
// places.
struct Header {
  char magic[8];
  std::uint64_t nameHash;
  std::uint32_t nameSize;  // the name follows the header, the samples follow the name
  std::int32_t channels;
  std::int32_t frequency;
  std::uint64_t sampleCount;
  std::uint64_t checksum;  // of the samples
};

std::uint64_t Fnv(const void* data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// The samples' checksum, eight bytes a step: a start reads a few megabytes of clips, and a
// byte at a time that took longer than the rest of the load.
std::uint64_t SampleSum(const std::vector<float>& samples) {
  const std::size_t bytes = samples.size() * sizeof(float);
  const auto* p = reinterpret_cast<const unsigned char*>(samples.data());
  std::uint64_t h = 0xcbf29ce484222325ull;
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
    // Multiplication carries changes only towards higher bits; the shift brings them back down, so
    // the upper half of a word also affects the low bits of the sum.
    h ^= h >> 29;
  }
  // An odd number of samples leaves four bytes over: 3 samples are 12 bytes, one step of eight and
  // four bytes hashed singly. With an even number nothing is left and h is returned unchanged.
  return Fnv(p + i, bytes - i, h);
}

std::uint64_t NameHash(const std::string& name) {
  const std::string generator = CITYCALL_CLIP_GENERATOR_HASH;
  // The generator's hash is the starting value for the name's, so a changed generator gives the
  // same clip another file name and another nameHash.
  return Fnv(name.data(), name.size(), Fnv(generator.data(), generator.size()));
}

bool IsCacheFileName(const std::string& n) {
  return n.size() == 26 && n.rfind("clip-", 0) == 0 && n.compare(21, 5, ".bin") == 0;
}

}  // namespace

std::filesystem::path ClipCacheFile(const std::filesystem::path& dir, const std::string& name) {
  char file[32];
  std::snprintf(file, sizeof file, "clip-%016llx.bin", static_cast<unsigned long long>(NameHash(name)));
  return dir / file;
}

std::shared_ptr<AudioClip> ReadCachedClip(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  Header h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return nullptr;
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.nameHash != NameHash(name) ||
      h.nameSize != name.size())
    return nullptr;
  std::string stored(name.size(), '\0');
  // The full name is compared because two names could share a hash, and the wrong clip would then
  // be returned.
  if (!in.read(stored.data(), static_cast<std::streamsize>(stored.size())) || stored != name) return nullptr;
  // Checked before the vector is sized, so a damaged count cannot ask for a huge allocation; the
  // cap of 2^28 samples is 1 GiB of floats.
  if (h.channels < 1 || h.channels > 2 || h.frequency <= 0 || h.sampleCount == 0 ||
      h.sampleCount > (std::uint64_t{1} << 28))
    return nullptr;
  std::vector<float> samples(h.sampleCount);
  const auto bytes = static_cast<std::streamsize>(samples.size() * sizeof(float));
  // The samples must end exactly at the end of the file: a short read and trailing bytes both
  // count as damage.
  if (!in.read(reinterpret_cast<char*>(samples.data()), bytes) || in.peek() != std::char_traits<char>::eof())
    return nullptr;
  if (SampleSum(samples) != h.checksum) return nullptr;
  return std::make_shared<AudioClip>(name, h.channels, h.frequency, std::move(samples));
}

bool WriteCachedClip(const std::filesystem::path& file, const AudioClip& clip) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.nameHash = NameHash(clip.name);
  h.nameSize = static_cast<std::uint32_t>(clip.name.size());
  h.channels = clip.channels;
  h.frequency = clip.frequency;
  h.sampleCount = clip.samples.size();
  h.checksum = SampleSum(clip.samples);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temp = file;
  // The process id keeps two running games from writing into the same temporary file.
  temp += "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(clip.name.data(), static_cast<std::streamsize>(clip.name.size()));
    out.write(reinterpret_cast<const char*>(clip.samples.data()),
              static_cast<std::streamsize>(clip.samples.size() * sizeof(float)));
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested after
    // it, before the rename can publish the file.
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  PruneOldFiles(file.parent_path(), kKeep, IsCacheFileName);
  return true;
}

ClipLoad GenerateClipCached(const std::string& name, const std::filesystem::path& dir) {
  if (dir.empty()) return GenerateClip(name);
  const std::filesystem::path file = ClipCacheFile(dir, name);
  if (auto clip = ReadCachedClip(file, name)) return ClipLoad{std::move(clip), {}};
  ClipLoad made = GenerateClip(name);
  // Failed generations are not stored, and a failed write is ignored because the clip in memory is
  // still good.
  if (made) WriteCachedClip(file, *made.clip);
  return made;
}

}  // namespace cc
