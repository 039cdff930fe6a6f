// The ground actions besides walking and the attacks: the skid turn, crouch
// and crawl, the dive and the slides that follow it, the crate ride, the
// stuck-in-the-ground landing, pushing against walls and standing in
// quicksand; with the slides' steering and their bounce off walls.
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u16 kCrazedCrate = 193, kFizZot = 206;
constexpr u32 kHeldPose = 0x4000, kHeavyHeld = 0x8000;
// The slides.
constexpr fx32 kSteepSlideMin = 4 * U, kSlideMin = 8 * U, kSlideHop = 21 * U;
constexpr u16 kStillFrames = 30;
constexpr u8 kAirFrames = 30;
constexpr fx32 kAirHeight = 500 * U;
// Angles are 65536 to the turn: the pitch stops at 10922, about 60 degrees, and moves by at most
// 512, about 2.8 degrees, at a time.
constexpr s32 kPitchTop = 10922, kPitchStep = 512;
constexpr fx32 kAirSlow = 1433, kAirTop = 48 * U, kAirTopLoss = U, kBackGain = 2 * U, kBackFrom = -16;
constexpr fx32 kSteerRate = 6144;  // 1.5
constexpr s32 kSteerTurn = 512;    // 0.125
// Just under 135 degrees from the wall's normal, so a hit counts only when the motion is within
// about 45 degrees of head-on.
constexpr s32 kWallAway = 0x5FFF;
constexpr fx32 kWallKeep = 3686, kWallLeast = 4 * U;  // 0.9
// The skid.
constexpr fx32 kSkidTarget = 40 * U, kSkidBack = 6144, kSkidForward = 8 * U, kSkidDust = 18 * U;
// Crouch and crawl.
constexpr fx32 kCrouchFall = 50 * U, kCeilingLow = 150 * U;
constexpr s32 kCrawlStick = 512;
constexpr fx32 kCrawlTop = 8 * U, kCrawlLeast = U, kCrawlRate = U;
constexpr u16 kCrouchTimer = 30, kStandBlock = 10;
// The stuck landing.
constexpr s64 kStuckFall = 1000 * s64(U);
// About 0.866, the upward part of the normal of a floor tilted 30 degrees; steeper floors fail the
// test.
constexpr s32 kStuckNormal = 3546;
// The push.
constexpr u8 kPushing = 2;
// A quarter turn separates a stick held against the wall from one held away from it; 5461 is about
// 30 degrees.
constexpr s32 kAgainstWall = 0x4000, kPushStraight = 5461, kPushSide = 5460;
constexpr u16 kPushTurn = 2048;
constexpr fx32 kSideStep = 6 * U, kPushTop = 10 * U, kPushLeast = 2 * U, kSideAnimLeast = U / 4;
// The crate ride.
constexpr u32 kCrateCylFlag = 0x20;
constexpr fx32 kCrateAccel = 4096, kCrateDecel = 6144, kCoinSpeed = 15 * U;
constexpr u8 kCrateBounces = 2, kCrateCoins = 5;
// Quicksand.
constexpr fx32 kSandSunk = 0x1E000, kSandDeep = 70 * U, kSandDeath = 180 * U;

// Lets a Main change state and leave in one statement, so that none of the old state's code runs
// on after the change.
s32 enter(Player* p, PlayerStateId s) {
    p->ChangeState(s);
    return 1;
}

// The yaw the wall faces, pointing out of it toward the player; adding 0x8000 gives the direction
// into the wall.
u16 wall_yaw(const Player* p) { return u16(cstd::atan2(p->mWallNormal.x, p->mWallNormal.z)); }

// The giant form overrides the character's sizes. Otherwise the adventure gives kBrusk 160 units
// ahead and radius 120, and the others 120 ahead and radius 80; in versus everyone gets 120 and
// 120, so the characters are equal there. The cylinder is set and registered anew on each call.
void register_dive(Player* p) {
    const bool giant = p->mGiantForm, brusk = p->CurrentCharacter() == kBrusk, versus = game_mode() == kVersus;
    const Vec3 offset{0, giant ? -64 * U : 0, giant ? 128 * U : brusk && !versus ? 160 * U : 120 * U};
    const fx32 radius = giant ? 192 * U : brusk || versus ? 120 * U : 80 * U;
    const fx32 height = giant ? 256 * U : 80 * U;
    set_attack_cylinder(p, offset, radius, height, p->CurrentCharacter() == kDinnet ? 1024 : 5120);
    dCc_c::Register(&p->mAttackCyl);
}

