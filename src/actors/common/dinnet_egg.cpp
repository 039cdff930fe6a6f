// The dinosaur egg: set-up and clean-up, the four state rows (carried in the
// trailing line, thrown, held in place, dropped), the target search and the
// hits, the rewards, tilting, matrices, shadow and drawing; and the egg's
// record the shared break routine reads.
#include "src/actors/common/dinnet_egg.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound.h"
#include "host/settings/env_switch.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/course_cast_entries.h"
#include "platform/fatal.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/enemy/enemy_routines.h"
#include "src/framework/actor_services.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kFall = -0x2000, kMaxFall = -0x3C000, kThrowSpeed = 0x64000, kNormalFall = -0xA000;
// In units of 4096 these are a reach of 4000.0 for the normal egg, 2000.0 for the special one, and
// a checker radius of 42.0.
constexpr fx32 kNormalLimit = 0xFA0000, kSpecialLimit = 0x7D0000, kSpecialCheckerRadius = 0x2A000;
constexpr fx32 kTrailBehind = -0x68000, kMoved = 0x5000, kStuckBelow = 0x32000, kNearOwner = 400 * kOne;
constexpr u32 kCylinderFlags = 0x200002, kAttack = 0xA08000, kFlightFlags = 0x202000;
constexpr u32 kInMouth = 0x100, kDropFlag = 0x2000, kFlying = 0x400, kHeld = 0x40000, kTargetable = 0x10000000,
              kBeyondFar = 0x8;
constexpr u32 kDropHit = 0x8000, kHurtless = 0x26FE0;
constexpr u16 kPlayer = 191;
constexpr u16 kEggBreakers[] = {189, 190, 198, 202, 219, 337};
// The special egg's trail is the simple emitter (effect 218).
constexpr u32 kFlightEmitter = 44, kFlightSound = 147;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
bool breaks_eggs(u16 id) {
    for (u16 b : kEggBreakers)
        if (b == id) return true;
    return false;
}
bool trace_on() {
    // The switch is read once, on the first call, so changing it later in the same run has no
    // effect.
    static const bool on = switch_present("VORNAX_EGG_TRACE");
    return on;
}
// A point behind a rotation: (0, 0, d) turned by x, y, z.
Vec3 behind(const Vec3& from, const u16* rot, fx32 d) {
    Matrix4x3 m;
    MakeRotationMtxYXZ(&m, rot[0], rot[1], rot[2]);
    // The third matrix row is the turned z axis, so scaling it by d turns (0, 0, d). With no
    // rotation and d = -104.0, only z changes, by -104.0.
    return {from.x + mul(m.m[2][0], d), from.y + mul(m.m[2][1], d), from.z + mul(m.m[2][2], d)};
}
void set_anim(DinnetEgg* e, bool flight, fx32 speed) {
    const EggFiles files = egg_files();
    SharedFilePtr* f = flight ? files.flightAnim : files.idleAnim;
    // A missing animation file or model leaves the current animation as it is, which is why
    // InitResources need not check the two animation files.
    if (f && f->data && e->model.data.file) e->model.ModelAnim::SetAnim(f->data.get(), 0, speed, 0);
}

}  // namespace

// ---- Set-up and clean-up ----

