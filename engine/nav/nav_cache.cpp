/*
 * Turns the tiles of a built navigation mesh into one checked binary file and back. NavContentHash
 * condenses the build's inputs into a key, NavCacheFile turns the key into a file name, and
 * ReadNavCache and WriteNavCache work on that file. Reader and writer must agree on the layout: a
 * FileHeader, the mesh parameters from AppendParams, then for each tile its two grid coordinates,
 * its byte size and its data padded to four bytes. Values are stored in the machine's own byte
 * order.
 */
#include "engine/nav/nav_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <recastnavigation/DetourNavMesh.h>

#include "engine/core/cache_folder.h"

namespace cc {
namespace {

// Exactly eight characters with no terminating zero, so it is compared and copied by size, not as
// a string.
constexpr char kMagic[8] = {'C', 'C', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise when the file layout or anything about how tiles are built changes, so old files
// miss instead of loading a surface the current code would not have made.
constexpr std::uint32_t kFormatVersion = 1;

// FNV-1a, 64 bits: a content key and a damage check, not a defence against forgery (the
// files live in the player's own data folder).
class Fnv64 {
 public:
  // The state carries over between calls, so hashing data in pieces gives the same result as
  // hashing it in one go.
  void Add(const void* bytes, size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ull;
    }
  }
  template <class T>
  void AddValue(const T& v) {
    // Takes the raw bytes of the value, padding included, so pass only types without padding or
    // equal values may hash differently.
    Add(&v, sizeof v);
  }
  std::uint64_t Value() const { return h_; }

 private:
  // The standard FNV starting value, which is also the result when nothing has been added.
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Copied to and from the file as raw bytes. The fields add up to 48 bytes with the 8-byte ones on
// 8-byte offsets, so there is no padding; keep it that way when changing them. The checksum covers
// only what follows the header, but a wrong tileCount still shows, because reading then runs short
// or leaves bytes over.
struct FileHeader {
  char magic[8];
  std::uint32_t formatVersion;
  std::uint32_t detourVersion;
  std::uint64_t contentHash;
  std::uint64_t payloadSize;
  std::uint64_t payloadChecksum;
  std::uint32_t tileCount;
  std::uint32_t reserved;
};

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// The size Detour's tile layout gives for the counts in a tile header: the header, then each
// array in turn, each padded to four bytes.
size_t TileLayoutSize(const dtMeshHeader& h) {
  // The counts must already be known to be non-negative, since a negative one would turn into a
  // huge size_t. CheckTile tests them before it calls this.
  return Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * size_t(h.vertCount)) +
         Align4(sizeof(dtPoly) * size_t(h.polyCount)) +
         Align4(sizeof(dtLink) * size_t(h.maxLinkCount)) +
         Align4(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
         Align4(sizeof(float) * 3 * size_t(h.detailVertCount)) +
         Align4(sizeof(unsigned char) * 4 * size_t(h.detailTriCount)) +
         Align4(sizeof(dtBVNode) * size_t(h.bvNodeCount)) +
         Align4(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
}

// Checks that a tile's arrays stay inside themselves, so Detour can walk it safely.
std::string CheckTile(const unsigned char* data, size_t size, int tx, int tz, int maxPolys) {
  if (size < sizeof(dtMeshHeader)) return "a tile is shorter than its header";
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "a tile has a foreign format";
  // Detour calls the second grid coordinate y; here it is tz. Only layer 0 is accepted, so a grid
  // cell holds one tile.
  if (h.x != tx || h.y != tz || h.layer != 0) return "a tile sits at the wrong place";
  // About 16.7 million, a ceiling that keeps the size sums below from overflowing a 64-bit size_t.
  constexpr int kLimit = 1 << 24;
  for (int n : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                h.detailTriCount, h.bvNodeCount}) {
    if (n < 0 || n > kLimit) return "a tile has impossible counts";
  }
  // One detail mesh per polygon is required because the loop below pairs details[i] with polys[i].
  if (h.offMeshConCount != 0 || h.polyCount > maxPolys || h.detailMeshCount != h.polyCount) {
    return "a tile has impossible counts";
  }
  if (TileLayoutSize(h) != size) return "a tile's size does not match its contents";
  // From here p steps over the arrays in the same order and with the same padding as
  // TileLayoutSize. As that size has just matched, these steps stay inside the tile.
  const unsigned char* p = data + Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * size_t(h.vertCount));
  std::vector<dtPoly> polys(size_t(h.polyCount));
  std::memcpy(polys.data(), p, sizeof(dtPoly) * polys.size());
  p += Align4(sizeof(dtPoly) * size_t(h.polyCount)) + Align4(sizeof(dtLink) * size_t(h.maxLinkCount));
  std::vector<dtPolyDetail> details(size_t(h.detailMeshCount));
  std::memcpy(details.data(), p, sizeof(dtPolyDetail) * details.size());
  p += Align4(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
       Align4(sizeof(float) * 3 * size_t(h.detailVertCount));
  const unsigned char* tris = p;
  p += Align4(4 * size_t(h.detailTriCount));
  for (size_t i = 0; i < polys.size(); ++i) {
    const dtPoly& poly = polys[i];
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return "a tile polygon is malformed";
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return "a tile polygon is malformed";
      const unsigned short nei = poly.neis[j];
      // Zero means no neighbour and DT_EXT_LINK marks an edge onto another tile. Other values are
      // polygon numbers counted from 1, so in a tile of 10 polygons 10 is valid and 11 is not.
      if (nei != 0 && !(nei & DT_EXT_LINK) && nei > h.polyCount) return "a tile polygon is malformed";
    }
    const dtPolyDetail& d = details[i];
    // Summing as size_t matters: in 32 bits a base of 4294967295 plus a count of 1 would wrap to 0
    // and pass.
    if (size_t(d.vertBase) + d.vertCount > size_t(h.detailVertCount) ||
        size_t(d.triBase) + d.triCount > size_t(h.detailTriCount)) {
      return "a tile's height detail is malformed";
    }
    for (int t = 0; t < d.triCount; ++t) {
      // A detail triangle takes four bytes: three corner indices, which are checked, and a flags
      // byte.
      const unsigned char* tri = tris + (size_t(d.triBase) + t) * 4;
      for (int k = 0; k < 3; ++k) {
        // Low indices name the polygon's own vertices and the following ones its detail vertices.
        // With 5 and 3 of them, 0 to 4 and 5 to 7 are valid and 8 is rejected.
        if (tri[k] >= poly.vertCount + d.vertCount) return "a tile's height detail is malformed";
      }
    }
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode node;
    std::memcpy(&node, p + sizeof(dtBVNode) * size_t(i), sizeof node);
    // A node with a value of zero or more is a leaf naming a polygon; a negative value tells how
    // many nodes to skip when the box is missed.
    if (node.i >= h.polyCount || -node.i > h.bvNodeCount) return "a tile's search tree is malformed";
  }
  return {};
}

// A cursor over bytes it does not own, so the buffer must outlive it and any pointer from Take. A
// read that would pass the end fails and leaves the cursor where it was.
class Reader {
 public:
  Reader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
  template <class T>
  bool Get(T& v) {
    if (size_t(end_ - p_) < sizeof v) return false;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return true;
  }
  const unsigned char* Take(size_t n) {
    // Comparing with the bytes left, rather than advancing first, keeps a huge n from forming a
    // pointer beyond the buffer.
    if (size_t(end_ - p_) < n) return nullptr;
    const unsigned char* at = p_;
    p_ += n;
    return at;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// Both the writer and the reader's comparison use this, so the order of fields here is part of the
// file format.
void AppendParams(std::vector<unsigned char>& out, const dtNavMeshParams& params) {
  const auto put = [&](const auto& v) {
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), b, b + sizeof v);
  };
  for (float f : params.orig) put(f);
  put(params.tileWidth);
  put(params.tileHeight);
  put(params.maxTiles);
  put(params.maxPolys);
}

bool IsCacheFileName(const std::string& name) {
  // The 28 characters are 8 for the prefix, 16 for the hash and 4 for the extension. Temporary
  // files have a longer name and so do not match.
  return name.size() == 28 && name.rfind("navmesh-", 0) == 0 && name.compare(24, 4, ".bin") == 0;
}


}  // namespace

// Any new input that changes the built tiles must be added here, or a stale file would be taken as
// current. Reordering the values changes every key.
std::uint64_t NavContentHash(const NavGeometry& geometry, const NavBuildSettings& s) {
  Fnv64 h;
  h.AddValue(kFormatVersion);
  h.AddValue(DT_NAVMESH_VERSION);
  // Each array's length goes in before its contents, so the same bytes divided differently between
  // arrays give a different key.
  h.AddValue(geometry.vertices.size());
  h.Add(geometry.vertices.data(), geometry.vertices.size() * sizeof(glm::vec3));
  h.AddValue(geometry.indices.size());
  h.Add(geometry.indices.data(), geometry.indices.size() * sizeof(std::uint32_t));
  h.AddValue(geometry.areas.size());
  h.Add(geometry.areas.data(), geometry.areas.size());
  h.AddValue(geometry.solids.size());
  for (const NavSolidColumn& c : geometry.solids) {
    h.Add(c.corners, sizeof c.corners);
    h.AddValue(c.bottom);
    h.AddValue(c.top);
    h.AddValue(c.area);
  }
  for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize,
                  s.cellHeight, s.minRegionArea, s.mergeRegionArea, s.edgeMaxLength, s.edgeMaxError,
                  s.detailSampleDistance, s.detailSampleMaxError}) {
    h.AddValue(f);
  }
  h.AddValue(s.tileSize);
  return h.Value();
}

