#pragma once
// Generated clips kept on disk, so a start of the game does not make the same sounds again:
// each is one file in a cache folder (the data dir's clips/), named by a hash of the clip's
// name and of the generator's own source. Same name and same generator, same samples; a
// changed generator writes new files and the old ones are pruned. A file that is missing,
// damaged or of another format is ignored and written afresh.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace cc {

// The cache file for a generated clip name in a cache folder.
std::filesystem::path ClipCacheFile(const std::filesystem::path& dir, const std::string& name);
// The cached clip, or null when there is none that is whole and of this name.
std::shared_ptr<AudioClip> ReadCachedClip(const std::filesystem::path& file, const std::string& name);
// Writes the clip (through a temporary file, so a reader never sees half of it); false when
// the folder cannot be written, which only costs the next start the time to make it again.
bool WriteCachedClip(const std::filesystem::path& file, const AudioClip& clip);

// Generates a "gen:" clip through the cache folder (none: no cache).
ClipLoad GenerateClipCached(const std::string& name, const std::filesystem::path& dir);

}  // namespace cc