s32 DinnetEgg::InitResources() {
    DinnetEggStates::run();
    // The low two bits of param choose the mode and bits 4 to 11 become variantBits. A param of
    // 0x401 gives mode 1 and variantBits 0x40, so the two option bits tested further down are also
    // part of variantBits.
    mode = u8(param & 3);
    variantBits = u8(param >> 4);
    const int variant = Special() ? 1 : 0;
    const EggFiles f = egg_files();
    // Each file has its own bit in filesHeld (1 model, 2 shadow, 4 and 8 animations), and
    // CleanupResources uses the same bits to give them back.
    take_held_file(f.idleAnim, 4, &filesHeld, FileLoad::Bytes);
    take_held_file(f.flightAnim, 8, &filesHeld, FileLoad::Bytes);
    if (SharedFilePtr* m = f.model[variant]) {
        void* data = take_held_file(m, 1, &filesHeld, FileLoad::Model);
        if (!data || !model.Model::DoSetFile(data, 1, -1)) return 0;
    }
    if (SharedFilePtr* s = f.shadow[variant]) {
        void* data = take_held_file(s, 2, &filesHeld, FileLoad::Model);
        if (!data || !shadow.ShadowModel::DoSetFile(data, 1)) return 0;
    } else {
        shadow.ShadowModel::InitCylinder();
    }
    set_anim(this, false, kOne);
    lastPos = position;
    area = -1;
    gravity = kFall;
    terminalVelocity = kMaxFall;
    // Mode 2 is the egg at double scale, with a cylinder of radius 120.0 and height 160.0; modes 0
    // and 1 use 70.0 and 140.0.
    if (mode == 2) {
        classVector = {2 * kOne, 2 * kOne, 2 * kOne};
        dCcAc_c::Init(&cylinder, this, 0x78000, 0xA0000, kCylinderFlags, kAttack);
        dBgCh_Actr::Setup(&checker, this, 0x64000, 0x64000, 0, 0);
    } else if (mode != 3) {
        classVector = {kOne, kOne, kOne};
        dCcAc_c::Init(&cylinder, this, 0x46000, 0x8C000, kCylinderFlags, kAttack);
        dBgCh_Actr::Setup(&checker, this, 0x28000, 0x28000, 0, 0);
    } else {
        // Mode 3 passes the cylinder's present radius and height back in, so its size is kept, and
        // the owner is set by hand because this Init does not take one.
        cylinder.owner = this;
        dCc_c::Init(&cylinder, cylinder.radius, cylinder.height, kCylinderFlags, kAttack);
    }
    trailOffset = kTrailBehind;
    for (u32& t : hitTargets) t = 0;
    for (int i = 0; i < 3; ++i) aimRot[i] = curRot[i] = rotation[i];
    stuckTimer = kEggStuckFrames;
    // 0xFF means no slot. CleanupResources tests the top bit, so this value is never released.
    slotIndex = 0xFF;
    if (param & 0x400) {
        LoadCommonEnemyFiles();
        // Bit 16 records that the common enemy files were loaded, so they are released only by an
        // egg that asked for them.
        filesHeld |= 16;
    }
    if (param & 0x800) {
        const int entry = SlotTable12::Take(this, 0, 1);
        slotIndex = entry < 0 ? 0xFF : u8(entry);
    }
    // The mode doubles as the first state row: carried, thrown, held in place or dropped.
    DinnetEggStates::ChangeState(this, mode);
    return 1;
}

s32 DinnetEgg::CleanupResources() {
    const EggFiles f = egg_files();
    // The variant must be worked out as in InitResources, or the wrong model and shadow would be
    // given back.
    const int variant = Special() ? 1 : 0;
    give_back_held_file(f.idleAnim, 4, &filesHeld);
    give_back_held_file(f.flightAnim, 8, &filesHeld);
    give_back_held_file(f.model[variant], 1, &filesHeld);
    give_back_held_file(f.shadow[variant], 2, &filesHeld);
    if (filesHeld & 16) ReleaseCommonEnemyFiles();
    filesHeld = 0;
    if (!(slotIndex & 0x80)) SlotTable12::Release(&slotIndex);
    return 1;
}

// ---- The frame ----

