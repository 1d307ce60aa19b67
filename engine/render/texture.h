#pragma once
// Pictures: textures drawn on shapes, sprites shown by UI images, pictures drawn by the
// immediate overlay. A scene field of type std::shared_ptr<Texture> names either an image
// file under assets/ (PNG, JPEG, BMP, TGA or PNM: "ui/avatar1.png") or a generated
// picture ("gen:white", "gen:disc", "gen:zebra" (crossing bars), "gen:facade:floors=6,bays=4"
// (a building's windows), or "gen:<any name>", a flat tile whose colour follows the name, so
// that content can name its pictures before they are drawn).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cc {

struct Texture {
  std::string path;  // the asset path it was loaded from
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, 8 bits a channel, top row first
  bool repeat = true;  // tiles over a shape larger than it; false: its edge pixels go on
};

// Reads a picture from the bytes of an image file; null with a one-line reason on failure.
std::shared_ptr<Texture> DecodeTexture(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                       std::string& error);
// A generated placeholder for a "gen:" name; null when the name is not one.
std::shared_ptr<Texture> GenerateTexture(const std::string& name);

}  // namespace cc
