// Dinnet's tongue (ST_TONGUE): the reach and what it catches, pulling back,
// holding, spitting and throwing an egg; the caught player's side (caught,
// swallowed, spat out) and the tongue's small routines.
#include "hosting/seats/slots.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/files/shared_file.h"
#include "src/models/bmd.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

enum TongueStep : u8 {
    kReaching = 0,
    kPulling = 1,
    kRetracting = 2,
    kHolding = 3,
    kSpittingOut = 4,
    kSpitting = 5,
    kThrowingEgg = 6,
};

constexpr u16 kTongueFlag = 0x200;
constexpr fx32 kTongueSpeedTop = 0x1C000;
constexpr u8 kPowerSpits = 2;
constexpr u16 kSpitTimer = 30, kRetractTimer = 10, kPickupBlock = 90;
constexpr u32 kOnTongue = 0x20000, kInMouth = 0x40000, kSpat = 0x80000, kTongueMarks = 0xE0000;
constexpr u32 kNotGrabbable = 0x60000;
constexpr u32 kCarriedFlag = 0x100, kHeldFlag = 0x4000, kThrownFlag = 0x400;
constexpr s32 kAnswerHold = 4, kAnswerSpit = 2, kAnswerRetongue = 3, kAnswerEgg = 5;
constexpr u16 kProfileCap = 269, kProfilePowerFlower = 306;
constexpr u16 kCapHoldTimer = 12, kHoldTimer = 8;
constexpr u32 kPlayerBusy = 0x1000;
constexpr u32 kColliderKeeps = 2;
constexpr u32 kSpitAttack = 0x40000;
constexpr fx32 kSpitAhead = 64 * 4096, kSpitRise = 0x37000;
constexpr fx32 kCaughtAnimSpeed = 0x3000;
constexpr fx32 kSpatSpeed = 0x18000, kSpatIntoWall = 0x8000;
constexpr fx32 kSpatFrom = 50 * 4096, kSpatReach = 80 * 4096;
constexpr u8 kSpatAlpha = 31;
constexpr u16 kSpatTimer = 4;
constexpr u16 kSwallowTimer = 90;
constexpr fx32 kCapAbove = 100 * 4096;
constexpr fx32 kThrowAheadSpeed = 0x30000, kThrowAheadRise = 0x10000;
constexpr fx32 kMarkUp = 50 * 4096, kMarkToward = 50 * 4096;
constexpr int kTipJoint = 3;
// The tongue animations of the game's data: pulling back empty, with a catch,
// spitting.
constexpr u32 kTongueAnimSpit = 2;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

// Dinnet's animated head part, which carries the tongue.
ModelAnim* tongue_model(Player* p) { return static_cast<ModelAnim*>(p->mHeadModels[kDinnet].get()); }
fx32 tongue_frame(Player* p) {
    const ModelAnim* t = tongue_model(p);
    return t ? t->anim.frame : 0;
}

// The tongue's tip in the world: the tip joint through the body's matrix.
Vec3 tongue_tip(Player* p) {
    ModelAnim* t = tongue_model(p);
    // A head file with fewer joints has no tip to read.
    const auto* file = t ? reinterpret_cast<const BmdHeader*>(t->data.file.get()) : nullptr;
    if (!t || !t->data.matrices || !file || file->bone_count <= kTipJoint) return p->position;
    const Matrix4x3& joint = t->data.matrices[kTipJoint];
    const Vec3 local{joint.m[3][0], joint.m[3][1], joint.m[3][2]};
    Vec3 out;
    const ModelAnim* b = body(p);
    Vec3::MulMtx43(&local, b ? &b->transform : &t->transform, &out);
    return {out.x << 3, out.y << 3, out.z << 3};
}

void bends_relax(Player* p) {
    for (s16& b : p->mTongueBend) ApproachLinearShort(&b, 0, 512);
}

s32 leave_tongue(Player* p) {
    Player::ChangeState(p, p->mAirborne ? ST_FALL : ST_WALK);
    return 1;
}

