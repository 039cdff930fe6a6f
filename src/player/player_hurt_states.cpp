// The states that follow a hit or a hazard: the knock-back on land and in
// water, the electric shock, the burning run, the stagger, the dizziness and
// the two deaths (after a hit and by cause).
#include "hal/sdat/sound_game_services.h"
#include "src/framework/scene.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u32 kDizzyFlag = 0x80;
constexpr u16 kHurtZoom = 384;
constexpr u16 kLandTimer = 5, kInvincibleAfter = 36, kDizzyAfterHurt = 90;
// Kinds 0 and 1 are light hits, 2 and up are heavy ones. kReactionDizzy is compared with the high
// nibble of mSubStep, not with the kind.
constexpr u8 kHeavyKinds = 2, kReactionDizzy = 2;
constexpr fx32 kLightTop = 18 * U, kLightSlow = U / 2, kHeavyTop = 10 * U, kHeavySlow = 3 * U / 2;
constexpr fx32 kBounceTop = 10 * U;
constexpr fx32 kWaterSlow = U / 2, kWaterFall = -12 * U, kWaterRise = 16 * U, kBelowSurface = 80 * U;
constexpr u32 kLandVoice = 17, kDeathVoice = 11;
constexpr u32 kFloorLandSound = 80;
// The shock.
constexpr u16 kShockTimer = 30;
constexpr u32 kShockAnim = 17, kShockSound = 267, kShockEffects[3] = {193, 194, 195};
constexpr fx32 kShockEffectAbove = 50 * U;
// The burning run.
constexpr u16 kBurnTimer = 81;
constexpr u8 kBurnEnd = 160;
constexpr fx32 kBurnRise = 30 * U, kBurnRun = 40 * U, kBurnRate = U;
constexpr fx32 kFlameAbove = 50 * U, kFlameBehind = 30 * U;
constexpr u32 kBurnSound = 262, kFlames[2] = {189, 190};
// The deaths.
constexpr fx32 kSandStep = 7 * U, kSandStepDeep = 5 * U, kSandDeep = 175 * U;
constexpr u32 kSandSound = 266;
// The fall cap works out at -1.5, so the two drowning-style deaths that use it sink slowly.
constexpr fx32 kEatenAhead = 100 * U, kEatenBelow = 30 * U, kDeathFallCap = -3 * U / 2;
constexpr fx32 kDeathRise = 10 * U;
constexpr u16 kFallFade = 30, kShockDeathTimer = 100, kEatenTimer = 60, kEatenHidden = 30;
constexpr fx32 kStaggerSlow = 3 * U / 2;
constexpr u16 kStaggerTimer = 48, kDizzyTimer = 300;

// The game's hurt and death animation tables (null when the data has none).
const s32* hurt_anims() { return data_binding<const s32>("player.hurt_anims"); }
// Indexed by the hit kind, which is three bits wide, so the row has to cover whatever kinds can
// arrive, 7 at the most.
const u8* freeze_frames() { return data_binding<const u8>("player.hurt_freeze_frames"); }
const s32* air_hurt_anims() { return data_binding<const s32>("player.air_hurt_anims"); }
const u8* air_hurt_frames() { return data_binding<const u8>("player.air_hurt_frames"); }
// Three pairs, picked by the side bit: entries 0 and 1 open the death after a hit, 2 and 3 serve
// the hit in water, 4 and 5 the final collapse.
const s32* death_anims() { return data_binding<const s32>("player.death_anims"); }
const u8* death_frames() { return data_binding<const u8>("player.death_frames"); }
// For the hurt states mStep is packed: the low three bits are the kind, bit 0 of it is also the
// side, and the high nibble is the reaction. 0x13 means reaction 1, kind 3, side 1.
u8 kind_of(const Player* p) { return p->mStep & 7; }
u8 side_of(const Player* p) { return p->mStep & 1; }
// The special reaction's hits (high nibble 1) and the plain ones drop stars.
bool drops_star(const Player* p) { return p->mStep < 0x10 || (p->mStep >> 4) == 1; }

