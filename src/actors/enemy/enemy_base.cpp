/*
 * Runs what enemies share once they are beaten, carried or thrown. A caller sets deathState and
 * calls RunDeathState once to start it; RunStateAndMove then ticks, moves and checks the ground
 * each frame until the tick pays out coins and removes the actor. State 8 is instead stepped by
 * StepDefeat or StepKnockedAway, which also spin the body. StepHeld follows the holder, releases
 * the throw and carries the flight to its landing. These paths share deathState, deathTimer and
 * the contact bits that the last ground check left in the checker.
 */
#include "src/actors/enemy/enemy_base.h"

#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "hosting/seats/slots.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kLaunchSpeed = 0x14000, kKnockSpeed = 0xA000, kKnockRise = 0x28000;
constexpr fx32 kDeathFall = -0x2000;
constexpr u32 kActorSolidFlag = 0x1;
constexpr u16 kCoinIds[2] = {288, 289};

// The product needs 64 bits, and the added 0x800 rounds to nearest: 1.5 times 2.5 is 0x1800 times
// 0x2800, which gives 0x3C00, or 3.75.
fx32 mul12(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

// The throw speed as the enemy leaves the hand (about 1.3 times).
fx32 throw_release(fx32 speed) { return fx32(s64(speed) * 5324 / 4096); }

bool on_ground(const dBgCh_Actr* c) { return c->state & kActrOnGround; }
bool at_wall(const dBgCh_Actr* c) { return c->sphere.query & kSphWall; }

// The player's entry of the speed table: -1 when the attacker is no player or
// the table has no entry for its parameter word (the plain speeds then).
s32 player_speed_value(const dActor_c* attacker) {
    if (!attacker || attacker->profileId != kPlayerProfile) return -1;
    const DataTable<const u16> t = data_table<const u16>("enemy.player_speeds");
    if (!t || attacker->param >= t.count) return -1;
    // The word is read as signed, so an entry of 0xFFFF is -1 and also selects the plain speeds.
    return static_cast<s16>(t[attacker->param]);
}

void play0(dEnemyBase_c* e, u32 id) { Sound::PlayBank0(id, &e->cameraPosition.x); }

void launch(dEnemyBase_c* e, const dActor_c* attacker) {
    e->velocity.y = kLaunchSpeed;
    const s32 v = player_speed_value(attacker);
    e->horzSpeed = v < 0 ? kLaunchSpeed : enemy_launch_speed(v);
    e->actorFlags &= ~kActorSolidFlag;
    play0(e, 9);
}

void knock(dEnemyBase_c* e, const dActor_c* attacker) {
    const s32 v = player_speed_value(attacker);
    e->horzSpeed = v < 0 ? kKnockSpeed : enemy_knock_speed(v);
    e->velocity.y = v < 0 ? kKnockRise : enemy_knock_rise(v);
    e->actorFlags &= ~kActorSolidFlag;
}

// The attacker's yaw, or the direction from the attacker to the enemy; the
// enemy keeps its own without an attacker.
void face_like(dEnemyBase_c* e, const dActor_c* a) {
    if (a) e->motionAngle[1] = a->rotation[1];
}
void face_away(dEnemyBase_c* e, const dActor_c* a) {
    if (a) e->motionAngle[1] = u16(Vec3_HorzAngle(&a->position, &e->position));
}

// The end of a death state: coin burst, the actor gone for this level part.
s32 finish(dEnemyBase_c* e) {
    // The coins come first, while the enemy is still in place. Clearing deathState makes later
    // RunStateAndMove calls return at once.
    e->SpawnCoinBurst();
    dActor_c::DestroyForLevelPart(e);
    e->deathState = 0;
    return 1;
}

s32 tick_shrink(dEnemyBase_c* e) {
    // The height loses 0.14 a tick down to about 0.3 while the width takes up the rest of 2.0:
    // from 4096 the first tick gives 3523 high and 4669 wide. With the timer starting at 15, the
    // floor is reached on the sixth tick and the flat shape holds until the timer ends.
    if (e->deathTimer > 4) {
        fx32 y = e->classVector.y - 573;
        if (y < 1228) y = 1228;
        e->classVector.y = y;
        e->classVector.x = e->classVector.z = 8192 - y;
    }
    return e->deathTimer == 0 ? finish(e) : 0;
}

s32 tick_smoke(dEnemyBase_c* e, dBgCh_Actr* c) {
    if (c && on_ground(c)) return finish(e);
    // A zero height counts as 1.0, since 0x50000 is the 80.0 that 4096 times 80 gives.
    const fx32 rise = e->classVector.y ? e->classVector.y * 80 : 0x50000;
    const Vec3& p = e->position;
    // The handles are kept and passed back so that the same two effects follow the enemy from
    // frame to frame.
    e->effectHandles[0] = dPa_c::SpawnOrMove(e->effectHandles[0], 314, p.x, p.y + rise, p.z, nullptr, nullptr);
    e->effectHandles[1] = dPa_c::SpawnOrMove(e->effectHandles[1], 315, p.x, p.y + rise, p.z, nullptr, nullptr);
    return 0;
}

}  // namespace

