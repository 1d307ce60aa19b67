/*
 * Binds the fields of a chapter record, and of the component that holds a list of such records, to
 * names the engine's registry can look up; no other logic runs here.
 */
#include "missions/level_manager.h"

#include "engine/core/registry.h"

namespace cc {

// The record needs an entry of its own because Levels, registered below, is a vector of it.
static const auto infoRecord = Record<LevelManagerInfo>("LevelManagerInfo")
                                   .Field("isStory", &LevelManagerInfo::isStory)
                                   .Field("levelName", &LevelManagerInfo::levelName)
                                   .Field("missionTxt", &LevelManagerInfo::missionTxt)
                                   .Field("levelTime", &LevelManagerInfo::levelTime)
                                   .Field("mainObjectives", &LevelManagerInfo::mainObjectives);

static const auto registration = Register<LevelManager>("LevelManager")
                                     .Field("storyTxt", &LevelManager::storyTxt)
                                     .Field("levelScenes", &LevelManager::levelScenes)
                                     .Field("scenesLength", &LevelManager::scenesLength)
                                     .Field("Levels", &LevelManager::Levels);

}  // namespace cc
