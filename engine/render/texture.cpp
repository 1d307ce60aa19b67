#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "engine/core/assets.h"

// The image decoder is compiled into this file alone, with internal linkage, so that no
// other part of the program can clash with its symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace cc {
namespace {

// Pictures larger than this are refused before decoding: a UI picture or a shape's texture
// has no business being bigger, and a damaged header must not make us reserve gigabytes.
constexpr int kMaxSide = 8192;
// Files larger than this are not read at all.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// FNV-1a of a generated picture's name: the seed of the colours picked for it.
std::uint32_t NameHash(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char ch : name) hash = (hash ^ ch) * 16777619u;
  return hash;
}

// A picture made in code, w × h: `paint(x, y, px)` writes each pixel's four bytes (RGBA).
template <class Paint>
std::shared_ptr<Texture> Painted(const std::string& name, int w, int h, Paint paint) {
  auto t = std::make_shared<Texture>();
  t->path = name;
  t->width = w;
  t->height = h;
  t->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) paint(x, y, &t->pixels[(static_cast<size_t>(y) * w + x) * 4]);
  return t;
}

std::shared_ptr<Texture> Filled(const std::string& name, int side, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                bool disc) {
  const float c = (side - 1) * 0.5f;
  return Painted(name, side, side, [&](int x, int y, std::uint8_t* p) {
    // A disc fades out over its last pixel so its rim is not jagged.
    float alpha = 1;
    if (disc) alpha = std::clamp(c + 0.5f - std::hypot(x - c, y - c), 0.0f, 1.0f);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
  });
}

std::shared_ptr<Texture> LoadTextureAsset(const std::string& path, std::string& error) {
  if (path.rfind("gen:", 0) == 0) {
    if (auto t = GenerateTexture(path)) return t;
    error = "a generated picture needs a name after \"gen:\"";
    return nullptr;
  }
  const std::filesystem::path file = Assets::Resolve(path);
  if (file.empty()) {
    error = "a picture path must stay inside the assets folder";
    return nullptr;
  }
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "no such picture file";
    return nullptr;
  }
  if (size > kMaxFileBytes) {
    error = "the picture file is larger than 64 MB";
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "the picture file cannot be read";
    return nullptr;
  }
  return DecodeTexture(path, bytes, error);
}

const bool registered = [] {
  Assets::RegisterLoader<Texture>(LoadTextureAsset);
  return true;
}();

// A drawn portrait for "gen:avatar-<name>": head, hair, eyes, mouth and shoulders on a
// backdrop, the colours picked from the name so each avatar looks like someone of its own;
// "gen:avatar-default" is a grey silhouette, the picture of a profile not set up yet.
std::shared_ptr<Texture> Portrait(const std::string& name) {
  constexpr int kSide = 64;
  const std::uint32_t hash = NameHash(name);
  const bool blank = name == "gen:avatar-default";
  struct Rgb {
    float r, g, b;
  };
  auto pick = [&](const std::initializer_list<Rgb>& choices, int shift) {
    return *(choices.begin() + (hash >> shift) % choices.size());
  };
  const Rgb backdrop = blank ? Rgb{0.22f, 0.25f, 0.3f}
                             : pick({{0.2f, 0.45f, 0.7f}, {0.65f, 0.3f, 0.3f}, {0.3f, 0.55f, 0.35f}, {0.55f, 0.4f, 0.7f},
                                     {0.75f, 0.55f, 0.2f}},
                                    0);
  const Rgb skin = blank ? Rgb{0.6f, 0.62f, 0.66f}
                         : pick({{0.96f, 0.8f, 0.66f}, {0.86f, 0.66f, 0.5f}, {0.62f, 0.44f, 0.3f}, {0.42f, 0.29f, 0.2f}}, 5);
  const Rgb hair = blank ? skin
                         : pick({{0.15f, 0.1f, 0.07f}, {0.45f, 0.28f, 0.12f}, {0.85f, 0.7f, 0.35f}, {0.6f, 0.2f, 0.1f},
                                 {0.9f, 0.9f, 0.9f}},
                                10);
  const Rgb shirt = blank ? skin : pick({{0.9f, 0.9f, 0.88f}, {0.2f, 0.2f, 0.25f}, {0.85f, 0.3f, 0.25f}, {0.25f, 0.5f, 0.8f}}, 15);
  const Rgb dark{0.1f, 0.08f, 0.08f};
  return Painted(name, kSide, kSide, [&](int x, int y, std::uint8_t* p) {
    const float fx = x + 0.5f, fy = y + 0.5f;
    Rgb c = backdrop;
    const float head = std::hypot(fx - 32, (fy - 28) * 0.9f);
    if (std::hypot((fx - 32) * 0.8f, fy - 68) < 26) c = shirt;  // shoulders
    if (head < 15) {
      c = skin;
      if (!blank) {
        if (fy < 22 && head > 6) c = hair;                                               // hair over the brow
        if (std::hypot(fx - 26, fy - 27) < 2.2f || std::hypot(fx - 38, fy - 27) < 2.2f) c = dark;  // eyes
        if (fy > 34 && fy < 36 && std::fabs(fx - 32) < 5) c = dark;                       // mouth
      }
    } else if (!blank && head < 17 && fy < 28) {
      c = hair;
    }
    p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
    p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
    p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
    p[3] = 255;
  });
}

}  // namespace