// The value works as a percentage of 16.0, so 125 gives 20.0, the plain launch speed.
fx32 enemy_launch_speed(s32 v) { return fx32(s64(v) * 65536 / 100); }
fx32 enemy_knock_speed(s32 v) { return fx32(s64(v) * 32768 / 100); }
// The division is done in whole units, so the rise moves in steps of 1.0: 100 and 110 both give
// 40.0.
fx32 enemy_knock_rise(s32 v) { return fx32((8 * v / 100 + 32) * 4096); }
// Both branches meet at 20.0, where each gives 30.0 before the release factor, so the throw speed
// has no jump there. A holder standing still gives 20.0, about 26.0 after the factor.
fx32 enemy_throw_speed(fx32 s) { return throw_release(s >= 0x14000 ? s + 0xA000 : s / 2 + 0x14000); }

// ---- The ground check ----

u32 ActorGroundCheck(dActor_c* a, dBgCh_Actr* c, int kind, Vec3* ground_normal, Vec3* wall_normal) {
    switch (kind) {
        case 1: dBgCh_Actr_CheckStageOnly(c); break;
        case 2: dBgCh_Actr_CheckCarrySphere(c); break;
        case 3: dBgCh_Actr_CheckStageSphere(c); break;
        default: dBgCh_Actr::Check(c); break;
    }
    // The result reports the wall only; callers read the ground from the checker's state.
    if (on_ground(c)) {
        const Vec3 n = c->sphere.floor.normal;
        if (ground_normal) *ground_normal = n;
        if (!(c->state & kActrKeepVy) && n.y != 0) {
            // Sets the vertical speed that follows the slope, plus 8.0 downward to keep contact.
            // With a normal of 0.6 across and 0.8 up and a speed of 10.0 along it, the dot is 6.0
            // and the result is -8.0 - 7.5 = -15.5.
            const fx32 dot = fx32((s64(a->velocity.x) * n.x + s64(a->velocity.z) * n.z + 0x800) >> 12);
            a->velocity.y = -0x8000 - FxDiv(dot, n.y);
        }
    }
    if (!at_wall(c)) return 0;
    if (wall_normal) *wall_normal = c->sphere.wall.normal;
    return 1;
}

u32 dEnemyBase_c::UpdateBgCheck(dBgCh_Actr* c, int kind) { return ActorGroundCheck(this, c, kind, &groundNormal, &wallNormal); }

// ---- The death states ----

