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

// Runs Dinnet's tongue as one state whose step is chosen on entry: throw a stored egg, else use a
// remaining spit, else spit out what is held, else reach. A reach looks for a wall or for a hit on
// the attack cylinder, and a catch moves on to pulling, where the caught actor's answers decide
// whether it is held, turned into an egg or tongued again. mHeldObj and flag bits on the actor
// track the catch, and the cleanup settles both. mTongueHold outlives the state, so a full mouth
// is still known on the next entry. A caught player runs alongside in ST_CARRIED.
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
// kTongueMarks joins the three marks before it. kNotGrabbable joins just the first two, so an
// actor marked as spat out can be caught again.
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

// The profile id is what makes the cast valid; null and other actors give null.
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
    // Without a model, matrices or a fourth joint, the player's own position stands in for the
    // tip.
    if (!t || !t->data.matrices || !file || file->bone_count <= kTipJoint) return p->position;
    const Matrix4x3& joint = t->data.matrices[kTipJoint];
    // Row 3 of the 4x3 matrix holds the joint's translation.
    const Vec3 local{joint.m[3][0], joint.m[3][1], joint.m[3][2]};
    Vec3 out;
    const ModelAnim* b = body(p);
    Vec3::MulMtx43(&local, b ? &b->transform : &t->transform, &out);
    // Shifting by 3 multiplies by 8, from model units to world units: 0x200 becomes 0x1000.
    return {out.x << 3, out.y << 3, out.z << 3};
}

void bends_relax(Player* p) {
    for (s16& b : p->mTongueBend) ApproachLinearShort(&b, 0, 512);
}

s32 leave_tongue(Player* p) {
    p->ChangeState(p->mAirborne ? ST_FALL : ST_WALK);
    return 1;
}

// The tongue model plays one of the tongue animations of the game's data.
void tongue_anim_set(Player* p, u32 entry, fx32 speed) {
    const TongueAnimPair* pairs = data_binding<const TongueAnimPair>("player.tongue_anims");
    ModelAnim* t = tongue_model(p);
    // With missing data or an entry out of range, the tongue keeps the animation it has.
    if (!pairs || !t || entry >= kTongueAnims || !pairs[entry].tongueAnim) return;
    if (void* file = pairs[entry].tongueAnim->data.get()) t->ModelAnim::SetAnim(file, kAnimHold, speed, 0);
}

s32 step_pulling(Player* p) {
    bends_relax(p);
    dActor_c* held = p->mHeldObj;
    // The catch rides on the tip until frame 10 clears the mark.
    if (held && (held->actorFlags & kOnTongue)) held->position = tongue_tip(p);
    if (held && anim_passes(p, 10)) {
        held->position = p->position;
        if (Player* victim = as_player(held)) {
            victim->actorFlags &= ~kOnTongue;
            // A result of 0 means the victim was no longer carried and has been sent walking, so
            // the hold on it must go too.
            if (!p->SwallowCaught(victim)) p->DropHeld();
        } else {
            // The mark changes from tongue to mouth before the actor is asked, so its answer can
            // take the new place into account.
            held->actorFlags = (held->actorFlags | kInMouth) & ~kOnTongue;
            const s32 answer = slot_call<slot::OnDinnetTryEat>(held, p);
            // Both answers keep the actor in the mouth. Returning here skips the egg and
            // end-of-pull checks below for this frame.
            if (answer == kAnswerHold || answer == kAnswerSpit) {
                p->mStep = kHolding;
                p->mTimer = held->profileId == kProfileCap ? kCapHoldTimer : kHoldTimer;
                p->mTongueHold = 1;
                return 0;
            }
        }
    }
    // Read again because DropHeld may have run above.
    held = p->mHeldObj;
    if (held && anim_passes(p, 12) && slot_call<slot::OnDinnetTryEat>(held, p) == kAnswerEgg) {
        // The flower's power is taken before the actor is turned into an egg and the pointer
        // dropped.
        if (held->profileId == kProfilePowerFlower) p->EatPowerFlower();
        slot_call<slot::OnTurnIntoEgg>(held, p);
        p->mHeldObj = nullptr;
        p->mSpitCount = 1;
    }
    if (!anim_ended(p)) return 0;
    held = p->mHeldObj;
    // Entering ST_TONGUE again lets TongueInit choose the step afresh.
    if (held && slot_call<slot::OnDinnetTryEat>(held, p) == kAnswerRetongue) {
        p->ChangeState(ST_TONGUE);
        return 1;
    }
    // What is still on the tongue may take the frame over (a player not yet
    // in the mouth is caught again).
    if (p->HandleTongueHeld()) return 1;
    p->mAreaTimer = kPickupBlock;
    return leave_tongue(p);
}

