// The burn bounce (ST_BURN_BOUNCE), the five jump starts that share the
// airborne Main, and the Mains of ST_JUMP and of the wall kick (ST_WALL_JUMP
// and ST_CLIMB_JUMP).
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"
#include "src/player/player_state_hosting.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 kBurnRise = 409600;            // 100.0
constexpr fx32 kBounceRise[2] = {81920, 40960};  // 20.0, 10.0
constexpr u8 kBounces = 2;
constexpr s32 kBurnDamage = 768;
constexpr u32 kBurnDamageKind = 1;
constexpr u8 kDeathByBurn = 2;
constexpr fx32 kSmokeBehind = 0x1E000;
constexpr s8 kNoSmokeLevels[] = {19, 49};
constexpr u32 kBurnSound = 262;

constexpr fx32 kStageTwoGravity = -0x4000, kStageTwoRisingGravity = -0x3400;
constexpr fx32 kFallLowest = -307200;
constexpr s32 kStageTwoSoundFrames[] = {4, 24, 44};
constexpr u16 kJumpHeldTimer = 5;
constexpr u8 kJumpAnswered = 5;
constexpr fx32 kPullFreeDepth = 0xB000;       // 11.0

bool smoke_level() {
    for (s8 l : kNoSmokeLevels)
        if (level() == l) return false;
    return true;
}

// What every jump start sets: the jump's latch, the air, no long-fall voice
// and the first stage of the chain.
void jump_start(Player* p, s32 anim, fx32 rise) {
    p->mJumped = 1;
    p->mAirborne = 1;
    p->mLongFallVoiced = 0;
    p->mJumpStage = 0;
    anim_once(p, anim);
    p->velocity.y = rise;
}

// A voice of the two of a kind of the game's data, picked by a random bit.
void voice_of_pair(Player* p, const u32* pair) {
    if (pair) voice(p, pair[SceneRandom() & 1]);
}
void take_off_voice(Player* p) {
    const auto pairs = data_table<const u32[2]>("player.jump_voices");
    voice_of_pair(p, pairs.count ? pairs[0] : nullptr);
}

// The rising (or wall-kick) body of the current character (Pello's in the
// extra-body form; the giant form keeps the character's own) from the game's
// per-character table, in the address form.
void rising_body(Player* p) {
    const StateMemberFn* table = data_binding<const StateMemberFn>("player.rising_bodies");
    if (!table) return;
    const StateMemberFn& e =
        table[p->mExtraBodyForm ? Player::CharacterColumn(kPello) : Player::CharacterColumn(p->CurrentCharacter())];
    if (!e.function || (e.adjustment & 1)) return;
    player_state_dispatch(reinterpret_cast<Player*>(reinterpret_cast<u8*>(p) + (e.adjustment >> 1)), e.function);
}

// On landing the state ends in ST_LAND; a running timer first asks the landing
// to jump again.
s32 land(Player* p) {
    if (p->mTimer) p->mStateFlags |= kFlagLanded;
    p->ChangeState(ST_LAND);
    return 1;
}

}  // namespace

