// The burrowing mole: its turns within its hole set, the emerge, throw, duck
// and hide, its defeats and the group's reward; and the rock it throws.
#include "src/actors/castle/tunno_mole.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/process_create.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

// Drives a mole through states in which the holder of the turn surfaces, throws or ducks, hides,
// and then passes the turn to a partner of its hole set. Play sets an animation and the next state
// together, and the routines move on when that animation ends. Behavior runs the state first, then
// acts on the cylinder's hits, then clears them and registers the cylinder again. Partners are
// held as ids and looked up afresh, both for the turn and for the shared defeat count behind the
// reward. The thrown rock is a separate actor that breaks into two small copies of itself.
constexpr fx32 kOne = 0x1000, kCylRadius = 0x50000, kCylHeight = 0x64000, kUpHeight = 0x50000;
constexpr u32 kCylFlags = 0x200000, kCylAttack = 0x66FE0, kTouched = 0x400000, kStompBit = 0x10;
constexpr u32 kCylDisabled = 0x1, kDrawn = 0x10000000;
// Fixed point with twelve fraction bits: 1500.0, 250.0, 1000.0 and 500.0.
constexpr fx32 kNotice = 0x5DC000, kTooClose = 0xFA000, kThrowFar = 0x3E8000, kDuckNear = 0x1F4000;
constexpr fx32 kHand = 0x50000, kHandUp = 0xA000, kRockSpeed = 0x1E000, kRockRiseCap = 0x258000, kRockRise = 0x4000;
constexpr fx32 kStompBounce = 0x28000, kHurtSpeed = 0xC000, kPuffDrop = 0x50000, kRewardAbove = 0x64000;
constexpr fx32 kRockSize = 0x1E000, kRockGravity = -0x2000, kRockLowest = -0x3C000, kFragmentRise = 0x5000;
constexpr u16 kFacing = 0x3FFF, kThrowTurn = 0x400;
constexpr u32 kEmergeSound = 278, kThrowSound = 210, kDefeatSound = 213, kStompSound = 29;
constexpr u32 kDust = 41, kHideEffect = 42, kHideEffectHigh = 43;
constexpr u16 kNoSlot = 0xFFFF;
enum Anim : u32 { kAnimHide = 1, kAnimDuck, kAnimEmerge, kAnimThrow };

SharedFilePtr* file(u32 n) { return UnitModule<TunnoMole_row>::use(n); }

// The cylinder's height at a frame of the emerge or the hide, from the
// module's tables (whole units; a frame past a table's end, or no table,
// reads 0).
fx32 height_of(DataTable<const u8> t, u32 frame) { return frame < t.count ? fx32(t.rows[frame]) * kOne : 0; }
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
u32 random_byte() { return RandomStep(&game_random_word()) >> 8; }

bool in_front(const dActor_c* a, const Player* p) {
    // The wrap to 16 bits keeps the difference right across zero: a bearing of 0x0100 against a
    // yaw of 0xFF00 gives 0x0200. The test accepts just under a quarter turn to either side.
    const s16 off = s16(u16(u16(Vec3_HorzAngle(&a->position, &p->position)) - a->rotation[1]));
    return off > -s32(kFacing) && off < s32(kFacing);
}

// The cylinder carries bit 0x2 while the closest player has the protective
// power (its texture form).
void mark_by_closest_player(dActor_c* a, dCc_c& cylinder) {
    constexpr u32 kProtected = 0x2;
    cylinder.kind &= ~kProtected;
    if (Player* p = a->ClosestPlayer(); p && p->mTextureForm) cylinder.kind |= kProtected;
}

// The model's matrix at the actor (turned by its yaw), then the cylinder
// cleared of its hits and registered for the frame.
void place_and_register(const dActor_c* a, Matrix4x3& mx, dCc_c& cylinder) {
    Mtx43::LoadRotationY(&mx, a->rotation[1]);
    mx.m[3][0] = a->position.x >> 3;
    mx.m[3][1] = a->position.y >> 3;
    mx.m[3][2] = a->position.z >> 3;
    // The hits are lost here, so a caller must have acted on them first.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
}

