// src/actors/common: the objects every course uses and the routines many
// actors share: the own heap of an actor (own_heap.h), the cap icons
// (cap_icon.h), the cap in the world (pello_cap.h), the centred message box
// (message_box_start.h), the shared slot bodies (shared_bodies.h), and the small
// routines here: filing a power star in the tracked-object table, the music's
// duck and restore around a talk, the dust burst, the player's two animation
// pairs and a polygon attribute's flag 0x20.
// Calls the framework, the save data, sound and particles beside it; what is
// not built yet comes through src/actors/enemy/enemy_services.h.
//
// Start: none. Stop: none. State: the ducked flag, the tracked-star words and
// the kill height, in bands of the image (game thread).
#pragma once

#include "hosting/types.h"

struct dActor_c;
struct Vec3;

namespace SlotTable12 {
// Files a power star in the first free of the twelve entries (its trackSlot
// keeps the index); nothing when it has one already or all are taken.
void TakeForStar(dActor_c* star);
}  // namespace SlotTable12
// The C entry of the hundred-coin, red-coin and secret stars.

// The game's words beside the tracked-object table: the tracked-star timer
// (180 when a star is filed) and the byte paired with it, and the count of
// collected stars whose home row was 9 (waiting at their marker).
struct TrackedStarWords {
    u16 timer;
    u8 paired;
    u8 row9Collected;
};
TrackedStarWords& tracked_star_words();
// The level's kill height: a loose object below it is out of the world (the
// lowest value until a level sets it).
fx32& level_kill_height();
// The top of the world: a loose object above 80000.0 is out of it.
inline constexpr fx32 kWorldTop = 0x13880000;
// The world's two Y bounds (20.12): the kill height and the top.
void world_y_bounds(s32* min_y, s32* max_y);

namespace Sound {
// The music down to 64 before a talk (once: while ducked it stays so), and
// back to 127 after it; RestoreBgmVolume answers the fade's result.
void DuckBgm();
u32 RestoreBgmVolume();
// Whether the music is ducked now.
bool BgmDucked();
}  // namespace Sound

// Particle effects 295 and 296 at a point.
void SpawnDustBurst(const Vec3* at);
// (SpawnParticles, the persistent emitter, is the particle manager's.)

struct Player;
struct CLPS;
// Whether the player plays its animation 67 or 64 (A), or 24 or 139 (B).
bool Player_IsPlayingAnimPairA(const Player* player);
bool Player_IsPlayingAnimPairB(const Player* player);
// Bit 5 of the low word of a collision polygon's attributes.
bool CLPS_TestFlag20(const CLPS* attributes);
