/*
 * Registers the patrol-point list under the name wP.
 */
#include "hostiles/way_points.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<WayPoints>("WayPoints").Field("wP", &WayPoints::wP);

}  // namespace cc
