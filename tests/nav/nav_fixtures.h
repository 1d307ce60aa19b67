#pragma once
// Small walkable layouts shared by the navigation tests. Floors are boxes whose top lies at
// y = 0; walls stand on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_surface.h"

namespace cc::navtest {

inline constexpr float kFloorThickness = 0.5f;

// A floor of the given size centred at (cx, cz), top at y = 0.
inline void AddFloor(NavGeometry& g, float cx, float cz, float sizeX, float sizeZ,
                     std::uint8_t area = kNavWalkableArea) {
  g.AddBox({cx, -kFloorThickness * 0.5f, cz}, {sizeX, kFloorThickness, sizeZ}, area);
}

// A solid block standing on the floor, from y = 0 up to height.
inline void AddBlock(NavGeometry& g, float cx, float cz, float sizeX, float sizeZ, float height = 3.0f) {
  g.AddBox({cx, height * 0.5f, cz}, {sizeX, height, sizeZ}, kNavNotWalkable);
}

inline std::unique_ptr<NavSurface> BuildSurface(const NavGeometry& g, const NavBuildSettings& s = {},
                                                const std::filesystem::path& cacheDir = {}) {
  std::string error;
  auto surface = NavSurface::Build(g, s, cacheDir, error);
  EXPECT_TRUE(surface) << error;
  return surface;
}

}  // namespace cc::navtest