void stop(Player* p) {
    p->horzSpeed = 0;
    p->velocity.y = 0;
}

// Starts a table's animation once, from its first frame.
void anim_restart(Player* p, s32 n, u32 start = 0) {
    // start is a whole frame number and the frame field is 20.12, hence the shift: start 5 is
    // stored as 20480. Without a body model the direct write is skipped.
    anim_once(p, n, kOne, start);
    if (ModelAnim* m = body(p)) m->anim.frame = fx32(start) << 12;
}

// Whether the level's exit after a death is asked for already; asks for it.
bool exit_pending() {
    // A missing latch counts as no exit pending, so a death can still ask for the exit.
    const u8* latch = game_restart_latch();
    return latch && *latch;
}
void exit_after_death() {
    ExitLevelAfterDeath();
    if (u8* latch = game_restart_latch()) *latch = 1;
}

// A light hit (mStep 0 or 1) that leaves the ground becomes a heavy one. Adding 2 keeps the side
// bit, so 1 becomes 3, and also stops this from running again. The new animation starts one frame
// past its table entry, and setting bit 0 of mSubStep makes HurtMain hold that pose.
void light_kind_to_air(Player* p) {
    const s32* anims = air_hurt_anims();
    const u8* frames = air_hurt_frames();
    if (anims && frames && p->mAirborne && p->mStep <= 1) {
        anim_restart(p, anims[p->mStep], u32(frames[p->mStep]) + 1);
        p->mStep += 2;
        p->mSubStep |= 1;
    }
}

// Bit 0 of mSubStep is the freeze mark: while the low nibble is nonzero HurtMain does not advance
// the animation. The last phase clears it so that the rest plays out.
void mark_freeze_frame(Player* p) {
    const u8* frames = freeze_frames();
    if (frames && anim_passes(p, frames[kind_of(p)])) p->mSubStep |= 1;
}

// A front hit ends with the motion turned to the facing (toward the source).
void end_front_hit(Player* p) {
    // Half a turn in 16-bit angles, where the cast takes care of the wrap: 0x2000 becomes 0xA000
    // and 0xC000 becomes 0x4000. A hit from the other side leaves both angles as they are.
    if (side_of(p) == 0) {
        p->motionAngle[1] = u16(p->motionAngle[1] - 0x8000);
        p->rotation[1] = p->motionAngle[1];
    }
}

// Clamps a player who is rising or level to 80.0 under the surface; one who is sinking is left
// alone. With the surface at 500.0 the limit is 420.0. The kNoHeight test has to come first, since
// the subtraction means nothing without water.
void keep_below_surface(Player* p) {
    if (p->mWaterY == kNoHeight) return;
    const fx32 top = p->mWaterY - kBelowSurface;
    if (p->velocity.y >= 0 && p->position.y > top) {
        p->position.y = top;
        p->velocity.y = 0;
    }
}

void landing_sound(Player* p) { sound(p, u32(p->mFloorSound) + kFloorLandSound); }

}  // namespace

// Called from HurtMain on passes that find the player on the ground. Light kinds just lose forward
// speed; heavy kinds also bounce, so they may be airborne again on the next pass and come back
// here later.
void Player::DecelerateAfterHurt() {
    if (kind_of(this) < kHeavyKinds) {
        if (horzSpeed > kLightTop) horzSpeed = kLightTop;
        ApproachLinear(&horzSpeed, 0, kLightSlow);
        return;
    }
    // mLaunchVy is the vertical speed kept from the end of the previous pass. A quarter of it
    // comes back as the bounce: -24.0 gives 6.0, -60.0 gives 15.0 and is cut to 10.0, and -4.0
    // gives 1.0, which is dropped to 0 so the bouncing dies out. The negation is done in 64 bits
    // because the lowest 32-bit value has no positive counterpart.
    if (const s32 v = mLaunchVy; v < 0) {
        fx32 up = fx32(s64(-s64(v)) >> 2);
        if (up <= U) up = 0;
        velocity.y = up > kBounceTop ? kBounceTop : up;
    }
    if (horzSpeed > kHeavyTop) horzSpeed = kHeavyTop;
    ApproachLinear(&horzSpeed, 0, kHeavySlow);
}

