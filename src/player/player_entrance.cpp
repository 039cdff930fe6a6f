// The entrance: the player comes into a level by the entrance kind of the slot
// it spawns at (dropping in, shot out of a pipe or door, landing from a
// painting, swimming in, holding up a key). StartEntrance picks the kind,
// ST_ENTRANCE's Init sets it up and its Main runs the sub-step of mSubStep
// each frame; the last sub-step hands the player to walking or swimming and
// may show the course's first message.
#include <cstdio>

#include "hal/sdat/sound_game_services.h"
#include "src/collision/bg_check.h"
#include "src/files/shared_file.h"
#include "src/framework/scene.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/player/player_state_hosting.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/courses/key.h"

using namespace player_moves;

namespace {

constexpr u8 kReasonNormal = 1, kReasonLifeLost = 2;
// One unit in the health word, which counts 256 to a unit. StartEntrance leaves a player who lost
// a life with this much until EntranceStep0 refills it.
constexpr s32 kOneUnitHealth = 256;
constexpr u8 kSteps = 7;
constexpr fx32 kProbeFrom = 200 * kOne;
constexpr u16 kDropInWait = 30;
constexpr s32 kCapBitAnim = 133, kCapBitAnimSet = 165, kSecondAnimStart = 20;
constexpr fx32 kKeyRaise = 100 * kOne, kKeyBack = 160 * kOne;
constexpr fx32 kLaunchGravity = -4 * kOne;
constexpr u16 kKeyProfile = 282;
constexpr s32 kAnimDrop = 86, kAnimDone = 71, kAnimKey = 148, kAnimKeyHold = 83;
// The index of a level here becomes mKeyVariant, so leaving level 45 gives variant 2. That number
// also picks the models in StartKeyEntrance and the parameter of the key actor in EntranceStep1.
constexpr s8 kKeyLevels[5] = {36, 38, 45, 47, 49};
constexpr s32 kStarMilestones[7] = {1, 3, 8, 12, 30, 50, 80};

bool reason_is(u8 r) { return game_entry_reason() == r; }
// Versus passes at once and the minigame mode fails at once; the other modes pass only when
// opening_seen() holds.
bool message_mode() { return game_mode() == kVersus || (game_mode() != kMinigame && opening_seen()); }

void stop_speed(Player* p) { p->horzSpeed = 0; }

// Whether the star count is one of the milestones.
bool at_milestone() {
    const s32 n = NumStars();
    for (s32 m : kStarMilestones)
        if (n == m) return true;
    return false;
}

// The routines of the seven sub-steps, by sub-step.
using Step = s32 (Player::*)();
constexpr Step kStepRoutines[kSteps] = {&Player::EntranceStep0, &Player::EntranceStep1, &Player::EntranceStep2,
                                        &Player::EntranceStep3, &Player::EntranceStep4, &Player::EntranceStep5,
                                        &Player::EntranceStep6};

// A sub-step past the routines (or past the game's table) runs nothing: one
// line for each such sub-step.
bool substep_known(const Player* p) {
    // An empty table leaves the bound at 7, so the host routines still run; a shorter table lowers
    // it. EntranceMain and EntranceSubStep index kStepRoutines only after this test, which keeps
    // the index below 7.
    const auto table = data_table<const StateMemberFn>("player.entrance_steps");
    const u32 bound = table && table.count < kSteps ? table.count : kSteps;
    if (p->mSubStep < bound) return true;
    static u32 told;
    // One bit per sub-step keeps the message from repeating each frame. Sub-steps of 32 and above
    // have no bit and are refused without a message.
    if (p->mSubStep < 32 && !(told & (1u << p->mSubStep))) {
        told |= 1u << (p->mSubStep & 31);
        std::fprintf(stderr, "[player] entrance sub-step %u is past the %u sub-steps: it does nothing\n",
                     unsigned(p->mSubStep), unsigned(bound));
    }
    return false;
}

// Plays the level's arrival sound from the final entrance kind, so EntranceInit calls it after its
// switch has replaced kinds. On level 2, entrance 0 plays it regardless, while entrance 14 does so
// only when the second flag word is not 1.
void entrance_sounds(const Player* p) {
    const s8 lvl = level();
    const u8 entrance = pending_level().pendingEntrance;
    if (lvl == 24 && (p->mStep == 13 || p->mStep == 17)) Sound::PlayBank2(22);
    if (lvl == 25 && (p->mStep == 13 || p->mStep == 17)) Sound::PlayBank2(23);
    if (lvl == 2 && (entrance == 0 || (entrance == 14 && game_second_flag_word() != 1)))
        Sound::PlayBank2(29);
    if (lvl == 1 && (entrance == 6 || entrance == 7 || entrance == 9 || entrance == 10))
        Sound::PlayBank2(29);
}

}  // namespace