// Collision and drawing are switched together, so a mole that is not drawn has its cylinder
// disabled too.
void enable(TunnoMole* m, bool on) {
    if (on) {
        m->cylinder.kind &= ~kCylDisabled;
        m->actorFlags |= kDrawn;
    } else {
        m->cylinder.kind |= kCylDisabled;
        m->actorFlags &= ~kDrawn;
    }
}

}  // namespace

void tunno_mole_record_wrong(u32 state, const StateMemberFn& record, u32 rom_word) {
    fatal("FATAL: TunnoMole state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n", state,
          record.function, s32(record.adjustment), rom_word);
}

// Returns null for an index out of range, an empty id, or a partner that is gone or dying, so
// neither the turn nor the defeat count relies on a dead mole.
TunnoMole* TunnoMole::Partner(u32 k) const {
    if (k >= partnerCount || !partners[k]) return nullptr;
    dActor_c* a = dActor_c::FindWithUniqueId(partners[k]);
    if (!a || a->profileId != kProfileTunnoMole || a->shouldBeKilled || a->state == kProcessDying) return nullptr;
    return static_cast<TunnoMole*>(a);
}

void TunnoMole::Play(u32 anim, bool hold, u8 next) {
    // The state changes even when the animation was not loaded; the mole then goes on with the
    // animation it already has.
    state = next;
    if (!(filesHeld & (1u << anim))) return;
    if (void* data = file(anim) ? file(anim)->data.get() : nullptr)
        body.ModelAnim::SetAnim(data, hold ? kAnimHold : 0, kOne, 0);
}

s32 TunnoMole::InitResources() {
    // A missing animation is tolerated and leaves its bit clear, while a missing model (file 0)
    // makes the start fail. File 5 is the rock's model, which the mole also holds.
    for (u32 n = kAnimHide; n <= kAnimThrow; ++n)
        if (SharedFilePtr* f = file(n); f && SharedFilePtr::LoadBCA(f)) filesHeld |= u8(1u << n);
    if (SharedFilePtr* f = file(5); f && SharedFilePtr::LoadBMD(f)) filesHeld |= 0x20;
    SharedFilePtr* model = file(0);
    void* data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!data) return 0;
    filesHeld |= 1;
    if (!body.Model::DoSetFile(data, 1, -1)) return 0;
    Play(kAnimEmerge, false, kMoleGather);
    dCcAc_c::Init(&cylinder, this, kCylRadius, kCylHeight, kCylFlags, kCylAttack);
    // A param of 0x132 gives group 2, hole set 3 and the turn at the start. A mole of a group
    // without bit 0x100 has to wait until a partner passes it the turn.
    group = u8(param & 0xF);
    holeSet = u8((param >> 4) & 0xF);
    hasTurn = group == 0 || (param & 0x100) ? 1 : 0;
    for (u32& p : partners) p = 0;
    partnerCount = 0;
    dust = 0;
    return 1;
}

s32 TunnoMole::CleanupResources() {
    // Bit n stands for file n, so just the files that did load are released.
    for (u32 n = 0; n < 6; ++n)
        if ((filesHeld & (1u << n)) && file(n)) SharedFilePtr::Release(file(n));
    filesHeld = 0;
    return 1;
}

s32 TunnoMole::Behavior() {
    mark_by_closest_player(this, cylinder);
    TunnoMole_row::states::RunState(this);
    // Runs after the state routine, so a defeat overrides the state chosen in this tick.
    HandleHits();
    place_and_register(this, body.transform, cylinder);
    return 1;
}

s32 TunnoMole::Render() {
    if ((filesHeld & 1) && (actorFlags & kDrawn)) body.ModelAnim::Render(nullptr);
    return 1;
}