std::filesystem::path NavCacheFile(const std::filesystem::path& dir, std::uint64_t hash) {
  char name[40];
  // Zero padding keeps the length fixed, as IsCacheFileName expects: a hash of 0xff gives
  // navmesh-00000000000000ff.bin.
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(hash));
  return dir / name;
}

NavCacheRead ReadNavCache(const std::filesystem::path& file, std::uint64_t hash,
                          const dtNavMeshParams& params, std::vector<NavCachedTile>& tiles,
                          std::string& problem) {
  tiles.clear();
  std::error_code ec;
  // A failed lookup also answers false here, so it counts as Missing and not as Rejected.
  if (!std::filesystem::exists(file, ec)) return NavCacheRead::Missing;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problem = "cannot open " + file.string();
    return NavCacheRead::Rejected;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every rejection from here on empties tiles, so a caller never sees the first half of a bad
  // file.
  const auto reject = [&](const std::string& why) {
    problem = file.string() + ": " + why;
    tiles.clear();
    return NavCacheRead::Rejected;
  };
  FileHeader header;
  if (bytes.size() < sizeof header) return reject("shorter than its header");
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return reject("not a surface cache file");
  if (header.formatVersion != kFormatVersion || header.detourVersion != std::uint32_t(DT_NAVMESH_VERSION)) {
    return reject("written by another version");
  }
  // The hash is compared with the stored one as well, which catches a file that was renamed or
  // copied to another key.
  if (header.contentHash != hash) return reject("made for other geometry");
  // The subtraction cannot wrap, because the file has already been found to be at least a header
  // long.
  if (header.payloadSize != bytes.size() - sizeof header) return reject("cut short or overlong");
  Fnv64 sum;
  sum.Add(bytes.data() + sizeof header, bytes.size() - sizeof header);
  if (sum.Value() != header.payloadChecksum) return reject("damaged (checksum differs)");

  std::vector<unsigned char> expected;
  AppendParams(expected, params);
  Reader r(bytes.data() + sizeof header, bytes.size() - sizeof header);
  const unsigned char* stored = r.Take(expected.size());
  if (!stored || std::memcmp(stored, expected.data(), expected.size()) != 0) {
    return reject("laid out for another tile grid");
  }
  for (std::uint32_t i = 0; i < header.tileCount; ++i) {
    NavCachedTile tile;
    std::uint32_t size = 0;
    if (!r.Get(tile.tx) || !r.Get(tile.tz) || !r.Get(size)) return reject("cut short");
    // The stored size excludes padding, so the cursor moves by the rounded size while the check
    // and the copy use the exact one.
    const unsigned char* data = r.Take(Align4(size));
    if (!data) return reject("cut short");
    const std::string why = CheckTile(data, size, tile.tx, tile.tz, params.maxPolys);
    if (!why.empty()) return reject(why);
    tile.data.assign(data, data + size);
    tiles.push_back(std::move(tile));
  }
  if (!r.AtEnd()) return reject("has bytes after its last tile");
  return NavCacheRead::Loaded;
}

