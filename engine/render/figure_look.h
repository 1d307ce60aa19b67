#pragma once
// How a character drawn as a figure looks: its colours (without this component they come
// from its name), whether it is a person or a machine, and whether it carries a gun. The
// window's figure drawing reads it; headless runs ignore it.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

enum class FigureBuild { Person, Robot };

class FigureLook : public Component {
 public:
  Color skin{0.86f, 0.69f, 0.55f, 1};
  Color shirt{0.25f, 0.45f, 0.75f, 1};     // a robot's plating
  Color trousers{0.2f, 0.22f, 0.28f, 1};   // a robot's joints and legs
  Color accent{0.95f, 0.2f, 0.15f, 1};     // a robot's visor and chest lamp
  FigureBuild build = FigureBuild::Person;
  bool gun = false;                        // a gun in the right hand
};

}  // namespace cc