s32 step_spitting_out(Player* p) {
    if (anim_passes(p, 3)) tongue_anim_set(p, kTongueAnimSpit, kOne);
    // The release comes one frame after the tongue's own spit animation starts. Clearing mHeldObj
    // then keeps the cleanup from handling the actor a second time.
    if (anim_passes(p, 4))
        if (dActor_c* held = p->mHeldObj) {
            if (Player* victim = as_player(held)) {
                victim->SpitOutCaught();
                victim->actorFlags &= ~2u;
            } else {
                held->actorFlags = (held->actorFlags | kSpat) & ~kInMouth;
            }
            p->mHeldObj = nullptr;
            voice(p, 255);
        }
    if (anim_ended(p)) {
        p->ChangeState(ST_WALK);
        return 1;
    }
    return 0;
}

s32 step_spitting(Player* p) {
    // The spit acts from tongue frame 4 until the timer is 0. Old hits are cleared before the
    // cylinder is registered each time, and the stored handles are passed back so that the effects
    // can be moved along.
    if (p->mTimer && tongue_frame(p) >= 4 * kOne) {
        const Vec3 at = ahead(p->position, p->rotation[1], kSpitAhead, kSpitRise);
        const s16 axis[3] = {0, s16(p->rotation[1]), 0};
        p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, 316, at.x, at.y, at.z, axis, nullptr);
        p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, 317, at.x, at.y, at.z, axis, nullptr);
        p->SpitCollider();
        dCc_c::ClearHits(&p->mAttackCyl);
        dCc_c::Register(&p->mAttackCyl);
        // On the timer's last count the tongue starts pulling back empty, unless something is
        // held.
        if (p->mTimer == 1 && !p->mHeldObj) tongue_anim_set(p, 0, kOne);
    }
    if (anim_ended(p)) {
        p->ChangeState(ST_WALK);
        return 1;
    }
    return 0;
}

s32 step_throwing_egg(Player* p) {
    // mCarriedPlayer holds the egg here, linked by TongueInit. The throw at frame 6 unlinks it,
    // which also ends the turning.
    if (dActor_c* egg = p->mCarriedPlayer) ApproachAngle(&p->rotation[1], egg->rotation[1], 4, 8192, 16);
    p->motionAngle[1] = p->rotation[1];
    if (anim_passes(p, 6)) {
        p->ThrowCarriedAhead();
        voice(p, 258);
    }
    if (anim_ended(p)) {
        p->ChangeState(ST_WALK);
        return 1;
    }
    return 0;
}

}  // namespace

void Player::ResetTongueBend() {
    mTongueBend[0] = mTongueBend[1] = 0;
    mTongueWords[0] = mTongueWords[1] = 0;
    mTongueActive = 0;
}

void Player::EndTongueHold() {
    mTongueHold = 0;
    if (ModelAnim* t = tongue_model(this)) t->anim.frame = 0;
}