bool WriteNavCache(const std::filesystem::path& file, std::uint64_t hash,
                   const dtNavMeshParams& params, const std::vector<NavTileView>& tiles,
                   std::string& problem) {
  std::vector<unsigned char> payload;
  AppendParams(payload, params);
  for (const NavTileView& tile : tiles) {
    const std::uint32_t size = static_cast<std::uint32_t>(tile.size);
    for (const auto* b : {reinterpret_cast<const unsigned char*>(&tile.tx),
                          reinterpret_cast<const unsigned char*>(&tile.tz),
                          reinterpret_cast<const unsigned char*>(&size)}) {
      payload.insert(payload.end(), b, b + 4);
    }
    payload.insert(payload.end(), tile.data, tile.data + tile.size);
    // Rounding the whole payload pads this tile correctly only because each record starts on a
    // multiple of four. The parameters take 28 bytes; a tile of 13 bytes then takes 12 + 13 = 25,
    // padded to 28, which is what the reader steps over.
    payload.resize(Align4(payload.size()), 0);
  }
  // Value initialisation also zeroes the reserved field, so equal input gives equal file bytes.
  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.formatVersion = kFormatVersion;
  header.detourVersion = DT_NAVMESH_VERSION;
  header.contentHash = hash;
  header.payloadSize = payload.size();
  Fnv64 sum;
  sum.Add(payload.data(), payload.size());
  header.payloadChecksum = sum.Value();
  header.tileCount = static_cast<std::uint32_t>(tiles.size());

  std::error_code ec;
  // An error here is not checked, since opening the file below then fails and is reported there.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temp = file;
  // The process id keeps two running copies from writing into the same temporary file.
  temp += "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    // Closing before the test flushes the buffer, so a full disk shows up as a failed stream and
    // not after the rename.
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      problem = "cannot write " + temp.string();
      return false;
    }
  }
  // The temporary file lies in the same folder, so this is a plain rename that replaces an
  // existing file in one step.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    problem = "cannot put " + file.string() + " in place";
    return false;
  }
  // Every edit of a scene's geometry makes a new file; the oldest go once there are more
  // than a handful, so the data folder does not fill up over a long development.
  PruneOldFiles(file.parent_path(), 8, IsCacheFileName);
  return true;
}

}  // namespace cc
