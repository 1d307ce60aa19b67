/*
 * Registers the weapon's component type and its four tuning fields under string names.
 */
#include "player/weapon_stats.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"

namespace cc {

// The names are separate strings, so renaming a member does not change its registered name.
static const auto registration = Register<WeaponStats>("WeaponStats")
                                     .Field("weaponPrice", &WeaponStats::weaponPrice)
                                     .Field("bulletSFX", &WeaponStats::bulletSFX)
                                     .Field("fireRate", &WeaponStats::fireRate)
                                     .Field("soundRate", &WeaponStats::soundRate);

}  // namespace cc
