#pragma once
// The robots' patrol points: every robot of a level refills its list from the director's
// shared holder before its first frame, so all of them walk the same points.
#include <vector>

#include "engine/core/component.h"

namespace cc {

class WayPoints : public Component {
 public:
  std::vector<Ref<Transform>> wP;
};

}  // namespace cc
