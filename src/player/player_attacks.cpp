// The attacks on the ground: the attack cylinders by attack and form, the
// punch-punch-kick combo with its frame windows and its strike on the
// background, the punch between two players (resolved once, by the lower
// player number), the crouch and slide kicks and the ground pound with the
// shake that knocks versus players off their poles.
#include "hosting/seats/slots.h"
#include "src/collision/bg_check.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u16 kPlayerActor = 191;

// An attack cylinder: the offset up and ahead in the facing's frame, the
// radius and the height.
struct Cyl {
    // Set_attack turns up and ahead into the offset (0, up, ahead), so a negative up starts the
    // cylinder below the player's position.
    fx32 up, ahead, radius, height;
};
// An attack's cylinders in the normal form, for Brusk, in a versus match and
// in the giant form, with its flags and extra word.
struct Attack {
    Cyl normal, brusk, versus, giant;
    u32 flags, extra;
};
// The values index kAttacks, so both must keep one order. The first three must also equal
// mComboStep 0 to 2 and kCrouchKick must stay 3, because UpdateAttackWindow and SetPunchCylinder
// turn kind & 3 straight into an AttackKind.
enum AttackKind { kPunch1, kPunch2, kKick, kCrouchKick, kGrab, kSlideKick, kDive, kPound };
constexpr Cyl kLowKick{0, 120 * U, 80 * U, 80 * U}, kLowKickBrusk{0, 160 * U, 120 * U, 80 * U},
    kLowKickVersus{0, 120 * U, 120 * U, 80 * U}, kLowKickGiant{-64 * U, 128 * U, 192 * U, 256 * U};
// One row per AttackKind, in its order; the two numbers that close a row are its flags and its
// extra word.
constexpr Attack kAttacks[] = {
    {{10 * U, 80 * U, 60 * U, 70 * U}, {10 * U, 110 * U, 90 * U, 70 * U}, {10 * U, 80 * U, 90 * U, 110 * U},
     {64 * U, 192 * U, 128 * U, 256 * U}, 64, 192},
    {{10 * U, 90 * U, 70 * U, 130 * U}, {10 * U, 120 * U, 100 * U, 130 * U}, {10 * U, 90 * U, 100 * U, 130 * U},
     {64 * U, 224 * U, 160 * U, 320 * U}, 64, 192},
    {{10 * U, 100 * U, 80 * U, 190 * U}, {10 * U, 140 * U, 120 * U, 190 * U}, {10 * U, 100 * U, 120 * U, 190 * U},
     {64 * U, 208 * U, 144 * U, 512 * U}, 128, 192},
    {kLowKick, kLowKickBrusk, kLowKickVersus, kLowKickGiant, 256, 0},
    {{10 * U, 60 * U, 40 * U, 70 * U}, {10 * U, 60 * U, 40 * U, 70 * U}, {10 * U, 60 * U, 40 * U, 70 * U},
     {64 * U, 192 * U, 128 * U, 256 * U}, 0x1000, 0},
    {kLowKick, kLowKickBrusk, kLowKickVersus, kLowKickGiant, 512, 0},
    {kLowKick, kLowKickBrusk, kLowKickVersus, kLowKickGiant, 5120, 0},
    {{-50 * U, 0, 50 * U, 90 * U}, {-50 * U, 0, 50 * U, 90 * U}, {-50 * U, 0, 130 * U, 90 * U},
     {-64 * U, 0, 192 * U, 128 * U}, 32, 0},
};
constexpr u32 kPlayerAttackFlag = 2, kGiantAttackFlag = 16, kDinnetDive = 1024;
constexpr fx32 kBruskPoundVersus = 200 * U;
constexpr u32 kPunchKinds = 0x3C0;