std::shared_ptr<Texture> DecodeTexture(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                       std::string& error) {
  if (bytes.empty() || bytes.size() > kMaxFileBytes) {
    error = bytes.empty() ? "the picture file is empty" : "the picture file is larger than 64 MB";
    return nullptr;
  }
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) {
    error = "not a picture this game reads (PNG, JPEG, BMP, TGA or PNM)";
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    error = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + "; at most 8192 a side";
    return nullptr;
  }
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (!data) {
    error = std::string("the picture is damaged (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->path = path;
  t->width = w;
  t->height = h;
  t->pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return t;
}

namespace {

// A number from a "key=value,key=value" list after the kind's name, or the fallback.
int Setting(const std::string& name, const std::string& key, int fallback, int lo, int hi) {
  const std::string tag = key + "=";
  size_t at = name.find(tag);
  if (at == std::string::npos || (at > 0 && name[at - 1] != ':' && name[at - 1] != ',')) return fallback;
  int v = std::atoi(name.c_str() + at + tag.size());
  return std::clamp(v, lo, hi);
}

// A building's face: floors of windows in bays, light walls between (the shape's colour tints
// it), the ground floor taller and glazed like a shop front.
std::shared_ptr<Texture> Facade(const std::string& name) {
  const int floors = Setting(name, "floors", 4, 1, 40), bays = Setting(name, "bays", 4, 1, 16);
  const int cell = 8;
  return Painted(name, bays * cell, floors * cell, [&](int x, int y, std::uint8_t* px) {
    const int cx = x % cell, cy = y % cell, floor = floors - 1 - y / cell;
    const bool glass = floor == 0 ? (cx >= 1 && cy >= 1 && cy <= 6) : (cx >= 2 && cx <= 5 && cy >= 2 && cy <= 5);
    // Some windows lit, in a fixed pattern of the bay and floor.
    const bool lit = ((x / cell) * 7 + floor * 3) % 5 == 0;
    if (glass) {
      px[0] = lit ? 230 : 70;
      px[1] = lit ? 215 : 90;
      px[2] = lit ? 160 : 115;
    } else {
      px[0] = px[1] = px[2] = 235;
    }
    px[3] = 255;
  });
}

// A zebra crossing: white bars across a dark road.
std::shared_ptr<Texture> Zebra(const std::string& name) {
  return Painted(name, 32, 8, [](int x, int, std::uint8_t* px) {
    px[0] = px[1] = px[2] = (x / 2) % 2 == 0 ? 235 : 50;
    px[3] = 255;
  });
}

}  // namespace

std::shared_ptr<Texture> GenerateTexture(const std::string& name) {
  if (name.rfind("gen:", 0) != 0 || name.size() == 4) return nullptr;
  if (name == "gen:white") return Filled(name, 4, 255, 255, 255, false);
  if (name == "gen:disc") return Filled(name, 32, 255, 255, 255, true);
  if (name.rfind("gen:avatar-", 0) == 0) return Portrait(name);
  if (name.rfind("gen:facade:", 0) == 0) return Facade(name);
  if (name == "gen:zebra") return Zebra(name);
  // Any other name: a tile in a colour of its own (picked by the name's hash), bright enough to
  // tell apart on a dark menu.
  const std::uint32_t hash = NameHash(name);
  auto channel = [&](int shift) { return static_cast<std::uint8_t>(96 + ((hash >> shift) & 0xff) * 159 / 255); };
  return Filled(name, 16, channel(0), channel(8), channel(16), false);
}

}  // namespace cc
