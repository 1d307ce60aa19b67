// Screenshot files: the PNG holds exactly the pixels given, and bad sizes or paths are
// refused with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/desktop/screenshot.h"
#include "engine/render/texture.h"

namespace cc {
namespace {

// Round-trips a small image through WritePng and DecodeTexture, comparing size and bytes, then
// gives WritePng sizes and a path it must refuse and looks in the error string it fills for the
// cause.
TEST(Screenshot, WritesThePixelsAsAPng) {
  const int w = 3, h = 2;
  std::vector<std::uint8_t> rgba;
  // Red climbs by 40 and green falls by 1 from pixel to pixel, so pixel 4 is 160, 251, 7, 255 and
  // no two are alike: swapped rows or columns would show.
  for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 40), std::uint8_t(255 - i), 7, 255});
  const auto file = std::filesystem::temp_directory_path() / "citycall_screenshot_test.png";
  std::string error;
  ASSERT_TRUE(WritePng(file, w, h, rgba, error)) << error;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto back = DecodeTexture("shot.png", bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width, w);
  EXPECT_EQ(back->height, h);
  EXPECT_EQ(back->pixels, rgba);  // top row first, both ways
  std::filesystem::remove(file);
}

TEST(Screenshot, RefusesWrongSizesAndUnwritablePaths) {
  std::string error;
  // 4x4 needs 4 * 4 * 4 = 64 bytes, and 10 are given.
  EXPECT_FALSE(WritePng("/tmp/never.png", 4, 4, std::vector<std::uint8_t>(10), error));
  EXPECT_NE(error.find("4x4"), std::string::npos) << error;
  EXPECT_FALSE(WritePng("/tmp/never.png", 0, 4, {}, error));
  error.clear();
  // Four bytes are right for 1x1, so the path is the only cause for refusal.
  EXPECT_FALSE(WritePng("/no/such/folder/shot.png", 1, 1, std::vector<std::uint8_t>(4), error));
  EXPECT_NE(error.find("/no/such/folder/shot.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace cc