s32 DinnetEgg::Behavior() {
    if (trace_on())
        std::fprintf(stderr, "[eggstate] self=%p state=%d target=%u hops=%d\n", static_cast<void*>(this), int(mode),
                     target, int(hops));
    DinnetEggStates::TickState(this);
    // The tick may have broken the egg, and the remaining steps are skipped for one that is
    // already marked for destruction.
    if (broken) return 1;
    if (model.data.file) model.anim.Advance();
    Player* o = owner.get();
    u32 alpha = 31;
    if (mode != 1 && o) {
        const EggOwnerView v = egg_owner_view(o);
        alpha = v.fade;
        // When the owner is nearly faded out the egg is put straight at its place behind, instead
        // of easing there as Trail does.
        if (v.fade < 10) position = behind(o->position, o->rotation, kTrailBehind);
    }
    if (model.data.file) Model::SetAlpha(&model.data, alpha);
    UpdateMatrix();
    UpdateShadow();
    // The stage moves on by at most one a frame, and only past a stage already rewarded; after the
    // last one the egg breaks.
    if (stage < kEggTargets && rewarded[stage]) ++stage;
    if (stage >= kEggTargets) Break();
    return 1;
}

s32 DinnetEgg::Render() {
    if (actorFlags & kHeld) return 1;
    if (Player* o = owner.get()) {
        const EggOwnerView v = egg_owner_view(o);
        if (v.hides || v.fade == 0) return 1;
    }
    if (model.data.file) model.ModelAnim::Render(nullptr);
    return 1;
}

namespace {

constexpr u32 kEggRows = kDinnetEggStateRows;
// Both kinds of egg share the thrown row, and the choice between the two flights is made anew on
// each tick.
void fly(DinnetEgg* e) {
    if (e->Special()) e->FlySpecial();
    else e->FlyNormal();
}
// The order is enter then tick for each row, and it must match the rows of the image table that
// prove walks with the same index.
StateEntry* const kEntries[2 * kEggRows] = {
    state_method<&DinnetEgg::EnterCarried>,     state_method<&DinnetEgg::Trail>,
    state_method<&DinnetEgg::EnterThrown>,      state_forward<&fly>,
    state_method<&DinnetEgg::EnterHeldInPlace>, state_method<&DinnetEgg::Wobble>,
    state_method<&DinnetEgg::EnterDropped>,     state_method<&DinnetEgg::TickDropped>,
};

void prove(ActorState* image, const u32* rom, std::span<StateEntry* const> entries) {
    for (u32 i = 0; i < entries.size(); ++i) {
        char label[32];
        // Two cells make a row, so cell 5 is reported as "state 2 main".
        std::snprintf(label, sizeof label, "state %u %s", i / 2, i % 2 ? "main" : "enter");
        StateMemberFn& half = state_cell(image, i);
        const u32 host = p32_narrow(reinterpret_cast<const void*>(entries[i]));
        dinnet_egg_adjustment_check(half, i);
        // A cell may hold either the word expected from the ROM or the host entry. Accepting the
        // second lets a table that was already converted pass.
        if (half.function != host && half.function != rom[i])
            fatal("FATAL: DinnetEgg %s: the table holds 0x%08x, the ROM's own source pair says 0x%08x -- WRONG BYTES (has __sinit_ov002_02107118 run?)\n",
                  label, half.function, rom[i]);
        half.function = host;
    }
}

}  // namespace

EggFiles egg_files() {
    const DataTable<SharedFilePtr> models = data_table<SharedFilePtr>("egg.model_files");
    const DataTable<SharedFilePtr> shadows = data_table<SharedFilePtr>("egg.shadow_files");
    const DataTable<SharedFilePtr> anims = data_table<SharedFilePtr>("egg.animation_files");
    // A table that is too short gives a null pointer for the file instead of a read past its end.
    auto at = [](const DataTable<SharedFilePtr>& t, u32 i) { return i < t.count ? &t[i] : nullptr; };
    return {{at(models, 0), at(models, 1)}, {at(shadows, 0), at(shadows, 1)}, at(anims, 0), at(anims, 1)};
}

