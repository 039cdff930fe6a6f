// What special floors, harmful volumes and water do to the player: the floor
// timer and its star, the displacement floor, updrafts and death planes, the
// lava floor, sinking sand, the harmful volume's hits, the water entry, the
// floor music of the two levels that have one, and Garro's runs over sinking
// sand and water.
#include "platform/clock.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr u32 kFloorTimerWindowMs = 21000;  // 703794048 bus cycles
constexpr u16 kPowerStarProfile = 178;
constexpr u32 kPowerStarParam = 66;
constexpr fx32 kPowerStarRaise = 520 * U;
constexpr u8 kDisplacementStars = 80;
constexpr fx32 kReprobeRaise = 160 * U;
constexpr fx32 kDeathPlaneReach = 256 * U;
constexpr s8 kLavaLevel = 38;
constexpr fx32 kLavaLevelFloor = -1000 * U;
constexpr fx32 kLavaReach = 2 * U;
constexpr fx32 kSinkStart = 4352, kSinkStep = 1024, kSinkStepStanding = 2048;
constexpr fx32 kSinkStop6 = 10 * U, kSinkStop7 = 60 * U, kSinkDeath = 160 * U;
constexpr fx32 kHarmDepth = 100 * U;
constexpr s32 kHarmDamage = 256;
constexpr u8 kHarmInterval = 64;
constexpr fx32 kSunkDepth = 10 * U, kEntryDepth = 100 * U;
constexpr u16 kEntryMoveTimer = 15, kSwimEntryTimer = 20;
constexpr s32 kFloorSong = 53;
constexpr fx32 kGarroGraceRun = 40 * U, kGarroGraceFall = 100 * U;
constexpr u16 kGarroGrace = 30;
constexpr fx32 kGarroSlowRun = 32 * U, kGarroFastRun = 40 * U;
constexpr u16 kWaterRunShort = 30, kWaterRunLong = 60;
constexpr fx32 kWaterRunProbe = 100 * U;

s64 above(fx32 y, fx32 floor) { return s64(y) - s64(floor); }

bool dead(const Player* p) { return Player::IsInState(p, ST_DEAD_PIT) || Player::IsInState(p, ST_DEAD_HIT); }
bool sinking_kind(s32 kind) { return kind >= 6 && kind <= 9; }

u32 now_ms() { return u32(monotonic_ns() / 1000000u); }

bool probe_floor(Player* p, fx32 raise, fx32* height, dBgPi* info = nullptr) {
    dBgCh_Gnd g;
    const Vec3 from{p->position.x, p->position.y + raise, p->position.z};
    dBgCh_Gnd::SetPos(&g, &from, p);
    if (!dBgCh_Gnd::Check(&g)) return false;
    *height = g.height;
    if (info) dBgPi::Copy(info, &g.info);
    return true;
}

// Whether Garro stands on a water polygon: the water probe's surface is at his
// feet or above and nothing solid lies over it.
bool on_water(const Player* p) { return p->mWaterY != kNoHeight && above(p->mWaterY, p->position.y) >= 0; }

bool is_garro(const Player* p) { return Player::CurrentCharacter(p) == kGarro && !p->mGiantForm; }

}  // namespace

void Player::ApplySpecialFloor(Player* p) {
    switch (p->mFloorKind) {
    case 15:
        if (!p->mFloorTimerOn) {
            p->mFloorTimerOn = 1;
            p->mFloorTimerStartMs = now_ms();
        }
        break;
    case 16:
        if (p->mFloorTimerOn && now_ms() - p->mFloorTimerStartMs < kFloorTimerWindowMs) {
            const Vec3 at{p->position.x, p->position.y + kPowerStarRaise, p->position.z};
            const u16 rotation[3] = {0, 0, 0};
            Actor::Spawn(kPowerStarProfile, kPowerStarParam, &at, rotation, p->area, 0xFFFF);
        }
        break;
    case 18: ApplyDisplacementFloor(p); break;
    case 19:
        if (!HandleLiftFloor(p)) CheckDeathPlane(p);
        break;
    case 4:
    case 5: CheckDeathPlane(p); break;
    default: break;
    }
    if (level() == kLavaLevel && p->position.y < kLavaLevelFloor) {
        p->position.y = kLavaLevelFloor;
        if (StartBurnBounce(p)) return;
    }
    if (p->mBgContacts & kBgGround) {
        if (p->mProbeFloorKind == 1 && p->mProbeFloorY != kNoHeight &&
            above(p->position.y, p->mProbeFloorY) <= kLavaReach && above(p->position.y, p->mProbeFloorY) >= -kLavaReach &&
            StartBurnBounce(p))
            return;
        UpdateSinkingSand(p);
    }
    if (!CheckWaterEntry(p, p->mWaterY) && !TryLedgeGrabFromFall(p)) IsOnTooSteepFloor(p);
}