void Player::TongueAnim(u32 k) {
    // 2 plays the reach backwards from its current frame, and kRetracting ends once the tongue's
    // frame is back at 0. The other values go on to kPulling.
    if (k == 2) {
        anim_once(this, 108, -kOne, from_current(this));
        if (ModelAnim* t = tongue_model(this)) t->anim.speed = -kOne;
        mTimer = kRetractTimer;
        mStep = kRetracting;
        return;
    }
    // The frame must be read before anim_once replaces the animation, because it picks the row of
    // pull frames below.
    const s32 f = BodyFrame();
    const TongueAnimPair* pairs = data_binding<const TongueAnimPair>("player.tongue_anims");
    if (pairs && k < kTongueAnims) anim_once(this, pairs[k].bodyAnim);
    if (!mTongueHold) tongue_anim_set(this, k, kOne);
    if (k == 1) {
        const auto frames = data_table<const u8[2]>("player.tongue_pull_frames");
        if (f >= 0 && u32(f) < frames.count) {
            // A row gives the body's and the tongue's frame, so the pull starts where the reach
            // stopped. Whole frames are shifted to fixed point: 5 becomes 0x5000.
            if (ModelAnim* b = body(this)) b->anim.frame = s32(frames[u32(f)][0]) << 12;
            if (ModelAnim* t = tongue_model(this)) t->anim.frame = s32(frames[u32(f)][1]) << 12;
        }
    }
    mStep = kPulling;
}

s32 Player::TongueGrab(dActor_c* actor) {
    // An actor already on a tongue or in a mouth is refused, so two catchers cannot hold it.
    if (actor->actorFlags & kNotGrabbable) return 0;
    actor->actorFlags |= kOnTongue;
    if (Player* victim = as_player(actor)) victim->LinkCarrier(this);
    mHeldObj = actor;
    TongueAnim(1);
    return 1;
}

s32 Player::EnterCaught(Player* catcher) {
    // A player with a living carrier cannot be caught again; a link to a carrier that has gone
    // does not count.
    if (LiveLink(mCarrier.get(), mCarrierId)) return 0;
    LinkCarrier(catcher);
    anim_loop(this, 63, kCaughtAnimSpeed);
    mStep = 0;
    ChangeState(ST_CARRIED);
    return 1;
}

s32 Player::TongueCatchPlayer(Player* victim) {
    if (!victim->CanBeHurt() || victim->mHeldObj) return 0;
    // A player in their own character is caught in person. Otherwise a cap is caught instead, and
    // the victim goes back to mCharacter.
    if (victim->mCharacter == victim->CurrentCharacter()) {
        if (!victim->EnterCaught(this)) return 0;
        victim->actorFlags |= kOnTongue;
        mHeldObj = victim;
        TongueAnim(1);
    } else {
        const Vec3 above{position.x, position.y + kCapAbove, position.z};
        // The character goes above the low byte: character 2 gives 2 * 256 + 5 = 517.
        const u32 param = u32(victim->CurrentCharacter()) * 256 + 5;
        fBase_c* cap = Actor::Spawn(kProfileCap, param, &above, rotation, area, 0xFFFF);
        // If the cap cannot be spawned, the victim keeps the present character.
        if (!cap) return 0;
        TongueGrab(static_cast<dActor_c*>(cap));
        victim->BeginCharacterChange(victim->mCharacter, 0);
    }
    mPickupMark = 1;
    return 1;
}

s32 Player::SwallowCaught(Player* victim) {
    if (victim->IsInState(ST_CARRIED)) {
        // Step 1 is the time in the mouth, with alpha 0 so that the player is not seen.
        // EnterCaught set step 0 and SpitOutCaught sets 2.
        victim->mStep = 1;
        victim->mTimer = kSwallowTimer;
        victim->mAlpha = 0;
        return 1;
    }
    victim->LinkCarrier(nullptr);
    victim->ChangeState(ST_WALK);
    return 0;
}

s32 Player::SpitOutCaught() {
    if (!IsInState(ST_CARRIED)) return 0;
    // A holder that has gone lets go where the player is.
    Player* catcher = LiveLink(mCarrier.get(), mCarrierId);
    anim_once(this, 86);
    if (catcher)
        for (int i = 0; i < 3; ++i) rotation[i] = catcher->rotation[i];
    motionAngle[1] = rotation[1];
    horzSpeed = kSpatSpeed;
    velocity.y = kSpatSpeed;
    const Vec3 base = catcher ? catcher->position : position;
    const u16 facing = catcher ? catcher->rotation[1] : rotation[1];
    const Vec3 from{base.x, base.y + kSpatFrom, base.z};
    const Vec3 to = ahead(from, facing, kSpatReach);
    dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    // The line runs 80 units ahead from 50 above the base, so the player is not put behind a wall.
    // If it hits, the player starts at the hit point with a forward speed of 8 units instead of
    // 24.
    if (dBgCh_Lin::Check(&line)) {
        position = line.hitPoint;
        horzSpeed = kSpatIntoWall;
    } else {
        position = to;
    }
    mBodyCyl.kind &= ~2u;
    mAlpha = kSpatAlpha;
    mStep = 2;
    mTimer = kSpatTimer;
    mHurtReact = 1;
    // The link is cleared last because the position and angles above are taken from the catcher.
    LinkCarrier(nullptr);
    return 1;
}

