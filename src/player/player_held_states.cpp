// The states of a player in another's hold or under a crusher: carried in
// another player's mouth, grabbed by an enemy or a player, thrown after being
// let go, and squashed; with the throw-off and the crushed state's probes.
// A holder or grabber that has gone is found gone through its link's id, and
// the player leaves by the state's let-go path.
#include "hosting/image_band.h"
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/shell_services.h"
#include "src/framework/scene.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u16 kPlayerActor = 191, kSmorv = 164, kSmorvKing = 165;
constexpr u32 kCylHeld = 0x2, kCylNoControl = 0x4, kCylThrown = 0x2000;
constexpr u8 kVisible = 31;
// Carried.
constexpr u8 kHeld = 1, kThrownOff = 2, kSwallowed = 3;
constexpr u8 kBreakFree = 30;
constexpr fx32 kBreakPoint = 100 * U;
// Grabbed.
constexpr u16 kStruggleShown = 6;
constexpr fx32 kLetGo = 16 * U;
constexpr u32 kGrabbedAnim = 113;
// Thrown.
constexpr u32 kThrownFlag = 0x400;
constexpr u16 kThrownTimer = 4;
constexpr fx32 kThrownSlideMin = 0x8000;
constexpr s32 kThrownKeep = 4014;
constexpr s32 kThrownPitchTop = 0x3000, kThrownPitchStep = 1024;
// Crushed.
constexpr s32 kRoomTop = 160, kRoomNone = -64, kRoomCrush = 32;
constexpr fx32 kRoomFrom = 30 * U, kRoomTo = 170 * U;
constexpr fx32 kSquashed = 256, kGrowStep = 256, kGiantScale = 3 * U;
constexpr u16 kRiseTimer = 10;
constexpr s32 kCrushDamage = 768;
constexpr fx32 kNearFrom = 50 * U, kNearWithin = 100 * U;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerActor ? static_cast<Player*>(a) : nullptr; }

void scale_all(Player* p, fx32 s) { p->classVector = {s, s, s}; }

bool exit_pending() {
    const u8* latch = game_restart_latch();
    return latch && *latch;
}

s32 leave_crush(Player* p) {
    p->StartScaleBounce(1);
    p->ChangeState(ST_WALK);
    return 1;
}

}  // namespace

// ---- The egg around a swallowed player ----

// A player spat out in an egg sits in it in ST_CARRIED's step 3; its
// struggle of the frame (kept in the sub-step) wobbles the egg in one of four
// directions picked by bits 4-5 of the random step.
// The carried-matrix pointer of a held player, by its player number: the
// Player's record has no word left for it, so it lives beside the record in
// the console image (a savestate carries it). The other actors' records keep
// no such word either; what they need of their holder's hand they read from
// the holder (Player_HandMatrix).
namespace {
struct CarriedMatrices {
    P32<const Matrix4x3> byPlayer[4];
};
}  // namespace
VX_IMAGE_BAND_OBJECT(CarriedMatrices, vx_player_carried_matrices, 16);

namespace {
P32<const Matrix4x3>* carried_slot(const dActor_c* actor) {
    if (!actor || actor->profileId != kPlayerActor) return nullptr;
    const u8 no = static_cast<const Player*>(actor)->mPlayerNo;
    return no < 4 ? &vx_player_carried_matrices.byPlayer[no] : nullptr;
}
}  // namespace

void actor_carried_matrix_set(dActor_c* actor, const Matrix4x3* matrix) {
    if (P32<const Matrix4x3>* slot = carried_slot(actor)) *slot = matrix;
}
const Matrix4x3* actor_carried_matrix(const dActor_c* actor) {
    const P32<const Matrix4x3>* slot = carried_slot(actor);
    return slot ? slot->get() : nullptr;
}

// What an egg reads of the player it trails: the player's alpha is the egg's
// (a player faded below 10 has its eggs pinned behind it); the trail byte of
// Dinnet's trail record (none for the others) lets it cast its shadow; a player
// swallowed into another's mouth hides its eggs unless it is being thrown off;
// the eggs keep their line while the player is in the air, in water or in a
// scripted sequence, and stand still while its timers do; in the mouth an
// egg sits at the player's head.
EggOwnerView egg_owner_view(const Player* o) {
    EggOwnerView v{31, 0, false, false, false, nullptr};
    if (!o) return v;
    v.fade = o->mAlpha;
    v.trailIndex = o->mScratch ? o->mScratch.get()[0] : 0;
    v.hides = o->IsInState(ST_CARRIED) && o->mStep != kThrownOff;
    v.blocked = o->mAirborne || o->mInWater || o->IsInState(ST_SPECIAL);
    v.flagByte = o->mFreezeTimers != 0;
    v.attach = &o->mHeadMatrix;
    return v;
}