void dinnet_egg_state_seat(StateTable<ActorState>& table) {
    // The rows are static because the bound table goes on pointing at them after this function
    // returns.
    static ActorState host[kEggRows];
    if (table.rows) return;
    const DataTable<ActorState> image = data_table<ActorState>("egg.states");
    const DataTable<const u32> rom = data_table<const u32>("egg.state_words");
    // Both tables must cover all the rows; if either is short, the host rows are used and nothing
    // is compared.
    if (image.count >= kEggRows && rom.count >= 2 * kEggRows) {
        prove(image.rows, rom.rows, kEntries);
        state_table_bind(table, image.rows);
        return;
    }
    for (u32 i = 0; i < 2 * kEggRows; ++i) state_cell(host, i) = {p32_narrow(reinterpret_cast<const void*>(kEntries[i])), 0};
    state_table_bind(table, host);
}

// ---- Row 0: the trailing line ----

void DinnetEgg::EnterCarried() {
    Player* o = owner.get();
    if (!o) return;
    // Position and all rotation copies start at the owner's values, so the easing in Trail does
    // not begin with a long pull from an old place.
    position = smoothPos = o->position;
    for (int i = 0; i < 3; ++i) rotation[i] = aimRot[i] = curRot[i] = o->rotation[i];
}

// Works out a point behind the owner, eases the egg toward it, and then sets tilt and animation
// speed from the owner's motion.
void DinnetEgg::Trail() {
    Player* o = owner.get();
    if (!o) return;
    velocity = o->velocity;
    horzSpeed = o->horzSpeed;
    const EggOwnerView v = egg_owner_view(o);
    if (v.blocked) {
        if (o->mAirborne) {
            // 0xC000 is a quarter turn in pitch, which puts the trailing point on the vertical
            // line through the owner instead of behind.
            aimRot[0] = 0xC000;
            aimRot[2] = 0;
        } else {
            aimRot[0] = o->rotation[0];
            aimRot[2] = o->rotation[2];
        }
    } else {
        for (int i = 0; i < 3; ++i) aimRot[i] = o->rotation[i];
        const Vec3 moved{o->position.x - o->prevPosition.x, 0, o->position.z - o->prevPosition.z};
        // From 5.0 of movement in a frame the egg trails the path actually taken. Below that the
        // direction would be unsteady, so the owner's facing is used.
        if (Vec3::HorzLen(&moved) >= kMoved) aimRot[1] = u16(cstd::atan2(moved.x, moved.z));
    }
    const Vec3 point = behind(o->position, aimRot, trailOffset);
    // This is one third, 1365 in fx32.
    const fx32 fraction = FxDiv(0x1000, 0x3000);
    ApproachValueSmooth(&position.x, point.x, fraction, 0x3E8000, 4);
    ApproachValueSmooth(&position.y, point.y, fraction, 0x3E8000, 4);
    ApproachValueSmooth(&position.z, point.z, fraction, 0x3E8000, 4);
    for (int i = 0; i < 3; ++i) ApproachAngle(&curRot[i], aimRot[i], 8, 0x4000, 256);
    // Only the yaw comes from the eased rotation; pitch and roll are set below, by the ground tilt
    // or by the special egg's lean.
    rotation[1] = curRot[1];
    fx32 step = horzSpeed >> 13;
    if (step > 16) step = 16;
    // Standing still gives 16 * 256 = 4096, the normal speed. At 32.0 the step reaches its cap of
    // 16, and 32 * 256 = 8192 plays twice as fast.
    set_anim(this, horzSpeed != 0, v.flagByte ? 0 : ((step + 16) % 64) * 256);
    if (!Special()) {
        TiltToGround();
    } else {
        const fx32 vx = velocity.x > 0x20000 ? 0x20000 : velocity.x < -0x20000 ? -0x20000 : velocity.x;
        const fx32 vz = velocity.z > 0x20000 ? 0x20000 : velocity.z < -0x20000 ? -0x20000 : velocity.z;
        // The special egg leans with its speed, and the limit of 32.0 gives 3641, about 20
        // degrees. An x speed of 16.0 gives 1821, about 10 degrees.
        rotation[0] = u16(mul(3641, FxDiv(vz, 0x20000)));
        rotation[2] = u16(mul(3641, FxDiv(vx, 0x20000)));
    }
    dCc_c::ClearHits(&cylinder);
    // Ground checks run only while the egg is within 400.0 of an owner who is not blocked;
    // otherwise it follows without them.
    if (!v.blocked && Vec3::Dist(&position, &o->position) <= kNearOwner) UpdateBgCheck(&checker, 2);
}