// The punch.
constexpr fx32 kKickRise = 32 * U, kKickGravity = -4 * U, kHopRise = 12 * U, kHopGravity = -6144;
constexpr fx32 kBounceBack = 10 * U, kPunchSlow = U / 2;
constexpr fx32 kStrikeFrom = 60 * U, kStrikeShort = 100 * U, kStrikeLong = 150 * U, kStrikeBrusk = 130 * U;
constexpr fx32 kWallFrom = 50 * U, kWallReach = 100 * U;
constexpr u16 kAfterPunch = 16;
constexpr u16 kMarkBgStruck = 0x20;
constexpr fx32 kSparkAhead = 100 * U, kSparkUp = 20 * U, kPunchSparkUp = 80 * U;
constexpr fx32 kCrouchKickBelow = 10 * U;
// The kicks.
constexpr fx32 kSlideKickRise = 20 * U, kSlideKickGain = 15 * U, kSlideKickTop = 40 * U;
constexpr fx32 kSlideKickUp = 100 * U;
constexpr u8 kSlideKickAir = 30;
// The ground pound.
constexpr fx32 kPoundRise = 10 * U, kPoundFall = -50 * U, kPoundShake = 1400 * U, kPoleReach = 300 * U;
constexpr u16 kPoundLand = 6;
constexpr u32 kPoundCylFlag = 0x20;

bool versus_match() { return game_mode() == kVersus; }
Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerActor ? static_cast<Player*>(a) : nullptr; }

// Fills the player's one attack cylinder without registering it. The giant form wins over the
// versus match, which wins over Brusk, so Brusk in a match swings with the versus cylinder. A
// normal first punch gets the flags 64 | 2 = 66, a giant one 64 | 2 | 16 = 82.
void set_attack(Player* p, AttackKind kind) {
    const Attack& a = kAttacks[kind];
    const bool brusk = p->CurrentCharacter() == kBrusk;
    Cyl c = p->mGiantForm ? a.giant : versus_match() ? a.versus : brusk ? a.brusk : a.normal;
    // The one versus cylinder that still depends on the character: the radius grows from the
    // table's 130 units to 200.
    if (kind == kPound && versus_match() && brusk && !p->mGiantForm) c.radius = kBruskPoundVersus;
    u32 flags = a.flags;
    // The table's 5120 is 4096 + 1024. Dinnet's dive keeps the 1024 and drops the 4096, which is
    // the bit the grab carries.
    if (kind == kDive && p->CurrentCharacter() == kDinnet) flags = kDinnetDive;
    flags |= kPlayerAttackFlag | (p->mGiantForm ? kGiantAttackFlag : 0);
    const Vec3 offset{0, c.up, c.ahead};
    dCcAcPos_c::InitWithOwner(&p->mAttackCyl, p, &offset, c.radius, c.height, flags, a.extra);
}

// For attacks that are live on every frame their state asks for them. Those with a frame window go
// through UpdateAttackWindow, which registers the cylinder itself.
void register_attack(Player* p, AttackKind kind) {
    set_attack(p, kind);
    dCc_c::Register(&p->mAttackCyl);
}

// Only the direction of motion is reversed, so the player slides backwards while still facing the
// target. The angle wraps in 16 bits: a facing of 0x2000 gives a motion of 0xA000.
void bounce_back(Player* p) {
    p->horzSpeed = kBounceBack;
    p->motionAngle[1] = u16(p->rotation[1] - 0x8000);
}

// The strike on the background ahead on the frame the window opens: the
// polygon's owner is told; a vertical wall ahead pushes the player back.
void strike_background(Player* p, u32 kind) {
    // Brusk's reach is 130 units for every attack. For the others the kick and the crouch kick
    // (kinds 2 and 3) reach 150, the punches 100.
    const fx32 reach = p->CurrentCharacter() == kBrusk ? kStrikeBrusk : kind >= 2 ? kStrikeLong : kStrikeShort;
    const Vec3 from{p->position.x, p->position.y + kStrikeFrom, p->position.z};
    const Vec3 to = ahead(from, p->rotation[1], reach);
    dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    if (dBgCh_Lin::Check(&line)) {
        // The mark hands the strike to answer_bg_strike, which UpdateAttackWindow calls straight
        // after this function.
        p->mStateFlags |= kMarkBgStruck;
        if (dActor_c* owner = line.info.owner) slot_call<slot::OnAttacked1>(owner, p);
    }
}

void answer_bg_strike(Player* p) {
    // The mark is taken down before anything else, so one strike gives one sound and at most one
    // push.
    if (!(p->mStateFlags & kMarkBgStruck)) return;
    p->mStateFlags &= ~kMarkBgStruck;
    sound(p, 181);
    const Vec3 from{p->position.x, p->position.y + kWallFrom, p->position.z};
    const Vec3 to = ahead(from, p->rotation[1], kWallReach);
    dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    // This second line runs lower and only 100 units ahead, so a kick that struck something at 140
    // units makes its sound without a push back. The normal must be exactly horizontal; any slope
    // leaves the player where he is.
    if (dBgCh_Lin::Check(&line) && line.info.normal.y == 0) {
        bounce_back(p);
        p->HitSpark(&line.hitPoint);
    }
}

}  // namespace

