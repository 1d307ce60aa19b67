/*
 * Registers the text label and gives the anchor values their names. It draws nothing:
 * UISystem::Emit copies the fields into a draw item and scales fontSize to pixels.
 */
#include "engine/ui/text.h"

#include "engine/core/registry.h"

namespace cc {
namespace {

// Pairs each anchor with the string of its own name; a new TextAnchor value needs an entry here to
// have a name.
const Enum<TextAnchor> anchorNames({{"UpperLeft", TextAnchor::UpperLeft},
                                    {"UpperCenter", TextAnchor::UpperCenter},
                                    {"UpperRight", TextAnchor::UpperRight},
                                    {"MiddleLeft", TextAnchor::MiddleLeft},
                                    {"MiddleCenter", TextAnchor::MiddleCenter},
                                    {"MiddleRight", TextAnchor::MiddleRight},
                                    {"LowerLeft", TextAnchor::LowerLeft},
                                    {"LowerCenter", TextAnchor::LowerCenter},
                                    {"LowerRight", TextAnchor::LowerRight}});

// The strings are the names the fields are registered under, separate from the C++ member names.
const auto registration = Register<Text>("Text")
                              .Field("text", &Text::text)
                              .Field("color", &Text::color)
                              .Field("fontSize", &Text::fontSize)
                              .Field("alignment", &Text::alignment)
                              .Field("raycastTarget", &Text::raycastTarget);

}  // namespace
}  // namespace cc