// The tongue model plays one of the tongue animations of the game's data.
void tongue_anim_set(Player* p, u32 entry, fx32 speed) {
    const TongueAnimPair* pairs = data_binding<const TongueAnimPair>("player.tongue_anims");
    ModelAnim* t = tongue_model(p);
    if (!pairs || !t || entry >= kTongueAnims || !pairs[entry].tongueAnim) return;
    if (void* file = pairs[entry].tongueAnim->data.get()) ModelAnim::SetAnim(t, file, kAnimHold, speed, 0);
}

s32 step_pulling(Player* p) {
    bends_relax(p);
    dActor_c* held = p->mHeldObj;
    if (held && (held->actorFlags & kOnTongue)) held->position = tongue_tip(p);
    if (held && anim_passes(p, 10)) {
        held->position = p->position;
        if (Player* victim = as_player(held)) {
            victim->actorFlags &= ~kOnTongue;
            if (!Player::SwallowCaught(p, victim)) Player::DropHeld(p);
        } else {
            held->actorFlags = (held->actorFlags | kInMouth) & ~kOnTongue;
            const s32 answer = slot_call<slot::OnDinnetTryEat>(held, p);
            if (answer == kAnswerHold || answer == kAnswerSpit) {
                p->mStep = kHolding;
                p->mTimer = held->profileId == kProfileCap ? kCapHoldTimer : kHoldTimer;
                p->mTongueHold = 1;
                return 0;
            }
        }
    }
    held = p->mHeldObj;
    if (held && anim_passes(p, 12) && slot_call<slot::OnDinnetTryEat>(held, p) == kAnswerEgg) {
        if (held->profileId == kProfilePowerFlower) Player::EatPowerFlower(p);
        slot_call<slot::OnTurnIntoEgg>(held, p);
        p->mHeldObj = nullptr;
        p->mSpitCount = 1;
    }
    if (!anim_ended(p)) return 0;
    held = p->mHeldObj;
    if (held && slot_call<slot::OnDinnetTryEat>(held, p) == kAnswerRetongue) {
        Player::ChangeState(p, ST_TONGUE);
        return 1;
    }
    // What is still on the tongue may take the frame over (a player not yet
    // in the mouth is caught again).
    if (Player::HandleTongueHeld(p)) return 1;
    p->mAreaTimer = kPickupBlock;
    return leave_tongue(p);
}

s32 step_spitting_out(Player* p) {
    if (anim_passes(p, 3)) tongue_anim_set(p, kTongueAnimSpit, kOne);
    if (anim_passes(p, 4))
        if (dActor_c* held = p->mHeldObj) {
            if (Player* victim = as_player(held)) {
                Player::SpitOutCaught(victim);
                victim->actorFlags &= ~2u;
            } else {
                held->actorFlags = (held->actorFlags | kSpat) & ~kInMouth;
            }
            p->mHeldObj = nullptr;
            voice(p, 255);
        }
    if (anim_ended(p)) {
        Player::ChangeState(p, ST_WALK);
        return 1;
    }
    return 0;
}

s32 step_spitting(Player* p) {
    if (p->mTimer && tongue_frame(p) >= 4 * kOne) {
        const Vec3 at = ahead(p->position, p->rotation[1], kSpitAhead, kSpitRise);
        const s16 axis[3] = {0, s16(p->rotation[1]), 0};
        p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, 316, at.x, at.y, at.z, axis, nullptr);
        p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, 317, at.x, at.y, at.z, axis, nullptr);
        Player::SpitCollider(p);
        dCc_c::ClearHits(&p->mAttackCyl);
        dCc_c::Register(&p->mAttackCyl);
        if (p->mTimer == 1 && !p->mHeldObj) tongue_anim_set(p, 0, kOne);
    }
    if (anim_ended(p)) {
        Player::ChangeState(p, ST_WALK);
        return 1;
    }
    return 0;
}