// Looks up the entrance kind, adjusts it for the reason of entry and only then changes state,
// because EntranceInit chooses the whole setup from mStep. A slot past the table counts as kind 0.
void Player::StartEntrance(u8 slot) {
    // StartKeyEntrance writes mKeyVariant only on a match, and EntranceStep2 reads a negative
    // value as an entrance without a key, so the old value must go first.
    mKeyVariant = -1;
    const auto kinds = data_table<const u8>("player.entrance_kinds");
    if (slot < kinds.count) {
        mStep = kinds[slot];
    } else {
        std::fprintf(stderr, "[player] entrance slot %u is past the %u entrance kinds: the player drops in\n",
                     unsigned(slot), unsigned(kinds.count));
        mStep = 0;
    }
    if (reason_is(kReasonLifeLost)) {
        // After a lost life, kinds 4, 8 and 11 become 5, 9 and 12. Of these, EntranceStep5 turns 9
        // and 12 half around before the launch.
        if (mStep == 4 || mStep == 8 || mStep == 11) ++mStep;
        // Taking away the full 2176 clamps the word to 0 whatever it held, so the next call leaves
        // exactly 256. Adding alone would depend on the health left over.
        Player_AddHealth(mPlayerNo, -kPlayerFullHealth);
        Player_AddHealth(mPlayerNo, kOneUnitHealth);
    } else if (reason_is(kReasonNormal) && mStep == 4) {
        mStep = 15;
    }
    ChangeState(ST_ENTRANCE);
}

// Decides whether the player comes in holding a key: the entry must be a normal one from one of
// the five key levels. On 1 the models are loaded and the holding animation replaces the one
// EntranceInit started, and the caller then switches to kind 16 or 18. On 0 the kind stays as it
// was.
s32 Player::StartKeyEntrance() {
    if (!reason_is(kReasonNormal)) return 0;
    const s8 left = game_level_left();
    for (s8 v = 0; v < 5; ++v)
        if (left == kKeyLevels[v]) mKeyVariant = v;
    if (mKeyVariant < 0 || mKeyVariant > 4) return 0;
    LoadKeyVariantModels(u32(mKeyVariant));
    mLoadFlags |= kLoadKeyModels;
    anim_once(this, kAnimKeyHold);
    return 1;
}

// Waits in the air, then does the work of the landing once: health, landing animation, speed and
// the move to sub-step 1. EntranceInit sets mAirborne so that the first frame does not already
// count as a landing.
s32 Player::EntranceStep0() {
    if (IsPlayingAnim(kAnimDrop) && anim_passes(this, 0)) sound(this, 6);
    if (mAirborne) {
        // EntranceStep5 sets mWait to 6 for these three kinds, so the sound comes a few frames
        // after the launch and not with it.
        if ((mStep == 11 || mStep == 12 || mStep == 18) && mWait == 1)
            Sound::PlayBank3(40, &cameraPosition.x);
        return 0;
    }
    PlayLandSound();
    mEventFlag = 0;
    mSubStep = 1;
    // The sum is clamped to 2176, so this fills the health from any level: 256 + 2176 = 2432 is
    // cut to 2176.
    if (reason_is(kReasonNormal) || reason_is(kReasonLifeLost)) Player_AddHealth(mPlayerNo, kPlayerFullHealth);
    const u8 k = mStep;
    if (k == 3 || k == 10) anim_once(this, 81);
    else if (k == 4) anim_once(this, 85, 0);
    else if (k == 13 || (k >= 16 && k <= 18)) anim_once(this, 82, 0);
    // Kinds 6 and 7 bounce: a fall of -40 becomes a rise of 10 and the horizontal speed drops to a
    // quarter. The sub-step is already 1, so the second touch of the ground does not run this
    // landing code again.
    if (k == 6 || k == 7) {
        mAirborne = 1;
        horzSpeed /= 4;
        velocity.y = -(velocity.y / 4);
        mEventFlag = 0;
        anim_once(this, 19);
    } else if (k >= 3 && k <= 18 && k != 14) {
        stop_speed(this);
    }
    if (reason_is(kReasonLifeLost)) voice(this, 36);
    return 1;
}