void Player::SpitCollider() {
    // The cylinder changes place with the timer's parity, so two frames cover the spit's length:
    // 270 units ahead on even counts and 135 on odd ones, or 448 and 192 for the giant form.
    const bool even = (mTimer & 1) == 0;
    if (mGiantForm) {
        if (even) set_attack_cylinder(this, {0, 0x80000, 0x1C0000}, 0x80000, 0x100000, kSpitAttack);
        else set_attack_cylinder(this, {0, 0x80000, 0xC0000}, 0x80000, 0x80000, kSpitAttack);
    } else {
        if (even) set_attack_cylinder(this, {0, 0x28000, 0x10E000}, 0x50000, 0x50000, kSpitAttack);
        else set_attack_cylinder(this, {0, 0x28000, 0x87000}, 0x3C000, 0x28000, kSpitAttack);
    }
}

s32 Player::ThrowCarriedAhead() {
    dActor_c* a = mCarriedPlayer;
    if (!a) return 0;
    a->actorFlags = (a->actorFlags & ~(kHeldFlag | kCarriedFlag)) | kThrownFlag;
    // A thrown player also needs a velocity; for another actor the flag change and the unlinking
    // are the whole throw.
    if (Player* held = as_player(a)) held->LetGoWithVelocity(kThrowAheadSpeed, kThrowAheadRise, rotation[1]);
    LinkCarried(nullptr);
    return 1;
}

s32 Player::TongueReach() {
    if (mChangePhase || (mStateFlags & kPlayerBusy)) return 0;
    const u16 facing = rotation[1];
    // The yaw is bent just for the tests below and put back after them, so a new early return in
    // between would leave the player turned.
    rotation[1] = u16(facing + mTongueBend[0]);
    s32 ended = 0;
    if (TongueWallCheck()) {
        TongueAnim(2);
        ended = 1;
    } else if (!mHeldObj) {
        // This hit belongs to the cylinder registered at the end of an earlier call, or is empty
        // after TongueInit's clearing.
        dActor_c* hit = dActor_c::FindWithUniqueId(mAttackCyl.hitOwnerId);
        if (hit && hit != this && !mChangePhase) {
            const s32 answer = slot_call<slot::OnDinnetTryEat>(hit, this);
            // An answer of 0 lets the reach go on as if nothing had been touched.
            if (answer) {
                s32 kept = 0;
                if (Player* other = as_player(hit)) {
                    // A player whose current character is not Dinnet just gets the two effects, on
                    // the side facing the tongue, and is not caught.
                    if (other->CurrentCharacter() != kDinnet) {
                        const u16 toward = u16(Vec3_HorzAngle(&other->position, &position));
                        const Vec3 at = ahead(other->position, toward, kMarkToward, kMarkUp);
                        const s16 axis[3] = {0, s16(toward), 0};
                        dPa_c::SpawnOrMove(0, 318, at.x, at.y, at.z, axis, nullptr);
                        dPa_c::SpawnOrMove(0, 319, at.x, at.y, at.z, axis, nullptr);
                    } else {
                        kept = TongueCatchPlayer(other);
                    }
                } else {
                    kept = TongueGrab(hit);
                    if (kept && answer == kAnswerHold) mPickupMark = 1;
                }
                if (kept) {
                    // A touch without a catch sends the tongue back, unless the hit carries the
                    // flag that lets the reach go on.
                    ended = 1;
                } else if (!(mAttackCyl.hitFlags & kColliderKeeps)) {
                    TongueAnim(2);
                    voice(this, 254);
                    ended = 1;
                }
            }
        }
    }
    rotation[1] = facing;
    if (ended) return 1;
    TongueTipAreaCheck();
    dCc_c::ClearHits(&mAttackCyl);
    dCc_c::Register(&mAttackCyl);
    return 0;
}

