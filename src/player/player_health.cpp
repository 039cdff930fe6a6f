// Health and damage: the players' health words, the hit tests, the common
// hurt entry and the damage arithmetic, fall damage on landing, the crush,
// shock and burn entries, the giant form's chain bonus, the versus star drop
// and the borrowed form lost on a hit; the links to other actors by which a
// grabber, holder or carried actor that has gone is found gone.
#include "hal/sdat/sound_game_services.h"
#include "src/actors/enemy/chitterbo_services.h"
#include "src/framework/scene.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/save/save_data_services.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr s32 kUnit = 256;
constexpr u16 kPlayerActor = 191, kCapActor = 269, kOneUpLogo = 331, kSoundObject = 359;
constexpr u16 kPowerStar = 178, kSilverStar = 179;
constexpr u32 kStarParam = 16;
constexpr u16 kFromBehind = 0x4000;
constexpr u8 kHeavyStep = 2, kAirStep = 4, kSpecialStep = 0x10;
constexpr fx32 kSparksAbove = 80 * U, kStarAbove = 130 * U, kLogoAbove = 400 * U, kCapSpeed = 0xB000;
constexpr u32 kSparksLight[2] = {203, 204}, kSparksHeavy[2] = {201, 202};
constexpr u32 kCapslessVoice = 34, kLandHurtVoice = 7;
constexpr u16 kCarriedPlayerFlag = 0x2;
constexpr u32 kCarriedLetGo = 0x80000, kCarriedOn = 0x40000 | 0x20000;
constexpr u32 kHeldPose = 0x4000, kHeldCarried = 0x100, kHeldDropped = 0x2000;
constexpr fx32 kLetGoSpeed = 16 * U, kGrabberAbove = 100 * U;
constexpr u32 kBodyCylNoControl = 0x4;
// Fall damage.
constexpr s64 kBruskShakeFall = 400 * s64(U), kLongFall = 3000 * s64(U), kHurtFall = 1150 * s64(U);
constexpr fx32 kBruskShake = 800 * U, kFallShake = 2000 * U;
constexpr s32 kLongFallDamage = 1024, kHurtFallDamage = 512;
constexpr u8 kDeathByDamage = 2;
// The crush.
constexpr fx32 kSquashed = 256;
constexpr u16 kCrushTimer = 30;
constexpr u8 kCrushAfterEntry = 4;
// The chain bonus.
constexpr u16 kChainLifeFrom = 8;
constexpr u32 kChainLifeSound = 110;
constexpr u8 kVersusSoundObject = 3;
constexpr u16 kVersusSoundObjectLife = 80;

Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerActor ? static_cast<Player*>(a) : nullptr; }
bool versus_match() { return game_mode() == kVersus; }

Vec3 above(const dActor_c* a, fx32 rise) { return {a->position.x, a->position.y + rise, a->position.z}; }

// The flying-off motion a dropped star or cap takes from the player.
void fly_off(dActor_c* thing, const Player* p, fx32 speed, bool versus) {
    if (versus) {
        for (int i = 0; i < 3; ++i) thing->motionAngle[i] = p->motionAngle[i];
    } else {
        thing->motionAngle[1] = u16(GetPlayerRecordAngle(p->mPlayerNo) - 0x8000);
        thing->motionAngle[0] = p->motionAngle[0];
        thing->motionAngle[2] = p->motionAngle[2];
    }
    thing->horzSpeed = speed;
}

}  // namespace

// ---- The health word ----

s32 Player_AddHealth(int player_no, s32 amount) {
    s16* health = game_player_health(player_no);
    if (!health) return 0;
    const s32 sum = *health + amount;
    if (sum < 0) {
        *health = 0;
        return 0;
    }
    *health = static_cast<s16>(sum > kPlayerFullHealth ? kPlayerFullHealth : sum);
    return sum;
}

s32 Player::GetHealth(const Player* p) {
    const s16* health = game_player_health(p->mPlayerNo);
    return health ? *health >> 8 : 0;
}

