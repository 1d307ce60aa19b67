#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace cc {

// The data dir's caches (the walkable surface, generated clips) write one file per content
// key, so a folder only grows as content changes. This keeps the `keep` newest files that
// `ours` recognises by name and removes the rest; other files and folders are left alone,
// and a file that cannot be read or removed is skipped.
void PruneOldFiles(const std::filesystem::path& dir, std::size_t keep,
                   const std::function<bool(const std::string& fileName)>& ours);

}  // namespace cc