namespace player_states {

s32 LavaBurnInit(Player* p) {
    p->mJumped = 1;
    p->mJumpStage = 0;
    p->mHurtReact = 1;
    anim_loop(p, 22);
    p->horzSpeed = 0;
    p->velocity.y = kBurnRise;
    p->mBounceCount = 0;
    p->mStep = 0;
    if (!p->WasInState(ST_BURN_BOUNCE)) p->mSmokeLatch = 0;
    p->ApplyDamage(kBurnDamage, kBurnDamageKind);
    voice(p, 35);
    return 1;
}

s32 LavaBurnMain(Player* p) {
    // A burn that took the last unit leaves the level once.
    if (u8* latch = game_restart_latch(); latch && !*latch && p->GetHealth() <= 0) {
        ExitLevelAfterDeath();
        *latch = 1;
    }
    if (smoke_level() && p->velocity.y >= 0) {
        const s16 axis[3] = {0, s16(p->rotation[1]), 0};
        const fx32 z = p->position.z - kSmokeBehind;
        p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, 189, p->position.x, p->position.y, z, axis, nullptr);
        p->mEffectHandle2 = dPa_c::SpawnOrMove(p->mEffectHandle2, 190, p->position.x, p->position.y, z, axis, nullptr);
        p->mFootstepHandle = Sound::PlayLoopingAt(p->mFootstepHandle, 0, kBurnSound, &p->cameraPosition.x, 0);
    }
    if (p->mStep == 0) {
        p->AirControl(kOne, kOne);
        if (!p->mAirborne) {
            if (p->mBounceCount < kBounces) {
                p->horzSpeed /= 2;
                p->velocity.y = kBounceRise[p->mBounceCount];
                ++p->mBounceCount;
                p->mAirborne = 1;
            } else {
                ++p->mBounceCount;
                anim_once(p, 23);
                p->horzSpeed = 0;
                p->mStep = 1;
            }
        }
    } else if (anim_ended(p)) {
        p->motionAngle[1] = p->rotation[1];
        if (p->GetHealth() > 0) p->ChangeState(ST_WALK);
        else p->Die(kDeathByBurn);
        return 1;
    }
    p->AdvanceAnim();
    return 1;
}

s32 JumpInitA(Player* p) {
    jump_start(p, 64, 0x1E000);
    p->mLandTimer = 0;
    const fx32 top = 0x28000;
    p->horzSpeed = p->horzSpeed + 61440 > top ? top : p->horzSpeed + 61440;
    sound(p, 17);
    voice_of_pair(p, data_binding<const u32>("player.dive_voices"));
    return 1;
}

s32 JumpInitB(Player* p) {
    jump_start(p, 83, 0x2A000);
    p->horzSpeed = 0x12000;
    sound(p, 24);
    take_off_voice(p);
    return 1;
}

s32 JumpInitC(Player* p) {
    jump_start(p, 28, 0x3E000);
    p->horzSpeed = 0x18000;
    voice(p, 12);
    return 1;
}

s32 JumpInitD(Player* p) {
    if (p->mGiantForm) return p->ChangeState(ST_JUMP);
    if (p->mSinkDepth >= kPullFreeDepth) return p->ChangeState(ST_PULL_FREE);
    jump_start(p, 42, p->CurrentCharacter() == kGarro ? 0x4C000 : 0x3E000);
    p->horzSpeed = 0x10000;
    p->motionAngle[1] = u16(p->rotation[1] - 0x8000);
    p->ApplySinkToJump();
    take_off_voice(p);
    return 1;
}

s32 JumpInitE(Player* p) {
    jump_start(p, 86, 0x20000);
    p->DropCarried();
    sound(p, 15);
    take_off_voice(p);
    return 1;
}

s32 LandingActionMain(Player* p) {
    BgCh_Actr_GetHitActor(&p->mWallCheck, p);
    p->AirControl(3328, 2048);
    if (!p->mAirborne) return land(p);
    if (u8* record = PlayerTable_GameRecord(p->mPlayerNo); record && record[1]) record[1] = kJumpAnswered;
    if (pressed(kKeyJump)) p->mTimer = kJumpHeldTimer;
    if (p->TryAirAction()) return 1;
    if (p->mJumpStage == 2) {
        p->gravity = p->velocity.y >= 0 ? kStageTwoRisingGravity : kStageTwoGravity;
        p->terminalVelocity = kFallLowest;
        for (s32 f : kStageTwoSoundFrames)
            if (anim_passes(p, f)) sound(p, 15);
    } else {
        rising_body(p);
    }
    p->AdvanceAnim();
    return 1;
}

s32 WallKickMain(Player* p) {
    BgCh_Actr_GetHitActor(&p->mWallCheck, p);
    p->AirControl(6144, 2048);
    if (!p->mAirborne) return land(p);
    if (pressed(kKeyCrouch) && p->IsInState(ST_BACK_FLIP)) p->motionAngle[1] = p->rotation[1];
    if (p->TryAirAction()) return 1;
    rising_body(p);
    p->AdvanceAnim();
    return 1;
}

}  // namespace player_states