s32 Player::Heal(Player* p, s32 amount) {
    if (IsInState(p, ST_DEAD_HIT) || IsInState(p, ST_DEAD_PIT)) return 1;
    return Player_AddHealth(p->mPlayerNo, amount);
}

bool Player::CanBeHurt(Player* p) {
    return !p->mInvincibleTimer && !p->mGiantForm && !p->mChangePhase && !p->mTextureForm && !p->mHurtReact &&
           !p->mIsNoControl;
}

// A talker that holds the monkey waits for the player while it is in its
// first power-up form (the giant form), dying, or blinking after a hurt.
bool Player_IsBusy(const Player* p) {
    return p->mGiantForm || p->mInvincibleTimer || Player::IsInState(p, ST_DEAD_HIT) ||
           Player::IsInState(p, ST_DEAD_PIT);
}

void Player_SetNoDamageFlag(Player* p) { p->mStayInEvent = 1; }

// ---- Links ----

void Player::LinkGrabber(Player* p, dActor_c* a) {
    p->mGrabber = a;
    p->mGrabberId = LinkId(a);
    // A new holder (or none) has not shown its hand yet.
    actor_carried_matrix_set(p, nullptr);
}
void Player::LinkCarrier(Player* p, Player* a) {
    p->mCarrier = a;
    p->mCarrierId = LinkId(a);
}
void Player::LinkCarried(Player* p, dActor_c* a) {
    p->mCarriedPlayer = a;
    p->mCarriedId = LinkId(a);
}
void Player::LinkActing(Player* p, dActor_c* a) {
    p->mActingActor = a;
    p->mActingId = LinkId(a);
}

void Player::LetGoOfCarried(Player* p) {
    dActor_c* carried = LiveLink(p->mCarriedPlayer.get(), p->mCarriedId);
    if (carried) {
        if (Player* held = as_player(carried)) {
            ThrowOffHeld(held);
            p->mStateFlags &= ~kCarriedPlayerFlag;
        }
        p->mDinnetVariant = 0;
        carried->actorFlags = (carried->actorFlags | kCarriedLetGo) & ~kCarriedOn;
    }
    LinkCarried(p, nullptr);
}

// ---- Holding ----

s32 Player::ReleaseHeldActor(Player* p) {
    dActor_c* held = p->mHeldObj;
    if (!held) return 0;
    if (Player* h = as_player(held)) LetGoWithVelocity(h, kLetGoSpeed, kLetGoSpeed, p->rotation[1]);
    held->actorFlags &= ~(kHeldPose | kHeldCarried);
    p->mHeldObj = nullptr;
    return 1;
}

s32 Player::DropHeldActor(Player* p) {
    dActor_c* held = p->mHeldObj;
    if (!ReleaseHeldActor(p)) return 0;
    held->actorFlags |= kHeldDropped;
    return 1;
}

void Player::LetGoWithVelocity(Player* p, fx32 speed, fx32 vertical_speed, u16 angle) {
    p->motionAngle[1] = angle;
    p->horzSpeed = speed;
    p->velocity.y = vertical_speed;
    if (Player* grabber = as_player(LiveLink(p->mGrabber.get(), p->mGrabberId))) {
        const Vec3 at = above(grabber, kGrabberAbove);
        dBgCh_Actr::TeleportOwner(&p->mWallCheck, &at);
    }
    LinkGrabber(p, nullptr);
    ChangeState(p, ST_THROWN);
}

void Player::SetNoControl(Player* p) {
    p->mIsNoControl = 1;
    p->mBodyCyl.kind |= kBodyCylNoControl;
}

// ---- The hurt entry and the damage ----