s32 step_throwing_egg(Player* p) {
    if (dActor_c* egg = p->mCarriedPlayer) ApproachAngle(&p->rotation[1], egg->rotation[1], 4, 8192, 16);
    p->motionAngle[1] = p->rotation[1];
    if (anim_passes(p, 6)) {
        Player::ThrowCarriedAhead(p);
        voice(p, 258);
    }
    if (anim_ended(p)) {
        Player::ChangeState(p, ST_WALK);
        return 1;
    }
    return 0;
}

}  // namespace

void Player::ResetTongueBend(Player* p) {
    p->mTongueBend[0] = p->mTongueBend[1] = 0;
    p->mTongueWords[0] = p->mTongueWords[1] = 0;
    p->mTongueActive = 0;
}

void Player::EndTongueHold(Player* p) {
    p->mTongueHold = 0;
    if (ModelAnim* t = tongue_model(p)) t->anim.frame = 0;
}

void Player::TongueAnim(Player* p, u32 k) {
    if (k == 2) {
        anim_once(p, 108, -kOne, from_current(p));
        if (ModelAnim* t = tongue_model(p)) t->anim.speed = -kOne;
        p->mTimer = kRetractTimer;
        p->mStep = kRetracting;
        return;
    }
    const s32 f = BodyFrame(p);
    const TongueAnimPair* pairs = data_binding<const TongueAnimPair>("player.tongue_anims");
    if (pairs && k < kTongueAnims) anim_once(p, pairs[k].bodyAnim);
    if (!p->mTongueHold) tongue_anim_set(p, k, kOne);
    if (k == 1) {
        const auto frames = data_table<const u8[2]>("player.tongue_pull_frames");
        if (f >= 0 && u32(f) < frames.count) {
            if (ModelAnim* b = body(p)) b->anim.frame = s32(frames[u32(f)][0]) << 12;
            if (ModelAnim* t = tongue_model(p)) t->anim.frame = s32(frames[u32(f)][1]) << 12;
        }
    }
    p->mStep = kPulling;
}

s32 Player::TongueGrab(Player* p, dActor_c* actor) {
    if (actor->actorFlags & kNotGrabbable) return 0;
    actor->actorFlags |= kOnTongue;
    if (Player* victim = as_player(actor)) LinkCarrier(victim, p);
    p->mHeldObj = actor;
    TongueAnim(p, 1);
    return 1;
}

s32 Player::EnterCaught(Player* victim, Player* catcher) {
    if (LiveLink(victim->mCarrier.get(), victim->mCarrierId)) return 0;
    LinkCarrier(victim, catcher);
    anim_loop(victim, 63, kCaughtAnimSpeed);
    victim->mStep = 0;
    ChangeState(victim, ST_CARRIED);
    return 1;
}

s32 Player::TongueCatchPlayer(Player* p, Player* victim) {
    if (!CanBeHurt(victim) || victim->mHeldObj) return 0;
    if (victim->mCharacter == CurrentCharacter(victim)) {
        if (!EnterCaught(victim, p)) return 0;
        victim->actorFlags |= kOnTongue;
        p->mHeldObj = victim;
        TongueAnim(p, 1);
    } else {
        const Vec3 above{p->position.x, p->position.y + kCapAbove, p->position.z};
        const u32 param = u32(CurrentCharacter(victim)) * 256 + 5;
        fBase_c* cap = Actor::Spawn(kProfileCap, param, &above, p->rotation, p->area, 0xFFFF);
        if (!cap) return 0;
        TongueGrab(p, static_cast<dActor_c*>(cap));
        BeginCharacterChange(victim, victim->mCharacter, 0);
    }
    p->mPickupMark = 1;
    return 1;
}

s32 Player::SwallowCaught(Player*, Player* victim) {
    if (IsInState(victim, ST_CARRIED)) {
        victim->mStep = 1;
        victim->mTimer = kSwallowTimer;
        victim->mAlpha = 0;
        return 1;
    }
    LinkCarrier(victim, nullptr);
    ChangeState(victim, ST_WALK);
    return 0;
}