// ---- The punch combo ----

void Player::StartPunchStep() {
    // Holding jump turns whichever step was due into the kick.
    if (held(kKeyJump)) mComboStep = 2;
    // The three tables below have their kick entry at 2, so a larger step must not index past it.
    const u8 k = mComboStep > 2 ? 2 : mComboStep;
    if (const s32* anims = data_binding<const s32>("player.punch_anims")) {
        anim_once(this, anims[k]);
        if (ModelAnim* m = body(this)) m->anim.frame = 0;
    }
    // PunchMain takes the next press only once this has counted down to zero, so the table sets
    // how soon each step can be followed.
    if (const u16* windows = data_binding<const u16>("player.punch_windows")) mComboTimer = windows[k];
    if (k == 2) {
        // Read before mAirborne is set below; the other way round every kick would count as high.
        // High is a rise of 32 units under a gravity of -4, the grounded hop 12 units under -1.5.
        const bool high = held(kKeyJump) || mAirborne;
        velocity.y = high ? kKickRise : kHopRise;
        gravity = high ? kKickGravity : kHopGravity;
    }
    // Punches leave the ground too, though without a rise, so PunchMain's landing branch waits
    // until mAirborne is cleared again.
    mAirborne = 1;
    if (const u32* voices = data_binding<const u32>("player.punch_voices")) voice(this, voices[k == 2 ? 2 : SceneRandom() & 1]);
    sound(this, mGiantForm ? 213 : k == 2 ? 8 : 7);
}

void Player::UpdateAttackWindow(u32 kind) {
    const u8* windows = data_binding<const u8>("player.attack_frames");
    // The table holds a first and a last frame per kind, both inside the window: kind 2 reads
    // bytes 4 and 5. Without a table the window never opens.
    const s32 first = windows ? windows[2 * (kind & 3)] : 0, last = windows ? windows[2 * (kind & 3) + 1] : 0;
    const s32 f = BodyFrame();
    if (!windows || f < first || f > last) {
        dCc_c::ClearHits(&mAttackCyl);
    } else if (!mHitDone) {
        set_attack(this, AttackKind(kind & 3));
        // The hit seen here comes from an earlier registration, since this frame's follows below.
        if (mAttackCyl.hitOwnerId && mAttackCyl.hitFlags) {
            bounce_back(this);
            OnPunchHit();
        }
        // Asked again because OnPunchHit may just have set mHitDone; a settled blow must not be
        // registered a second time.
        if (!mHitDone) dCc_c::Register(&mAttackCyl);
    }
    if (windows && anim_passes(this, first)) strike_background(this, kind);
    answer_bg_strike(this);
}

void Player::SetPunchCylinder(u32 kind) { set_attack(this, AttackKind(kind & 3)); }

// A struck actor that is not a player only gets a spark and leaves mHitDone alone, so the window
// stays live. An owner that can no longer be found is ignored.
void Player::OnPunchHit() {
    dActor_c* hit = dActor_c::FindWithUniqueId(mAttackCyl.hitOwnerId);
    if (!hit) return;
    Player* victim = as_player(hit);
    if (!victim) {
        const Vec3 at = ahead(position, rotation[1], kSparkAhead, kSparkUp);
        HitSpark(&at);
        return;
    }
    // The exchange is the lower-numbered player's, once.
    if (mPlayerNo > victim->mPlayerNo || !(mAttackCyl.kind & kPunchKinds)) return;
    if (PunchPlayer(victim)) mHitDone = victim->mHitDone = 1;
}

