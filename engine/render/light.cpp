/*
 * Makes lights loadable from scene files under the field names below, and has each one join the
 * RenderSystem's list when it comes on and leave it when it goes off; ListShapes there copies its
 * settings and pose into the frame.
 */
#include "engine/render/light.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/render_system.h"

namespace cc {
namespace {

const Enum<LightType> typeNames({{"Spot", LightType::Spot},
                                 {"Directional", LightType::Directional},
                                 {"Point", LightType::Point},
                                 {"spot", LightType::Spot},
                                 {"directional", LightType::Directional},
                                 {"point", LightType::Point}});

const auto registration = Register<Light>("Light")
                              .Field("lightType", &Light::type)  // "type" names the component in a scene file
                              .Field("color", &Light::color)
                              .Field("intensity", &Light::intensity)
                              .Field("range", &Light::range)
                              .Field("spotAngle", &Light::spotAngle);

}  // namespace

void Light::OnEnable() { gameObject().engine().System<RenderSystem>().Add(*this); }
void Light::OnDisable() {
  // FindSystem, unlike the System call in OnEnable, can answer null; there is then no list to
  // leave.
  if (auto* r = gameObject().engine().FindSystem<RenderSystem>()) r->Remove(*this);
}

}  // namespace cc
