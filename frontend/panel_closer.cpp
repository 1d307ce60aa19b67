/*
 * Switches the scene-set panel off when the bound button calls Close, keeping no state of its own.
 */
#include "frontend/panel_closer.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"

namespace cc {

static const auto registration =
    Register<PanelCloser>("PanelCloser").Field("panel", &PanelCloser::panel).Method("Close", &PanelCloser::Close);

void PanelCloser::Close() { panel->SetActive(false); }

}  // namespace cc