namespace player_states {

// ---- ST_HURT ----

s32 HurtInit(Player* p) {
    if (const s32* anims = hurt_anims()) anim_restart(p, anims[kind_of(p)]);
    p->mPhase = 0;
    // For reaction 1 the low nibble of mSubStep brings in which special reaction follows. It moves
    // to the high nibble to leave the low one free for the freeze mark: 2 becomes 0x20, which
    // HurtMain later recognises as the dizzy reaction.
    p->mSubStep = (p->mStep >> 4) == 1 ? u8(p->mSubStep << 4) : 0;
    p->mEventFlag = 0;
    if (p->mLastDamage > 0) {
        // Bit 1 remembers that the hit did damage. HurtMain zeroes mLastDamage on landing, yet
        // still has to decide about the invincible time at the very end.
        p->mEventFlag = 2;
        p->LoseCapOnHit();
    }
    p->mHurtReact = 1;
    // Seeds the stored speed so that a landing found on the first pass has a value to bounce from.
    p->mLaunchVy = p->velocity.y;
    camera_hurt_zoom(kHurtZoom);
    p->mLandTimer = kLandTimer;
    return 1;
}

// Phase 0 lasts until the first ground contact, phase 1 until the forward speed is gone, and the
// last phase waits out the dizzy time and lets the animation finish. The body cylinder stays off
// while mLandTimer runs.
s32 HurtMain(Player* p) {
    p->mBodyCylOn = p->mLandTimer == 0 ? 1 : 0;
    switch (p->mPhase) {
    case 0:
        mark_freeze_frame(p);
        light_kind_to_air(p);
        if (!p->mAirborne) {
            p->DecelerateAfterHurt();
            // Clears any older count, because the last phase waits for as long as mTimer is
            // nonzero.
            p->mTimer = 0;
            if (kind_of(p) >= kHeavyKinds) {
                landing_sound(p);
                voice(p, kLandVoice);
            }
            // Star drop and damage are settled once, on the first landing. Stars fall for a high
            // nibble of 0 or 1, so 0x03 and 0x13 drop one and 0x23 does not.
            if (p->mLastDamage > 0) {
                if (drops_star(p)) p->DropVsStar();
                p->mLastDamage = 0;
            }
            if (!p->mSunk) p->LandEffects();
            p->mPhase = 1;
        }
        break;
    case 1:
        mark_freeze_frame(p);
        light_kind_to_air(p);
        if (!p->mAirborne) {
            p->DecelerateAfterHurt();
            if (p->horzSpeed == 0) {
                p->mPhase = 2;
                if ((p->mSubStep >> 4) == kReactionDizzy) p->mTimer = kDizzyAfterHurt;
            }
        }
        break;
    default:
        // The early return skips AdvanceAnim, so the body keeps its frozen pose while the hand
        // effect runs.
        if (p->mTimer) {
            p->HandEffectStep();
            return 1;
        }
        p->actorFlags &= ~kDizzyFlag;
        // Drops the freeze mark but keeps the reaction nibble. From here the animation moves again
        // until anim_ended lets the player go.
        p->mSubStep &= 0xF0;
        if (anim_ended(p)) {
            end_front_hit(p);
            p->mHurtReact = 0;
            if (p->mEventFlag & 2) p->mInvincibleTimer = kInvincibleAfter;
            p->ChangeState(p->mInWater ? ST_SWIM : ST_WALK);
            return 1;
        }
        break;
    }
    if ((p->mSubStep & 0xF) == 0) p->AdvanceAnim();
    // Must come after this pass's bounce handling: the next pass reads it as the speed before the
    // landing.
    p->mLaunchVy = p->velocity.y;
    if (!p->mAirborne) p->CheckFallDamage();
    return 1;
}

// The hurt and the dizzy states' Cleanup: the dizzy stars' flag goes.
s32 HurtCleanup(Player* p) {
    // Clearing the flag here covers an exit that happens before the last phase of HurtMain has
    // cleared it.
    p->actorFlags &= ~kDizzyFlag;
    return 1;
}
s32 DizzyCleanup(Player* p) { return HurtCleanup(p); }

// ---- ST_HURT_WATER ----

s32 HurtWaterInit(Player* p) {
    if (const s32* anims = death_anims()) anim_once(p, anims[side_of(p) + 2]);
    p->mSubStep = 0;
    p->mEventFlag = 0;
    // With gravity off, HurtWaterMain steers the vertical speed itself, from the initial rise of
    // 16.0 toward the buoyancy speed.
    p->gravity = 0;
    p->terminalVelocity = kWaterFall;
    p->velocity.y = kWaterRise;
    p->mHurtReact = 1;
    // mLastDamage is left set here, unlike on land, because HurtWaterMain reads it at the end to
    // grant the invincible time.
    if (p->mLastDamage > 0 && drops_star(p)) {
        p->LoseCapOnHit();
        p->DropVsStar();
    }
    camera_hurt_zoom(kHurtZoom);
    return 1;
}

s32 HurtWaterMain(Player* p) {
    if (p->UpdateAir()) return 1;
    ApproachLinear(&p->horzSpeed, 0, kWaterSlow);
    ApproachLinear(&p->velocity.y, p->GetBuoyancySpeed(), kWaterSlow);
    if (anim_ended(p)) {
        end_front_hit(p);
        // Health is looked at when the animation is over, so a fatal hit still plays its reaction
        // before the death begins.
        if (p->GetHealth() <= 0) {
            p->Die(8);
            return 1;
        }
        p->mHurtReact = 0;
        if (p->mLastDamage > 0) p->mInvincibleTimer = kInvincibleAfter;
        p->ChangeState(p->mExtraBodyForm ? ST_SWIM_SURFACE : ST_SWIM);
        return 1;
    }
    if (!(p->mBgContacts & kBgGround)) keep_below_surface(p);
    p->UpdateDepthCamera();
    p->AdvanceAnim();
    return 1;
}

// ---- ST_SHOCKED ----

s32 ShockInit(Player* p) {
    p->DropHeldActor();
    p->mHurtReact = 1;
    p->mTimer = kShockTimer;
    // Both timers start from the same 30, so the player is covered against new hits for the length
    // of the shock.
    p->mInvincibleTimer = kShockTimer;
    stop(p);
    p->gravity = 0;
    anim_loop(p, kShockAnim);
    voice(p, 7);
    return 1;
}

// The sound and the three effects are renewed on each pass through stored handles. The returned
// handle has to be written back, as the next call continues from it.
s32 ShockMain(Player* p) {
    p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, kShockSound, &p->cameraPosition.x, 0);
    u32* handles[3] = {&p->mEffectHandle, &p->mEffectHandle2, &p->mEffectHandle3};
    for (int i = 0; i < 3; ++i)
        *handles[i] = dPa_c::SpawnOrMove(*handles[i], kShockEffects[i], p->position.x,
                                         p->position.y + kShockEffectAbove, p->position.z, nullptr, nullptr);
    if (p->mTimer == 0) {
        // Bit 0 says that the shock was fatal, bit 1 that it happened in water. ShockInit does not
        // touch mSubStep, so whoever enters the state must have set it: 3 is a death in water, 2 a
        // return to swimming.
        const u8 died = p->mSubStep & 1, in_water = p->mSubStep & 2;
        if (!died) {
            p->mInvincibleTimer = kInvincibleAfter;
            p->ChangeState(in_water ? ST_SWIM : ST_WALK);
        } else if (in_water) {
            p->Die(8);
        } else {
            // Granted before Die is tried, because a refused death sends the player back to
            // walking and the protection must already be in place.
            p->mInvincibleTimer = kInvincibleAfter;
            if (!p->Die(4)) p->ChangeState(ST_WALK);
        }
        return 1;
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_BURNING ----

s32 BurningInit(Player* p) {
    p->mHurtReact = 1;
    p->mAirborne = 1;
    anim_loop(p, 22);
    p->mStep = 0;
    p->mTimer = kBurnTimer;
    // On slope class 1 the player is set to the ground height instead of being thrown up.
    // mAirborne is set in both cases, so the run starts in its air step.
    if (p->mSlopeClass == 1) p->position.y = p->mGroundY;
    else p->velocity.y = kBurnRise;
    p->horzSpeed = 0;
    p->mSubStep = 0;
    voice(p, 35);
    return 1;
}

s32 BurningMain(Player* p) {
    // mSubStep is the burn's progress, ended at 160. It grows by 2 a pass, or 3 while animation 83
    // plays in the air step, so a plain run takes 80 passes and jumping shortens it. The highest
    // value reached is 162, which fits the byte.
    if (p->mSubStep >= kBurnEnd || p->mExtraBodyForm || p->mSunk) {
        // With the other two causes ruled out, what remains is a player who has sunk, and that
        // early end gets its own sound.
        if (p->mSubStep < kBurnEnd && !p->mExtraBodyForm) Sound::PlayBank3(3, &p->cameraPosition.x);
        p->ChangeState(ST_WALK);
        return 1;
    }
    // Damage is dealt at three points of the 81-count timer. A nonzero result from ApplyDamage is
    // taken as fatal and leaves at once.
    if (p->mTimer == 20 || p->mTimer == 50 || p->mTimer == 80) {
        if (p->ApplyDamage(256, 1)) {
            p->Die(2);
            return 1;
        }
    }
    p->mSubStep = u8(p->mSubStep + 2);
    const s16 axis[3] = {0, s16(p->rotation[1]), 0};
    const fx32 x = p->position.x, y = p->position.y + kFlameAbove, z = p->position.z - kFlameBehind;
    p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, kFlames[0], x, y, z, axis, nullptr);
    p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, kFlames[1], x, y, z, axis, nullptr);
    p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, kBurnSound, &p->cameraPosition.x, 0);
    // Stays 0 in the air and on the passes that jump or land, so the running speed is sought just
    // while the player is settled on the ground.
    fx32 target = 0;
    if (p->mStep == 0) {
        if (p->IsPlayingAnim(83)) p->mSubStep = u8(p->mSubStep + 1);
        if (!p->mAirborne) {
            p->mStep = 1;
            anim_loop(p, 63, 4 * kOne);
        }
    } else if (pressed(kKeyJump)) {
        p->mStep = 0;
        anim_loop(p, 83);
        p->mAirborne = 1;
        p->velocity.y = kBurnRise;
    } else if (p->mAirborne) {
        // Airborne without a jump means that the ground ran out. The step goes back to 0 with the
        // falling animation, and no upward speed is given.
        p->mStep = 0;
        anim_loop(p, 84);
        p->mAirborne = 1;
    } else {
        anim_loop(p, 63, 4 * kOne);
        target = kBurnRun;
        if (stick() > 0) {
            ApproachAngle(&p->rotation[1], u16(p->mDesiredYaw), 8, 0x4000, 16);
            p->motionAngle[1] = p->rotation[1];
        }
    }
    ApproachLinear(&p->horzSpeed, target, kBurnRate);
    p->AdvanceAnim();
    return 1;
}

