/*
 * Registers Image and its fields by name; it holds no behaviour, since UISystem::Emit reads the
 * fields and makes the draw item.
 */
#include "engine/ui/image.h"

#include "engine/core/registry.h"

namespace cc {
namespace {

const auto registration = Register<Image>("Image")
                              .Field("color", &Image::color)
                              .Field("sprite", &Image::sprite)
                              .Field("fillAmount", &Image::fillAmount)
                              .Field("preserveAspect", &Image::preserveAspect)
                              .Field("raycastTarget", &Image::raycastTarget);

}  // namespace
}  // namespace cc