s32 dEnemyBase_c::EnterState(u32 state, dActor_c* a) {
    // States 2 to 4 send the enemy the way the attacker faces, 5 to 7 straight away from the
    // attacker.
    switch (state) {
        case 1:
            actorFlags &= ~kActorSolidFlag;
            horzSpeed = 0;
            velocity.y = 0;
            deathTimer = 15;
            return 1;
        case 2: face_like(this, a); launch(this, a); return 1;
        case 3: face_like(this, a); knock(this, a); play0(this, 10); return 1;
        case 4: face_like(this, a); knock(this, a); return 1;
        case 5: face_away(this, a); launch(this, a); return 1;
        case 6: face_away(this, a); knock(this, a); return 1;
        case 7: {
            face_away(this, a);
            velocity.y = 0xA000;
            const s32 v = player_speed_value(a);
            horzSpeed = (v < 0 ? kLaunchSpeed : enemy_launch_speed(v)) / 6;
            actorFlags &= ~kActorSolidFlag;
            // With RunStateAndMove counting down before the tick, this hop ends on its eighth tick
            // at the latest.
            deathTimer = 8;
            play0(this, 10);
            return 1;
        }
        default: return 0;
    }
}

s32 dEnemyBase_c::TickState(u32 state, dBgCh_Actr* c) {
    switch (state) {
        case 1: return tick_shrink(this);
        case 2:
        case 3:
        case 5:
        // These have no timer, so without a checker they never finish. The contact is the one left
        // by the last check, because RunStateAndMove ticks before it moves.
        case 6: return c && on_ground(c) ? finish(this) : 0;
        case 4: return tick_smoke(this, c);
        case 7: return deathTimer == 0 || (c && (on_ground(c) || at_wall(c))) ? finish(this) : 0;
        default: return 0;
    }
}

s32 dEnemyBase_c::RunDeathState(dActor_c* attacker, u32) {
    if (deathState == 0 || deathState > 8) return 0;
    actorFlags &= ~kEnemyDeathMark;
    // Cleared before the enter routine, which sets its own time where the state needs one. Gravity
    // is set afterwards and so holds for every state.
    deathTimer = 0;
    const s32 r = state_call(this, enemy_death_enter_pair(deathState), attacker);
    actorFlags &= ~kEnemyDeathMark;
    gravity = kDeathFall;
    return r;
}

s32 dEnemyBase_c::RunStateAndMove(dBgCh_Actr* c) {
    if (deathState == 0 || deathState > 8) return 0;
    if (deathTimer) --deathTimer;
    const s32 r = state_call(this, enemy_death_tick_pair(deathState), c);
    // Still runs on the tick that finished the state; only the following calls stop.
    Move(nullptr);
    if (c) UpdateBgCheck(c, 0);
    return r;
}

// ---- The defeat countdown and its twin ----

void dEnemyBase_c::FinishDefeat(u32 flags) {
    if (flags & 1) SpawnCoinBurst();
    if (flags & 2) DestroyForLevelPart(this);
    deathState = 0;
}

