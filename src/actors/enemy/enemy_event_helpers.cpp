/*
 * Gives enemies the shared steps for being struck, stomped on, turned round or beaten. ProbeLedge
 * leaves its answer in the enemy's ledge field and TurnFromObstacle reads it there, so the probe
 * has to run first or the turn acts on an old answer. KnockAway only sets up the flight and leaves
 * death state 8 to carry it on. SpawnEffect177 moves the point it is given, so an actor's position
 * goes in as a copy.
 */
#include "src/actors/enemy/enemy_event_helpers.h"

#include "hosting/seats/slots.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/bg_actor.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u32 kHitByPlayerFlag = 0x2000;
constexpr u32 kProtectedMark = 0x2;
constexpr u16 kPowerStar = 178;
constexpr u16 kNoSpawnSlot = 0xFFFF;
constexpr u32 kOwnerNone = 0xFFFFFFFF;

bool is_player(const dActor_c* actor) { return actor && actor->profileId == kPlayerProfile; }

}  // namespace

// ---- The enemy base's two ----

void dEnemyBase_c::KnockAway(const s16* spin, dActor_c* attacker) {
    deathState = 8;
    actorFlags &= ~(0x1u | kEnemyDeathMark);
    // The angle runs from the attacker to the enemy, so the enemy flies away from it; without an
    // attacker the old heading stays.
    if (attacker) motionAngle[1] = u16(Vec3_HorzAngle(&attacker->position, &position));
    deathTimer = 30;
    horzSpeed = 0xA000;
    // Speeds are 20.12 fixed point: 0x28000 is 40 units up, and a gravity of -2 units a step uses
    // that up after 20 steps, within the timer's 30.
    velocity.y = 0x28000;
    for (int k = 0; k < 3; ++k) spinSpeed[k] = spin[k];
    gravity = -8192;
    terminalVelocity = -0x32000;
    Sound::PlayBank0(9, &cameraPosition.x);
    const fx32 aim = slot_call<slot::OnAimedAtWithEgg>(static_cast<dActor_c*>(this));
    dPa_c::Spawn(67, position.x, position.y + aim, position.z);
    dPa_c::Spawn(68, position.x, position.y + aim, position.z);
    if (is_player(attacker)) reinterpret_cast<Player*>(attacker)->AwardChainBonus();
}

