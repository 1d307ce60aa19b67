#pragma once
// Screenshots: the window's pixels written to a PNG file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cc {

// Writes RGBA pixels (top row first) as a PNG; false with a one-line reason when the
// pixels do not match the size or the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace cc