void TunnoMole::GatherPartners() {
    enable(this, false);
    if (group != 0)
        for (dActor_c* a = dActor_c::FindWithActorId(kProfileTunnoMole, nullptr);
             a && partnerCount < kMolePartners; a = dActor_c::FindWithActorId(kProfileTunnoMole, a)) {
            auto* other = static_cast<TunnoMole*>(a);
            // Partners are matched by hole set, not by group number. The search also finds this
            // mole, hence the self test, and it stops once the array is full.
            if (other != this && other->holeSet == holeSet) partners[partnerCount++] = other->serialId;
        }
    state = kMoleUnderground;
}

void TunnoMole::Underground() {
    Player* p = ClosestPlayer();
    if (!p) return;
    const fx32 d = Vec3::HorzDist(&position, &p->position);
    if (d >= kNotice || !hasTurn) return;
    // The mole surfaces only between 250.0 and 1500.0. Nearer than that it stays down and offers
    // its turn to a partner; a lone mole keeps the turn and tries again next tick.
    if (d < kTooClose) {
        PassTurn();
        return;
    }
    Play(kAnimEmerge, true, kMoleEmerge);
    enable(this, true);
    rotation[1] = motionAngle[1] = u16(Vec3_HorzAngle(&position, &p->position));
    Sound::PlayBank3(kEmergeSound, &position.x);
}

void TunnoMole::Emerge() {
    body.anim.Advance();
    const u32 n = Frame();
    if (n == 6) enable(this, true);
    // The cylinder grows with the mole: height 0 before frame 6, the table's value up to frame 25,
    // then 80.0.
    if (n >= 6 && n <= 25) {
        cylinder.height = height_of(data_table<const u8>("castle.tunno_mole.emerge_heights"), n);
        dust = dPa_c::SpawnOrMove(dust, kDust, position.x, position.y, position.z, nullptr, nullptr);
    } else {
        cylinder.height = n >= 26 ? kUpHeight : 0;
    }
    if (!body.anim.IsAtEnd()) return;
    // Forgetting the handle makes the next emerge start its own dust rather than move this one.
    dust = 0;
    Player* p = ClosestPlayer();
    // Group 2 picks one of three actions at random, wherever the player is. Other moles throw only
    // when the player is in front, and otherwise duck.
    if (group == 2) {
        const u32 pick = random_byte() % 3;
        if (pick == 0) Play(kAnimThrow, true, kMoleThrow);
        else if (pick == 1) Play(kAnimDuck, true, kMoleDuck);
        else Play(kAnimHide, true, kMoleHide);
    } else if (p && in_front(this, p)) {
        Play(kAnimThrow, true, kMoleThrow);
    } else {
        Play(kAnimDuck, true, kMoleDuck);
    }
}

void TunnoMole::Throw() {
    // Asked before Advance, since it concerns the coming step; the rock leaves in the one tick
    // that crosses frame 10.
    const bool passes = body.anim.WillPassFrame(10);
    body.anim.Advance();
    Player* p = ClosestPlayer();
    if (passes) {
        // The hand lies a quarter turn from the facing, 80.0 out and 10.0 up.
        const u16 side = u16(rotation[1] - 0x4000);
        const Vec3 at{position.x + mul(sin_of(side), kHand), position.y + kHandUp,
                      position.z + mul(cos_of(side), kHand)};
        const u16 rot[3] = {rotation[0], u16(rotation[1] + kThrowTurn), rotation[2]};
        if (fBase_c* f = Actor::Spawn(kProfileTunnoMoleRock, 0, &at, rot, area, kNoSlot)) {
            auto* rock = static_cast<TunnoMoleRock*>(static_cast<dActor_c*>(f));
            // Farther players get a higher throw: 500.0 gives a rise of 500 / 25 + 4 = 24.0, and
            // the cap at 600.0 limits it to 28.0. Without a player the rise is 4.0.
            fx32 d = p ? Vec3::HorzDist(&position, &p->position) : 0;
            if (d > kRockRiseCap) d = kRockRiseCap;
            rock->horzSpeed = kRockSpeed;
            rock->velocity.x = rock->velocity.z = 0;
            rock->velocity.y = d / 25 + kRockRise;
            rock->motionAngle[1] = rot[1];
        }
        Sound::PlayBank3(kThrowSound, &position.x);
    }
    if (!body.anim.IsAtEnd()) return;
    // A player nearer than 1000.0 sends the mole straight to hiding; otherwise it ducks first.
    if (!p || Vec3::HorzDist(&position, &p->position) >= kThrowFar) Play(kAnimDuck, true, kMoleDuck);
    else Play(kAnimHide, true, kMoleHide);
}