void Player::ApplyDisplacementFloor(Player* p) {
    if (NumStars() >= kDisplacementStars && CurrentCharacter(p) == kPello) return;
    const Vec3* by = data_binding<const Vec3>("level.displacement_vector");
    if (!by) return;
    p->position.x += by->x;
    p->position.y += by->y;
    p->position.z += by->z;
    if (Camera* camera = as_game_camera(game_current_camera())) {
        for (Vec3* point : {&camera->mTarget, &camera->mEye}) {
            point->x += by->x;
            point->y += by->y;
            point->z += by->z;
        }
    }
    fx32 height;
    dBgPi floor;
    if (probe_floor(p, kReprobeRaise, &height, &floor)) {
        ReadFloorAttributes(p, &floor);
        p->mProbeFloorY = p->mGroundY = height;
        p->mProbeFloorKind = p->mFloorKind;
    } else {
        p->mProbeFloorY = p->mGroundY = kNoHeight;
    }
}

s32 Player::CheckDeathPlane(Player* p) {
    if (p->mGroundY == kNoHeight || above(p->position.y, p->mGroundY) >= kDeathPlaneReach) return 0;
    p->mStateFlags |= kStateFlagLeaveSpecial;
    return Die(p, kDeathFell);
}

void Player::UpdateSinkingSand(Player* p) {
    s32 kind = p->mFloorKind;
    if (p->mExtraBodyForm && kind == 1) kind = 8;
    if (!sinking_kind(kind)) {
        if (!dead(p)) p->mSinkDepth = 0;
        return;
    }
    if (p->mAirborne || p->mPoleNode || p->mGiantForm || p->mIsNoControl) return;
    p->mGarroFloorFlags |= 0x01;
    if (p->mTarget || p->mSinkGrace) {
        p->mSinkDepth = 0;
        return;
    }
    if (kind == 9) {
        Die(p, kDeathSand);
        return;
    }
    const fx32 step = IsInState(p, ST_WAIT) || IsInState(p, ST_QUICKSAND) ? kSinkStepStanding : kSinkStep;
    fx32 depth = (p->mSinkDepth < kSinkStart ? kSinkStart : p->mSinkDepth) + step;
    if (kind == 6 && depth > kSinkStop6) depth = kSinkStop6;
    if (kind == 7 && depth > kSinkStop7) depth = kSinkStop7;
    p->mSinkDepth = depth;
    if (kind == 8 && depth >= kSinkDeath) Die(p, kDeathSand);
}

void Player::UpdateHarmfulVolume(Player* p) {
    if (p->mExtraBodyForm) return;
    if (p->mHarmfulY == kNoHeight || above(p->position.y, p->mHarmfulY) > -s64(kHarmDepth)) {
        p->mHarmTimer = 0;
        return;
    }
    if (!CanBeHurt(p) || p->mAirborne) return;
    if (GetHealth(p) <= 2)
        p->mEffectHandle3 = Sound::PlayLoopingAt(p->mEffectHandle3, 0, 39, &p->cameraPosition.x, 0);
    if (p->mHarmTimer) {
        --p->mHarmTimer;
        return;
    }
    if (!Hurt(p, &p->position, 0, 0, 0, 0, 0)) return;
    voice(p, 6);
    if (ApplyDamage(p, kHarmDamage, 0) && GetHealth(p) == 0) Die(p, kDeathHarm);
    p->mHarmTimer = kHarmInterval;
}

