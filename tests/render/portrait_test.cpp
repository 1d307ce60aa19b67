// The profile's avatars are drawn portraits: several colours in each, no two alike, and a
// plain silhouette for a profile not set up yet.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/texture.h"

namespace cc {
namespace {

std::set<std::uint32_t> Colours(const Texture& t) {
  std::set<std::uint32_t> out;
  for (size_t i = 0; i + 3 < t.pixels.size(); i += 4)
    out.insert(t.pixels[i] | t.pixels[i + 1] << 8 | t.pixels[i + 2] << 16);
  return out;
}

TEST(Portraits, EachAvatarIsAFaceOfItsOwnAndTheDefaultASilhouette) {
  std::set<std::vector<std::uint8_t>> seen;
  for (const char* name : {"gen:avatar-fox", "gen:avatar-owl", "gen:avatar-cat", "gen:avatar-wolf"}) {
    auto t = GenerateTexture(name);
    ASSERT_TRUE(t) << name;
    EXPECT_GE(Colours(*t).size(), 5u) << name << ": backdrop, skin, hair, eyes, shirt";
    EXPECT_TRUE(seen.insert(t->pixels).second) << name << " looks like another avatar";
  }
  auto blank = GenerateTexture("gen:avatar-default");
  ASSERT_TRUE(blank);
  EXPECT_EQ(Colours(*blank).size(), 2u) << "a silhouette on its backdrop";
}

}  // namespace
}  // namespace cc