s32 Player::SpitOutCaught(Player* victim) {
    if (!IsInState(victim, ST_CARRIED)) return 0;
    // A holder that has gone lets go where the player is.
    Player* catcher = LiveLink(victim->mCarrier.get(), victim->mCarrierId);
    anim_once(victim, 86);
    if (catcher)
        for (int i = 0; i < 3; ++i) victim->rotation[i] = catcher->rotation[i];
    victim->motionAngle[1] = victim->rotation[1];
    victim->horzSpeed = kSpatSpeed;
    victim->velocity.y = kSpatSpeed;
    const Vec3 base = catcher ? catcher->position : victim->position;
    const u16 facing = catcher ? catcher->rotation[1] : victim->rotation[1];
    const Vec3 from{base.x, base.y + kSpatFrom, base.z};
    const Vec3 to = ahead(from, facing, kSpatReach);
    dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &from, &to, victim);
    if (dBgCh_Lin::Check(&line)) {
        victim->position = line.hitPoint;
        victim->horzSpeed = kSpatIntoWall;
    } else {
        victim->position = to;
    }
    victim->mBodyCyl.kind &= ~2u;
    victim->mAlpha = kSpatAlpha;
    victim->mStep = 2;
    victim->mTimer = kSpatTimer;
    victim->mHurtReact = 1;
    LinkCarrier(victim, nullptr);
    return 1;
}

void Player::SpitCollider(Player* p) {
    const bool even = (p->mTimer & 1) == 0;
    if (p->mGiantForm) {
        if (even) set_attack_cylinder(p, {0, 0x80000, 0x1C0000}, 0x80000, 0x100000, kSpitAttack);
        else set_attack_cylinder(p, {0, 0x80000, 0xC0000}, 0x80000, 0x80000, kSpitAttack);
    } else {
        if (even) set_attack_cylinder(p, {0, 0x28000, 0x10E000}, 0x50000, 0x50000, kSpitAttack);
        else set_attack_cylinder(p, {0, 0x28000, 0x87000}, 0x3C000, 0x28000, kSpitAttack);
    }
}

s32 Player::ThrowCarriedAhead(Player* p) {
    dActor_c* a = p->mCarriedPlayer;
    if (!a) return 0;
    a->actorFlags = (a->actorFlags & ~(kHeldFlag | kCarriedFlag)) | kThrownFlag;
    if (Player* held = as_player(a)) LetGoWithVelocity(held, kThrowAheadSpeed, kThrowAheadRise, p->rotation[1]);
    LinkCarried(p, nullptr);
    return 1;
}

s32 Player::TongueReach(Player* p) {
    if (p->mChangePhase || (p->mStateFlags & kPlayerBusy)) return 0;
    const u16 facing = p->rotation[1];
    p->rotation[1] = u16(facing + p->mTongueBend[0]);
    s32 ended = 0;
    if (TongueWallCheck(p)) {
        TongueAnim(p, 2);
        ended = 1;
    } else if (!p->mHeldObj) {
        dActor_c* hit = dActor_c::FindWithUniqueId(p->mAttackCyl.hitOwnerId);
        if (hit && hit != p && !p->mChangePhase) {
            const s32 answer = slot_call<slot::OnDinnetTryEat>(hit, p);
            if (answer) {
                s32 kept = 0;
                if (Player* other = as_player(hit)) {
                    if (CurrentCharacter(other) != kDinnet) {
                        const u16 toward = u16(Vec3_HorzAngle(&other->position, &p->position));
                        const Vec3 at = ahead(other->position, toward, kMarkToward, kMarkUp);
                        const s16 axis[3] = {0, s16(toward), 0};
                        dPa_c::SpawnOrMove(0, 318, at.x, at.y, at.z, axis, nullptr);
                        dPa_c::SpawnOrMove(0, 319, at.x, at.y, at.z, axis, nullptr);
                    } else {
                        kept = TongueCatchPlayer(p, other);
                    }
                } else {
                    kept = TongueGrab(p, hit);
                    if (kept && answer == kAnswerHold) p->mPickupMark = 1;
                }
                if (kept) {
                    ended = 1;
                } else if (!(p->mAttackCyl.hitFlags & kColliderKeeps)) {
                    TongueAnim(p, 2);
                    voice(p, 254);
                    ended = 1;
                }
            }
        }
    }
    p->rotation[1] = facing;
    if (ended) return 1;
    TongueTipAreaCheck(p);
    dCc_c::ClearHits(&p->mAttackCyl);
    dCc_c::Register(&p->mAttackCyl);
    return 0;
}