s32 Player::CheckWaterEntry(Player* p, s32 water_y) {
    if (water_y == kNoHeight) return 0;
    const s64 depth = above(water_y, p->position.y);
    const u8 sunk = depth >= kSunkDepth;
    if (sunk != p->mSunk && p->mAirborne) SplashIntoWater(p);
    p->mSunk = sunk;
    // The depth is compared whole: a surface less than 100.0 above the feet
    // never takes the player in, whatever fractions the two heights carry.
    if (depth < kEntryDepth || p->velocity.y > 0 || p->mAltForm || p->mInWater) return 0;
    if (IsInState(p, ST_CANNON) && p->mStep <= 1) return 0;
    for (PlayerStateId s : {ST_SWIM_SURFACE, ST_SURFACE_JUMP, ST_TELEPORT})
        if (IsInState(p, s)) return 0;
    if (LandCaughtInWater(p)) return 1;
    p->mMoveTimer = kEntryMoveTimer;
    if (p->mExtraBodyForm || p->mGiantForm) {
        ChangeState(p, ST_SWIM_SURFACE);
    } else {
        ChangeState(p, ST_SWIM);
        p->mTimer = kSwimEntryTimer;
    }
    SplashIntoWater(p);
    ApplyQueuedSwap(p);
    return 1;
}

void Player::UpdateFloorMusic(Player* p) {
    if (!level_is({12, 46})) return;
    if (p->mFloorSound == 10) {
        const fx32 rate = sound_entry_state().music_.eventVolume < 41 * U ? 3358 : 35635;
        Sound::FadeMusicTo(kFloorSong, 45, 40, rate, 0);
        p->mFloorMusicFade = 1;
    } else if (p->mFloorSound == 11) {
        Sound::FadeMusicTo(kFloorSong, 0, 127, 35635, 0);
        p->mFloorMusicFade = 1;
    } else if (p->mFloorMusicFade) {
        if (Sound::FadeMusicTo(kFloorSong, 127, 0, 5201, 0)) p->mFloorMusicFade = 0;
    }
}

void Player::UpdateGarroSinkGrace(Player* p) {
    if (!is_garro(p)) return;
    if ((p->mGarroFloorFlags & 0x81) == 0x01) {
        const bool runs = IsInState(p, ST_WALK) && p->horzSpeed >= scaled(p, kGarroGraceRun);
        const bool falls = IsInState(p, ST_FALL) && p->velocity.y < 0 &&
                           above(p->mFallTop, p->position.y) < kGarroGraceFall;
        if (runs || falls) p->mSinkGrace = kGarroGrace;
        p->mGarroFloorFlags = 0x80;
        return;
    }
    if (!(p->mGarroFloorFlags & 0x80)) return;
    if ((p->mBgContacts & kBgGround) && sinking_kind(p->mFloorKind)) return;
    p->mSinkGrace = 0;
    p->mGarroFloorFlags = 0;
}

void Player::UpdateGarroWaterRun(Player* p) {
    if (!is_garro(p)) return;
    const bool water = on_water(p);
    if (!p->mWaterRun && water) {
        p->mWaterRunTimer = p->horzSpeed < scaled(p, kGarroSlowRun) ? kWaterRunShort : kWaterRunLong;
        p->mWaterRun = 1;
    }
    if (p->mWaterRunTimer) {
        if (!water) {
            p->mWaterRunTimer = 0;
        } else {
            p->mSunk = 1;
            if (p->horzSpeed >= U) {
                if (p->horzSpeed < scaled(p, kGarroFastRun) && p->mWaterRunTimer > 29) p->mWaterRunTimer = 30;
                p->mFloorNormal = {0, U, 0};
                fx32 floor;
                if (probe_floor(p, kWaterRunProbe, &floor)) {
                    p->mGroundY = floor;
                    if (s64(floor) > s64(p->position.y) + p->mBodyLift) p->mWaterRunTimer = 0;
                }
            } else {
                p->mWaterRunTimer = 0;
                fx32 y = p->position.y + p->mBodyLift;
                if (p->mGroundY != kNoHeight && y < p->mGroundY) y = p->mGroundY;
                p->position.y = y;
            }
        }
    }
    if (p->mWaterRunTimer == 0) {
        p->mWaterRunDone = 0;
        if (p->mWaterRun && IsInState(p, ST_WALK) && !water && !p->mSunk && (p->mBgContacts & kBgGround)) {
            p->mWaterRun = 0;
            p->mWaterRunDone = 1;
        }
    }
}
