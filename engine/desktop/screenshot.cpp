/*
 * Encodes RGBA pixels as a PNG in memory, then writes the result to disk in one go. WritePng
 * checks the buffer size, lets the encoder hand its output to Append, and opens the file only
 * after encoding has succeeded, so a bad size or a failed encode leaves an existing file
 * untouched. Every failure path fills in error.
 */
#include "engine/desktop/screenshot.h"

#include <cstdio>
#include <memory>

// The PNG encoder is compiled into this file alone, with internal linkage, so nothing else
// in the program can clash with its symbols.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace cc {
namespace {
// Encoder callback: context is the png vector from WritePng, and data belongs to the encoder, so
// the bytes are copied out.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  auto* bytes = static_cast<unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
  // The signs are tested first because a negative int would turn into a huge size_t; width is
  // widened before multiplying so the product is not computed in int. A 2x2 image needs 16 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    error = "a screenshot of " + std::to_string(width) + "x" + std::to_string(height) + " needs " +
            std::to_string(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4) + " bytes, not " +
            std::to_string(rgba.size());
    return false;
  }
  std::vector<unsigned char> png;
  if (!stbi_write_png_to_func(Append, &png, width, height, 4, rgba.data(), width * 4)) {
    error = "the screenshot could not be encoded";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
  if (!out) {
    error = "cannot write the screenshot to " + file.string();
    return false;
  }
  // The flush forces buffered bytes out here, where a failure can still be reported; the result of
  // the fclose run by the unique_ptr is dropped.
  if (std::fwrite(png.data(), 1, png.size(), out.get()) != png.size() || std::fflush(out.get()) != 0) {
    error = "cannot write the screenshot to " + file.string() + " (disk full?)";
    return false;
  }
  return true;
}

}  // namespace cc
