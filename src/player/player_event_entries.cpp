// ST_SPECIAL's entry routines: the event kind's routine picks the mode the
// state's frame then runs, its animation and what the event needs set up
// (a star appearing, the growth particles, the pose without background
// response, a walk to a point, a fall out of the level).
#include <cstdio>

#include "src/framework/scene.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_events.h"
#include "src/player/player_moves.h"
#include "src/player/player_state_hosting.h"

using namespace player_moves;

namespace {

constexpr u16 kStarProfile = 178;
constexpr fx32 kFallCap = 20 * kOne;

void stop(Player* p) {
    p->horzSpeed = 0;
    p->velocity.y = 0;
}
void mode_anim(Player* p, u8 mode, s32 anim) {
    stop(p);
    p->mStep = mode;
    if (anim >= 0) anim_loop(p, anim);
}
void no_background(Player* p) {
    p->mSkipBgResponse = 1;
    p->mBodyCylOn = 0;
    p->gravity = 0;
}
void face_record(Player* p) {
    if (p->mAirborne || p->mTarget) anim_once(p, 84);
    p->rotation[1] = p->motionAngle[1] = GetPlayerRecordAngle(p->mPlayerNo);
    p->mEventFlag = 0;
    p->horzSpeed = 0;
    p->mStep = 0;
}

}  // namespace

s32 Player::EventEnterWait(Player* p) {
    mode_anim(p, 19, -1);
    return 1;
}

s32 Player::EventEnterLook(Player* p) {
    mode_anim(p, 26, 71);
    p->mTurnRate = 0;
    return 1;
}

s32 Player::EventEnterVoice(Player* p) {
    mode_anim(p, 24, 71);
    p->mCapLost = 0;
    p->mTimer = 2;
    p->mEventFlag = 0;
    voice(p, 4);
    return 1;
}

s32 Player::EventEnterCamera(Player* p) {
    mode_anim(p, 24, 71);
    p->mCapLost = 0;
    p->mTimer = 2;
    p->mEventFlag = 0;
    if (p->mPlayerNo == GetLocalPlayerIndex())
        camera_enter_player_view(game_current_camera(), p, PlayerCameraView::EventMode, 0);
    return 1;
}

s32 Player::EventEnterCapThrow(Player* p) {
    stop(p);
    if (p->mAirborne) {
        p->mStep = 22;
        anim_once(p, 84);
    } else {
        p->mStep = 23;
        anim_once(p, 152);
    }
    p->mCapLost = 1;
    voice(p, 41);
    return 1;
}

s32 Player::EventEnterStarAppear(Player* p) {
    stop(p);
    p->mStep = 18;
    anim_once(p, 146);
    Actor::Spawn(kStarProfile, 0xFFFF, &p->position, p->rotation, p->area, 0xFFFF);
    return 1;
}

s32 Player::EventEnterGrow(Player* p) {
    stop(p);
    p->mStep = 17;
    anim_once(p, 154);
    const fx32 s = p->classVector.y;
    dPa_c::Spawn(95, p->position.x, p->position.y + mul(40 * kOne, s), p->position.z);
    dPa_c::Spawn(96, p->position.x, p->position.y + mul(80 * kOne, s), p->position.z);
    return 1;
}

s32 Player::EventEnterPose(Player* p) {
    stop(p);
    p->mStep = 16;
    anim_once(p, 147);
    no_background(p);
    p->mPoseFlag = 1;
    return 1;
}

s32 Player::EventEnterWalk(Player* p) {
    mode_anim(p, 14, 71);
    p->mTimer = 20;
    return 1;
}

s32 Player::EventEnterWalkStill(Player* p) {
    no_background(p);
    return EventEnterWalk(p);
}

s32 Player::EventEnterDrawn(Player* p) {
    stop(p);
    p->mStep = 11;
    if (p->mAirborne) {
        anim_loop(p, 86);
        sound(p, 6);
    } else {
        anim_once(p, 79);
        PlayLandSound(p);
    }
    p->mBodyCylOn = 0;
    p->gravity = 0;
    return 1;
}

