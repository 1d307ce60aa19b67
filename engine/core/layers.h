#pragma once
// The physics layers by name, read once from assets/layers.json. Scene files write an
// object's layer and layer masks by these names (or by number); code asks for a layer by
// name, so each number is written in one place.
#include <string>
#include <string_view>

#include "engine/core/mathf.h"

namespace cc {

class Layers {
 public:
  // The number of a named layer, or -1 when layers.json has no such name (or cannot be read;
  // error then says why).
  static int Find(std::string_view name, std::string* error = nullptr);
  // The number of a layer the game's rules rely on; a name layers.json lacks throws
  // ContentError naming it.
  static int Get(std::string_view name);
  // The name of a layer, or "" when it has none.
  static std::string Name(int layer);
  // The mask of the named layers; throws ContentError for a name layers.json lacks.
  static LayerMask Mask(std::initializer_list<std::string_view> names);
};

}  // namespace cc