// ---- Row 1: thrown ----

void DinnetEgg::EnterThrown() {
    target = 0;
    set_anim(this, true, kOne);
    horzSpeed = kThrowSpeed;
    bool found;
    if (!Special()) {
        gravity = kNormalFall;
        found = FindTarget(kNormalLimit);
    } else {
        gravity = 0;
        found = FindTarget(kSpecialLimit);
        // The special egg flies without gravity, searches half as far and uses a wider checker
        // than the 40.0 set for modes 0 and 1.
        checker.radius = kSpecialCheckerRadius;
    }
    // FindTarget breaks a special egg that has no hops left, and a broken egg must not be given a
    // new flight cylinder.
    if (broken) return;
    if (found) {
        if (dActor_c* t = dActor_c::FindWithUniqueId(target)) rotation[1] = u16(Vec3_HorzAngle(&position, &t->position));
    } else if (Special() && hops) {
        Break();
        return;
    }
    dCcAc_c::Init(&cylinder, this, 0x64000, 0xC8000, kFlightFlags, 0);
    motionAngle[1] = rotation[1];
}

bool DinnetEgg::FindTarget(fx32 limit) {
    // This limit also guards the write to hitTargets below, which uses hops as its index.
    if (hops >= kEggTargets) {
        if (Special()) Break();
        return false;
    }
    dActor_c* best = nullptr;
    fx32 best_d = limit;
    int steps = 0;
    // The step count bounds the walk through the list.
    for (ActorListNode* n = actor_list_head(); n && steps < 4096; n = n->next.get(), ++steps) {
        dActor_c* a = n->owner.get();
        if (!a || a == this || a == static_cast<dActor_c*>(owner.get()) || a->shouldBeKilled) continue;
        // One comparison asks for two things: the targetable bit set and the beyond-far bit clear.
        if ((a->actorFlags & (kTargetable | kBeyondFar)) != kTargetable) continue;
        bool chosen = false;
        // Actors chosen earlier are skipped, so the egg does not go back and forth between two of
        // them.
        for (u8 i = 0; i < hops; ++i) chosen = chosen || hitTargets[i] == a->serialId;
        if (chosen) continue;
        if (!Special() && !slot_call<slot::Virtual50>(a)) continue;
        const fx32 d = Vec3::Dist(&position, &a->position);
        // Since best_d starts at the limit and the test is strict, an actor exactly at the limit
        // is not taken, and of two equally near the first in the list wins.
        if (d < best_d) {
            best_d = d;
            best = a;
        }
    }
    if (!best) return false;
    // The target is recorded when it is chosen, not when it is hit, so a missed one is not tried
    // again.
    hitTargets[hops++] = best->serialId;
    target = best->serialId;
    return true;
}

// True means that the egg has broken or changed its state, and the caller must end its tick there.
bool DinnetEgg::CheckHit() {
    if (!cylinder.hitFlags) return false;
    dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    if (!who || who == static_cast<dActor_c*>(owner.get())) return false;
    if (who->profileId == kPlayer) {
        if (cylinder.hitFlags & kDropHit) {
            DinnetEggStates::ChangeState(this, kEggDropped);
            return true;
        }
        // A hurt player does not stop the egg by itself: the tests below still run, as the player
        // may also be the target.
        if (!(cylinder.hitFlags & kHurtless)) static_cast<Player*>(who)->Hurt(&position, 1, 0xC000, 1, 0, 1);
    }
    if (breaks_eggs(who->profileId)) {
        Break();
        return true;
    }
    if (target && who->serialId == target) {
        GiveHitReward();
        DinnetEggStates::ChangeState(this, kEggThrown);
        return true;
    }
    return false;
}