// The pitch follows the flight path while airborne.
void pitch_along_path(Player* p) {
    // Level flight gives 0x4000 and so a pitch of 0. Falling as fast as moving forward gives
    // 0x6000, hence 0x2000, a dive of 45 degrees. Rising gives a negative value, which is held at
    // 0.
    s32 path = cstd::atan2(p->horzSpeed, p->velocity.y) - 0x4000;
    path = path < 0 ? 0 : path > kPitchTop ? kPitchTop : path;
    StepAngleToward(&p->rotation[0], u16(path), kPitchStep);
}

}  // namespace

bool Player::IsCeilingLow() {
    const Vec3 from = position, to{position.x, position.y + kCeilingLow, position.z};
    dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    return dBgCh_Lin::Check(&line) != 0;
}

void Player::BounceOffWall() {
    // Touching a wall is not enough: the steep flag must be set too, otherwise the slide keeps its
    // heading and speed.
    if (!(mBgContacts & kBgWall) || !(mStateFlags & kFlagSteep)) return;
    const u16 w = wall_yaw(this);
    if (AngleDiffAbs(w, motionAngle[1]) <= kWallAway) return;
    // A tenth of the speed is lost on each bounce, but never below 4 units, so a slow slide still
    // gets away from the wall.
    const fx32 s = mul(horzSpeed, kWallKeep);
    horzSpeed = s < kWallLeast ? kWallLeast : s;
    // Mirrors the heading about the wall's normal. With the wall facing 0 and a heading of 0x9000,
    // the result is 0xF000: 0x1000 off the normal on the way in and 0x1000 off it on the way out.
    motionAngle[1] = u16(2 * w - motionAngle[1] - 0x8000);
}

// On 1 the state has already changed, so the caller must return without touching the old state's
// fields.
s32 Player::CheckCrateRide(dActor_c* held) {
    if (!held || held->profileId != kCrazedCrate) return 0;
    ChangeState(ST_CRATE_BOUNCE);
    return 1;
}

void Player::SlideAirSteer() {
    // The drag of about 0.35 comes first on each run. With the stick full along the heading the
    // gain is 1.5, so the net gain is about 1.15 units until the 48-unit top.
    ApproachLinear(&horzSpeed, 0, kAirSlow);
    if (const s32 m = stick(); m > 0) {
        const u16 d = u16(mDesiredYaw - s16(motionAngle[1]));
        const fx32 rate = mul(mul(cos_of(d), kSteerRate), m);
        ApproachLinear(&horzSpeed, kAirTop, rate < 0 ? -rate : rate);
        // Only the sideways part of the stick turns the heading: a full stick at a right angle
        // turns it by 512, about 2.8 degrees.
        motionAngle[1] = u16(motionAngle[1] + mul(mul(sin_of(d), kSteerTurn), m));
    }
    u16 target = motionAngle[1];
    // When the body faces a quarter turn or more away from the motion, it lines up with the
    // reverse heading, so a player sliding backward keeps sliding backward instead of spinning
    // round.
    if (AngleDiffAbs(rotation[1], target) >= 0x4000) target = u16(target + 0x8000);
    ApproachAngle(&rotation[1], target, 8, 0x4000, 16);
    if (horzSpeed > kAirTop) horzSpeed -= kAirTopLoss;
    else if (horzSpeed < kBackFrom) horzSpeed += kBackGain;
}

s32 Player::TryStuckLanding() {
    if (!level_is({10, 16, 19, 34})) return 0;
    // Floor kinds 1 and 14 are refused, and so is a floor that has an owner.
    if (mFloorKind == 1 || mFloorKind == 14 || mWallCheck.sphere.floor.owner) return 0;
    if (s64(mFallTop) - s64(position.y) <= kStuckFall || mFloorNormal.y <= kStuckNormal) return 0;
    // The kind of landing must be read before ChangeState, while the old state still answers.
    // StuckInit and StuckMain use it to pick their animations: 1 for a dive, 2 for a ground pound,
    // 0 for the rest.
    mStep = IsInState(ST_DIVE) ? 1 : IsInState(ST_GROUND_POUND) ? 2 : 0;
    if (IsInState(ST_SIDE_FLIP)) rotation[1] = motionAngle[1];
    mEventFlag = level_is({16}) ? 1 : level_is({34}) ? 2 : 0;
    ChangeState(ST_STUCK);
    return 1;
}