namespace player_states {

s32 TongueInit(Player* p) {
    p->mStateFlags |= kTongueFlag;
    p->mEggKind = 0;
    p->mHoldMarker = 0;
    // While the mouth power lasts, each entry sets the count to two again, so it does not run out.
    if (p->mMouthPowerTimer) p->mSpitCount = kPowerSpits;
    if (p->horzSpeed > kTongueSpeedTop) p->horzSpeed = kTongueSpeedTop;
    if (dActor_c* egg = p->mEggs[0]) {
        anim_once(p, 48);
        p->mStep = kThrowingEgg;
        p->LinkCarried(egg);
        egg->actorFlags |= kCarriedFlag;
        TarrakShell::ReleaseRider(egg);
        // The remaining eggs move down one place: A, B, C becomes B, C and the freed last slot is
        // cleared. The thrown egg is already linked as carried.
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
        // Nothing is held and no spits remain at this point, so a hold left from before is out of
        // date.
        if (p->mTongueHold) p->EndTongueHold();
        p->mStep = kReaching;
        p->mReachDone = 0;
        // Without this, the first TongueReach could act on a hit left from an earlier attack.
        dCc_c::ClearHits(&p->mAttackCyl);
        p->FindTongueTarget();
        voice(p, 252);
    }
    return 1;
}

s32 TongueMain(Player* p) {
    if (!p->mAirborne) ApproachLinear(&p->horzSpeed, 0, kOne);
    // Copied because a case may change mStep; the tongue's advance below goes by the step that ran
    // this frame.
    const u8 step = p->mStep;
    s32 changed = 0;
    switch (step) {
    case kReaching:
        if (!p->mReachDone) {
            // Once per reach, the body is set to the tongue's frame with the fraction dropped:
            // 0x2800 gives 0x2000.
            if (ModelAnim* b = body(p)) b->anim.frame = tongue_frame(p) & ~0xFFF;
            p->mReachDone = 1;
        }
        // The reach ran its full length without a catch, so the empty pull starts.
        if (!p->TongueReach() && anim_ended(p)) p->TongueAnim(0);
        break;
    case kPulling: changed = step_pulling(p); break;
    case kRetracting:
        bends_relax(p);
        if (p->mTimer == 0 && tongue_frame(p) <= 0) changed = leave_tongue(p);
        break;
    case kHolding:
        if (p->mTimer == 0) {
            if (p->mHeldObj) p->FinishEating();
            else p->ChangeState(p->mInWater ? ST_SWIM : ST_WALK);
            changed = 1;
        }
        break;
    case kSpittingOut: changed = step_spitting_out(p); break;
    case kSpitting: changed = step_spitting(p); break;
    case kThrowingEgg: changed = step_throwing_egg(p); break;
    default: break;
    }
    if (changed) return 1;
    // The tongue has its own animation, which stands still while the mouth is held shut or an egg
    // is thrown.
    if (step != kThrowingEgg && !p->mTongueHold)
        if (ModelAnim* t = tongue_model(p)) t->anim.Advance();
    p->AdvanceAnim();
    return 1;
}

s32 TongueCleanup(Player* p) {
    if (dActor_c* held = p->mHeldObj) {
        // Leaving in the middle of a pull clears the marks and drops the catch, so the actor is
        // not left marked as on the tongue.
        if (held->actorFlags & kOnTongue) {
            held->actorFlags &= ~kTongueMarks;
            p->DropHeld();
        } else {
            held->actorFlags &= ~kOnTongue;
        }
    }
    if (!p->mTongueHold) {
        // Read again, since the drop above may have emptied it.
        if (dActor_c* held = p->mHeldObj) {
            if (!as_player(held)) p->HandleTongueHeld();
            else p->DropHeld();
        }
    } else if (!p->mHeldObj && p->mSpitCount == 0) {
        // The hold ends when the mouth is empty and no spits remain; otherwise it is kept for the
        // next entry.
        p->EndTongueHold();
    }
    return 1;
}

}  // namespace player_states