// Counts frames in which the egg covers less than 50.0 horizontally, half its throwing speed of
// 100.0, and breaks it when the count runs out. One faster frame restores the full count.
bool DinnetEgg::StuckTest() {
    const fx32 d = Vec3::HorzDist(&position, &lastPos);
    lastPos = position;
    if (d < kStuckBelow) {
        if (stuckTimer) --stuckTimer;
        if (stuckTimer == 0) {
            Break();
            return true;
        }
    } else {
        stuckTimer = kEggStuckFrames;
    }
    return false;
}

void DinnetEgg::FlyNormal() {
    if (target) {
        dActor_c* t = dActor_c::FindWithUniqueId(target);
        // A target that still exists but can no longer be targeted counts as a hit, so the reward
        // is given and the next search starts.
        if (t && !(t->actorFlags & kTargetable)) {
            GiveHitReward();
            DinnetEggStates::ChangeState(this, kEggThrown);
            return;
        }
    }
    // While the egg is in a mouth it neither flies nor tests for hits; this comes before the drop
    // and flight flags, so it wins when several are set.
    if (actorFlags & kInMouth) {
    } else if (actorFlags & kDropFlag) {
        DinnetEggStates::ChangeState(this, kEggDropped);
    } else if (actorFlags & kFlying) {
        const s16 axis[3] = {0, s16(rotation[1]), 0};
        emitterHandle = dPa_c::SpawnOrMove(emitterHandle, kFlightEmitter, position.x, position.y + 40 * kOne,
                                           position.z, axis, nullptr);
        soundHandle = Sound::PlayLoopingAt(soundHandle, 3, kFlightSound, &cameraPosition.x, 0);
        TiltToGround();
        if (CheckHit()) return;
        // Walls and ceilings break the normal egg, but touching the ground does not, so it can
        // travel along it.
        if (checker.HasContactFlag8() || checker.HitCeiling()) {
            Break();
            return;
        }
    }
    if (StuckTest()) return;
    dCc_c::ClearHits(&cylinder);
    // Hits are always cleared but the cylinder is registered only in flight, so an egg in a mouth
    // or being dropped strikes nothing.
    if (actorFlags & kFlying) dCc_c::Register(&cylinder);
    Move(nullptr);
    UpdateBgCheck(&checker, 0);
}

void DinnetEgg::FlySpecial() {
    if (target) {
        dActor_c* t = dActor_c::FindWithUniqueId(target);
        // Unlike in FlyNormal, a lost target gives no reward here; the egg only looks for another.
        if (!t || !(t->actorFlags & kTargetable)) {
            DinnetEggStates::ChangeState(this, kEggThrown);
            return;
        }
    }
    if (actorFlags & kInMouth) {
    } else if (actorFlags & kDropFlag) {
        DinnetEggStates::ChangeState(this, kEggDropped);
    } else if (actorFlags & kFlying) {
        if (checker.IsOnGround()) {
            // This comes before Break because the floor's owner is handed the egg while it is
            // still whole.
            FeedTarget();
            Break();
            return;
        }
        if (dActor_c* t = target ? dActor_c::FindWithUniqueId(target) : nullptr) {
            Vec3 aim;
            slot_call<slot::OnAimedAtWithEggReturnVec>(t, &aim);
            // The egg is moved toward the aim point by this call itself, and true means that it
            // has arrived.
            if (Vec3_ApproachLinear(&position, &aim, horzSpeed)) {
                if (breaks_eggs(t->profileId)) {
                    Break();
                } else {
                    GiveHitReward();
                    DinnetEggStates::ChangeState(this, kEggThrown);
                }
                return;
            }
            rotation[1] = u16(Vec3_HorzAngle(&position, &aim));
        }
        if (dPa_c::manager()) dPa_c::KeepSimpleEmitter(position.x, position.y, position.z);
        if (CheckHit()) return;
    }
    if (broken) return;
    if (StuckTest()) return;
    dCc_c::ClearHits(&cylinder);
    if (actorFlags & kFlying) dCc_c::Register(&cylinder);
    // With a target the position was already advanced above, so Move would carry the egg a second
    // time in the same frame.
    if (!target) Move(nullptr);
    UpdateBgCheck(&checker, 0);
}