// The attachment point of a player carrying another actor (a shell) is its
// hand, moved by the offset in the hand's frame (world units, an eighth in
// the matrix as the model's).
bool actor_attachment_matrix(dActor_c* carrier, const Vec3* offset, Matrix4x3* out) {
    if (!carrier || carrier->profileId != kPlayerActor || !out) return false;
    *out = static_cast<const Player*>(carrier)->mHoldMatrix;
    if (offset) Mtx43::Translate(out, offset->x >> 3, offset->y >> 3, offset->z >> 3);
    return true;
}

bool Player_HoldsEgg(const Player* p) { return p && p->IsInState(ST_CARRIED) && p->mStep == kSwallowed; }

s32 Player_GetEggWobble(Player* p, u32* direction, u32* strength) {
    if (!Player_HoldsEgg(p) || p->mSubStep == 0) return 0;
    *direction = (SceneRandom() >> 4) & 3;
    *strength = p->mSubStep;
    return 1;
}

// ---- Struggling ----

u32 Player::StruggleCount() {
    constexpr u16 kButtons[4] = {kKeyAttack, kKeyJump, kKeyCrouch, kKeyRun};
    constexpr u16 kDirections = 0xF0;
    constexpr s32 kQuarterTurn = 0x4000;
    u32 n = 0;
    for (u16 b : kButtons) n += pressed(b) ? 1 : 0;
    if (pressed(kDirections)) ++n;
    const u16 angle = player_moves::pad().stickAngle;
    if (stick() > 0 && AngleDiffAbs(angle, mStruggleStickAngle) >= kQuarterTurn) n += 8;
    mStruggleStickAngle = angle;
    return n;
}

// ---- The throw-off ----

s32 Player::ThrowOffHeld() { return SpitOutCaught(); }

// ---- The crushed state's probes ----

s32 Player::CeilingClearance(fx32 height) {
    fx32 hit = kNoHeight;
    ProbeCrushMark(height - kRoomFrom, height + kRoomTo, &hit);
    if (hit == kNoHeight) return kRoomNone;
    const s64 room = (s64(hit) - s64(position.y)) / U;
    return room < 0 ? 0 : room > kRoomTop ? kRoomTop : s32(room);
}

s32 Player::SnapToNearFloor() {
    dBgCh_Gnd g;
    const Vec3 from{position.x, position.y + kNearFrom, position.z};
    dBgCh_Gnd::SetPos(&g, &from, this);
    if (!dBgCh_Gnd::Check(&g) || s64(position.y) - s64(g.height) > s64(kNearWithin)) return 0;
    position.y = g.height;
    mEventMessage = g.height;
    return 1;
}

s32 Player::CrushedGround() {
    if (mSubStep != 1 && mSubStep != 2) return 0;
    if (mSubStep == 1) {
        const fx32 kept = mEventMessage;
        if (SnapToNearFloor()) {
            position.y = kept;
            mEventMessage = kept;
            return 0;
        }
    } else if (SnapToNearFloor()) {
        return 0;
    }
    ChangeState(ST_FALL);
    return 1;
}