// ---- ST_DEAD_HIT ----

s32 DeadHitInit(Player* p) {
    p->SetNoControl();
    p->mBodyCylOn = 0;
    if (const s32* anims = death_anims()) anim_once(p, anims[side_of(p)]);
    p->mEventFlag = 0;
    p->mSubStep = 0;
    camera_hurt_zoom(kHurtZoom);
    return 1;
}

// Two things run side by side: the first landing, guarded by mEventFlag, and the sequence in
// mSubStep. That goes from falling (0) through holding the pose until stopped on the ground (1)
// and the collapse (2) to the exit asked for (3).
s32 DeadHitMain(Player* p) {
    const s32* anims = death_anims();
    const u8* frames = death_frames();
    if (!p->mAirborne) {
        if (!p->mEventFlag) {
            if (const s32 v = p->mLaunchVy; v < 0) {
                // A third of the landing speed returns, once: -12.0 gives 4.0, while -3.0 gives
                // 1.0 and is dropped to 0.
                const fx32 up = fx32(-s64(v) / 3);
                p->velocity.y = up <= U ? 0 : up;
            }
            if (drops_star(p)) p->DropVsStar();
            landing_sound(p);
            voice(p, kLandVoice);
            p->mEventFlag = 1;
        }
        ApproachLinear(&p->horzSpeed, 0, kHeavySlow);
    }
    switch (p->mSubStep) {
    case 0:
        // Without the frame table the end of the animation stands in for the hold frame, so the
        // sequence still moves on.
        if (frames ? anim_passes(p, frames[side_of(p)]) : anim_ended(p)) p->mSubStep = 1;
        break;
    case 1:
        if (!p->mAirborne && p->mEventFlag && p->horzSpeed == 0) {
            if (anims) anim_once(p, anims[side_of(p) + 4]);
            voice(p, kDeathVoice);
            p->mSubStep = 2;
        }
        break;
    case 2:
        if (anim_ended(p) && !exit_pending()) {
            exit_after_death();
            p->mSubStep = 3;
        }
        break;
    default:
        break;
    }
    // Step 1 is the held pose, waiting for the body to come to rest.
    if (p->mSubStep != 1) p->AdvanceAnim();
    p->mLaunchVy = p->velocity.y;
    return 1;
}

