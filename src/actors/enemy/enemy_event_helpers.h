// Small routines that many enemies and objects share: the stomp bounce and
// the action parameter of a player, the hitter of a cylinder, the obstacle
// turn, the nearest actor of an id, the smoke puffs and two dust effects, and
// the star of a defeated boss. Here too are the bodies of the knock-away start
// and the ledge probe (dEnemyBase_c), the effect-27 helper (dActor_c) and the
// player-contact mark of a positioned cylinder (dCcAcPos_c); the music
// switches are the sound entries' (src/sound/event_music.h).
//
// Start: none. Stop: none. State: none of their own. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct dBgCh_Actr;
struct dCc_c;
struct dEnemyBase_c;
struct Player;

// The player bounces off what it stomped with vertical speed `vy`; a
// ground-pounding player is left alone (non-zero), a player without health
// too (0). Otherwise the change-state result.
s32 Player_StompBounce(Player* player, fx32 vy);
// Whether the player is in its ground pound at the pound's first step.
bool Player_IsGroundPounding(const Player* player);
// The actor the cylinder recorded as its hitter, while its hit word has
// bit 0x2000; else null.
dActor_c* HitActorIfFlag2000(const dCc_c* cylinder);
// A wall contact reflects `yaw` off the wall's normal; else an enemy at a
// ledge turns round (its motion yaw plus a half turn). 1 when the yaw changed.
s32 TurnFromObstacle(dEnemyBase_c* enemy, const dBgCh_Actr* checker, u16* yaw);
// The live actor of `id`, other than `actor`, nearest to it in 3D; null when
// there is none.
dActor_c* FindNearestActorOfKind(dActor_c* actor, u16 id);

// Effects 290 and 291 at a point, or at the actor.
void SpawnSmokePuffAtActor(const dActor_c* actor);
// Effect 177 90 units above the point (the point is moved there); with
// `drop`, the point first falls to the floor found from 50 units above it.
void SpawnEffect177(Vec3* point, bool drop);

// Gives back the actor's twelve-slot entry (the byte becomes 255) and spawns
// its POWER_STAR, star `star` of kind `kind`, at `at` in the actor's area.
dActor_c* SpawnStarForActor(dActor_c* actor, u8* slot, u32 star, const Vec3* at, u32 kind);
