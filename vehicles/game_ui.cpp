#include "vehicles/game_ui.h"

#include "engine/core/registry.h"

namespace cc {

static const auto panelsRecord = Record<GameUI::Panels>("Panels")
                                     .Field("tachometer", &GameUI::Panels::tachometer)
                                     .Field("miniMap", &GameUI::Panels::miniMap)
                                     .Field("bigMap", &GameUI::Panels::bigMap)
                                     .Field("vehicleControl", &GameUI::Panels::vehicleControl)
                                     .Field("playerControl", &GameUI::Panels::playerControl);

static const auto registration =
    Register<GameUI>("GameUI").Field("panels", &GameUI::panels).Field("getOutBtn", &GameUI::getOutBtn);

}  // namespace cc