namespace player_states {

// ---- ST_CARRIED ----

s32 CarriedInit(Player* p) {
    p->ReleaseHeldForChange(0);
    p->mBodyCyl.kind |= kCylHeld;
    p->mSubStep = 0;
    p->mPhase = 0;
    p->mBodyCylOn = 0;
    return 1;
}

s32 CarriedMain(Player* p) {
    switch (p->mStep) {
    case kHeld: {
        Player* holder = Player::LiveLink(p->mCarrier.get(), p->mCarrierId);
        if (!holder || holder->mCarriedPlayer.get() != p) {
            if (p->ThrowOffHeld()) return 1;
            break;
        }
        p->position = holder->position;
        const u32 n = p->StruggleCount();
        s32 hold = holder->mAreaTimer;
        if (!holder->mIsNoControl && !holder->mHurtReact) {
            const u32 phase = p->mPhase + n;
            p->mPhase = u8(phase > 0xFF ? 0xFF : phase);
            hold = hold - s32(n) < 0 ? 0 : hold - s32(n);
        }
        if (hold < 2 && p->mPhase >= kBreakFree) {
            const Vec3 point = ahead(holder->position, holder->rotation[1], kBreakPoint, kBreakPoint);
            holder->Hurt(&point, 1, 0, 0, u32(holder->CurrentCharacter()) + 1, 1);
            p->ChangeState(ST_JUMP);
            holder->LinkCarried(nullptr);
            p->LinkCarrier(nullptr);
            return 1;
        }
        holder->mAreaTimer = u16(hold);
        break;
    }
    case kThrownOff:
        if (p->mTimer == 0) p->mBodyCyl.kind |= kCylThrown;
        if (anim_ended(p)) {
            p->mStep = 3;
            p->mLastDamage = 1;
            p->ChangeState(ST_HURT);
            return 1;
        }
        break;
    case kSwallowed: {
        const u32 n = p->StruggleCount();
        p->mSubStep = u8(n);
        const s32 left = s32(p->mTimer) - 4 * s32(n);
        if (left <= 0) {
            p->mAlpha = kVisible;
            p->mTimer = 0;
            p->ChangeState(ST_HOP);
            return 1;
        }
        p->mTimer = u16(left);
        break;
    }
    default:
        break;
    }
    p->AdvanceAnim();
    return 1;
}

s32 CarriedCleanup(Player* p) {
    p->mBodyCyl.kind &= ~(kCylHeld | kCylThrown);
    p->mBodyCylOn = 1;
    p->mAlpha = kVisible;
    return 1;
}

// ---- ST_GRABBED ----

s32 GrabbedInit(Player* p) {
    p->DropHeldActor();
    p->mBodyCyl.kind |= kCylHeld;
    p->mBodyCylOn = 0;
    p->mSkipBgResponse = 1;
    voice(p, 6);
    anim_loop(p, kGrabbedAnim);
    p->mSkipFloorProbe = 1;
    p->mStep = 0;
    return 1;
}

s32 GrabbedMain(Player* p) {
    p->mFallTop = p->position.y;
    dActor_c* grabber = Player::LiveLink(p->mGrabber.get(), p->mGrabberId);
    if (!grabber) {
        // The grabber has gone: the player is let go as a grabber lets go.
        p->LetGoWithVelocity(kLetGo, kLetGo, p->rotation[1]);
        return 1;
    }
    if (Player* holder = as_player(grabber)) {
        if (const u32 n = p->StruggleCount(); n > 0) {
            const u32 sum = p->mStep + n;
            p->mStep = u8(sum);
            p->mTimer = kStruggleShown;
            if (sum > 0xFF) {
                holder->ReleaseHeld();
                p->LetGoWithVelocity(kLetGo, kLetGo, p->rotation[1]);
                return 1;
            }
        }
    }
    anim_loop(p, kGrabbedAnim, p->mTimer ? 4 * kOne : kOne);
    p->AdvanceAnim();
    return 1;
}

s32 GrabbedCleanup(Player* p) {
    p->mBodyCyl.kind &= ~kCylHeld;
    if (Player* holder = as_player(Player::LiveLink(p->mGrabber.get(), p->mGrabberId)))
        holder->ReleaseHeld();
    p->LinkGrabber(nullptr);
    return 1;
}

// ---- ST_THROWN ----

s32 ThrownInit(Player* p) {
    if (p->actorFlags & kThrownFlag) p->mTimer = kThrownTimer;
    voice(p, 29);
    anim_once(p, 21, kOne, 18);
    p->rotation[1] = p->motionAngle[1];
    p->mStep = 0;
    p->mSubStep = 0;
    p->mEventFlag = 0;
    return 1;
}

s32 ThrownMain(Player* p) {
    if (p->mTimer == 1) p->mBodyCyl.kind |= kCylThrown;
    p->RunEffects();
    if (p->mStep == 0) {
        if (!p->mAirborne) {
            p->mBodyCyl.kind &= ~kCylThrown;
            p->rotation[0] = 0;
            p->SlideOnSlope(kThrownSlideMin);
            if (!p->mEventFlag) {
                voice(p, 6);
                p->mEventFlag = 1;
            }
            const s32 r = p->CheckFallDamage();
            if (r == 2) return 1;
            if (!p->mSunk) p->LandEffects();
            if (r == 1) return 1;
            if (p->mFloorNormal.y != U) {
                p->ChangeState(ST_DIVE_SLIDE);
                return 1;
            }
            if (p->horzSpeed == 0) {
                p->mStep = 1;
                return 1;
            }
        }
        p->rotation[1] = p->motionAngle[1];
        p->horzSpeed = mul(p->horzSpeed, kThrownKeep);
        if (p->mAirborne) {
            const s32 path = cstd::atan2(p->horzSpeed, p->velocity.y) - 0x4000;
            p->rotation[0] = u16(path > kThrownPitchTop ? kThrownPitchTop : path);
        } else {
            StepAngleToward(&p->rotation[0], 0, kThrownPitchStep);
        }
    } else {
        if (p->GetHealth() <= 0) {
            p->mStep = 1;
            p->ChangeState(ST_DEAD_HIT);
            return 1;
        }
        if (anim_ended(p)) {
            p->motionAngle[1] = p->rotation[1];
            p->ChangeState(ST_WALK);
            return 1;
        }
        p->AdvanceAnim();
    }
    if (!p->mAirborne) p->CheckFallDamage();
    return 1;
}

s32 ThrownCleanup(Player* p) {
    p->mBodyCyl.kind &= ~kCylThrown;
    return 1;
}

// ---- ST_CRUSHED ----

s32 CrushedInit(Player* p) {
    p->ReleaseHeldActor();
    anim_loop(p, 71);
    p->mBodyCyl.kind |= kCylNoControl;
    p->mEventMessage = p->position.y;
    p->mSubStep = 0;
    p->mPhase = 0;
    p->horzSpeed = 0;
    p->velocity.y = 0;
    p->gravity = 0;
    p->mStep = 0;
    p->mSkipBgResponse = 1;
    return 1;
}

s32 CrushedMain(Player* p) {
    switch (p->mStep) {
    case 0: {
        if (p->CrushedGround()) return 1;
        const s32 c = p->CeilingClearance(p->mEventMessage);
        if (c < 0) {
            p->mStep = 1;
            p->mTimer = kRiseTimer;
            break;
        }
        p->classVector.y = c * U / kRoomTop;
        if (c < kRoomCrush && p->mPhase == 2) {
            voice(p, 7);
            p->classVector.y = kSquashed;
            p->mStep = 2;
            p->mEventFlag = 1;
            if (!p->mExtraBodyForm && p->ApplyDamage(kCrushDamage, 1)) p->mEventFlag = 2;
            dActor_c* crusher = Player::LiveLink(p->mActingActor.get(), p->mActingId);
            if (crusher && (crusher->profileId == kSmorv || crusher->profileId == kSmorvKing))
                crusher_hit_set(crusher);
        }
        break;
    }
    case 1:
        if (p->mTimer) {
            p->classVector.y = p->classVector.y + kGrowStep > U ? U : p->classVector.y + kGrowStep;
            break;
        }
        p->classVector.y = U;
        p->ChangeState(ST_WALK);
        return 1;
    case 2:
        if (p->CrushedGround()) return 1;
        if (p->CeilingClearance(p->mEventMessage) < 0) {
            if (p->mEventFlag == 1) return leave_crush(p);
            p->mStep = 3;
            p->mEventFlag = 0;
        }
        break;
    case 3:
        if (p->mSubStep == 2 && !p->SnapToNearFloor()) {
            p->ChangeState(ST_FALL);
            return 1;
        }
        if (p->mEventFlag == 0) {
            if (p->GetHealth() > 0) return leave_crush(p);
            if (!exit_pending()) {
                ExitLevelAfterDeath();
                if (u8* latch = game_restart_latch()) *latch = 1;
                p->mEventFlag = 1;
            }
        }
        break;
    case 4:
        if (p->mTimer) break;
        if (p->mEventFlag == 1) return leave_crush(p);
        p->mStep = 3;
        break;
    default:
        break;
    }
    return 1;
}

s32 CrushedCleanup(Player* p) {
    p->mBodyCyl.kind &= ~kCylNoControl;
    scale_all(p, p->mGiantForm ? kGiantScale : U);
    return 1;
}

}  // namespace player_states
