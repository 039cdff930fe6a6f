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

// Clears horizontal and vertical speed but not gravity, so a player in the air starts falling
// again unless no_background is used too.
void stop(Player* p) {
    p->horzSpeed = 0;
    p->velocity.y = 0;
}
// Stops the player and sets the mode that RunSpecialMode will run. A negative animation number
// leaves the current animation playing.
void mode_anim(Player* p, u8 mode, s32 anim) {
    stop(p);
    p->mStep = mode;
    if (anim >= 0) anim_loop(p, anim);
}
// Gravity goes off together with the background response, because without that response no floor
// would stop a fall.
void no_background(Player* p) {
    p->mSkipBgResponse = 1;
    p->mBodyCylOn = 0;
    p->gravity = 0;
}
// Turns the player to the angle in its record and starts mode 0, where EventMode0 waits for the
// ground or water before choosing what follows. On the ground without a target the current
// animation goes on.
void face_record(Player* p) {
    if (p->mAirborne || p->mTarget) anim_once(p, 84);
    p->rotation[1] = p->motionAngle[1] = GetPlayerRecordAngle(p->mPlayerNo);
    p->mEventFlag = 0;
    p->horzSpeed = 0;
    p->mStep = 0;
}

}  // namespace

// Mode 19 does nothing in RunSpecialMode, so the player stays in it until other code changes the
// mode or state.
s32 Player::EventEnterWait() {
    mode_anim(this, 19, -1);
    return 1;
}

// mTurnRate starts at 0 because LookAtEventPoint moves it step by step toward the pitch of the
// point.
s32 Player::EventEnterLook() {
    mode_anim(this, 26, 71);
    mTurnRate = 0;
    return 1;
}

// Prepares the leap of mode 24. EventMode24 acts on a timer of 1, so the 2 set here puts the
// take-off after the entry, and mEventFlag must be 0 because it marks the landing there.
s32 Player::EventEnterVoice() {
    mode_anim(this, 24, 71);
    mCapLost = 0;
    mTimer = 2;
    mEventFlag = 0;
    voice(this, 4);
    return 1;
}

s32 Player::EventEnterCamera() {
    mode_anim(this, 24, 71);
    mCapLost = 0;
    mTimer = 2;
    mEventFlag = 0;
    // Only the local player's event may move the camera; for another player the mode runs without
    // it.
    if (mPlayerNo == GetLocalPlayerIndex())
        camera_enter_player_view(game_current_camera(), this, PlayerCameraView::EventMode, 0);
    return 1;
}

// Modes 22 and 23 both do nothing in RunSpecialMode; they differ only in the animation chosen for
// air or ground.
s32 Player::EventEnterCapThrow() {
    stop(this);
    if (mAirborne) {
        mStep = 22;
        anim_once(this, 84);
    } else {
        mStep = 23;
        anim_once(this, 152);
    }
    mCapLost = 1;
    voice(this, 41);
    return 1;
}

// Starts mode 18, in which EventMode18 opens the talk once this animation has ended.
s32 Player::EventEnterStarAppear() {
    stop(this);
    mStep = 18;
    anim_once(this, 146);
    Actor::Spawn(kStarProfile, 0xFFFF, &position, rotation, area, 0xFFFF);
    return 1;
}

s32 Player::EventEnterGrow() {
    stop(this);
    mStep = 17;
    anim_once(this, 154);
    // The heights follow the current scale: at half size the two effects appear 20 and 40 above
    // the position, not 40 and 80.
    const fx32 s = classVector.y;
    dPa_c::Spawn(95, position.x, position.y + mul(40 * kOne, s), position.z);
    dPa_c::Spawn(96, position.x, position.y + mul(80 * kOne, s), position.z);
    return 1;
}

// mPoseFlag stays set until EventMode16 clears it at the end of the animation.
s32 Player::EventEnterPose() {
    stop(this);
    mStep = 16;
    anim_once(this, 147);
    no_background(this);
    mPoseFlag = 1;
    return 1;
}

// The timer is the pause before the walk: EventMode14 waits for it to reach 0 and then sets the
// speed.
s32 Player::EventEnterWalk() {
    mode_anim(this, 14, 71);
    mTimer = 20;
    return 1;
}

s32 Player::EventEnterWalkStill() {
    no_background(this);
    return EventEnterWalk();
}

// EventMode11 moves the position directly toward the event point and upward, so gravity must be
// off or it would work against the rise.
s32 Player::EventEnterDrawn() {
    stop(this);
    mStep = 11;
    if (mAirborne) {
        anim_loop(this, 86);
        sound(this, 6);
    } else {
        anim_once(this, 79);
        PlayLandSound();
    }
    mBodyCylOn = 0;
    gravity = 0;
    return 1;
}