// Plays out the landing animation with its voices, then branches: kinds 16 and 18 bring out the
// key and go to sub-step 6, the others go to the common hand-over in sub-step 2.
s32 Player::EntranceStep1() {
    if (IsPlayingAnim(16) && anim_passes(this, 82)) voice(this, 39);
    if (IsPlayingAnim(133) && anim_passes(this, 32)) voice(this, 53);
    if (IsPlayingAnim(165) && anim_passes(this, 35)) voice(this, 55);
    if (IsPlayingAnim(165) && anim_passes(this, 142)) game_shared_screen_flag_set();
    if (!anim_ended(this)) return 0;
    if (mStep == 16 || mStep == 18) {
        anim_once(this, kAnimKey);
        // The spawn can answer null, in which case only the pose is left out and the sequence
        // still goes on to sub-step 6.
        if (fBase_c* key = Actor::Spawn(kKeyProfile, u32(u8(mKeyVariant)), &position, rotation, area, 0xFFFF))
            Key::SetPose(static_cast<dActor_c*>(key), CurrentCharacter() == kBrusk ? 4 : 1);
        mSubStep = 6;
        return 1;
    }
    if (message_mode()) anim_loop(this, kAnimDone);
    mSubStep = 2;
    return 1;
}

// The common end of the entrance. It waits first for the versus countdown to reach 0 and then for
// mWait, applying a queued swap during the second wait. Kind 1 goes on to swimming, the others to
// walking.
s32 Player::EntranceStep2() {
    mEntranceDone = 1;
    if (game_versus_countdown_digit() != 0) return 0;
    if (mWait) {
        ApplyQueuedSwap();
        return 0;
    }
    motionAngle[1] = rotation[1];
    if (mStep == 1) {
        ChangeState(ST_SWIM);
        return 1;
    }
    ChangeState(ST_WALK);
    // Messages need a normal entry without a key. Walking has already been set by then, and when a
    // message starts, the queued swap is not applied here. The milestone test is exact: 8 stars
    // pass, 9 do not, and a milestone that shows nothing falls through to the level message.
    if (reason_is(kReasonNormal) && mKeyVariant < 0 && game_star_message_flag()) {
        if (at_milestone() && ShowStarMilestone()) return 1;
        if (ShowLevelMessage()) return 1;
    }
    ApplyQueuedSwap();
    return 1;
}

// The sub-step of kind 2 for kPello, entered directly from EntranceInit without a landing. It
// holds until the animation ends and then joins the common hand-over.
s32 Player::EntranceStep3() {
    if (anim_passes(this, 88)) voice(this, 53);
    if (anim_passes(this, 117)) game_shared_screen_flag_set();
    if (!anim_ended(this)) return 0;
    anim_loop(this, kAnimDone);
    mSubStep = 2;
    return 1;
}

// Keeps the water height current while the player waits to swim: a check from the top of the level
// at the player's x and z finds the surface for mWaterY and the shared word. Without a hit both
// keep their values. The sub-step stays 4, so this repeats until EntranceStep2 changes the state.
s32 Player::EntranceStep4() {
    if (mInWater) {
        dBgCh_Gnd g;
        g.flags |= kBgChHitFlag20 | kBgChBit3;  // the water surface answers
        const Vec3 from{position.x, level_top_height(), position.z};
        dBgCh_Gnd::SetPos(&g, &from, this);
        if (dBgCh_Gnd::Check(&g)) {
            mWaterY = g.height;
            if (s32* shared = game_shared_water_height()) *shared = g.height;
        }
    }
    return EntranceStep2();
}

// Holds the player still until mTimer runs out, then launches by kind and returns to sub-step 0,
// which waits for the landing. Gravity, set to 0 by EntranceInit for the hold, comes back here.
s32 Player::EntranceStep5() {
    if (mTimer) {
        horzSpeed = 0;
        velocity.y = 0;
        return 0;
    }
    gravity = kLaunchGravity;
    mWait = 0;
    mSubStep = 0;
    const u8 k = mStep;
    // Half a turn of the 16-bit angle, wrapping in u16: 0x2000 becomes 0xA000. Both angles change
    // together so that the facing and the direction of motion agree.
    if (k == 9 || k == 12) rotation[1] = motionAngle[1] = u16(rotation[1] - 0x8000);
    if (k == 8 || k == 9 || k == 16) {
        velocity.y = 64 * kOne;
        horzSpeed = 24 * kOne;
    } else if (k == 11 || k == 12 || k == 18) {
        horzSpeed = 32 * kOne;
        mWait = 6;
    } else if (k == 13) {
        velocity.y = 54 * kOne;
        horzSpeed = 10 * kOne;
        mEventFlag = 0;
    } else if (k == 17) {
        velocity.y = 60 * kOne;
        horzSpeed = 10 * kOne;
        mEventFlag = 0;
    }
    return 1;
}

// Waits for the key animation to end, then starts the level message or, if none is shown, hands
// the player to ST_FLY. This path does not pass through EntranceStep2.
s32 Player::EntranceStep6() {
    if (!anim_ended(this)) return 0;
    mStep = 1;
    if (!ShowLevelMessage()) ChangeState(ST_FLY);
    return 1;
}