void DinnetEgg::FeedTarget() {
    const u32 id = checker.sphere.floor.ownerId;
    dActor_c* floor_owner = id ? dActor_c::FindWithUniqueId(id) : nullptr;
    if (floor_owner && (floor_owner->profileId == 164 || floor_owner->profileId == 165))
        Smorv_OnEggHit(floor_owner, this);
}

// ---- Rows 2 and 3 ----

void DinnetEgg::EnterHeldInPlace() {
    horzSpeed = 0;
    set_anim(this, false, kOne);
}

void DinnetEgg::Wobble() {
    Player* o = owner.get();
    if (wobbling) {
        // Signed angles make the return take the short way round: 0xF000 is -4096 and comes back
        // to 0 in four steps of 1024.
        s16 rx = s16(rotation[0]), rz = s16(rotation[2]);
        ApproachLinearShort(&rx, 0, 1024);
        ApproachLinearShort(&rz, 0, 1024);
        rotation[0] = u16(rx);
        rotation[2] = u16(rz);
        if (rx == 0 && rz == 0) wobbling = 0;
    } else if (o) {
        u32 d = 0, k = 0;
        // The owner is asked for a new wobble only after the last one has settled on both axes.
        if (Player_GetEggWobble(o, &d, &k)) {
            // {x, z} per direction.
            const DataTable<const s16> table = data_table<const s16>("egg.wobble_directions");
            // Each direction takes two values, so direction 3 reads entries 6 and 7 and needs a
            // table of at least eight.
            if (2 * d + 1 < table.count) {
                rotation[0] = u16(s32(table[2 * d]) * s32(k));
                rotation[2] = u16(s32(table[2 * d + 1]) * s32(k));
                wobbling = 1;
            }
        }
    }
    // An egg held in place lives only as long as its owner exists and still holds it.
    if (!o || !Player_HoldsEgg(o)) MarkForDestruction();
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    if (!checker.IsOnGround()) Move(nullptr);
    UpdateBgCheck(&checker, 0);
}

void DinnetEgg::EnterDropped() {
    set_anim(this, false, kOne);
    horzSpeed = 0;
    // A thrown egg has a gravity of -10.0, or none if special, so the ordinary -2.0 is put back
    // for the fall.
    gravity = kFall;
}

void DinnetEgg::TickDropped() {
    Move(nullptr);
    // The contact read here is from the check at the end of an earlier frame, so the egg breaks on
    // the tick after it touches down.
    if (checker.IsOnGround()) {
        Break();
        return;
    }
    UpdateBgCheck(&checker, 0);
    dCc_c::ClearHits(&cylinder);
}

// ---- Rewards, tilt, matrices ----

void DinnetEgg::GiveHitReward() { DropContents(this); }

void DinnetEgg::Break() {
    // Several paths can ask for this in one frame, and the flag keeps the contents from being
    // dropped twice.
    if (broken) return;
    dActor_c::BreakAndDropContents(this);
    broken = 1;
    MarkForDestruction();
}

