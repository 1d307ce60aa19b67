/*
 * Ties the names a scene uses for a mission's settings to the members of LevelStats. The strings
 * must match those in saved scenes, so renaming one here alone breaks that link.
 */
#include "missions/level_stats.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<LevelStats>("LevelStats")
                                     .Field("time", &LevelStats::time)
                                     .Field("cashReward", &LevelStats::cashReward)
                                     .Field("mainObjectives", &LevelStats::mainObjectives)
                                     .Field("objectiveInstructions", &LevelStats::objectiveInstructions)
                                     .Field("voiceOver", &LevelStats::voiceOver)
                                     .Field("subtitles", &LevelStats::subtitles);

}  // namespace cc