s32 Player::EventEnterLand() {
    stop(this);
    mStep = 0;
    if (mAirborne) anim_once(this, 84);
    return 1;
}

// Reads mStep as an input before overwriting it, so the caller must have set it. Value 0 plays
// entry 2 and becomes mode 7, value 1 plays entry 3 and becomes mode 8, and both modes run
// EventMode7.
s32 Player::EventEnterByTable() {
    stop(this);
    const u8 mode = mStep;
    const auto anims = data_table<const u8>("player.event_anims");
    mStep = u8(mode + 7);
    if (u32(mode) + 2 < anims.count) anim_once(this, anims[u32(mode) + 2]);
    else std::fprintf(stderr, "[player] event animation %u is past the %u event animations: none plays\n",
                      unsigned(mode) + 2, unsigned(anims.count));
    mPoseFlag = 1;
    no_background(this);
    return 1;
}

// Keeps gravity on while the background response is off, so the player drops through the floor.
// Only a rise above 20 is cut; a downward speed stays as it is.
s32 Player::EventEnterFall() {
    mStep = 6;
    mWait = 3;
    mSkipBgResponse = 1;
    mBodyCylOn = 0;
    if (velocity.y > kFallCap) velocity.y = kFallCap;
    const s8 entering = pending_level().pendingLevel;
    if (entering == 38 || entering == 18) mAlpha = 0;
    return 1;
}

// EventMode4 brings this value from 0x4000 down to 4096 in steps of 1024, which takes 12 frames.
s32 Player::EventEnterTurn() {
    mode_anim(this, 4, 71);
    mTurnRate = 0x4000;
    return 1;
}

s32 Player::EventEnterFace() {
    face_record(this);
    return 1;
}

// The special forms and powers end first; the rest is the same start as EventEnterFace.
s32 Player::EventEnterClearForms() {
    EndExtraBodyForm();
    EndTextureForm();
    EndGiantForm();
    EndMouthPower();
    face_record(this);
    return 1;
}

// Runs the entry routine of mSpecialKind from the game's table. A kind without a usable entry
// answers 0 and leaves the player's mode untouched.
s32 player_special_entry_run(Player* p) {
    const auto table = data_table<const StateMemberFn>("player.special_entries");
    const u8 kind = p->mSpecialKind;
    const u32 count = table.count;
    if (kind >= count || !table[kind].function || (table[kind].adjustment & 1)) {
        // Eight words of 32 bits give each u8 kind its own bit, so each is reported once: kind 37
        // uses bit 5 of word 1.
        static u32 told[8];
        if (!(told[kind >> 5] & (1u << (kind & 31)))) {
            told[kind >> 5] |= 1u << (kind & 31);
            std::fprintf(stderr, "[player] event kind %u is past the %u kinds of the event table: no entry runs\n",
                         unsigned(kind), unsigned(table ? count : 0));
        }
        return 0;
    }
    // In the ARM C++ ABI bit 0 of the adjustment marks a virtual member and the rest is the offset
    // of the object, hence the shift. Virtual entries were turned away above.
    return player_action_dispatch(reinterpret_cast<u8*>(p) + (table[kind].adjustment >> 1), table[kind].function);
}

namespace player_states {

// The host bodies of the seventeen entry addresses, in the order the game's
// code holds them.
s32 EventEnterWait(Player* p) { return p->EventEnterWait(); }
s32 EventEnterLook(Player* p) { return p->EventEnterLook(); }
s32 EventEnterVoice(Player* p) { return p->EventEnterVoice(); }
s32 EventEnterCamera(Player* p) { return p->EventEnterCamera(); }
s32 EventEnterCapThrow(Player* p) { return p->EventEnterCapThrow(); }
s32 EventEnterStarAppear(Player* p) { return p->EventEnterStarAppear(); }
s32 EventEnterGrow(Player* p) { return p->EventEnterGrow(); }
s32 EventEnterPose(Player* p) { return p->EventEnterPose(); }
s32 EventEnterWalk(Player* p) { return p->EventEnterWalk(); }
s32 EventEnterWalkStill(Player* p) { return p->EventEnterWalkStill(); }
s32 EventEnterDrawn(Player* p) { return p->EventEnterDrawn(); }
s32 EventEnterLand(Player* p) { return p->EventEnterLand(); }
s32 EventEnterByTable(Player* p) { return p->EventEnterByTable(); }
s32 EventEnterFall(Player* p) { return p->EventEnterFall(); }
s32 EventEnterTurn(Player* p) { return p->EventEnterTurn(); }
s32 EventEnterFace(Player* p) { return p->EventEnterFace(); }
s32 EventEnterClearForms(Player* p) { return p->EventEnterClearForms(); }

}  // namespace player_states