namespace player_states {

s32 TongueInit(Player* p) {
    p->mStateFlags |= kTongueFlag;
    p->mEggKind = 0;
    p->mHoldMarker = 0;
    if (p->mMouthPowerTimer) p->mSpitCount = kPowerSpits;
    if (p->horzSpeed > kTongueSpeedTop) p->horzSpeed = kTongueSpeedTop;
    if (dActor_c* egg = p->mEggs[0]) {
        anim_once(p, 48);
        p->mStep = kThrowingEgg;
        Player::LinkCarried(p, egg);
        egg->actorFlags |= kCarriedFlag;
        TarrakShell::ReleaseRider(egg);
        for (int i = 0; i + 1 < 5; ++i) p->mEggs[i] = p->mEggs[i + 1];
        p->mEggs[4] = nullptr;
    } else if (p->mSpitCount > 0) {
        anim_once(p, 109);
        --p->mSpitCount;
        p->mTimer = kSpitTimer;
        p->mStep = kSpitting;
        voice(p, 257);
    } else if (p->mHeldObj) {
        anim_once(p, 109);
        p->mStep = kSpittingOut;
    } else {
        anim_once(p, 108);
        if (p->mTongueHold) Player::EndTongueHold(p);
        p->mStep = kReaching;
        p->mReachDone = 0;
        dCc_c::ClearHits(&p->mAttackCyl);
        Player::FindTongueTarget(p);
        voice(p, 252);
    }
    return 1;
}

s32 TongueMain(Player* p) {
    if (!p->mAirborne) ApproachLinear(&p->horzSpeed, 0, kOne);
    const u8 step = p->mStep;
    s32 changed = 0;
    switch (step) {
    case kReaching:
        if (!p->mReachDone) {
            if (ModelAnim* b = body(p)) b->anim.frame = tongue_frame(p) & ~0xFFF;
            p->mReachDone = 1;
        }
        if (!Player::TongueReach(p) && anim_ended(p)) Player::TongueAnim(p, 0);
        break;
    case kPulling: changed = step_pulling(p); break;
    case kRetracting:
        bends_relax(p);
        if (p->mTimer == 0 && tongue_frame(p) <= 0) changed = leave_tongue(p);
        break;
    case kHolding:
        if (p->mTimer == 0) {
            if (p->mHeldObj) Player::FinishEating(p);
            else Player::ChangeState(p, p->mInWater ? ST_SWIM : ST_WALK);
            changed = 1;
        }
        break;
    case kSpittingOut: changed = step_spitting_out(p); break;
    case kSpitting: changed = step_spitting(p); break;
    case kThrowingEgg: changed = step_throwing_egg(p); break;
    default: break;
    }
    if (changed) return 1;
    if (step != kThrowingEgg && !p->mTongueHold)
        if (ModelAnim* t = tongue_model(p)) Animation::Advance(&t->anim);
    Player::AdvanceAnim(p);
    return 1;
}

s32 TongueCleanup(Player* p) {
    if (dActor_c* held = p->mHeldObj) {
        if (held->actorFlags & kOnTongue) {
            held->actorFlags &= ~kTongueMarks;
            Player::DropHeld(p);
        } else {
            held->actorFlags &= ~kOnTongue;
        }
    }
    if (!p->mTongueHold) {
        if (dActor_c* held = p->mHeldObj) {
            if (!as_player(held)) Player::HandleTongueHeld(p);
            else Player::DropHeld(p);
        }
    } else if (!p->mHeldObj && p->mSpitCount == 0) {
        Player::EndTongueHold(p);
    }
    return 1;
}

}  // namespace player_states
