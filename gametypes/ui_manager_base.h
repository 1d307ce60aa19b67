#pragma once
// What the rest of the game sees of the in-game interface (`UIManager`, in missions/): the
// one entry through which cash earned in play reaches the counter and the saved balance.
#include "engine/core/component.h"

namespace cc {

class UIManagerBase : public Component {
 public:
  virtual void AddCivilianKillCash(int cashAmt) = 0;
};

}  // namespace cc