// ---- ST_DEAD_PIT ----

s32 DeadPitInit(Player* p) {
    // mStep carries the cause of death and selects the case both here and in DeadPitMain. Whatever
    // the player held or carried is let go before control is taken away.
    p->ReleaseHeldActor();
    p->LetGoOfCarried();
    p->SetNoControl();
    p->mBodyCylOn = 0;
    p->mSubStep = 0;
    switch (p->mStep) {
    case kDeathFell:
        // In versus the fall leads to a respawn after a 30-count wait, and the view fades for the
        // local player alone. In other modes the level exit is requested right here, so
        // DeadPitMain has nothing left to do for it.
        if (game_mode() == kVersus) {
            if (p->mPlayerNo == GetLocalPlayerIndex()) FadeOutPlayerView(kFallFade);
            p->mWait = kFallFade;
        } else {
            ExitLevelAfterFall(p->mFloorKind == 5 ? 0 : 2);
        }
        p->mSkipBgResponse = 1;
        break;
    case 2:
        anim_once(p, 7);
        p->horzSpeed /= 2;
        p->velocity.y = kDeathRise;
        p->mAirborne = 1;
        voice(p, kDeathVoice);
        break;
    case kDeathSand:
        anim_once(p, 130);
        stop(p);
        p->mEventFlag = 0;
        break;
    case 4:
        anim_once(p, 2);
        stop(p);
        p->mTimer = kShockDeathTimer;
        voice(p, kDeathVoice);
        break;
    case kDeathHarm:
        anim_once(p, 6);
        stop(p);
        voice(p, kDeathVoice);
        break;
    case kDeathEaten:
        stop(p);
        // DeadPitMain places the player relative to the eater on each pass, so gravity must not
        // pull in between.
        p->gravity = 0;
        p->mTimer = kEatenTimer;
        break;
    case kDeathAir:
    case 8:
        anim_once(p, p->mStep == kDeathAir ? 132 : 131);
        p->gravity = 0;
        p->terminalVelocity = kDeathFallCap;
        if (p->mStep == kDeathAir) {
            stop(p);
            voice(p, 52);
        }
        break;
    case 9:
        voice(p, 54);
        break;
    default:
        break;
    }
    return 1;
}