s32 Player::EventEnterLand(Player* p) {
    stop(p);
    p->mStep = 0;
    if (p->mAirborne) anim_once(p, 84);
    return 1;
}

s32 Player::EventEnterByTable(Player* p) {
    stop(p);
    const u8 mode = p->mStep;
    const auto anims = data_table<const u8>("player.event_anims");
    p->mStep = u8(mode + 7);
    if (u32(mode) + 2 < anims.count) anim_once(p, anims[u32(mode) + 2]);
    else std::fprintf(stderr, "[player] event animation %u is past the %u event animations: none plays\n",
                      unsigned(mode) + 2, unsigned(anims.count));
    p->mPoseFlag = 1;
    no_background(p);
    return 1;
}

s32 Player::EventEnterFall(Player* p) {
    p->mStep = 6;
    p->mWait = 3;
    p->mSkipBgResponse = 1;
    p->mBodyCylOn = 0;
    if (p->velocity.y > kFallCap) p->velocity.y = kFallCap;
    const s8 entering = pending_level().pendingLevel;
    if (entering == 38 || entering == 18) p->mAlpha = 0;
    return 1;
}

s32 Player::EventEnterTurn(Player* p) {
    mode_anim(p, 4, 71);
    p->mTurnRate = 0x4000;
    return 1;
}

s32 Player::EventEnterFace(Player* p) {
    face_record(p);
    return 1;
}

s32 Player::EventEnterClearForms(Player* p) {
    EndExtraBodyForm(p);
    EndTextureForm(p);
    EndGiantForm(p);
    EndMouthPower(p);
    face_record(p);
    return 1;
}

s32 player_special_entry_run(Player* p) {
    const auto table = data_table<const StateMemberFn>("player.special_entries");
    const u8 kind = p->mSpecialKind;
    const u32 count = table.count;
    if (kind >= count || !table[kind].function || (table[kind].adjustment & 1)) {
        static u32 told[8];
        if (!(told[kind >> 5] & (1u << (kind & 31)))) {
            told[kind >> 5] |= 1u << (kind & 31);
            std::fprintf(stderr, "[player] event kind %u is past the %u kinds of the event table: no entry runs\n",
                         unsigned(kind), unsigned(table ? count : 0));
        }
        return 0;
    }
    return player_action_dispatch(reinterpret_cast<u8*>(p) + (table[kind].adjustment >> 1), table[kind].function);
}

namespace player_states {

// The host bodies of the seventeen entry addresses, in the order the game's
// code holds them.
s32 EventEnterWait(Player* p) { return Player::EventEnterWait(p); }
s32 EventEnterLook(Player* p) { return Player::EventEnterLook(p); }
s32 EventEnterVoice(Player* p) { return Player::EventEnterVoice(p); }
s32 EventEnterCamera(Player* p) { return Player::EventEnterCamera(p); }
s32 EventEnterCapThrow(Player* p) { return Player::EventEnterCapThrow(p); }
s32 EventEnterStarAppear(Player* p) { return Player::EventEnterStarAppear(p); }
s32 EventEnterGrow(Player* p) { return Player::EventEnterGrow(p); }
s32 EventEnterPose(Player* p) { return Player::EventEnterPose(p); }
s32 EventEnterWalk(Player* p) { return Player::EventEnterWalk(p); }
s32 EventEnterWalkStill(Player* p) { return Player::EventEnterWalkStill(p); }
s32 EventEnterDrawn(Player* p) { return Player::EventEnterDrawn(p); }
s32 EventEnterLand(Player* p) { return Player::EventEnterLand(p); }
s32 EventEnterByTable(Player* p) { return Player::EventEnterByTable(p); }
s32 EventEnterFall(Player* p) { return Player::EventEnterFall(p); }
s32 EventEnterTurn(Player* p) { return Player::EventEnterTurn(p); }
s32 EventEnterFace(Player* p) { return Player::EventEnterFace(p); }
s32 EventEnterClearForms(Player* p) { return Player::EventEnterClearForms(p); }

}  // namespace player_states
