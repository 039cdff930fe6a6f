// The actors' shared spawn helpers: scattered coins, the floating number, an
// egg's contents, the hand-over of a collected star to a star marker, the
// brick blocks' break, the key's poses and the enemy base's ground effect.
// Everything is created through Actor::Spawn in the spawning actor's area with
// spawn slot -1 (unless said otherwise); a refused spawn changes nothing and
// draws no random number. Calls the framework, particles and sound; the
// records of the classes not built yet (the egg, the star, the star marker,
// the key, the number) are reached through src/actors/common/spawn_services.h.
//
// Start: none. Stop: none. State: none of its own (the random word is the
// game's). Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct daObjBlockL_c;
struct Player;

// Profile ids the helpers spawn or look for.
inline constexpr u16 kProfileDinnetEgg = 9, kProfileBrickBlock = 15, kProfileBlackBrickBlock = 17,
                     kProfileSwitchBrickBlock = 19, kProfileFortressTowerWall = 46, kProfilePowerStar = 178,
                     kProfileSilverStar = 179, kProfileStarMarker = 180, kProfileKey = 282, kProfileCoin = 288,
                     kProfileRedCoin = 289, kProfileBlueCoin = 290, kProfileFirstItemTag = 321,
                     kProfileLastItemTag = 324, kProfileNumber = 330;
// Two or more scattered coins start at least this fast.
inline constexpr fx32 kScatterMinSpeed = 0x4000;
// The star markers a collected star chooses among.
inline constexpr int kStarMarkerChoices = 5;

// Coins (kind 2) scattered from a point: each in a new one of 32 directions
// from the base angle, the speed compounding from coin to coin (two or more
// coins start at least at the minimum speed).
void ScatterCoins(dActor_c* actor, const Vec3* at, s32 count, fx32 speed, u16 base_angle, fx32 min_speed);

// The random hand-over of a collected star to one of up to five free star
// markers; nothing when none is free (the scattered coins, the number, the
// marker's link and the egg's break are dActor_c's, src/framework/actor.h).
void AssignStarMarker(dActor_c* star);

// An egg's coins and blue coin of its current drop, once per drop index.
void DropContents(dActor_c* egg);
// A key's pose (Key::SetPose) is the key's class's (src/actors/courses/key.h).

// The enemy base's ground effect at an actor's feet (snap: put on the ground).
void spawn_ground_effect(dActor_c* actor, u32 snap);