s32 DeadPitMain(Player* p) {
    switch (p->mStep) {
    case kDeathFell:
        if (game_mode() == kVersus && p->mWait == 0) {
            p->ChangeState(ST_RESPAWN);
            return 1;
        }
        break;
    case 2:
    case kDeathHarm:
        if (!p->mAirborne) stop(p);
        if (anim_ended(p) && p->mSubStep == 0) {
            // mSubStep is the guard: anim_ended can stay true on later passes, and the exit must
            // not be requested again.
            exit_after_death();
            p->mSubStep = 1;
        }
        break;
    case kDeathSand: {
        p->ApplyPathCurrent(false);
        p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, kSandSound, &p->cameraPosition.x, 0);
        if (!p->mEventFlag) {
            voice(p, 37);
            p->mEventFlag = 1;
        }
        const fx32 before = p->mSinkDepth;
        p->mSinkDepth = before + (before < kSandDeep ? kSandStep : kSandStepDeep);
        // The exit is asked for on the pass that crosses 175.0. Starting from 0 at 7.0 a pass that
        // is the 25th; after it the sinking goes on at 5.0.
        if (before < kSandDeep && p->mSinkDepth >= kSandDeep && p->mSubStep == 0) {
            exit_after_death();
            p->mSubStep = 1;
        }
        break;
    }
    case kDeathEaten:
        // An eater that has gone leaves the player where it was.
        if (dActor_c* eater = Player::LiveLink(p->mActingActor.get(), p->mActingId)) {
            const Vec3 at = ahead(eater->position, eater->rotation[1], kEatenAhead);
            p->position = {at.x, eater->position.y - kEatenBelow, at.z};
        }
        // The player disappears below a count of 30, halfway through the 60, and then shares the
        // timed exit of the next case.
        if (p->mTimer < kEatenHidden) p->mAlpha = 0;
        [[fallthrough]];
    case 4:
        // Testing for 1 rather than 0 keeps the exit from being requested again once the timer
        // rests at 0.
        if (p->mTimer == 1) {
            exit_after_death();
            p->mAlpha = 0;
        }
        break;
    case kDeathAir:
    case 8:
        if (p->mInWater) {
            p->velocity.y = p->GetBuoyancySpeed();
            keep_below_surface(p);
        }
        if (anim_ended(p) && p->mSubStep == 0) {
            exit_after_death();
            p->mSubStep = 1;
            p->mInWater = 1;
        }
        break;
    default:
        break;
    }
    p->AdvanceAnim();
    return 1;
}

