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
// HandleTongueHeld sorts what the held actor's OnDinnetTryEat slot answers: 1 and 6 enter the
// spit, 2 and 4 finish the eating, 3 enters the tongue state again, 5 is the flower case and 7 the
// mark. FinishEating asks the slot again and there reads 2 alone as a hurt.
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
// Scales have 12 fraction bits, so 0x3000 is three times the plain size and 4096 is one.
constexpr fx32 kSpecialScale = 0x3000, kPlainScale = 4096;
constexpr u32 kSquashRows[2] = {0, 6}, kSquashColumns[2] = {0, 2};

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (p->IsInState(s)) return true;
    return false;
}

bool one_of(s32 v, std::initializer_list<s32> set) {
    for (s32 s : set)
        if (v == s) return true;
    return false;
}

// Every running power ends before a new one starts.
void end_all_powers(Player* p) {
    // Tests mTextureForm to decide about the song, so it runs before the call that ends the
    // texture form.
    p->EndInvincibilityMusic();
    p->EndPowerFlower();
    p->EndTextureForm();
    p->EndExtraBodyForm();
    p->EndFlightForm();
    p->EndLargeForm();
    p->EndGiantForm();
}

fx32* scale(Player* p) { return &p->classVector.x; }

}  // namespace

// ---- The tongue ----

s32 Player::HandleTongueHeld() {
    // Answers 1 once a state change or the eating has dealt with the held actor, 0 when the
    // caller's state goes on as it was.
    dActor_c* held = mHeldObj;
    if (!held) return 0;
    if (held->profileId == kPlayerProfileId) {
        Player* victim = static_cast<Player*>(held);
        // Another player is taken only while no live carrier has it and it is not in its thrown
        // state.
        if (!LiveLink(victim->mCarrier.get(), victim->mCarrierId) && !victim->IsInState(ST_THROWN)) {
            ChangeState(ST_TONGUE);
            mPickupMark = 1;
            return 1;
        }
        return 0;
    }
    if (!in_any(this, {ST_WALK, ST_WAIT, ST_SWIM})) return 0;
    const s32 answer = slot_call<slot::OnDinnetTryEat>(held, this);
    if (one_of(answer, {kSpitAnswers[0], kSpitAnswers[1]})) return ChangeState(ST_SPIT), 1;
    if (one_of(answer, {kFinishAnswers[0], kFinishAnswers[1]})) return FinishEating();
    if (answer == kRetongueAnswer) return ChangeState(ST_TONGUE), 1;
    if (answer == kFlowerAnswer) {
        if (held->profileId == kProfilePowerFlower) EatPowerFlower();
        slot_call<slot::OnTurnIntoEgg>(held, this);
        mHeldObj = nullptr;
        // Set after EatPowerFlower, whose ending of the earlier powers can zero this count. An
        // actor of another profile that answers 5 also leaves the count at 1, without the power.
        mSpitCount = 1;
        return 0;
    }
    // mTongueHold makes the marking happen once; while it stays set, a repeated answer of 7
    // changes nothing.
    if (answer == kMarkAnswer && !mTongueHold) {
        mTongueHold = 1;
        held->actorFlags = (held->actorFlags | kMarkWord) & ~kMarkClears;
    }
    return 0;
}

s32 Player::FinishEating() {
    dActor_c* held = mHeldObj;
    // A second question to the same actor, so its slot runs twice when HandleTongueHeld led here.
    // An answer of 2 returns the result of Hurt and skips the egg, the drop and the voice.
    if (held && slot_call<slot::OnDinnetTryEat>(held, this) == kSpitHurtAnswer) {
        return Hurt(&position, 1, kEatHurtKnock, 1, 0, 1);
    }
    if (held) slot_call<slot::OnTurnIntoEgg>(held, this);
    if (IsInState(ST_TONGUE)) ChangeState(ST_WALK);
    DropHeld();
    Sound::PlayCharVoice(0, kSwallowVoice, &cameraPosition.x);
    return 1;
}

// ---- The power flower and the large form ----

void Player::EatPowerFlower() {
    // Has to come first: with a flower already running, EndPowerFlower zeroes the timer and ends
    // the song, which the next lines set anew. A second flower thus restarts the full 600 frames.
    end_all_powers(this);
    mMouthPowerTimer = kPowerFrames;
    StartFormSong(kPowerSong);
    game_power_state(this, kPowerKindFlower);
    mMouthPower = 1;
}


void Player::EndPowerFlower() {
    if (mMouthPower != 1) return;
    mMouthPowerTimer = 0;
    mMouthPower = 0;
    mSpitCount = 0;
    mTongueHold = 0;
    EndFormSong(kPowerSong);
}

void Player::CheckPowerFlowerStart() {
    // The request is flag 0x1000 in actorFlags. Any other character, the tongue and spit states,
    // or being carried refuses it.
    const bool refused = CurrentCharacter() != kDinnet || in_any(this, {ST_TONGUE, ST_SPIT}) || mCarrier ||
                         !(actorFlags & kPlayerFlowerFlag);
    if (!refused) {
        EatPowerFlower();
        mSpitCount = 1;
        for (P32<dActor_c>& egg : mEggs) egg = nullptr;
        mTongueHold = 1;
    }
    // Cleared whether or not the power started, so a refused request is dropped and does not wait
    // for a later frame.
    actorFlags &= ~kPlayerFlowerFlag;
}