// Ducking leads to hiding in either case; a player in front and within 500.0 just brings it on
// sooner.
void TunnoMole::Duck() {
    body.anim.Advance();
    if (body.anim.IsAtEnd()) {
        Play(kAnimHide, true, kMoleHide);
        return;
    }
    Player* p = ClosestPlayer();
    if (p && Vec3::HorzDist(&position, &p->position) < kDuckNear && in_front(this, p))
        Play(kAnimHide, true, kMoleHide);
}

void TunnoMole::Hide() {
    body.anim.Advance();
    const u32 n = Frame();
    // From frame 15 the mole can be neither seen nor hit, although the animation runs on to its
    // end before the turn passes.
    if (n >= 15) enable(this, false);
    if (n == 15) {
        dPa_c::Spawn(kHideEffect, position.x, position.y, position.z);
        dPa_c::Spawn(kHideEffectHigh, position.x, position.y + 0x1E000, position.z);
    }
    cylinder.height = height_of(data_table<const u8>("castle.tunno_mole.hide_heights"), n);
    if (!body.anim.IsAtEnd()) return;
    state = kMoleUnderground;
    PassTurn();
}

// A lone mole keeps its turn. A mole of a group gives it to a random living
// partner that lacks it; with no such partner it keeps the turn.
void TunnoMole::PassTurn() {
    if (group == 0) return;
    bool any = false;
    // This check lets the loop below end: that loop draws until it meets a living partner without
    // the turn, and would spin forever if there were none. It also rules out a partnerCount of
    // zero in the modulo.
    for (u32 k = 0; k < partnerCount; ++k)
        if (TunnoMole* o = Partner(k); o && !o->hasTurn) any = true;
    if (!any) return;
    hasTurn = 0;
    for (;;) {
        TunnoMole* o = Partner(random_byte() % partnerCount);
        if (o && !o->hasTurn) {
            o->hasTurn = 1;
            return;
        }
    }
}

void TunnoMole::Defeat() {
    Play(kAnimEmerge, true, kMoleUnderground);
    enable(this, false);
    // Saved before it is cleared, because the puff's position depends on it.
    const fx32 height = cylinder.height;
    cylinder.height = 0;
    Sound::PlayBank3(kDefeatSound, &position.x);
    // The smoke puff (effects 290 and 291) where the mole's top was.
    const Vec3 puff{position.x, position.y + height - kPuffDrop, position.z};
    dPa_c::Spawn(290, puff.x, puff.y, puff.z);
    dPa_c::Spawn(291, puff.x, puff.y, puff.z);
    PassTurn();
    // The sum covers this mole and its living partners before this defeat is counted. With 3 here
    // and 2 on each of two partners it is 7, so this eighth defeat brings the mushroom.
    u32 sum = defeats;
    for (u32 k = 0; k < partnerCount; ++k)
        if (TunnoMole* o = Partner(k)) sum += o->defeats;
    if (sum < 7) {
        ++defeats;
    } else if (sum == 7) {
        const Vec3 at{position.x, position.y + kRewardAbove, position.z};
        Actor::Spawn(kProfileOneUp, 0, &at, nullptr, area, kNoSlot);
        defeats = kMoleRewarded;
    }
}