void dEnemyBase_c::MoveDefeated(Matrix4x3* out) {
    if (!out) return;
    for (int i = 0; i < 3; ++i) rotation[i] = u16(rotation[i] + spinSpeed[i]);
    // The slot's answer serves as the height of the body's centre. The matrix moves up by it,
    // turns, and moves back down, so the body tumbles about its middle and not its feet.
    const fx32 centre = slot_call<slot::OnAimedAtWithEgg>(this) >> 3;
    Matrix4x3 m;
    Mtx43::LoadTranslation(&m, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::Translate(&m, 0, centre, 0);
    if (rotation[1]) Mtx43::RotateY(&m, rotation[1]);
    if (rotation[0]) Mtx43::RotateX(&m, rotation[0]);
    if (rotation[2]) Mtx43::RotateZ(&m, rotation[2]);
    Mtx43::Translate(&m, 0, -centre, 0);
    *out = m;
}

s32 dEnemyBase_c::StepDefeat(dBgCh_Actr* c, Matrix4x3* matrix, u32 flags) {
    if (deathState != 8) return 0;
    if (deathTimer) --deathTimer;
    // Ground counts only while falling, so contact during the rise does not end the flight. Walls
    // turn the yaw instead of ending it.
    if (deathTimer == 0 || (c && on_ground(c) && velocity.y < 0)) {
        FinishDefeat(flags);
        return 2;
    }
    Move(nullptr);
    if (c && UpdateBgCheck(c, 0)) motionAngle[1] = ReflectAngle(wallNormal.x, wallNormal.z, motionAngle[1]);
    MoveDefeated(matrix);
    return 1;
}

s32 dEnemyBase_c::StepKnockedAway(dBgCh_Actr* c, Matrix4x3* matrix, u32 flags) {
    if (deathState != 8) return 0;
    // Tests before counting, unlike StepDefeat: with a timer of 1 this still moves once and ends
    // on the next call. Wall contact ends it too.
    if (deathTimer == 0 || (c && (on_ground(c) || at_wall(c)))) {
        FinishDefeat(flags);
        return 2;
    }
    --deathTimer;
    Move(nullptr);
    if (c) UpdateBgCheck(c, 0);
    MoveDefeated(matrix);
    return 1;
}

// ---- Carrying and throwing ----

s32 dEnemyBase_c::StepHeld(dBgCh_Actr* c) {
    // The result tells the caller the phase: 0 free, 1 grabbed, 2 held, 3 in flight. Held without
    // a holder, the enemy drops the flag but still answers 2 for this call.
    if (actorFlags & kEnemyHeld) {
        inFlight = 0;
        if (dActor_c* h = holder) {
            position = h->position;
            position.y += 0x30000;
        } else {
            actorFlags &= ~kEnemyHeld;
        }
        return 2;
    }
    if (actorFlags & kEnemyGrabbed) {
        inFlight = 0;
        return 1;
    }
    if (!(actorFlags & kEnemyThrown) && !inFlight) {
        holder = nullptr;
        actorFlags &= ~(kEnemyGrabbed | kEnemyHeld | kEnemyThrown);
        return 0;
    }
    if (throwTimer) --throwTimer;
    if (actorFlags & kEnemyThrown) {
        inFlight = 1;
        // The flag starts the throw once; from here inFlight keeps later calls on this path.
        actorFlags &= ~kEnemyThrown;
        throwTimer = 5;
        fx32 speed = throw_release(0x1E000);
        if (dActor_c* h = holder) {
            const u16 yaw = h->rotation[1];
            position.x = h->position.x + mul12(sin_of(yaw), 0x32000);
            position.y = h->position.y + 0x32000;
            position.z = h->position.z + mul12(cos_of(yaw), 0x32000);
            for (int i = 0; i < 3; ++i) motionAngle[i] = h->rotation[i];
            // The holder's speed must be read before the holder is cleared below.
            speed = enemy_throw_speed(h->horzSpeed);
        }
        velocity.y = 0xC000;
        holder = nullptr;
        horzSpeed = speed;
    }
    if (!c) {
        rotation[1] = motionAngle[1];
        return 3;
    }
    // Noted before the flag is set, so that the end of the step clears it only if the caller did
    // not already have it set.
    const bool kept = c->state & kActrKeepVy;
    c->SetFlag80();
    Move(nullptr);
    UpdateBgCheck(c, 0);
    if (on_ground(c)) {
        const Vec3 n = groundNormal;
        if (c->state & kActrLanded) {
            // The first landing bounces at half speed: falling at 12.0 onto flat ground gives 6.0
            // upward. Ground contact without the landed bit ends the flight.
            if (n.y != 0) velocity.y = FxDiv(-velocity.y * 50 / 100, n.y);
        } else {
            inFlight = 0;
            velocity.y = 0;
        }
        // The normal pushes the enemy downhill, and horzSpeed is then taken again from the changed
        // velocity.
        velocity.x += n.x * 8;
        velocity.z += n.z * 8;
        horzSpeed = Vec3::HorzLen(&velocity);
    }
    rotation[1] = motionAngle[1];
    if (!kept) c->ClearFlag80();
    return 3;
}

// ---- Hit sparks and the coin burst ----

s32 dEnemyBase_c::OnHitSparks(dCc_c* cylinder) {
    if (!inFlight) {
        cylinder->kind &= ~0x20000u;
        return 0;
    }
    dActor_c* attacker = FindWithUniqueId(cylinder->hitOwnerId);
    // Coins do not count as something struck: a thrown enemy passes them without sparks, and the
    // cylinder gets its bit back.
    if (attacker && attacker->profileId != kCoinIds[0] && attacker->profileId != kCoinIds[1]) {
        SpawnHitSparks(this, attacker, nullptr);
        return 1;
    }
    cylinder->kind |= 0x20000u;
    return 0;
}

void dEnemyBase_c::SpawnHitSparks(dActor_c* actor, dActor_c* attacker, const Contact* contact) {
    Vec3 at;
    if (contact) {
        const u16 yaw = u16(Vec3_HorzAngle(&actor->position, &attacker->position));
        const u16 pitch = u16(Vec3_VertAngle(&actor->position, &attacker->position));
        // The distance is split by pitch into a flat part and a rise, which places the sparks that
        // far from the actor toward the attacker.
        const fx32 flat = mul12(cos_of(pitch), contact->distance);
        at.x = actor->position.x + mul12(sin_of(yaw), flat);
        at.y = actor->position.y + mul12(sin_of(pitch), contact->distance) + contact->height / 2;
        at.z = actor->position.z + mul12(cos_of(yaw), flat);
    } else {
        // Each coordinate is halved before adding, so the sum of two distant positions cannot
        // overflow. The point is raised by 70.0.
        at.x = actor->position.x / 2 + attacker->position.x / 2;
        at.y = actor->position.y / 2 + attacker->position.y / 2 + 0x46000;
        at.z = actor->position.z / 2 + attacker->position.z / 2;
    }
    for (u32 effect : {67u, 68u, 191u, 192u}) dPa_c::Spawn(effect, at.x, at.y, at.z);
}

void dEnemyBase_c::SpawnCoinBurst() {
    u32 kind = coinKind;
    if (kind == 0) return;
    // Kinds above 3 count as 1, so the entries used are 6 to 8.
    if (kind > 3) kind = 1;
    const DataTable<const u16> ids = data_table<const u16>("enemy.coin_burst_actors");
    if (!ids || kind + 5 >= ids.count) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "[enemy] the coin burst's actor table has no entry %u: no coins\n", kind + 5);
        told = true;
        return;
    }
    const Vec3 at{position.x, position.y + 0x78000, position.z};
    // Inclusive, so a coinCount of 0 still gives one coin.
    for (u32 i = 0; i <= coinCount; ++i) {
        auto* coin = static_cast<dActor_c*>(Actor::Spawn(ids[kind + 5], 242, &at, nullptr, area, 0xFFFF));
        if (!coin) continue;
        const u16 step = u16(RandomStep(&game_random_word()) >> 16) & 0xF800;
        const u32 h = RandomStep(&game_random_word()) >> 16;
        coin->motionAngle[0] = coin->motionAngle[2] = 0;
        // The first coin has yaw 0, as i is 0; each later one multiplies a newly drawn step.
        coin->motionAngle[1] = u16(i * step);
        // From 8.0 to just under 12.0, as the remainder runs from 0 to 49.
        coin->horzSpeed = fx32(s64((h % 50) + 100) * 32768 / 100);
    }
    SpawnSmokePuff(&position);
}

// The enemy base's hand placement: a held enemy in its holder's hand.
Matrix4x3* dEnemyBase_c::AttachToHand(Player* holder, const Vec3* offset) {
    // One matrix serves all enemies, so the returned pointer is good only until the next call.
    static Matrix4x3 scratch;
    if (!Player_HandMatrix(holder, &scratch)) return nullptr;
    // Only the hand's place is kept; its rotation is replaced by the enemy's own angles, and the
    // offset is applied along those. The final place is scaled back up by 8 into position.
    const Vec3 t{scratch.m[3][0], scratch.m[3][1], scratch.m[3][2]};
    rotation[1] = motionAngle[1] = holder->rotation[1];
    Mtx43::LoadTranslation(&scratch, t.x, t.y, t.z);
    Mtx43::RotateZYX(&scratch, rotation[0], rotation[1], rotation[2]);
    Mtx43::Translate(&scratch, offset->x >> 3, offset->y >> 3, offset->z >> 3);
    position = {scratch.m[3][0] << 3, scratch.m[3][1] << 3, scratch.m[3][2] << 3};
    return &scratch;
}
