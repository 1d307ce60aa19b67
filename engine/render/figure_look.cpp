/*
 * Registers FigureLook's fields by name and gives the FigureBuild values their text names.
 */
#include "engine/render/figure_look.h"

#include "engine/core/registry.h"

namespace cc {

// Statics in one file initialise from top to bottom, so these names exist before the registration
// below. A new FigureBuild value needs its entry here.
static const Enum<FigureBuild> buildNames({{"Person", FigureBuild::Person}, {"Robot", FigureBuild::Robot}});

static const auto registration = Register<FigureLook>("FigureLook")
                                     .Field("skin", &FigureLook::skin)
                                     .Field("shirt", &FigureLook::shirt)
                                     .Field("trousers", &FigureLook::trousers)
                                     .Field("accent", &FigureLook::accent)
                                     .Field("build", &FigureLook::build)
                                     .Field("gun", &FigureLook::gun);

}  // namespace cc
