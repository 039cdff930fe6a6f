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
// Health words count in 256ths of a unit, so a damage of 3 takes 768.
constexpr s32 kUnit = 256;
constexpr u16 kPlayerActor = 191, kCapActor = 269, kOneUpLogo = 331, kSoundObject = 359;
constexpr u16 kPowerStar = 178, kSilverStar = 179;
constexpr u32 kStarParam = 16;
constexpr u16 kFromBehind = 0x4000;
// These bases are even, which leaves bit 0 of the hurt step free to mean "hit from behind".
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
    // In versus the thing keeps the player's whole motion direction; elsewhere its yaw is a half
    // turn from the player record's angle.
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
    // The stored word is held between 0 and full health, but the returned sum is not cut at the
    // top. 0 is returned for a missing word as well as for a sum of zero or less.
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

// The shift drops the fraction: a word of 300 reads as 1, and 255 reads as 0, which ApplyDamage
// takes as dead.
s32 Player::GetHealth() const {
    const s16* health = game_player_health(mPlayerNo);
    return health ? *health >> 8 : 0;
}

// A dying player's word is left alone, in either direction, since ApplyDamage also comes through
// here with a negative amount. Damage must therefore be applied before a death state is entered.
s32 Player::Heal(s32 amount) {
    if (IsInState(ST_DEAD_HIT) || IsInState(ST_DEAD_PIT)) return 1;
    return Player_AddHealth(mPlayerNo, amount);
}

bool Player::CanBeHurt() {
    return !mInvincibleTimer && !mGiantForm && !mChangePhase && !mTextureForm && !mHurtReact &&
           !mIsNoControl;
}

// A talker that holds the monkey waits for the player while it is in its
// first power-up form (the giant form), dying, or blinking after a hurt.
bool Player_IsBusy(const Player* p) {
    return p->mGiantForm || p->mInvincibleTimer || p->IsInState(ST_DEAD_HIT) ||
           p->IsInState(ST_DEAD_PIT);
}

void Player_SetNoDamageFlag(Player* p) { p->mStayInEvent = 1; }

// ---- Links ----

void Player::LinkGrabber(dActor_c* a) {
    // The pointer and the id must be set together, since LiveLink takes both to find out whether
    // the actor is still there.
    mGrabber = a;
    mGrabberId = LinkId(a);
    // A new holder (or none) has not shown its hand yet.
    actor_carried_matrix_set(this, nullptr);
}
void Player::LinkCarrier(Player* a) {
    mCarrier = a;
    mCarrierId = LinkId(a);
}
void Player::LinkCarried(dActor_c* a) {
    mCarriedPlayer = a;
    mCarriedId = LinkId(a);
}
void Player::LinkActing(dActor_c* a) {
    mActingActor = a;
    mActingId = LinkId(a);
}

// The link is cleared even when the carried actor has gone, so no stale pointer stays behind; only
// a live one is thrown off and has its flags changed.
void Player::LetGoOfCarried() {
    dActor_c* carried = LiveLink(mCarriedPlayer.get(), mCarriedId);
    if (carried) {
        if (Player* held = as_player(carried)) {
            held->ThrowOffHeld();
            mStateFlags &= ~kCarriedPlayerFlag;
        }
        mDinnetVariant = 0;
        carried->actorFlags = (carried->actorFlags | kCarriedLetGo) & ~kCarriedOn;
    }
    LinkCarried(nullptr);
}

// ---- Holding ----

s32 Player::ReleaseHeldActor() {
    dActor_c* held = mHeldObj;
    if (!held) return 0;
    if (Player* h = as_player(held)) h->LetGoWithVelocity(kLetGoSpeed, kLetGoSpeed, rotation[1]);
    held->actorFlags &= ~(kHeldPose | kHeldCarried);
    mHeldObj = nullptr;
    return 1;
}