// Throws the two apart along the line between them and returns 1, or returns 0 and changes nothing
// when the target is no player or lies more than a quarter turn (0x4000) off the facing.
s32 Player::PunchPlayer(dActor_c* target) {
    Player* victim = as_player(target);
    if (!victim) return 0;
    const u16 to = u16(Vec3_HorzAngle(&position, &victim->position));
    if (AngleDiffAbs(to, rotation[1]) > 0x4000) return 0;
    horzSpeed = victim->horzSpeed = kBounceBack;
    // Replaces the direction bounce_back took from the facing: the puncher now leaves straight
    // away from the victim, who goes the opposite way.
    motionAngle[1] = u16(to - 0x8000);
    victim->motionAngle[1] = to;
    for (Player* q : {this, victim}) q->motionAngle[0] = q->motionAngle[2] = 0;
    const fx32 x = (position.x + victim->position.x) / 2, z = (position.z + victim->position.z) / 2;
    const fx32 y = (position.y + victim->position.y) / 2 + kPunchSparkUp;
    dPa_c::Spawn(298, x, y, z);
    dPa_c::Spawn(299, x, y, z);
    mAirborne = 1;
    victim->mHitDone = 1;
    return 1;
}

void Player::HitSpark(const Vec3* at) {
    const s16 axis[3] = {0, s16(rotation[1]), 0};
    if (CurrentCharacter() == kBrusk) {
        for (u32 e : {303u, 304u, 305u}) dPa_c::SpawnOrMove(0, e, at->x, at->y, at->z, axis, nullptr);
    } else {
        for (u32 e : {191u, 192u}) dPa_c::SpawnOrMove(0, e, at->x, at->y, at->z, axis, nullptr);
    }
}

// Returns 1 once the state has changed, so the caller must stop its own step. A giant gets the
// combo's kick instead of the low kicks, and mComboStep has to be 2 before ChangeState because
// PunchInit reads it.
s32 Player::TryCrouchAttack() {
    if (!pressed(kKeyAttack)) return 0;
    if (mGiantForm) {
        mComboStep = 2;
        ChangeState(ST_PUNCH);
    } else {
        ChangeState(horzSpeed < scaled(this, kCrouchKickBelow) ? ST_CROUCH_KICK : ST_SLIDE_KICK);
    }
    return 1;
}

// ---- The background under and before the player ----

void Player::PoundActorBelow() {
    if (dActor_c* owner = mWallCheck.sphere.floor.owner) slot_call<slot::OnGroundPounded>(owner, this);
}

void Player::PushWallActor() {
    if (dActor_c* owner = mWallCheck.sphere.wall.owner) slot_call<slot::OnPushed>(owner, this);
}

void Player::ShakePlayersOffPoles() {
    if (!versus_match()) return;
    for (dActor_c* a = dActor_c::FindWithActorId(kPlayerActor, nullptr); a;
         a = dActor_c::FindWithActorId(kPlayerActor, a)) {
        Player* other = static_cast<Player*>(a);
        if (other == this || !(other->IsInState(ST_CLIMB) || other->IsInState(ST_POLE_TOP))) continue;
        // The distance is horizontal only, so height on the pole gives no protection. The squares
        // need 64 bits: 300 units are 1228800, whose square is about 1.5e12.
        const s64 dx = s64(other->position.x) - position.x, dz = s64(other->position.z) - position.z;
        if (dx * dx + dz * dz > s64(kPoleReach) * kPoleReach) continue;
        other->ChangeState(ST_FALL);
    }
}

