// Pictures as assets: image files are decoded to RGBA, generated placeholders need no
// file, and broken or oversized files are refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/texture.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Builds a binary PPM: a text header with the size and the highest channel value, then three bytes
// for each pixel and no alpha. The casts are needed because a braced list of char does not accept
// a narrowing conversion.
std::string Ppm(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int i = 0; i < w * h; ++i) s += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  return s;
}

TEST(Texture, LoadsFilesAndPlaceholders) {
  test::TempDir dir;
  dir.Write("ui/orange.ppm", Ppm(3, 2, 255, 128, 0));
  Assets::SetRoot(dir.path());

  std::string error;
  auto orange = Assets::Load<Texture>("ui/orange.ppm", error);
  ASSERT_NE(orange, nullptr) << error;
  EXPECT_EQ(orange->width, 3);
  EXPECT_EQ(orange->height, 2);
  // Four bytes a pixel, though the file holds three: 3 * 2 * 4 = 24. The decoder fills in the
  // alpha, hence the 255 that ends the first pixel below.
  ASSERT_EQ(orange->pixels.size(), 3u * 2 * 4);
  EXPECT_EQ((std::vector<int>(orange->pixels.begin(), orange->pixels.begin() + 4)), (std::vector<int>{255, 128, 0, 255}));

  auto white = Assets::Load<Texture>("gen:white", error);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->pixels[0], 255);
  auto disc = Assets::Load<Texture>("gen:disc", error);
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->pixels[3], 0) << "a disc's corner is clear";
  // Row 16, column 16 of a picture 32 pixels wide, at four bytes each: byte 2112, with its alpha
  // at 2115. A disc of another width would need another index here.
  const size_t middle = (16 * 32 + 16) * 4;
  EXPECT_EQ(disc->pixels[middle + 3], 255);

  auto a1 = Assets::Load<Texture>("gen:avatar1", error);
  auto a2 = Assets::Load<Texture>("gen:avatar2", error);
  ASSERT_TRUE(a1 && a2);
  EXPECT_NE(a1->pixels, a2->pixels) << "placeholders of different names look different";
}

TEST(Texture, RefusesWhatItCannotRead) {
  test::TempDir dir;
  dir.Write("ui/notes.png", "this is not a picture");
  dir.Write("ui/empty.png", "");
  // Only a header, with no pixels after it: the width of 9000 has to be refused from the header,
  // before missing data is noticed.
  dir.Write("ui/huge.ppm", "P6\n9000 10\n255\n");
  // A PNG whose header promises a 4 x 4 picture and that stops right after it.
  dir.Write("ui/cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0\0\0\0\0", 33));
  Assets::SetRoot(dir.path());
  struct Case {
    const char* path;
    const char* reason;
  };
  // Each reason is a fragment looked for in the error text, so rewording a message in the loader
  // can break a case. The absent file is deliberately never written, and the last two paths are
  // refused for their form.
  const Case cases[] = {
      {"ui/notes.png", "not a picture"},
      {"ui/empty.png", "empty"},
      {"ui/huge.ppm", "at most 8192"},
      {"ui/cut.png", "damaged"},
      {"ui/absent.png", "no such picture file"},
      {"../outside.png", "inside the assets folder"},
      {"gen:", "needs a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Declared inside the loop so that a message left by one case cannot satisfy the next.
    std::string error;
    EXPECT_EQ(Assets::Load<Texture>(c.path, error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace cc
