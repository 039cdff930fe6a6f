// What Dinnet's tongue holds once the tongue is back (eaten, spat, held, a
// power flower), the timed powers (the power flower, the large form and the
// invincibility) with their music, and the squash-and-stretch of the scale.
#include "hosting/seats/slots.h"
#include "src/player/player_data.h"
#include "src/sound/sound_entries.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

constexpr u16 kProfilePowerFlower = 306;
constexpr s32 kSpitAnswers[] = {1, 6}, kFinishAnswers[] = {2, 4};
constexpr s32 kRetongueAnswer = 3, kFlowerAnswer = 5, kMarkAnswer = 7, kSpitHurtAnswer = 2;
constexpr u32 kMarkWord = 0x40000, kMarkClears = 0x20000;
constexpr u32 kPlayerFlowerFlag = 0x1000;
constexpr u16 kPowerFrames = 600, kInvincibleFrames = 1800;
constexpr u32 kPowerSong = 50, kLargeFormSong = 48, kInvincibleSong = 51, kInvincibleVersusSong = 78;
constexpr u32 kPowerKindFlower = 5, kPowerKindInvincible = 1;
constexpr u32 kSwallowVoice = 253;
constexpr fx32 kEatHurtKnock = 0xC000;
constexpr u8 kLargeAlpha = 31;
constexpr fx32 kLargeEffectsRise = 0x50000;
constexpr u32 kLargeEndSound = 216;
constexpr int kGameModeVersus = 1;
constexpr u8 kModeByteBit7 = 0x80;
// The squash: kinds 0 and 1 step through the target rows; 2 and 3 grow to
// the special form's scale or back.
constexpr u16 kSquashHold = 10;
constexpr fx32 kSpecialScale = 0x3000, kPlainScale = 4096;
constexpr u32 kSquashRows[2] = {0, 6}, kSquashColumns[2] = {0, 2};

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (Player::IsInState(p, s)) return true;
    return false;
}

bool one_of(s32 v, std::initializer_list<s32> set) {
    for (s32 s : set)
        if (v == s) return true;
    return false;
}

// Every running power ends before a new one starts.
void end_all_powers(Player* p) {
    Player::EndInvincibilityMusic(p);
    Player::EndPowerFlower(p);
    Player::EndTextureForm(p);
    Player::EndExtraBodyForm(p);
    Player::EndFlightForm(p);
    Player::EndLargeForm(p);
    Player::EndGiantForm(p);
}

fx32* scale(Player* p) { return &p->classVector.x; }

}  // namespace

// ---- The tongue ----

s32 Player::HandleTongueHeld(Player* p) {
    dActor_c* held = p->mHeldObj;
    if (!held) return 0;
    if (held->profileId == kPlayerProfileId) {
        Player* victim = static_cast<Player*>(held);
        if (!LiveLink(victim->mCarrier.get(), victim->mCarrierId) && !IsInState(victim, ST_THROWN)) {
            ChangeState(p, ST_TONGUE);
            p->mPickupMark = 1;
            return 1;
        }
        return 0;
    }
    if (!in_any(p, {ST_WALK, ST_WAIT, ST_SWIM})) return 0;
    const s32 answer = slot_call<slot::OnDinnetTryEat>(held, p);
    if (one_of(answer, {kSpitAnswers[0], kSpitAnswers[1]})) return ChangeState(p, ST_SPIT), 1;
    if (one_of(answer, {kFinishAnswers[0], kFinishAnswers[1]})) return FinishEating(p);
    if (answer == kRetongueAnswer) return ChangeState(p, ST_TONGUE), 1;
    if (answer == kFlowerAnswer) {
        if (held->profileId == kProfilePowerFlower) EatPowerFlower(p);
        slot_call<slot::OnTurnIntoEgg>(held, p);
        p->mHeldObj = nullptr;
        p->mSpitCount = 1;
        return 0;
    }
    if (answer == kMarkAnswer && !p->mTongueHold) {
        p->mTongueHold = 1;
        held->actorFlags = (held->actorFlags | kMarkWord) & ~kMarkClears;
    }
    return 0;
}

s32 Player::FinishEating(Player* p) {
    dActor_c* held = p->mHeldObj;
    if (held && slot_call<slot::OnDinnetTryEat>(held, p) == kSpitHurtAnswer) {
        return Hurt(p, &p->position, 1, kEatHurtKnock, 1, 0, 1);
    }
    if (held) slot_call<slot::OnTurnIntoEgg>(held, p);
    if (IsInState(p, ST_TONGUE)) ChangeState(p, ST_WALK);
    DropHeld(p);
    Sound::PlayCharVoice(0, kSwallowVoice, &p->cameraPosition.x);
    return 1;
}

// ---- The power flower and the large form ----

