#pragma once
// The on-disk cache of built surfaces. A file holds the Detour tiles of one build and is named
// by a hash of everything the build depends on (geometry, settings, tile format), so a changed
// scene simply misses. Every file is checked before use — header, sizes, a checksum over the
// tiles and each tile's own layout — and a file that fails is rebuilt over, never trusted.
// Files are written beside their final name and renamed into place, so a crash mid-write
// leaves no half file under the real name.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_surface.h"

struct dtNavMeshParams;

namespace cc {

std::uint64_t NavContentHash(const NavGeometry& geometry, const NavBuildSettings& settings);
std::filesystem::path NavCacheFile(const std::filesystem::path& dir, std::uint64_t hash);

struct NavCachedTile {
  int tx = 0, tz = 0;
  std::vector<unsigned char> data;
};

struct NavTileView {
  int tx = 0, tz = 0;
  const unsigned char* data = nullptr;
  int size = 0;
};

enum class NavCacheRead { Missing, Loaded, Rejected };

// Loaded: tiles hold the file's tiles, made for `hash` and the mesh `params`. Rejected:
// problem says what was wrong with the file.
NavCacheRead ReadNavCache(const std::filesystem::path& file, std::uint64_t hash,
                          const dtNavMeshParams& params, std::vector<NavCachedTile>& tiles,
                          std::string& problem);
bool WriteNavCache(const std::filesystem::path& file, std::uint64_t hash,
                   const dtNavMeshParams& params, const std::vector<NavTileView>& tiles,
                   std::string& problem);

}  // namespace cc