// ---- ST_STAGGER and ST_DIZZY ----

s32 StaggerInit(Player* p) {
    // A nonzero mStep picks the timed bobbing variant, zero the one that slides to a stop and ends
    // with its animation.
    if (p->mStep) {
        anim_loop(p, 71);
        p->mTimer = kStaggerTimer;
    } else {
        anim_once(p, 18);
    }
    return 1;
}

s32 StaggerMain(Player* p) {
    if (p->mStep) {
        stop(p);
        // Sixteen counts make a full turn, and the absolute sine gives two hops in that time. The
        // height grows as the timer falls: at 44 the sine is -1 and the hop is 8.0, at 4 it is
        // 48.0. At 0 the sine is 0, so the player is back at ground height when the walk starts.
        const fx32 s = sin_of(u16((p->mTimer & 15) << 12));
        const s32 swing = 52 - s32(p->mTimer);
        p->position.y = p->mGroundY + fx32(s64(s < 0 ? -s : s) * swing);
        if (p->mTimer == 0) {
            p->ChangeState(ST_WALK);
            return 1;
        }
        p->AdvanceAnim();
        return 1;
    }
    p->AdvanceAnim();
    ApproachLinear(&p->horzSpeed, 0, kStaggerSlow);
    if (anim_ended(p)) p->ChangeState(ST_WALK);
    return 1;
}

s32 DizzyInit(Player* p) {
    // The flag stays up for the whole state and is taken down by DizzyCleanup, so DizzyMain can
    // leave without clearing it.
    p->actorFlags |= kDizzyFlag;
    p->mTimer = kDizzyTimer;
    return 1;
}

s32 DizzyMain(Player* p) {
    p->HandEffectStep();
    if (p->mTimer == 0) p->ChangeState(ST_WALK);
    return 1;
}

}  // namespace player_states