s32 Player::DropHeldActor() {
    // Kept in a local because ReleaseHeldActor clears mHeldObj, and the dropped flag is set
    // afterwards.
    dActor_c* held = mHeldObj;
    if (!ReleaseHeldActor()) return 0;
    held->actorFlags |= kHeldDropped;
    return 1;
}

void Player::LetGoWithVelocity(fx32 speed, fx32 vertical_speed, u16 angle) {
    motionAngle[1] = angle;
    horzSpeed = speed;
    velocity.y = vertical_speed;
    if (Player* grabber = as_player(LiveLink(mGrabber.get(), mGrabberId))) {
        const Vec3 at = above(grabber, kGrabberAbove);
        dBgCh_Actr::TeleportOwner(&mWallCheck, &at);
    }
    // Cleared before the state change: GrabbedCleanup calls ReleaseHeld on any player it still
    // finds as grabber, and the release is already under way.
    LinkGrabber(nullptr);
    ChangeState(ST_THROWN);
}

void Player::SetNoControl() {
    mIsNoControl = 1;
    mBodyCyl.kind |= kBodyCylNoControl;
}

// ---- The hurt entry and the damage ----

s32 Player::Hurt(const Vec3* source, u32 damage, fx32 knock_back, u32 scale, u32 kind, u32 effects) {
    if (!CanBeHurt()) return 0;
    // A special kind always hits heavily: damage 0 becomes 2 and 1 becomes 3. This comes before
    // the voice and the step are chosen from the damage.
    if (kind && damage < 2) damage += 2;
    const u32* hurt_voices = data_binding<const u32>("player.hurt_voices");
    const bool borrowed = mCharacter != CurrentCharacter();
    if (!Player_LevelModeGate(this) && borrowed && !mExtraBodyForm && damage) voice(this, kCapslessVoice);
    else if (hurt_voices) voice(this, hurt_voices[damage > 1 ? 1 : 0]);
    // The extra body form loses no health but is still knocked back. Zeroing after the voice and
    // before the step keeps the cry of the original damage without the heavy step.
    if (mExtraBodyForm) damage = 0;
    LetGoOfCarried();

    mStep = 0;
    // A hit of 1 is already heavy in a borrowed form. Being airborne replaces the heavy step
    // rather than adding to it, so before the special bit the step is 0, 2 or 4, plus 1 from
    // behind.
    if (damage > 0 && (borrowed || damage > 1)) mStep = kHeavyStep;
    if (mAirborne) mStep = kAirStep;
    const u16 e = u16(Vec3_HorzAngle(&position, source));
    if (AngleDiffAbs(rotation[1], e) > kFromBehind) ++mStep;
    // e points toward the source, so the motion goes away from it. A player hit from behind faces
    // along the motion; one hit from the front keeps facing the source.
    motionAngle[1] = u16(e - 0x8000);
    rotation[1] = (mStep & 1) ? u16(e - 0x8000) : e;
    horzSpeed = knock_back;
    const u16* percents = data_binding<const u16>("player.knockback_percents");
    // Only a scale of 1 applies the character's percentage: at 150 percent, a knock back of 16.0
    // becomes 24.0. The product is taken in 64 bits so that it cannot overflow.
    if (scale == 1 && percents)
        horzSpeed = fx32(s64(knock_back) * percents[CharacterColumn(CurrentCharacter())] / 100);
    if (kind) {
        mStep |= kSpecialStep;
        // CarriedMain passes the holder's character plus one as the kind, so the sub-step gets the
        // character number back.
        mSubStep = u8(kind - 1);
    }
    dCc_c::ClearHits(&mAttackCyl);
    mLastDamage = s32(damage);

    const s32 amount = s32(damage) * kUnit;
    if (mInWater) {
        ChangeState(ST_HURT_WATER);
        ApplyDamage(amount, 1);
        return 1;
    }
    if (damage > 0 && effects) {
        const u32* sparks = damage == 1 ? kSparksLight : kSparksHeavy;
        for (int i = 0; i < 2; ++i) dPa_c::Spawn(sparks[i], position.x, position.y + kSparksAbove, position.z);
    }
    ChangeState(ST_HURT);
    if (ApplyDamage(amount, 1)) {
        // Only the direction bit is kept for the death state, so a heavy hit from behind, step 3,
        // becomes 1.
        mStep &= 1;
        ChangeState(ST_DEAD_HIT);
    }
    return 1;
}