void Player::EndAltForm() { EndLargeForm(); }

void Player::EndLargeForm() {
    // The timer is cleared even when the form is not running; the alpha, song, effects and sound
    // follow only for a form that was on.
    mAltFormTimer = 0;
    if (mAltForm != 1) return;
    mAltForm = 0;
    mAlpha = kLargeAlpha;
    EndFormSong(kLargeFormSong);
    for (u32 effect : {197u, 198u})
        dPa_c::Spawn(effect, position.x, position.y + kLargeEffectsRise, position.z);
    sound(this, kLargeEndSound);
}

// ---- Invincibility ----

s32 Player::StartInvincibility(bool with_bit) {
    const bool versus = game_mode() == kGameModeVersus;
    // Outside versus only Pello can start this; the others get 0 and nothing is changed.
    if (!versus && CurrentCharacter() != kPello) return 0;
    EndExtraBodyForm();
    mTextureForm = 1;
    mCapTimer = kInvincibleFrames;
    player_music_start(this, versus ? kInvincibleVersusSong : kInvincibleSong);
    if (with_bit) game_power_state(this, kPowerKindInvincible);
    return 1;
}

void Player::EndInvincibilityMusic() {
    if (!mTextureForm) return;
    // Cleared before the mode is looked at, so the form ends whether or not the music is stopped,
    // and a second call returns at once.
    mTextureForm = 0;
    const int mode = game_mode();
    if (mode == kGameModeVersus || ((game_mode_byte() & kModeByteBit7) && mode != 2))
        player_music_stop(this, kInvincibleSong);
}

// ---- The squash-and-stretch ----

void Player::StartScaleBounce(u32 kind) { SetSquashKind(u8(kind)); }
// Only halts the stepping: the scale stays where the last frame left it.
void Player::StopScaleBounce() {
    mSquashStep = 0;
    mSquashPhase = 0;
}

// Step 1 means running and step 0 idle. The scale is not reset, so a new kind starts from the
// current one.
void Player::SetSquashKind(u8 kind) {
    mSquashPhase = 0;
    mSquashStep = 1;
    mSquashKind = kind;
}

void Player::UpdateSquash() {
    if (mSquashStep == 0) return;
    const auto targets = data_table<const s32>("player.squash_targets");
    const auto speeds = data_table<const s32>("player.squash_speeds");
    fx32* s = scale(this);
    if (mSquashKind >= 2) {
        const fx32 target = mSquashKind == 2 ? kSpecialScale : kPlainScale;
        const fx32 rate = player_row(speeds, 0, kPlainScale);
        bool there = true;
        // The answers are gathered with &=, which does not short-circuit, so all three axes move
        // each frame even when one has arrived.
        for (int i = 0; i < 3; ++i) there &= ApproachLinear(&s[i], target, rate) != 0;
        if (there) mSquashStep = 0;
        return;
    }
    if (!targets || !speeds) {
        mSquashStep = 0;
        return;
    }
    const u32 row = kSquashRows[mSquashKind], column = kSquashColumns[mSquashKind];
    // Steps run from 1 to 6, so kind 0 reads rows 1 to 6 and kind 1 rows 7 to 12. Kind 1 takes its
    // first step at speed 3 and the later ones at speed 2.
    const u32 at = row + mSquashStep;
    const u32 speed_column = column + (mSquashStep == 1 ? 1 : 0);
    if (at >= targets.count || speed_column >= speeds.count) {
        mSquashStep = 0;
        return;
    }
    // Phase 0 moves the height towards its target. Reaching the target of step 1 or 6 sets the
    // phase to 10; nine frames count it down to 1, and the tenth goes on to step 2 or ends the
    // squash.
    if (mSquashPhase == 0) {
        const fx32 speed = speeds[speed_column];
        if (ApproachLinear(&s[1], targets[at], speed)) {
            if (mSquashStep == 1 || mSquashStep == 6) mSquashPhase = kSquashHold;
            else ++mSquashStep;
        }
    } else if (mSquashPhase > 1) {
        --mSquashPhase;
    } else if (mSquashStep == 1) {
        mSquashStep = 2;
        mSquashPhase = 0;
    } else {
        mSquashStep = 0;
        mSquashPhase = 0;
        // The return matters for the giant: with a height of 0x3000 the formula below would give a
        // width of (4096 - 12288) / 2 + 4096 = 0.
        if (mGiantForm) s[0] = s[1] = s[2] = kSpecialScale;
        return;
    }
    // Width makes up for height: at half height, 2048, both horizontal axes become (4096 - 2048) /
    // 2 + 4096 = 5120.
    s[0] = s[2] = (kPlainScale - s[1]) / 2 + kPlainScale;
}

// The game's power-state routine of a power's kind: nothing.
void game_power_state(Player*, u32) {}

// The powers' steps the Player's frame runs: the power flower's end when its
// timer runs out, the squash-and-stretch of the frame.
void Player::EndMouthPower() { EndPowerFlower(); }
void Player::UpdateScaleBounce() { UpdateSquash(); }