s32 dEnemyBase_c::ProbeLedge(const dBgCh_Actr* checker, fx32 depth, u16 slope, u32 option, u32 owner_test_off,
                             fx32 start_height) {
    // Cleared before the ground test, so an enemy in the air never keeps an earlier ledge answer.
    ledge = 0;
    if (!(checker->state & kActrOnGround)) return 0;
    dBgCh_Lin line;
    if (option) line.flags |= kBgChHitFlag20;
    const Vec3 from{position.x, position.y + start_height, position.z};
    const Vec3 to{position.x, position.y - depth, position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    if (!dBgCh_Lin::Check(&line)) {
        ledge = 1;
        return 1;
    }
    // The distance counts from the raised start, so the start height comes off first: started 50
    // units up, a hit at 150 lies 100 below the enemy and is a ledge for a depth of 100.
    if (line.distance - start_height >= depth) ledge = 1;
    if (owner_test_off == 0 && line.info.GetOwnerId() != kOwnerNone) {
        ledge = 1;
        return 1;
    }
    // A smaller y in the normal means a steeper floor. This test comes last, so 2 replaces a 1
    // from the depth test, while the return value is 1 for both.
    if (line.info.GetNormal()->y < cos_of(slope)) ledge = 2;
    return ledge != 0;
}

void dEnemyBase_c::SpawnEffect177AtActor(bool drop) {
    Vec3 at = position;
    SpawnEffect177(&at, drop);
}

// ---- The player's ----

u8 Player_SetActionParam(Player* player, u32 n, u32 first, u32 second) {
    // With n = 5 this gives 20, with second also set 84, and with first as well 212; n = 16 wraps
    // to 0.
    u8 value = u8(((n & 15) << 2) + (second ? 64 : 0));
    if (first) value = u8(value | 0x80);
    if (u8* byte = player ? player_action_param_byte(player) : nullptr) *byte = value;
    return value;
}

bool Player_IsGroundPounding(const Player* player) {
    return player->IsInState(ST_GROUND_POUND) && player->mStep == 0;
}

s32 Player_StompBounce(Player* player, fx32 vy) {
    // Tested before health, so a pounding player gives 1 even with no health left.
    if (Player_IsGroundPounding(player)) return 1;
    if (player->GetHealth() <= 0) return 0;
    const s32 changed = player->ChangeState(ST_JUMP);
    // Written after the state change, so vy stands whatever the change left in the vertical speed.
    player->velocity.y = vy;
    Sound::PlayCharVoice(player->mCharacter, 20, &player->cameraPosition.x);
    Sound::PlayBank0(182, &player->cameraPosition.x);
    return changed;
}

// ---- Cylinders, turns and searches ----

dActor_c* HitActorIfFlag2000(const dCc_c* cylinder) {
    if (!(cylinder->hitFlags & kHitByPlayerFlag)) return nullptr;
    return dActor_c::FindWithUniqueId(cylinder->hitOwnerId);
}

Player* dCcAcPos_c::TrackPlayerContact(dActor_c* actor, dCcAcPos_c* cylinder) {
    cylinder->kind &= ~kProtectedMark;
    Player* p = actor->ClosestPlayer();
    if (p && p->mTextureForm) cylinder->kind |= kProtectedMark;
    return p;
}

s32 TurnFromObstacle(dEnemyBase_c* enemy, const dBgCh_Actr* checker, u16* yaw) {
    // A wall wins over a ledge. The wall case reflects the caller's yaw, but the ledge case
    // ignores it and turns from the enemy's motion yaw.
    if (checker->sphere.query & kSphWall) {
        const Vec3& n = checker->sphere.wall.normal;
        *yaw = dActor_c::ReflectAngle(n.x, n.z, *yaw);
        return 1;
    }
    if (enemy->ledge) {
        *yaw = u16(enemy->motionAngle[1] + 0x8000);
        return 1;
    }
    return 0;
}

dActor_c* FindNearestActorOfKind(dActor_c* actor, u16 id) {
    dActor_c* best = nullptr;
    fx32 nearest = 0;
    for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a)) {
        if (a == actor) continue;
        const fx32 d = Vec3::Dist(&actor->position, &a->position);
        // The first candidate is taken whatever its distance; on a tie the one found earlier
        // stays.
        if (!best || d < nearest) {
            best = a;
            nearest = d;
        }
    }
    return best;
}

// ---- Effects ----

void SpawnSmokePuff(const Vec3* at) {
    dPa_c::Spawn(290, at->x, at->y, at->z);
    dPa_c::Spawn(291, at->x, at->y, at->z);
}

void SpawnSmokePuffAtActor(const dActor_c* actor) { SpawnSmokePuff(&actor->position); }

void SpawnEffect177(Vec3* point, bool drop) {
    if (drop) {
        dBgCh_Gnd ground;
        const Vec3 from{point->x, point->y + 0x32000, point->z};
        dBgCh_Gnd::SetPos(&ground, &from, nullptr);
        if (dBgCh_Gnd::Check(&ground)) point->y = ground.height;
    }
    // With a point at height 100 and a floor at 80, a drop gives 80 + 90 = 170; with no floor
    // found it gives 190.
    point->y += 0x5A000;
    dPa_c::Spawn(177, point->x, point->y, point->z);
}

void dActor_c::SpawnEffect27AtActor(dActor_c* actor, bool drop) {
    Vec3 at = actor->position;
    dPa_c::SpawnEffect27AboveGround(&at, drop);
}

// ---- Rewards ----

dActor_c* SpawnStarForActor(dActor_c* actor, u8* slot, u32 star, const Vec3* at, u32 kind) {
    // The slot is given up before the spawn and is not taken back here if the spawn fails.
    SlotTable12::Release(slot);
    const u16 no_rotation[3] = {0, 0, 0};
    // The star number fills the low four bits and the kind sits above: star 3 of kind 2 gives 35.
    // A star above 15 would spill into the kind.
    return static_cast<dActor_c*>(
        Actor::Spawn(kPowerStar, star | kind << 4, at, no_rotation, actor->area, kNoSpawnSlot));
}