// Returns 1 when the player has no whole unit of health left. In versus it still drops the held
// actor, but takes no health and returns 0.
s32 Player::ApplyDamage(s32 amount, u32 drop_held) {
    if (drop_held) DropHeldActor();
    // Half as much again: 768 becomes 1152.
    if (SaveData::IsCharacterBitSet() && !mFlightForm) amount += amount >> 1;
    if (versus_match()) return 0;
    const u32* no_damage = data_binding<const u32>("player.no_damage_word");
    if (!no_damage || !*no_damage) Heal(-amount);
    if (GetHealth() > 0) return 0;
    // Clears the fraction left below one unit. From 1000, a loss of 768 leaves 232, which reads as
    // 0; taking 256 more brings the word to exactly 0.
    Player_AddHealth(mPlayerNo, -kUnit);
    return 1;
}

// ---- Fall damage, the crush, the shock and the burn ----

s32 Player::CheckFallDamage() {
    // Returns 0 when the landing may go on, 1 when a hurt or death has taken over, and 2 for a
    // stuck landing; ThrownMain skips its landing effects on 2. The height is a 64-bit difference.
    const s64 h = s64(mFallTop) - s64(position.y);
    if (CurrentCharacter() == kBrusk && h >= kBruskShakeFall) camera_shake_by_proximity(&position, kBruskShake);
    if (WasInState(ST_SPIN) || WasInState(ST_CRATE_BOUNCE) || mGiantForm) return 0;
    if (TryStuckLanding()) return 2;
    if (h > kLongFall) {
        // Moving the top down to the landing point keeps the same fall from being counted again by
        // the next call, as ThrownMain checks on each grounded frame.
        mFallTop = position.y;
        mStep = kHeavyStep;
        mLastDamage = 0;
        ChangeState(ST_HURT);
        if (ApplyDamage(kLongFallDamage, 1)) {
            mStep &= 1;
            ChangeState(ST_DEAD_HIT);
            return 1;
        }
        camera_shake_by_proximity(&position, kFallShake);
        mLongFallVoiced = 0;
        voice(this, kLandHurtVoice);
        // The hurt state is entered: the landing state stops here.
        return 1;
    }
    // Falls above 1150.0 and up to 3000.0 cost two units, and none on a floor that is too steep. A
    // survivor only bounces, and the 0 at the end lets the landing continue.
    if (h > kHurtFall && !IsOnTooSteepFloor()) {
        if (ApplyDamage(kHurtFallDamage, 1)) {
            mFallTop = position.y;
            if (IsInState(ST_HURT)) {
                mStep &= 1;
                ChangeState(ST_DEAD_HIT);
            } else {
                Die(kDeathByDamage);
            }
            return 1;
        }
        StartScaleBounce(1);
        velocity.y = 0;
        camera_shake_by_proximity(&position, kFallShake);
        mLongFallVoiced = 0;
        voice(this, kLandHurtVoice);
    }
    mFallTop = position.y;
    return 0;
}

s32 Player::StartCrush(u32 damage) {
    if (!(mBgContacts & kBgGround) || IsInState(ST_CRUSHED) || !CanBeHurt()) return 0;
    // The extra body form skips ApplyDamage altogether and counts as having survived.
    const bool survived = mExtraBodyForm || !ApplyDamage(s32(damage) * kUnit, 1);
    voice(this, kLandHurtVoice);
    ChangeState(ST_CRUSHED);
    // These follow the state change because CrushedInit clears mStep. Step 4 of CrushedMain waits
    // for the timer, then leaves the crush if the flag is 1 or goes to step 3, which ends the
    // level when no health is left.
    mEventFlag = survived ? 1 : 0;
    classVector.y = kSquashed;
    mTimer = kCrushTimer;
    mStep = kCrushAfterEntry;
    StopScaleBounce();
    return 1;
}