namespace player_states {

// ---- ST_DIVE_SLIDE and the dive's Main ----

s32 DiveSlideInit(Player* p) {
    anim_once(p, 64);
    p->mStep = 0;
    if (p->mOnSteepFloor && p->mPlayerNo == GetLocalPlayerIndex()) camera_slide_mode(game_current_camera());
    p->mEventFlag = p->mOnSteepFloor;
    p->mSubStep = p->mPhase = 0;
    p->mIdleCount = 0;
    p->mSlideLanded = 0;
    return 1;
}

// Serves both the dive and the slide after it. Phase 0 is the dive's flight or the slide on the
// floor, phase 1 a slide thrown into the air, and phase 2 getting up. A dive without floor under
// it stays in phase 0, so only the slide uses phase 1.
s32 DiveSlideMain(Player* p) {
    const bool dive = p->IsInState(ST_DIVE);
    dActor_c* held = p->mHeldObj;
    if (held) held->actorFlags |= kHeldPose;
    switch (p->mPhase) {
    case 0:
        p->RunEffects();
        if (!p->mAirborne) {
            p->mSlideLanded = 1;
            if (dive && held) {
                // A dive that lands with something in hand stops dead, which leads straight to
                // getting up on an ordinary floor.
                p->horzSpeed = 0;
            } else {
                p->SlideOnSlope(p->mOnSteepFloor ? kSteepSlideMin : kSlideMin);
                p->BounceOffWall();
                if (dive && p->IsOnTooSteepFloor()) return p->StartSlide(2);
            }
        }
        if (p->horzSpeed == 0) {
            // On an ordinary floor the first run without speed ends the slide. On a steep one it
            // takes 30 in a row, since any movement clears the count, so a short stall there does
            // not stand the player up.
            if (!p->mOnSteepFloor || ++p->mIdleCount >= kStillFrames) {
                p->mPhase = 2;
                p->mStep = 0;
            }
        } else {
            p->mIdleCount = 0;
        }
        if (p->mPhase == 0) {
            if (p->StickToFloor()) {
                // These ways out run in order, and the stuck landing comes first because it
                // depends on how far the player fell, whichever keys are pressed.
                if (p->TryStuckLanding()) return 1;
                if (p->IsPlayingAnim(64) && anim_ended(p)) anim_once(p, 67);
                if (pressed(kKeyJump | kKeyAttack) && !p->IsOnTooSteepFloor()) return enter(p, ST_SLIDE_HOP);
                p->TiltOnSlope(false);
            } else if (!dive) {
                p->mPhase = 1;
                p->mStep = 0;
                const s32* word = game_slide_jump_word();
                // mEventFlag holds the steepness of the previous run, so running off the lip of a
                // steep floor still gives the hop after the floor itself is gone. The game's word
                // must also be set.
                if (word && *word && (p->mEventFlag || p->mOnSteepFloor)) p->velocity.y = kSlideHop;
                p->JumpSounds(0);
                anim_once(p, 84);
            }
        }
        register_dive(p);
        break;
    case 1:
        register_dive(p);
        if (p->mAirborne) {
            p->SlideAirSteer();
            // The count stops at 255 instead of wrapping to 0. Falling needs both more than 30
            // airborne runs and more than 500 units of height, so a long glide close to the floor
            // goes on sliding.
            if (p->mStep < 0xFF) ++p->mStep;
            if (p->mStep > kAirFrames && s64(p->position.y) - s64(p->mGroundY) > kAirHeight) return enter(p, ST_FALL);
        } else {
            p->mPhase = 0;
            p->velocity.y = 0;
            p->mStep = 0;
            anim_once(p, 67);
        }
        break;
    default:
        p->rotation[0] = p->rotation[2] = 0;
        // mSubStep makes sure the getting-up animation starts once; starting it on every run would
        // keep it from ending.
        if (!p->mSubStep) {
            p->mSubStep = 1;
            s32 n = 62;
            if (held) {
                const bool fiz = p->CurrentCharacter() == kBrusk && held->profileId == kFizZot;
                // A heavy thing uses 139, except that kBrusk holding a kFizZot uses 24 like a
                // light one. Empty hands keep 62.
                n = (held->actorFlags & kHeavyHeld) ? (fiz ? 24 : 139) : 24;
            }
            anim_once(p, n);
        } else if (anim_ended(p)) {
            // A held crate takes the player on to its ride instead of walking, so this test has to
            // come before the change to ST_WALK.
            if (p->CheckCrateRide(held)) return 1;
            return enter(p, ST_WALK);
        }
        break;
    }
    if (p->mAirborne) pitch_along_path(p);
    // Stored after the phases have run, so that the next run can compare against this one's floor.
    p->mEventFlag = p->mOnSteepFloor;
    p->AdvanceAnim();
    return 1;
}

// ---- ST_SLOPE_SLIDE ----

s32 SlopeSlideInit(Player* p) {
    anim_loop(p, 65);
    p->mStep = 0;
    if (p->mOnSteepFloor && p->mPlayerNo == GetLocalPlayerIndex()) camera_slide_mode(game_current_camera());
    p->mEventFlag = p->mOnSteepFloor;
    p->mWait = 6;
    p->mPhase = 0;
    p->mIdleCount = 0;
    p->mSubStep = 0;
    return 1;
}

s32 SlopeSlideMain(Player* p) {
    switch (p->mPhase) {
    case 0:
        p->RunEffects();
        if (!p->mAirborne) {
            p->SlideOnSlope(kSteepSlideMin);
            p->BounceOffWall();
        }
        // The count rises only while the player is still and on a steep floor, because the test
        // stops early otherwise. Leaving here skips the jump and floor tests for this run.
        if (p->horzSpeed == 0 && (!p->mOnSteepFloor || ++p->mIdleCount >= kStillFrames)) {
            p->mPhase = 2;
            p->mSubStep = 0;
            break;
        }
        if (p->horzSpeed != 0) p->mIdleCount = 0;
        if (p->StickToFloor()) {
            // mWait starts at 6 and must reach 0 before a jump is taken, so a press right at the
            // start does not cut the slide short. mJumpStage is cleared so that the jump does not
            // carry on an earlier chain.
            if (pressed(kKeyJump) && p->mWait == 0) {
                p->mJumpStage = 0;
                return enter(p, ST_JUMP);
            }
            // The returned handle is kept and passed back on the next run, which continues the
            // same looping sound. The shift turns the speed into whole units.
            p->mFootstepHandle =
                Sound::PlayLoopingWithParam(p->mFootstepHandle, 0, u32(p->mFloorSound) + 226, 0xFFFF,
                                            u32(p->horzSpeed >> 12), &p->cameraPosition.x, 0);
            p->TiltOnSlope(false);
            p->LeanWithStick();
        } else {
            p->mStep = 0;
            p->mPhase = 1;
            // Here mEventFlag is set only by Init, so a slide that began on a steep floor hops
            // even when it leaves from a gentle one. Unlike the dive slide, this hop does not ask
            // the game's word.
            if (p->mEventFlag || p->mOnSteepFloor) p->velocity.y = kSlideHop;
            p->JumpSounds(0);
        }
        break;
    case 1:
        p->rotation[0] = p->rotation[2] = 0;
        if (p->mAirborne) {
            p->SlideAirSteer();
            if (p->mStep < 0xFF) ++p->mStep;
            if (p->mStep > kAirFrames && s64(p->position.y) - s64(p->mGroundY) > kAirHeight) return enter(p, ST_FALL);
        } else {
            if (!p->mSubStep) sound(p, u32(p->mFloorSound) + 80);
            // The first landing on a nearly level floor, tilted less than about 10 degrees,
            // bounces back at half speed: falling at 20 units gives 10 upward. A sloped floor or a
            // later landing resumes the slide. mSubStep stays set after that, so later landings in
            // the same slide neither bounce nor play the sound.
            if (p->mSubStep || p->mFloorNormal.y <= 4032) {
                p->mPhase = 0;
                p->velocity.y = 0;
            } else {
                p->velocity.y = -p->velocity.y / 2;
                p->mAirborne = 1;
            }
            p->mSubStep = 1;
        }
        break;
    default:
        if (!p->mSubStep) {
            p->mSubStep = 1;
            anim_once(p, 66);
            if (ModelAnim* m = body(p)) m->anim.frame = 0;
        } else if (anim_ended(p)) {
            return enter(p, ST_WALK);
        }
        break;
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_SKID ----

s32 SkidInit(Player* p) {
    anim_once(p, 70);
    p->mStep = 0;
    return 1;
}

s32 SkidMain(Player* p) {
    if (stick() == 0) return enter(p, ST_WALK);
    // The heading is turned to the opposite of the stick while the speed is driven negative, so
    // moving backward along it means moving toward the stick.
    ApproachAngle(&p->motionAngle[1], u16(p->mDesiredYaw - 0x8000), 16, 4096, 512);
    // Before the floor's slipperiness is applied, braking takes 8 units at a time while still
    // moving forward and 1.5 once the speed is negative.
    const fx32 rate = p->ScaleBySlipperiness(p->horzSpeed < 0 ? kSkidBack : kSkidForward);
    ApproachLinear(&p->horzSpeed, -scaled(p, kSkidTarget), rate);
    ApproachAngle(&p->rotation[1], p->motionAngle[1], 8, 8192, 2048);
    if (pressed(kKeyJump)) return enter(p, ST_SIDE_FLIP);
    if (p->mAirborne) return enter(p, ST_FALL);
    if (p->horzSpeed > kSkidDust) {
        p->KeepDust();
        p->mFootstepHandle = Sound::PlayLoopingWithParam(p->mFootstepHandle, 0, u32(p->mFloorSound) + 226, 0xFFFF,
                                                         u32(p->horzSpeed >> 12), &p->cameraPosition.x, 0);
    } else {
        // The turning animation begins once speed is 18 or less. The test keeps it from restarting
        // on each run, which would stop it from ever ending.
        if (!p->IsPlayingAnim(69)) anim_once(p, 69);
        if (anim_ended(p)) {
            p->TurnAround();
            return enter(p, ST_WALK);
        }
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_CROUCH and ST_CRAWL ----

s32 CrouchInit(Player* p) {
    if (p->mDashFrames) voice(p, 46);
    p->mTimer = kCrouchTimer;
    // A jump key already held on entry may start the crouch jump at once; the state has then
    // changed, so no crouch animation may be started over it.
    if (held(kKeyJump) && p->TryCrouchJump()) return 1;
    // The caller chooses the entry through mStep: 0 plays the crouching down, while the crawl
    // comes back with 1 and goes straight to the crouched loop.
    if (p->mStep == 0) {
        anim_once(p, 45);
        p->motionAngle[1] = p->rotation[1];
    } else {
        anim_loop(p, 44);
    }
    return 1;
}

s32 CrouchMain(Player* p) {
    p->RunEffects();
    if (s64(p->position.y) - s64(p->mGroundY) > kCrouchFall) return enter(p, ST_FALL);
    switch (p->mStep) {
    case 0:
        if (anim_ended(p)) {
            anim_loop(p, 44);
            p->mStep = 1;
        }
        if (p->TryCrouchAttack() || p->TryCrouchJump()) return 1;
        break;
    case 1: {
        const bool moving = p->horzSpeed != 0;
        if (moving) {
            p->SlideOnSlope(kSteepSlideMin);
            p->BounceOffWall();
        } else if (held(kKeyCrouch) || p->IsCeilingLow()) {
            if (!p->mGiantForm && stick() >= kCrawlStick) return enter(p, ST_CRAWL);
        } else {
            anim_once(p, 46);
            p->mStep = 2;
        }
        if (p->IsOnTooSteepFloor()) return p->StartSlide(1);
        if (p->TryCrouchAttack() || p->TryCrouchJump()) return 1;
        break;
    }
    default:
        if (anim_ended(p)) {
            p->ChangeState(ST_WALK);
            p->mJumpBlockTimer = kStandBlock;
            return 1;
        }
        if (p->TryCrouchJump()) return 1;
        break;
    }
    p->AdvanceAnim();
    return 1;
}

s32 CrawlInit(Player* p) {
    // The crawl's steps are 3 for getting down, 4 for moving and 5 for getting up, apart from the
    // crouch's 0 to 2.
    p->mStep = 3;
    anim_once(p, 100);
    return 1;
}

s32 CrawlMain(Player* p) {
    if (p->mStep == 3) {
        if (anim_ended(p)) {
            anim_loop(p, 99);
            p->mStep = 4;
        }
    } else if (p->mStep == 4) {
        if (stick() >= kCrawlStick && (held(kKeyCrouch) || p->IsCeilingLow())) {
            const s32 f = anim_frame(p);
            if (f == 14 || f == 28) sound(p, u32(p->mFloorSound) + 192);
            // The animation follows the speed set on the previous run: 4 units plays it at its
            // normal rate, 8 at double.
            anim_loop(p, 99, p->horzSpeed / 4);
            if (p->TryGroundAction(0)) return 1;
            p->MoveToward(Player::ScaleByStick(scaled(p, kCrawlTop), scaled(p, kCrawlLeast)), kCrawlRate);
            ApproachAngle(&p->rotation[1], u16(p->mDesiredYaw), 16, 8192, 256);
            p->motionAngle[1] = p->rotation[1];
            p->TiltOnSlope(false);
        } else {
            p->horzSpeed = 0;
            p->mStep = 5;
            anim_once(p, 98);
        }
    } else if (anim_ended(p)) {
        // Must be set before the change, since CrouchInit reads it to skip the crouching-down
        // animation.
        p->mStep = 1;
        return enter(p, ST_CROUCH);
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_STUCK ----

s32 StuckInit(Player* p) {
    p->SetNoControl();
    p->ReleaseHeldActor();
    // Entry 0 of this table is passed over: a dive, mStep 1, plays entry 2. The remainder keeps
    // the index within the table's entries 1 to 3. Without the table the current animation simply
    // goes on.
    if (const s32* land = data_binding<const s32>("player.stuck_land_anims")) anim_once(p, land[p->mStep % 3 + 1]);
    sound(p, u32(p->mFloorSound) + 128);
    p->SpawnImpactDust();
    p->horzSpeed = 0;
    p->velocity.y = 0;
    p->mSubStep = 0;
    return 1;
}

s32 StuckMain(Player* p) {
    const u32 k = p->mStep % 3;
    switch (p->mSubStep) {
    case 0:
        if (anim_ended(p) || pressed(kKeyJump)) {
            if (const s32* anims = data_binding<const s32>("player.stuck_struggle_anims")) anim_once(p, anims[k]);
            p->mSubStep = 1;
        }
        break;
    case 1:
        // Each fresh press of jump, or the animation's end, moves on one stage, so two presses cut
        // the struggle short. The pulling out that follows always plays to its end.
        if (pressed(kKeyJump) || anim_ended(p)) {
            if (const s32* anims = data_binding<const s32>("player.stuck_pull_out_anims")) anim_once(p, anims[k]);
            p->mSubStep = 2;
        }
        break;
    default:
        const u8* dust = data_binding<const u8>("player.stuck_dust_frames");
        if (dust && anim_passes(p, dust[k])) {
            p->SpawnImpactDust();
            sound(p, 180);
        }
        if (anim_ended(p)) {
            p->rotation[1] = p->motionAngle[1];
            return enter(p, ST_WALK);
        }
        break;
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_PUSH ----

s32 PushInit(Player* p) {
    if (const s32* anims = data_binding<const s32>("player.push_anims")) {
        // Steps 0 and 1 are the two sideways directions and 2 is the push itself.
        const bool double_speed = p->CurrentCharacter() == kBrusk && p->mStep == kPushing;
        anim_loop(p, anims[p->mStep % 3], double_speed ? 2 * kOne : kOne);
    }
    p->horzSpeed = 0;
    return 1;
}

s32 PushMain(Player* p) {
    if (p->mStateFlags & kFlagSteep) return p->StartSlide(3);
    if (p->mStateFlags & kFlagLook) {
        p->EnterLookIfAsked();
        return 1;
    }
    if (p->TryGroundAction(0)) {
        p->rotation[1] = p->motionAngle[1];
        return 1;
    }
    if (!(p->mBgContacts & kBgWall)) return enter(p, ST_WALK);
    // The stick against the wall is the stick toward the wall's inside.
    const u16 into = u16(wall_yaw(p) + 0x8000), stick_yaw = u16(p->mDesiredYaw);
    const s32 off = AngleDiffAbs(stick_yaw, into);
    // The signed difference handles angles that wrap past 0. It is 1 when the stick's yaw lies
    // above the direction into the wall.
    const u8 side = s16(stick_yaw - into) > 0 ? 1 : 0;
    if (p->mStep != kPushing) {
        if (stick() == 0) {
            p->horzSpeed = 0;
            anim_loop(p, 94);
        } else if (off < kAgainstWall) {
            if (off <= kPushStraight) {
                p->mStep = kPushing;
                // Entering the same state again runs PushInit, which picks the animation for the
                // new mStep.
                return enter(p, ST_PUSH);
            }
            StepAngleToward(&p->rotation[1], into, kPushTurn);
            // Between 30 and 90 degrees off, the player faces the wall but moves along it. With
            // the wall's inside at 0 and the stick at 0x2000, side is 1 and the heading is 0x4000.
            p->motionAngle[1] = u16(into + (side ? 0x4000 : -0x4000));
            const fx32 speed = mul(p->horzSpeed, 6144);
            anim_loop(p, side ? 93 : 92, speed < kSideAnimLeast ? kSideAnimLeast : speed);
            p->MoveToward(Player::ScaleByStick(kSideStep, 0), kOne);
        } else {
            return enter(p, ST_WALK);
        }
    } else if (stick() > 0) {
        if (off > kPushSide) {
            p->mStep = side;
            return enter(p, ST_PUSH);
        }
        StepAngleToward(&p->rotation[1], into, kPushTurn);
        p->horzSpeed = Player::ScaleByStick(kPushTop, kPushLeast);
        p->PushWallActor();
    } else {
        return enter(p, ST_WALK);
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_CRATE_BOUNCE ----

s32 CrateBounceInit(Player* p) {
    p->mJumped = 1;
    p->mLongFallVoiced = 0;
    p->mJumpStage = 0;
    p->mAirborne = 1;
    anim_once(p, 67);
    p->CrateBounce(0);
    p->rotation[1] = p->motionAngle[1];
    // Set for the whole ride; CrateBounceCleanup takes it off again, so the two must use the same
    // bit.
    p->mBodyCyl.kind |= kCrateCylFlag;
    return 1;
}

s32 CrateBounceMain(Player* p) {
    p->AirControl(kCrateAccel, kCrateDecel);
    if (p->mBgContacts & kBgWall) {
        const u16 w = wall_yaw(p);
        if (AngleDiffAbs(w, p->rotation[1]) > kWallAway) {
            // The same mirroring as BounceOffWall, but it keeps the full speed and moves the
            // player one step along the new heading straight away.
            p->rotation[1] = p->motionAngle[1] = u16(2 * w - p->rotation[1] - 0x8000);
            p->position = ahead(p->position, p->motionAngle[1], p->horzSpeed);
        }
    }
    p->rotation[1] = p->motionAngle[1];
    if (!p->mAirborne) {
        ++p->mJumpStage;
        // Landings 1 and 2 bounce again and the third ends the ride. mAirborne is set by hand,
        // since otherwise the next run could count the same landing again.
        if (p->mJumpStage <= kCrateBounces) {
            p->CrateBounce(p->mJumpStage);
            p->mAirborne = 1;
        } else {
            if (p->CurrentCharacter() == kDinnet) {
                if (dActor_c* carried = Player::LiveLink(p->mCarriedPlayer.get(), p->mCarriedId)) {
                    carried->MarkForDestruction();
                    // The link is cleared along with the destruction so that the player does not
                    // go on holding a dying actor.
                    p->LinkCarried(nullptr);
                }
                dActor_c::SpawnScatteredCoins(p, &p->position, kCrateCoins, kCoinSpeed, 0);
            }
            p->DropHeldActor();
            p->ChangeState(ST_DIVE_SLIDE);
            // Must follow the change, because DiveSlideInit starts animation 64 and would replace
            // this one.
            anim_once(p, 67);
            return 1;
        }
    }
    pitch_along_path(p);
    p->AdvanceAnim();
    return 1;
}

s32 CrateBounceCleanup(Player* p) {
    p->mBodyCyl.kind &= ~kCrateCylFlag;
    p->mJumpStage = 0;
    return 1;
}

// ---- ST_QUICKSAND ----

s32 QuicksandInit(Player* p) {
    anim_loop(p, 71);
    p->mSubStep = 0;
    return 1;
}

s32 QuicksandMain(Player* p) {
    // Sinking is judged in three depths: at 30 units or less the player goes back to waiting, past
    // 70 the animation changes, and at 180 he dies. Death is tested before walking, so the stick
    // cannot save a player already that deep.
    if (p->mSinkDepth > kSandSunk) {
        if (p->mSinkDepth > kSandDeep) anim_loop(p, 130);
        if (p->mSinkDepth >= kSandDeath) {
            p->Die(kDeathSand);
            return 1;
        }
        if (p->TryStartWalking(0)) return 1;
        p->AdvanceAnim();
        return 1;
    }
    return enter(p, ST_WAIT);
}

}  // namespace player_states