namespace player_states {

// ---- ST_PUNCH ----

s32 PunchInit(Player* p) {
    p->mFallTop = p->position.y;
    p->mHitDone = 0;
    // Behavior counts mTimer down before it runs the state, so PunchMain sees 1 once and starts
    // the swing, then 0 from the next frame on and runs the window.
    p->mTimer = 2;
    p->mPhase = 0;
    // During the wind-up of the two punches the cylinder carries the grab; the first frame of the
    // attack window replaces it with the punch.
    if (p->mComboStep != 2 && !p->mChangePhase) {
        if (p->mGiantForm) {
            dCc_c::ClearHits(&p->mAttackCyl);
        } else {
            register_attack(p, kGrab);
        }
    }
    return 1;
}

s32 PunchMain(Player* p) {
    if (p->mTimer == 1) p->StartPunchStep();
    if (p->mTimer == 0) {
        // A press while mComboTimer still runs is dropped, not stored. Entering ST_PUNCH again
        // lets PunchInit reset the timer and mHitDone for the next step; the kick, step 2, ends
        // the chain.
        if (pressed(kKeyAttack) && p->mComboTimer == 0 && p->mComboStep < 2) {
            ++p->mComboStep;
            p->ChangeState(ST_PUNCH);
            return 1;
        }
        p->UpdateAttackWindow(p->mComboStep);
        if (!p->mAirborne) {
            const bool kick = p->mComboStep >= 2;
            if (kick && !p->mPhase) {
                p->mPhase = 1;
                if (p->CheckFallDamage()) return 1;
            }
            ApproachLinear(&p->horzSpeed, 0, kPunchSlow);
            p->PlayLandSound();
            if (p->IsOnTooSteepFloor()) return p->StartSlide(3);
            // A kick ends as soon as it lands, a punch only when its animation is over as well.
            if (kick || anim_ended(p)) {
                // Facing and speed are saved because the change to ST_WALK may alter them. A kick
                // gets its speed back only if the facing came through unchanged; a punch always
                // ends at speed 0.
                const u16 facing = p->rotation[1];
                const fx32 speed = p->horzSpeed;
                p->ChangeState(ST_WALK);
                p->mComboTimer = kAfterPunch;
                p->horzSpeed = kick && p->rotation[1] == facing ? speed : 0;
                if (kick && stick() == 0) {
                    anim_once(p, 82);
                    p->horzSpeed = 0;
                }
                if (kick && !p->mSunk) p->LandEffects();
                return 1;
            }
        }
    }
    p->AdvanceAnim();
    return 1;
}

// ---- The kicks ----

s32 CrouchKickInit(Player* p) {
    anim_once(p, 104);
    p->horzSpeed = 0;
    p->mHitDone = 0;
    voice(p, 10);
    return 1;
}

s32 CrouchKickMain(Player* p) {
    if (pressed(kKeyJump)) {
        p->ChangeState(ST_JUMP);
        return 1;
    }
    p->UpdateAttackWindow(kCrouchKick);
    if (anim_ended(p)) {
        // Set ahead of the change, as SlideKickMain does, so that it is in place when ST_CROUCH is
        // entered.
        p->mStep = 1;
        p->ChangeState(ST_CROUCH);
        return 1;
    }
    p->AdvanceAnim();
    return 1;
}

s32 SlideKickInit(Player* p) {
    sound(p, 17);
    if (const u32* v = data_binding<const u32>("player.slide_kick_voices")) voice(p, v[SceneRandom() & 1]);
    anim_once(p, 103);
    p->velocity.y = kSlideKickRise;
    // Adds 15 units up to a ceiling of 40: a run at 12 becomes 27, one at 30 becomes 40, and
    // anything faster is brought down to 40.
    p->horzSpeed = p->horzSpeed + kSlideKickGain > kSlideKickTop ? kSlideKickTop : p->horzSpeed + kSlideKickGain;
    p->mSlideLanded = 0;
    p->mAirborne = 1;
    p->mStep = 0;
    p->mSubStep = 0;
    return 1;
}

s32 SlideKickMain(Player* p) {
    p->RunEffects();
    if (!p->mAirborne) {
        p->mSlideLanded = 1;
        p->SlideOnSlope(4 * U);
        p->BounceOffWall();
    }
    if (p->horzSpeed != 0) {
        if (!p->mAirborne) {
            // The first landing rebounds once, with at most the starting rise: a fall at -26 units
            // comes back as 20, one at -12 as 12. mSubStep keeps later landings flat.
            if (p->mSubStep == 0 && p->velocity.y < 0 && !p->IsOnTooSteepFloor()) {
                p->mSubStep = 1;
                const fx32 up = -p->velocity.y;
                p->velocity.y = up > kSlideKickRise ? kSlideKickRise : up;
            }
            if (pressed(kKeyJump | kKeyAttack) && !p->mOnSteepFloor) {
                p->ChangeState(ST_SLIDE_HOP);
                return 1;
            }
            p->mStep = 0;
        } else {
            // mStep counts the frames in the air in a row and stops at 0xFF so that it cannot wrap
            // to zero. Falling off needs both more than 30 such frames and more than 100 units
            // above the ground, so short hops stay in the kick.
            if (p->mStep < 0xFF) ++p->mStep;
            if (p->mStep > kSlideKickAir && s64(p->position.y) - s64(p->mGroundY) > kSlideKickUp) {
                p->ChangeState(ST_FALL);
                return 1;
            }
        }
        if (anim_frame(p) > 3) register_attack(p, kSlideKick);
    } else if (anim_ended(p)) {
        // After the slide has stopped, animation 103 is followed by 102, and only the end of that
        // one leads to the crouch.
        if (p->IsPlayingAnim(103)) {
            anim_once(p, 102);
        } else {
            p->mStep = 1;
            // Slopes and walls may have turned the motion away from the facing, so the player
            // stands up facing the way he last slid.
            p->rotation[1] = p->motionAngle[1];
            p->ChangeState(ST_CROUCH);
            return 1;
        }
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_GROUND_POUND ----

s32 GroundPoundInit(Player* p) {
    p->DropHeldActor();
    p->motionAngle[1] = p->rotation[1];
    p->mJumpStage = 0;
    p->horzSpeed = 0;
    p->velocity.y = 0;
    anim_once(p, p->mGiantForm ? 163 : 59);
    // The step counts down: 2 the wind-up, 1 the hang, 0 the fall and the impact. 0xFF, set after
    // the impact, is the recovery.
    p->mStep = 2;
    sound(p, 6);
    p->mBodyCyl.kind |= kPoundCylFlag;
    // Must be zero here, because the fall step takes a running mTimer to mean that the impact is
    // over.
    p->mTimer = 0;
    return 1;
}

s32 GroundPoundMain(Player* p) {
    const bool giant = p->mGiantForm;
    switch (p->mStep) {
    case 2:
    case 1:
        // Written every frame, so gravity cannot build up: a steady rise of 10 units in step 2,
        // standing still in step 1.
        p->velocity.y = p->mStep == 2 ? kPoundRise : 0;
        if (anim_ended(p)) {
            --p->mStep;
            if (p->mStep == 1) {
                anim_once(p, giant ? 161 : 61);
            } else {
                anim_once(p, giant ? 162 : 60);
                p->velocity.y = kPoundFall;
                voice(p, 21);
                // The fall is measured from here, not from the top of the jump that led to the
                // pound.
                p->mFallTop = p->position.y;
            }
        }
        break;
    case 0xFF:
        if (stick() > 0 || anim_ended(p)) {
            p->ChangeState(ST_WALK);
            return 1;
        }
        if (p->TryGroundAction(0)) return 1;
        break;
    default:
        p->PoundActorBelow();
        // The impact sets mTimer to 6 and this state first sees it as 5, so the recovery begins on
        // the fifth frame after the impact. Until then the impact code below cannot run again.
        if (p->mTimer) {
            if (p->mTimer == 1) {
                p->PlayLandSound();
                anim_once(p, 66);
                p->mStep = 0xFF;
                p->mBodyCyl.kind &= ~kPoundCylFlag;
            }
            if (p->IsOnTooSteepFloor()) return p->StartSlide(1);
            break;
        }
        if (p->mAirborne) {
            register_attack(p, kPound);
            break;
        }
        // A result of 2 ends the step before the shake, the sound and the particles; any other
        // result lets the impact go on.
        if (p->CheckFallDamage() == 2) return 1;
        p->ShakePlayersOffPoles();
        // The floor picks the sound: a mFloorSound of 3 plays 147. A giant plays 211 on every
        // floor.
        sound(p, giant ? 211 : u32(p->mFloorSound) + 144);
        {
            const fx32 x = p->position.x, y = p->position.y, z = p->position.z;
            const bool bottom = p->mInWater;
            if (giant) {
                for (u32 e : {87u, 88u}) dPa_c::Spawn(e, x, y + 20 * U, z);
                if (!bottom) for (u32 e : {90u, 89u}) dPa_c::Spawn(e, x, y + 60 * U, z);
            } else if (p->CurrentCharacter() == kBrusk) {
                dPa_c::Spawn(308, x, y + 10 * U, z);
                for (u32 e : {310u, 311u}) dPa_c::Spawn(e, x, y + 50 * U, z);
            } else {
                dPa_c::Spawn(211, x, y + 10 * U, z);
                if (!bottom) for (u32 e : {212u, 213u}) dPa_c::Spawn(e, x, y + 15 * U, z);
            }
        }
        camera_shake_by_proximity(&p->position, kPoundShake);
        p->mTimer = kPoundLand;
        break;
    }
    p->AdvanceAnim();
    return 1;
}

s32 GroundPoundCleanup(Player* p) {
    // GroundPoundMain clears the flag when the recovery starts; this covers a pound that is left
    // before that.
    p->mBodyCyl.kind &= ~kPoundCylFlag;
    return 1;
}

}  // namespace player_states