s32 Player::StartShock(u32 damage) {
    if (!CanBeHurt()) return 0;
    mSubStep = 0;
    // Bit 0 of the sub-step records a death and bit 1 the water, so 3 means both. They are set
    // before the shocked state is entered.
    if (ApplyDamage(mExtraBodyForm ? 0 : s32(damage) * kUnit, 1)) mSubStep |= 1;
    // In water the shock ends in the water, whether it killed or not.
    if (mInWater) mSubStep |= 2;
    ChangeState(ST_SHOCKED);
    return 1;
}

s32 Player::StartBurning() {
    if (!CanBeHurt() || mExtraBodyForm || mInWater) return 0;
    ChangeState(ST_BURNING);
    return 1;
}

// Differs from StartBurning in refusing a player who is already burning, so the state is not
// entered afresh.
s32 Player::TryBurnState() {
    if (!CanBeHurt() || mExtraBodyForm || mInWater || IsInState(ST_BURNING)) return 0;
    return StartBurning();
}

// ---- Bonuses and penalties ----

void Player::AwardChainBonus() {
    if (!mGiantForm) return;
    ++mChainCount;
    // The count stays at 8 once reached: the next award raises it to 9, sets it back to 8 and
    // grants another life.
    if (mChainCount >= kChainLifeFrom) {
        mChainCount = kChainLifeFrom;
        Sound::PlayBank3(kChainLifeSound, &cameraPosition.x);
        u8& lives = pending_level().lives;
        // The count stops at its top rather than wrap to no lives.
        if (lives < 0xFF) ++lives;
    }
    const Vec3 at = above(this, kLogoAbove);
    if (fBase_c* logo = Actor::Spawn(kOneUpLogo, mChainCount, &at, rotation, area, 0xFFFF))
        one_up_logo_start(static_cast<dActor_c*>(logo));
}

s32 Player::DropVsStar() {
    u8* counts = game_vs_star_counts();
    // The count is read as a signed byte, so 0xFF is -1 and drops nothing.
    if (!counts || mPlayerNo >= kVsPlayers || s8(counts[mPlayerNo]) <= 0) return 0;
    const bool versus = versus_match();
    if (fBase_c* object = Actor::Spawn(kSoundObject, kVersusSoundObject, &position, rotation, area, 0xFFFF))
        if (versus) sound_object_life_set(static_cast<dActor_c*>(object), kVersusSoundObjectLife);
    counts[mPlayerNo] = u8(s8(counts[mPlayerNo]) - 1);
    const Vec3 at = above(this, kStarAbove);
    fBase_c* spawned = Actor::Spawn(versus ? kPowerStar : kSilverStar, kStarParam, &at, rotation, area, 0xFFFF);
    if (spawned) {
        dActor_c* star = static_cast<dActor_c*>(spawned);
        star_link_player(star, this);
        fly_off(star, this, horzSpeed, versus);
    }
    return 1;
}

void Player::LoseCapOnHit() {
    // Read before the change back to mCharacter, because the cap's parameter needs the form being
    // lost: character 2 gives 2 * 256 + 5 = 517.
    const u8 character = CurrentCharacter();
    if (Player_LevelModeGate(this) || character == mCharacter || character == kDinnet) return;
    BeginCharacterChange(mCharacter, 0);
    const Vec3 at = above(this, kStarAbove);
    if (fBase_c* cap = Actor::Spawn(kCapActor, u32(character) * 256 + 5, &at, rotation, area, 0xFFFF))
        fly_off(static_cast<dActor_c*>(cap), this, kCapSpeed, versus_match());
}