s32 Player::Hurt(Player* p, const Vec3* source, u32 damage, fx32 knock_back, u32 scale, u32 kind, u32 effects) {
    if (!CanBeHurt(p)) return 0;
    if (kind && damage < 2) damage += 2;
    const u32* hurt_voices = data_binding<const u32>("player.hurt_voices");
    const bool borrowed = p->mCharacter != CurrentCharacter(p);
    if (!Player_LevelModeGate(p) && borrowed && !p->mExtraBodyForm && damage) voice(p, kCapslessVoice);
    else if (hurt_voices) voice(p, hurt_voices[damage > 1 ? 1 : 0]);
    if (p->mExtraBodyForm) damage = 0;
    LetGoOfCarried(p);

    p->mStep = 0;
    if (damage > 0 && (borrowed || damage > 1)) p->mStep = kHeavyStep;
    if (p->mAirborne) p->mStep = kAirStep;
    const u16 e = u16(Vec3_HorzAngle(&p->position, source));
    if (AngleDiffAbs(p->rotation[1], e) > kFromBehind) ++p->mStep;
    p->motionAngle[1] = u16(e - 0x8000);
    p->rotation[1] = (p->mStep & 1) ? u16(e - 0x8000) : e;
    p->horzSpeed = knock_back;
    const u16* percents = data_binding<const u16>("player.knockback_percents");
    if (scale == 1 && percents)
        p->horzSpeed = fx32(s64(knock_back) * percents[CharacterColumn(CurrentCharacter(p))] / 100);
    if (kind) {
        p->mStep |= kSpecialStep;
        p->mSubStep = u8(kind - 1);
    }
    dCc_c::ClearHits(&p->mAttackCyl);
    p->mLastDamage = s32(damage);

    const s32 amount = s32(damage) * kUnit;
    if (p->mInWater) {
        ChangeState(p, ST_HURT_WATER);
        ApplyDamage(p, amount, 1);
        return 1;
    }
    if (damage > 0 && effects) {
        const u32* sparks = damage == 1 ? kSparksLight : kSparksHeavy;
        for (int i = 0; i < 2; ++i) dPa_c::Spawn(sparks[i], p->position.x, p->position.y + kSparksAbove, p->position.z);
    }
    ChangeState(p, ST_HURT);
    if (ApplyDamage(p, amount, 1)) {
        p->mStep &= 1;
        ChangeState(p, ST_DEAD_HIT);
    }
    return 1;
}

s32 Player::ApplyDamage(Player* p, s32 amount, u32 drop_held) {
    if (drop_held) DropHeldActor(p);
    if (SaveData::IsCharacterBitSet() && !p->mFlightForm) amount += amount >> 1;
    if (versus_match()) return 0;
    const u32* no_damage = data_binding<const u32>("player.no_damage_word");
    if (!no_damage || !*no_damage) Heal(p, -amount);
    if (GetHealth(p) > 0) return 0;
    Player_AddHealth(p->mPlayerNo, -kUnit);
    return 1;
}

// ---- Fall damage, the crush, the shock and the burn ----

s32 Player::CheckFallDamage(Player* p) {
    const s64 h = s64(p->mFallTop) - s64(p->position.y);
    if (CurrentCharacter(p) == kBrusk && h >= kBruskShakeFall) camera_shake_by_proximity(&p->position, kBruskShake);
    if (WasInState(p, ST_SPIN) || WasInState(p, ST_CRATE_BOUNCE) || p->mGiantForm) return 0;
    if (TryStuckLanding(p)) return 2;
    if (h > kLongFall) {
        p->mFallTop = p->position.y;
        p->mStep = kHeavyStep;
        p->mLastDamage = 0;
        ChangeState(p, ST_HURT);
        if (ApplyDamage(p, kLongFallDamage, 1)) {
            p->mStep &= 1;
            ChangeState(p, ST_DEAD_HIT);
            return 1;
        }
        camera_shake_by_proximity(&p->position, kFallShake);
        p->mLongFallVoiced = 0;
        voice(p, kLandHurtVoice);
        // The hurt state is entered: the landing state stops here.
        return 1;
    }
    if (h > kHurtFall && !IsOnTooSteepFloor(p)) {
        if (ApplyDamage(p, kHurtFallDamage, 1)) {
            p->mFallTop = p->position.y;
            if (IsInState(p, ST_HURT)) {
                p->mStep &= 1;
                ChangeState(p, ST_DEAD_HIT);
            } else {
                Die(p, kDeathByDamage);
            }
            return 1;
        }
        StartScaleBounce(p, 1);
        p->velocity.y = 0;
        camera_shake_by_proximity(&p->position, kFallShake);
        p->mLongFallVoiced = 0;
        voice(p, kLandHurtVoice);
    }
    p->mFallTop = p->position.y;
    return 0;
}