namespace player_states {

// ---- ST_ENTRANCE ----

s32 EntranceInit(Player* p) {
    // A kind past the table keeps the animation already playing; the setup below still runs.
    const auto anims = data_table<const s32>("player.entrance_anims");
    if (p->mStep < anims.count) {
        s32 anim = anims[p->mStep];
        if (anim == kCapBitAnim && SaveData::IsCharacterBitSet()) anim = kCapBitAnimSet;
        if (p->mStep == 0 || p->mStep == 3 || p->mStep == 10) anim_loop(p, anim);
        else anim_once(p, anim, kOne, p->mStep == 2 ? kSecondAnimStart : 0);
    }
    p->SetNoControl();
    p->motionAngle[1] = p->rotation[1];
    p->mJumpStage = 0;
    p->horzSpeed = 0;
    p->mEventFlag = 0;
    p->mSubStep = 0;
    switch (p->mStep) {
    // Kind 0 does not fall: it is set on the floor and starts at sub-step 2, skipping the landing
    // code. The probe starts 200 above the spawn point, so a floor slightly higher than that point
    // is found too. Without a hit the height stays.
    case 0: {
        dBgCh_Gnd g;
        const Vec3 from{p->position.x, p->position.y + kProbeFrom, p->position.z};
        dBgCh_Gnd::SetPos(&g, &from, p);
        if (dBgCh_Gnd::Check(&g)) p->position.y = g.height;
        p->mSubStep = 2;
        p->mWait = game_mode() == kVersus ? 0 : kDropInWait;
        break;
    }
    // mInWater must be set here because EntranceStep4 looks for the surface only while it is.
    case 1:
        p->mSubStep = 4;
        p->mInWater = 1;
        p->gravity = 0;
        break;
    case 2:
        if (p->CurrentCharacter() != kPello) {
            // Characters other than kPello have no flight here: they become kind 10, take that
            // kind's animation from a second table and stay at sub-step 0 to fall and land.
            p->mStep = 10;
            const auto others = data_table<const s32>("player.entrance_anims_others");
            if (p->mStep < others.count) anim_loop(p, others[p->mStep]);
        } else {
            p->StartFlightForm(false);
            p->mSubStep = 3;
            p->velocity.y = 0;
            p->gravity = 0;
        }
        break;
    case 5:
    case 15: p->mEventFlag = 1; break;
    case 8:
    case 9:
        if (p->StartKeyEntrance()) p->mStep = 16;
        p->mTimer = 2;
        p->mEventFlag = 1;
        p->mSubStep = 5;
        p->gravity = 0;
        break;
    case 11:
    case 12: {
        if (p->StartKeyEntrance()) p->mStep = 18;
        // Starts the player 160 behind and 100 above the spawn point. Kind 12 is turned only
        // later, in EntranceStep5, so this offset uses the facing before the turn.
        const Vec3 back = ahead(p->position, p->rotation[1], -kKeyBack, kKeyRaise);
        p->position = back;
        p->mTimer = 32;
        p->mEventFlag = 1;
        p->mSubStep = 5;
        p->gravity = 0;
        break;
    }
    case 13:
    case 17:
        p->mTimer = p->mStep == 17 ? 2 : 32;
        p->mEventFlag = 1;
        p->gravity = 0;
        p->mSubStep = 5;
        break;
    default: break;
    }
    entrance_sounds(p);
    p->mAirborne = 1;
    return 1;
}

s32 EntranceMain(Player* p) {
    if (!substep_known(p)) return 1;
    // The routine may change mSubStep, so the old value is kept for the landing test below.
    const u8 before = p->mSubStep;
    const auto table = data_table<const StateMemberFn>("player.entrance_steps");
    // The game's own entry is preferred. An empty entry, or one whose adjustment has bit 0 set (a
    // virtual member in the ARM C++ ABI), falls back to the host routine of the same sub-step.
    if (before < table.count && table[before].function && !(table[before].adjustment & 1))
        player_state_dispatch(p, table[before].function);
    else
        (p->*kStepRoutines[before])();
    // On the landing frame the animation is not advanced, so one that EntranceStep0 has just
    // started keeps its first frame. After a change of state it is left alone as well, since it
    // then belongs to the new state.
    const bool landing = before == 0 && p->mSubStep == 1;
    if (!landing && p->IsInState(ST_ENTRANCE)) p->AdvanceAnim();
    return 1;
}

// The host body of every entrance sub-step address: the routine of the
// player's sub-step (the table names the address for the sub-step; which
// routine a sub-step runs is fixed).
s32 EntranceSubStep(Player* p) {
    if (!substep_known(p)) return 1;
    return (p->*kStepRoutines[p->mSubStep])();
}

s32 EntranceCleanup(Player*) { return 1; }

}  // namespace player_states