void TunnoMole::HandleHits() {
    const u32 hits = cylinder.hitFlags;
    if (!hits) return;
    dActor_c* a = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    // When the hitting actor no longer exists, the hit is dropped.
    if (!a) return;
    // Tested before the touch, so a player whose attack also touches the mole defeats it and is
    // not hurt.
    if (hits & kCylAttack) {
        Defeat();
        return;
    }
    if (!(hits & kTouched) || a->profileId != kPlayerProfile) return;
    auto* p = static_cast<Player*>(a);
    // This way of defeating the mole comes before CanBeHurt, so it also works while the player
    // cannot be hurt.
    if (dCc_c::CanHit(this, &cylinder, p, p->mAirborne)) {
        Defeat();
        Player_StompBounce(p, kStompBounce);
        return;
    }
    if (!p->CanBeHurt()) return;
    // Without bit 0x10 a touch hurts the player; with it the mole is defeated and the player gets
    // the chain bonus.
    if (!(hits & kStompBit)) {
        p->Hurt(&position, 2, kHurtSpeed, 1, 0, 1);
    } else {
        Sound::PlayBank3(kStompSound, &position.x);
        p->AwardChainBonus();
        Defeat();
    }
}

// ---- The rock ----

s32 TunnoMoleRock::InitResources() {
    SharedFilePtr* f = file(5);
    void* data = f ? SharedFilePtr::LoadBMD(f) : nullptr;
    if (!data) return 0;
    // Set before the model is attached, so the file is still given back if that step fails.
    fileHeld = 1;
    if (!model.Model::DoSetFile(data, 1, -1)) return 0;
    dCcAc_c::Init(&cylinder, this, kRockSize, kRockSize, 0x200004, 0);
    small = u8(param & 1);
    dBgCh_Actr::Setup(&checker, this, kRockSize, kRockSize, 0, 0);
    gravity = kRockGravity;
    terminalVelocity = kRockLowest;
    // A small rock is drawn at half size, but its cylinder and checker keep the full kRockSize set
    // above.
    const fx32 s = small ? 0x800 : kOne;
    classVector = {s, s, s};
    return 1;
}

s32 TunnoMoleRock::CleanupResources() {
    if (fileHeld && file(5)) SharedFilePtr::Release(file(5));
    fileHeld = 0;
    return 1;
}

s32 TunnoMoleRock::Behavior() {
    mark_by_closest_player(this, cylinder);
    if (cylinder.hitFlags & kTouched) {
        dActor_c* a = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        if (a && a->profileId == kPlayerProfile && static_cast<Player*>(a)->CanBeHurt())
            static_cast<Player*>(a)->Hurt(&position, 1, kHurtSpeed, 1, 0, 1);
    }
    // These contacts come from the UpdateBgCheck of an earlier tick, since this tick's move and
    // check follow below.
    if (checker.IsOnGround() || checker.HasContact()) {
        if (!small)
            for (int k = 0; k < 2; ++k) {
                const u16 rot[3] = {0, u16(random_byte()), 0};
                // Parameter 1 makes the pieces small, and a small rock does not split, so the
                // breaking stops after one generation.
                if (fBase_c* f = Actor::Spawn(kProfileTunnoMoleRock, 1, &position, rot, area, kNoSlot)) {
                    auto* s = static_cast<TunnoMoleRock*>(static_cast<dActor_c*>(f));
                    s->motionAngle[1] = rot[1];
                    s->horzSpeed = horzSpeed / 2;
                    s->velocity.x = s->velocity.z = 0;
                    s->velocity.y = kFragmentRise;
                }
            }
        // The rest of the routine still runs, so the rock moves and registers its cylinder once
        // more in this tick.
        MarkForDestruction();
    }
    Move(nullptr);
    UpdateBgCheck(&checker, 0);
    // Comes after the move and the ground check, so the model's matrix uses the position they
    // leave.
    place_and_register(this, model.transform, cylinder);
    return 1;
}

s32 TunnoMoleRock::Render() {
    if (fileHeld) Model::Render(&model, &classVector.x);
    return 1;
}