void Player::EatPowerFlower(Player* p) {
    end_all_powers(p);
    p->mMouthPowerTimer = kPowerFrames;
    StartFormSong(p, kPowerSong);
    game_power_state(p, kPowerKindFlower);
    p->mMouthPower = 1;
}


void Player::EndPowerFlower(Player* p) {
    if (p->mMouthPower != 1) return;
    p->mMouthPowerTimer = 0;
    p->mMouthPower = 0;
    p->mSpitCount = 0;
    p->mTongueHold = 0;
    EndFormSong(p, kPowerSong);
}

void Player::CheckPowerFlowerStart(Player* p) {
    const bool refused = CurrentCharacter(p) != kDinnet || in_any(p, {ST_TONGUE, ST_SPIT}) || p->mCarrier ||
                         !(p->actorFlags & kPlayerFlowerFlag);
    if (!refused) {
        EatPowerFlower(p);
        p->mSpitCount = 1;
        for (P32<dActor_c>& egg : p->mEggs) egg = nullptr;
        p->mTongueHold = 1;
    }
    p->actorFlags &= ~kPlayerFlowerFlag;
}

void Player::EndAltForm(Player* p) { EndLargeForm(p); }

void Player::EndLargeForm(Player* p) {
    p->mAltFormTimer = 0;
    if (p->mAltForm != 1) return;
    p->mAltForm = 0;
    p->mAlpha = kLargeAlpha;
    EndFormSong(p, kLargeFormSong);
    for (u32 effect : {197u, 198u})
        dPa_c::Spawn(effect, p->position.x, p->position.y + kLargeEffectsRise, p->position.z);
    sound(p, kLargeEndSound);
}

// ---- Invincibility ----

s32 Player::StartInvincibility(Player* p, bool with_bit) {
    const bool versus = game_mode() == kGameModeVersus;
    if (!versus && CurrentCharacter(p) != kPello) return 0;
    EndExtraBodyForm(p);
    p->mTextureForm = 1;
    p->mCapTimer = kInvincibleFrames;
    player_music_start(p, versus ? kInvincibleVersusSong : kInvincibleSong);
    if (with_bit) game_power_state(p, kPowerKindInvincible);
    return 1;
}

void Player::EndInvincibilityMusic(Player* p) {
    if (!p->mTextureForm) return;
    p->mTextureForm = 0;
    const int mode = game_mode();
    if (mode == kGameModeVersus || ((game_mode_byte() & kModeByteBit7) && mode != 2))
        player_music_stop(p, kInvincibleSong);
}

// ---- The squash-and-stretch ----

void Player::StartScaleBounce(Player* p, u32 kind) { SetSquashKind(p, u8(kind)); }
void Player::StopScaleBounce(Player* p) {
    p->mSquashStep = 0;
    p->mSquashPhase = 0;
}

void Player::SetSquashKind(Player* p, u8 kind) {
    p->mSquashPhase = 0;
    p->mSquashStep = 1;
    p->mSquashKind = kind;
}

void Player::UpdateSquash(Player* p) {
    if (p->mSquashStep == 0) return;
    const auto targets = data_table<const s32>("player.squash_targets");
    const auto speeds = data_table<const s32>("player.squash_speeds");
    fx32* s = scale(p);
    if (p->mSquashKind >= 2) {
        const fx32 target = p->mSquashKind == 2 ? kSpecialScale : kPlainScale;
        const fx32 rate = player_row(speeds, 0, kPlainScale);
        bool there = true;
        for (int i = 0; i < 3; ++i) there &= ApproachLinear(&s[i], target, rate) != 0;
        if (there) p->mSquashStep = 0;
        return;
    }
    if (!targets || !speeds) {
        p->mSquashStep = 0;
        return;
    }
    const u32 row = kSquashRows[p->mSquashKind], column = kSquashColumns[p->mSquashKind];
    const u32 at = row + p->mSquashStep;
    const u32 speed_column = column + (p->mSquashStep == 1 ? 1 : 0);
    if (at >= targets.count || speed_column >= speeds.count) {
        p->mSquashStep = 0;
        return;
    }
    if (p->mSquashPhase == 0) {
        const fx32 speed = speeds[speed_column];
        if (ApproachLinear(&s[1], targets[at], speed)) {
            if (p->mSquashStep == 1 || p->mSquashStep == 6) p->mSquashPhase = kSquashHold;
            else ++p->mSquashStep;
        }
    } else if (p->mSquashPhase > 1) {
        --p->mSquashPhase;
    } else if (p->mSquashStep == 1) {
        p->mSquashStep = 2;
        p->mSquashPhase = 0;
    } else {
        p->mSquashStep = 0;
        p->mSquashPhase = 0;
        if (p->mGiantForm) s[0] = s[1] = s[2] = kSpecialScale;
        return;
    }
    s[0] = s[2] = (kPlainScale - s[1]) / 2 + kPlainScale;
}

// The game's power-state routine of a power's kind: nothing.
void game_power_state(Player*, u32) {}