void DinnetEgg::TiltToGround() {
    u16 tx = rotation[0], tz = rotation[2];
    Player* o = owner.get();
    // In the trailing line the egg copies its owner's tilt; elsewhere it takes the ground's, and
    // in the air it keeps what it has.
    if (mode == 0 && o) {
        tx = o->rotation[0];
        tz = o->rotation[2];
    } else if (checker.IsOnGround()) {
        const Vec3& n = groundNormal;
        tx = u16(Vec3::VertAngleAlong(&n, rotation[1]));
        // Adding 0x4000, a quarter turn, measures the slope sideways to the heading, which gives
        // the roll.
        tz = u16(Vec3::VertAngleAlong(&n, u16(rotation[1] + 0x4000)));
    } else {
        return;
    }
    ApproachAngle(&rotation[0], tx, 4, 4096, 1);
    ApproachAngle(&rotation[2], tz, 4, 4096, 1);
}

void DinnetEgg::UpdateMatrix() {
    Player* o = owner.get();
    const EggOwnerView v = o ? egg_owner_view(o) : EggOwnerView{};
    if ((actorFlags & kInMouth) && v.attach) {
        Matrix4x3 m = *v.attach;
        Mtx43::Translate(&m, 63, 9, 11);
        Mtx43::RotateX(&m, u16(-18933));
        Mtx43::RotateY(&m, u16(-3095));
        Mtx43::RotateZ(&m, u16(-10559));
        // The position is taken back from the mouth's matrix, scaled up by 8, so code that reads
        // it finds the egg where it is drawn.
        position = {m.m[3][0] << 3, m.m[3][1] << 3, m.m[3][2] << 3};
        model.transform = m;
        return;
    }
    Mtx43::LoadTranslation(&model.transform, position.x >> 3, (position.y + 20 * kOne) >> 3, position.z >> 3);
    Mtx43::RotateZYX(&model.transform, rotation[0], rotation[1], rotation[2]);
}

void DinnetEgg::UpdateShadow() {
    Player* o = owner.get();
    // The shadow is drawn only for an egg with an owner and a non-zero trail index that is outside
    // the mouth.
    if (!o || egg_owner_view(o).trailIndex == 0 || (actorFlags & kInMouth)) return;
    dBgCh_Gnd ground;
    Vec3 from = position;
    from.y += 40 * kOne;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    // With no ground below, the floor is taken 40.0 above the egg; the height is then negative and
    // is raised to 1.0.
    const fx32 floor = dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
    fx32 h = position.y - floor;
    if (h < kOne) h = kOne;
    // The size shrinks from 80.0 with height: at 320.0 it loses 30.0 and is 50.0, and it does not
    // go below 10.0.
    fx32 size = 0x50000 - fx32((s64(h) * 0x180) >> 12);
    if (size < 0xA000) size = 0xA000;
    Mtx43::LoadTranslation(&shadowMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
    dActor_c::UpdateShadow(this, &shadow, &shadowMatrix, size, h + 40 * kOne, 15);
}

// The owner the laying player sets.
void egg_owner_set(dActor_c* egg, void* player) {
    // A null pointer or an actor of another kind is ignored, so the cast is made only for an egg.
    if (egg && egg->profileId == kDinnetEggId) static_cast<DinnetEgg*>(egg)->owner = static_cast<Player*>(player);
}

Model* model_member(DinnetEgg* self) { return &self->model; }

// The egg's record the shared break reads: a unit of its own, so that a test
// with records of its own can stand in for it without the egg's class.
bool dinnet_egg_record(dActor_c* egg, EggRecord* out) {
    // On false the output is left untouched. On success it holds pointers into the egg's own
    // fields, so writes through them change the egg and they last only as long as it does.
    if (!egg || egg->profileId != kDinnetEggId) return false;
    auto* e = static_cast<DinnetEgg*>(egg);
    *out = {&e->variantBits, &e->stage, e->rewarded, &e->slotIndex, &e->broken, e->owner.get()};
    return true;
}