s32 Player::StartCrush(Player* p, u32 damage) {
    if (!(p->mBgContacts & kBgGround) || IsInState(p, ST_CRUSHED) || !CanBeHurt(p)) return 0;
    const bool survived = p->mExtraBodyForm || !ApplyDamage(p, s32(damage) * kUnit, 1);
    voice(p, kLandHurtVoice);
    ChangeState(p, ST_CRUSHED);
    p->mEventFlag = survived ? 1 : 0;
    p->classVector.y = kSquashed;
    p->mTimer = kCrushTimer;
    p->mStep = kCrushAfterEntry;
    StopScaleBounce(p);
    return 1;
}

s32 Player::StartShock(Player* p, u32 damage) {
    if (!CanBeHurt(p)) return 0;
    p->mSubStep = 0;
    if (ApplyDamage(p, p->mExtraBodyForm ? 0 : s32(damage) * kUnit, 1)) p->mSubStep |= 1;
    // In water the shock ends in the water, whether it killed or not.
    if (p->mInWater) p->mSubStep |= 2;
    ChangeState(p, ST_SHOCKED);
    return 1;
}

s32 Player::StartBurning(Player* p) {
    if (!CanBeHurt(p) || p->mExtraBodyForm || p->mInWater) return 0;
    ChangeState(p, ST_BURNING);
    return 1;
}

s32 Player::TryBurnState(Player* p) {
    if (!CanBeHurt(p) || p->mExtraBodyForm || p->mInWater || IsInState(p, ST_BURNING)) return 0;
    return StartBurning(p);
}

// ---- Bonuses and penalties ----

void Player::AwardChainBonus(Player* p) {
    if (!p->mGiantForm) return;
    ++p->mChainCount;
    if (p->mChainCount >= kChainLifeFrom) {
        p->mChainCount = kChainLifeFrom;
        Sound::PlayBank3(kChainLifeSound, &p->cameraPosition.x);
        u8& lives = pending_level().lives;
        // The count stops at its top rather than wrap to no lives.
        if (lives < 0xFF) ++lives;
    }
    const Vec3 at = above(p, kLogoAbove);
    if (fBase_c* logo = Actor::Spawn(kOneUpLogo, p->mChainCount, &at, p->rotation, p->area, 0xFFFF))
        one_up_logo_start(static_cast<dActor_c*>(logo));
}

s32 Player::DropVsStar(Player* p) {
    u8* counts = game_vs_star_counts();
    if (!counts || p->mPlayerNo >= kVsPlayers || s8(counts[p->mPlayerNo]) <= 0) return 0;
    const bool versus = versus_match();
    if (fBase_c* object = Actor::Spawn(kSoundObject, kVersusSoundObject, &p->position, p->rotation, p->area, 0xFFFF))
        if (versus) sound_object_life_set(static_cast<dActor_c*>(object), kVersusSoundObjectLife);
    counts[p->mPlayerNo] = u8(s8(counts[p->mPlayerNo]) - 1);
    const Vec3 at = above(p, kStarAbove);
    fBase_c* spawned = Actor::Spawn(versus ? kPowerStar : kSilverStar, kStarParam, &at, p->rotation, p->area, 0xFFFF);
    if (spawned) {
        dActor_c* star = static_cast<dActor_c*>(spawned);
        star_link_player(star, p);
        fly_off(star, p, p->horzSpeed, versus);
    }
    return 1;
}

void Player::LoseCapOnHit(Player* p) {
    const u8 character = CurrentCharacter(p);
    if (Player_LevelModeGate(p) || character == p->mCharacter || character == kDinnet) return;
    BeginCharacterChange(p, p->mCharacter, 0);
    const Vec3 at = above(p, kStarAbove);
    if (fBase_c* cap = Actor::Spawn(kCapActor, u32(character) * 256 + 5, &at, p->rotation, p->area, 0xFFFF))
        fly_off(static_cast<dActor_c*>(cap), p, kCapSpeed, versus_match());
}
