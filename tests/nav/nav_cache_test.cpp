/*
 * Checks that a built walkable surface is stored on disk, read back by a later build with the same
 * input, and built anew when the stored file cannot be used. The tests pass geometry, settings and
 * a folder to BuildSurface and read the outcome from BuildInfo(): whether the file was used, where
 * it lies and what was wrong with it. Each test has its own temporary folder, so its first build
 * finds nothing stored, and the order of builds within a test decides which ones may hit the
 * cache.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "engine/nav/nav_surface.h"
#include "nav_fixtures.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

using navtest::AddBlock;
using navtest::AddFloor;
using navtest::BuildSurface;
using test::TempDir;

// Binary mode keeps the bytes as they are on disk, which the exact comparisons below need. A file
// that cannot be opened gives an empty vector, not an error.
std::vector<char> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncating matters when the new content is shorter, as no tail of the old file may remain. The
// stream closes on return, so the next build sees all the bytes.
void WriteAll(const std::filesystem::path& file, const std::vector<char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares for exact equality, order of vertices and triangles included. The emptiness check comes
// first because two empty surfaces would also be equal. Its ASSERT leaves only this helper, not
// the calling test.
void ExpectSameSurface(const NavSurface& a, const NavSurface& b) {
  const NavTriangulation ta = a.CalculateTriangulation(), tb = b.CalculateTriangulation();
  ASSERT_FALSE(ta.vertices.empty());
  EXPECT_EQ(ta.vertices, tb.vertices);
  EXPECT_EQ(ta.indices, tb.indices);
  EXPECT_EQ(ta.areas, tb.areas);
}

// Gives identical values on every call. The tests rely on this, since a stored surface is reused
// only for the same geometry.
NavGeometry Yard() {
  NavGeometry g;
  AddFloor(g, 0, 0, 30, 30);
  AddBlock(g, 3, -2, 4, 6);
  AddFloor(g, -20, 0, 6, 6, 2);
  return g;
}

TEST(NavSurfaceCache, ASecondBuildReadsTheFileThatTheFirstWrote) {
  TempDir dir;
  NavBuildSettings settings;
  settings.tileSize = 48;
  auto built = BuildSurface(Yard(), settings, dir.path());
  ASSERT_TRUE(built);
  EXPECT_FALSE(built->BuildInfo().fromCache);
  // Finding no file on a first build is normal and is not reported as a problem.
  EXPECT_EQ(built->BuildInfo().cacheProblem, "");
  const std::filesystem::path file = built->BuildInfo().cacheFile;
  EXPECT_EQ(file.parent_path(), dir.path());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));

  auto loaded = BuildSurface(Yard(), settings, dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->BuildInfo().fromCache);
  EXPECT_EQ(loaded->BuildInfo().cacheFile, file);
  EXPECT_EQ(loaded->BuildInfo().tilesWithSurface, built->BuildInfo().tilesWithSurface);
  ExpectSameSurface(*built, *loaded);
  // A loaded surface must also answer path queries, not just list the same triangles.
  NavPath path;
  ASSERT_TRUE(loaded->CalculatePath({-5, 0, -5}, {10, 0, 5}, kNavAllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);

  // Other settings or other geometry are another build: another file, no reuse.
  NavBuildSettings wider = settings;
  wider.agentRadius = 0.7f;
  auto other = BuildSurface(Yard(), wider, dir.path());
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->BuildInfo().fromCache);
  EXPECT_NE(other->BuildInfo().cacheFile, file);
  NavGeometry moved = Yard();
  // Moving one vertex by 0.01 is enough to make it a different build.
  moved.vertices[0].x += 0.01f;
  auto changed = BuildSurface(moved, settings, dir.path());
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->BuildInfo().fromCache);
}

TEST(NavSurfaceCache, ADamagedFileIsRebuiltAndReplaced) {
  // The foreign file is built in a second folder, so the first holds only the file under test.
  TempDir dir, elsewhere;
  const NavBuildSettings settings;
  auto reference = BuildSurface(Yard(), settings, dir.path());
  ASSERT_TRUE(reference);
  const std::filesystem::path file = reference->BuildInfo().cacheFile;
  const std::vector<char> good = ReadAll(file);
  // The damages need a file of some length: half of it must still be longer than the header, or
  // the cut would be reported with the reason expected for an empty file.
  ASSERT_GT(good.size(), 200u);
  // A file that is intact but belongs to other geometry, under this geometry's name.
  NavGeometry otherGeometry;
  AddFloor(otherGeometry, 0, 0, 12, 12);
  auto other = BuildSurface(otherGeometry, settings, elsewhere.path());
  ASSERT_TRUE(other);
  const std::vector<char> foreign = ReadAll(other->BuildInfo().cacheFile);

  struct Damage {
    const char* what;
    // A std::function, because the last damage captures the foreign bytes and a plain function
    // pointer could not hold it.
    std::function<void(std::vector<char>&)> apply;
    const char* reason;
  };
  // Each reason names the one check that should catch the damage. Changing only the first byte
  // must be reported as a wrong kind of file, not as a bad checksum, and the foreign file is
  // intact, so only the comparison of geometry can reject it.
  const Damage damages[] = {
      {"one byte flipped among the tiles", [](std::vector<char>& b) { b[b.size() / 2] ^= 0x5a; }, "checksum"},
      {"cut in half", [](std::vector<char>& b) { b.resize(b.size() / 2); }, "cut short"},
      {"empty", [](std::vector<char>& b) { b.clear(); }, "shorter than its header"},
      {"not ours", [](std::vector<char>& b) { b[0] = 'X'; }, "not a surface cache"},
      {"trailing junk", [](std::vector<char>& b) { b.insert(b.end(), 16, '\0'); }, "overlong"},
      {"another build's file", [&](std::vector<char>& b) { b = foreign; }, "other geometry"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Starts from the good bytes each time, so the damages do not add up.
    std::vector<char> bytes = good;
    d.apply(bytes);
    WriteAll(file, bytes);
    auto rebuilt = BuildSurface(Yard(), settings, dir.path());
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->BuildInfo().fromCache);
    EXPECT_NE(rebuilt->BuildInfo().cacheProblem.find(d.reason), std::string::npos)
        << rebuilt->BuildInfo().cacheProblem;
    ExpectSameSurface(*reference, *rebuilt);
    // Byte equality holds only while a build is repeatable and the file stores nothing that
    // changes from run to run, such as a time.
    EXPECT_EQ(ReadAll(file), good) << "the rebuild writes a good file again";
  }
  auto again = BuildSurface(Yard(), settings, dir.path());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->BuildInfo().fromCache);
}

TEST(NavSurfaceCache, OnlyTheNewestFilesAreKept) {
  TempDir dir;
  dir.Write("notes.txt", "not ours");
  std::filesystem::path newest;
  // The floors are 6 to 16 wide, so each of the 11 builds writes its own file. Eight remain, the
  // one just written must be among them, and files of other kinds are left alone.
  for (int i = 0; i < 11; ++i) {
    NavGeometry g;
    AddFloor(g, 0, 0, 6.0f + static_cast<float>(i), 6);
    auto surface = BuildSurface(g, {}, dir.path());
    ASSERT_TRUE(surface);
    newest = surface->BuildInfo().cacheFile;
  }
  int cacheFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".bin") ++cacheFiles;
  }
  EXPECT_EQ(cacheFiles, 8);
  EXPECT_TRUE(std::filesystem::exists(newest));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "notes.txt"));
}

TEST(NavSurfaceCache, AnUnwritableFolderStillGivesASurface) {
  TempDir dir;
  // A plain file stands where the folder should be. This blocks writing even for a user whom
  // folder permissions would not stop.
  const std::filesystem::path blocker = dir.path() / "not-a-folder";
  WriteAll(blocker, {'x'});
  auto surface = BuildSurface(Yard(), {}, blocker);
  ASSERT_TRUE(surface);
  EXPECT_FALSE(surface->BuildInfo().fromCache);
  EXPECT_NE(surface->BuildInfo().cacheProblem, "");
  NavMeshHit hit;
  EXPECT_TRUE(surface->SamplePosition({0, 0, 8}, hit, 1, kNavAllAreas));
}

}  // namespace
}  // namespace cc
