// Talking (ST_TALK): the entries by which an actor starts a conversation with
// the player, the talk's phases (turn the head, open the message, wait for it
// to close, then for the partner or the music, turn back and leave) and the
// state tests the partners read.
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/message/text_box.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Runs a conversation as a sequence of phases kept in mStep. An actor enters through CanGrab,
// StartTalk or StartGrab, which put the player into ST_TALK and record the partner; TalkMain then
// turns the head, opens the message and waits for the text box to close. What follows depends on
// mEventFlag, which StartTalk packs: a turn back, a wait until the partner calls a release, or the
// music's return. The partner is held as a pointer with an id, so that one that has gone is not
// used, and TalkCleanup undoes the marks on both sides.
enum TalkPhase : u8 {
    kTalkStart = 0,
    kTalkTurning = 1,
    kTalkReading = 2,
    kTalkWaitPartner = 3,
    kTalkTurnBack = 4,
    kTalkTurnBackThenWait = 5,
    kTalkLeave = 6,
    kTalkLeaveAfterWait = 7,
    kTalkRestoreMusic = 8,
};

constexpr fx32 kStillEnough = 8 * kOne;
constexpr fx32 kLookAhead = 100 * kOne, kLookUp = 100 * kOne;
constexpr u16 kTalkRefused = 0x40;
constexpr u32 kTalkingFlag = 0x800000;
constexpr u32 kCameraTalk = 0x8, kCameraBusy = 0x8000;
constexpr s32 kTalkAnim = 71, kCrawlTalkAnim = 100;
constexpr s8 kFullVolume = 127;
constexpr fx32 kVolumeRate = 29218;
constexpr s16 kHeadReturn = 512;
constexpr u8 kHeadLookAfterTalk = 4;
constexpr u8 kWaitingKind = 19;
constexpr u32 kTalkResumeMusic = 57;

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (p->IsInState(s)) return true;
    return false;
}

u8 talk_phase(const Player* p) { return p->mStep; }

// The special kinds during which a talk may not start: the stars and keys
// being collected, 8 and 13.
bool special_allows_talk(const Player* p) {
    // Kinds 0 to 3 refuse as well, so kind 4 may talk while 3 may not.
    const u8 k = p->mSpecialKind;
    return p->IsInState(ST_SPECIAL) && k > 3 && k != 8 && k != 13;
}

// The partner while it lives (a partner that has gone is never read).
dActor_c* partner(Player* p) { return Player::LiveLink(p->mTalkActor.get(), p->mTalkActorId); }

// Bits 2 and 3 come from StartTalk's end_mode: the value 1 frames the partner, other values the
// event point.
void talk_camera(Player* p) {
    if ((p->mEventFlag >> 2 & 3) == 1) camera_partner_view(p, partner(p));
    else camera_talk_view(p, &p->mEventPoint);
}

void open_message(Player* p) {
    // mSubStep tells the two entries apart: StartGrab leaves 1 and its number is used directly,
    // while StartTalk leaves 0 and its number goes through the lookup.
    const u16 number = p->mSubStep ? u16(p->mEventMessage) : ObjMsg_ReverseLookup(u16(p->mEventMessage));
    Message::Open(number);
}

s32 leave_talk(Player* p) {
    // A result of 0 keeps the phase, so TalkMain tries again next frame until the camera is free.
    // Without camera flags there is nothing to wait for.
    if (u32* f = camera_flags(); f && (*f & kCameraBusy)) return 0;
    if (p->mStayInEvent) {
        p->mSpecialKind = kWaitingKind;
        p->ChangeState(ST_SPECIAL);
        // Written after ChangeState so that it stands over whatever entering the state leaves in
        // mStep.
        p->mStep = kWaitingKind;
        return 1;
    }
    p->ChangeState(p->IsPlayingAnim(kCrawlTalkAnim) ? ST_CRAWL : ST_WALK);
    return 1;
}

// The head turns back to the front; then the camera returns to the player.
void turn_back(Player* p, TalkPhase next) {
    // Called once a frame until the angle is exactly 0: from 2048, steps of 512 take four calls.
    ApproachLinearShort(&p->mHeadAngles[0], 0, kHeadReturn);
    if (p->mHeadAngles[0] != 0) return;
    p->mStep = next;
    p->motionAngle[1] = p->rotation[1];
    p->mSubStep = 0;
    if (u32* f = camera_flags()) *f &= ~kCameraTalk;
    p->mHeadLookMode = kHeadLookAfterTalk;
}

}  // namespace

// ---- Entries ----

s32 Player::CanGrab(dActor_c* actor, bool from_attack) {
    // Despite its name this starts the talk: on success the player is in ST_TALK at kTalkStart
    // with the actor recorded. Asked again in that phase, it agrees for the same actor.
    if (IsInState(ST_TALK)) return actor == mTalkActor.get() && talk_phase(this) == kTalkStart;
    if (!in_any(this, {ST_WALK, ST_WAIT, ST_CROUCH, ST_CRAWL, ST_CARRY, ST_LAND, ST_GROUND_POUND, ST_PUSH})) return 0;
    if (from_attack) {
        if (IsInState(ST_LAND) || IsInState(ST_GROUND_POUND)) {
            mStateFlags |= kTalkRefused;
            return 0;
        }
    } else {
        if (!pressed(kKeyAttack | kKeyJump)) return 0;
        // With a button, just walking below 8 units, waiting or pushing will do; crouching,
        // crawling and carrying pass the list above but are refused here.
        const bool still = (IsInState(ST_WALK) && horzSpeed < kStillEnough) || IsInState(ST_WAIT) ||
                           IsInState(ST_PUSH);
        if (!still) return 0;
    }
    mStep = 0;
    ChangeState(ST_TALK);
    mTalkActor = actor;
    mTalkActorId = LinkId(actor);
    return 1;
}

// Returns 0 with the player unchanged when the talk is refused. The partner may call it again
// while the talk waits for it, which opens a further message in the same talk.
s32 Player::StartTalk(dActor_c* actor, u32 message, const Vec3* point, u32 camera_mode, u32 end_mode) {
    if (IsInState(ST_TALK)) {
        // A talk goes on only with its own partner, starting or waiting for it.
        if (actor != partner(this) || (talk_phase(this) != kTalkStart && talk_phase(this) != kTalkWaitPartner)) return 0;
    } else {
        if (!in_any(this, {ST_WALK, ST_CARRY, ST_PUSH, ST_WAIT, ST_LAND, ST_CROUCH, ST_CRAWL}) &&
            !special_allows_talk(this))
            return 0;
        ChangeState(ST_TALK);
        mTalkActor = actor;
        mTalkActorId = LinkId(actor);
    }
    mSubStep = 0;
    // Despite the names, camera_mode lands in the bits that choose what follows the message, and
    // end_mode in those that choose the camera view. camera_mode 1 with end_mode 2 gives 9.
    mEventFlag = u8(((end_mode << 2) & 0xC) | (camera_mode & 3));
    mEventPoint = point ? *point : ahead(position, rotation[1], kLookAhead, kLookUp);
    horzSpeed = 0;
    mStep = kTalkTurning;
    mEventMessage = s32(message);
    if (end_mode == 2) camera_release_blend();
    return 1;
}

s32 Player::StartGrab(dActor_c* actor, u32 message, const Vec3* point, u32 camera_mode, u32 end_mode) {
    if (!StartTalk(actor, message, point, camera_mode, end_mode)) return 0;
    // Set after StartTalk, which resets mSubStep to 0.
    mSubStep = 1;
    return 1;
}

// -1 means no talk, 0 not yet started, 2 waiting for the partner and 3 a timed release. The
// remaining phases give 1, including the way out after ReleaseTalkWait.
s32 Player::GetHoldKind() const {
    if (!IsInState(ST_TALK)) return -1;
    switch (talk_phase(this)) {
    case kTalkStart: return 0;
    case kTalkWaitPartner: return 2;
    case kTalkTurnBackThenWait:
    case kTalkLeaveAfterWait: return 3;
    default: return 1;
    }
}

// A talk's partner waits for the player to stand idle again after the talk.
bool Player_IsInTalkEndIdle(const Player* p) { return p->IsInState(ST_WAIT); }

s32 Player::ReleaseTalkWait() {
    if (!IsInState(ST_TALK) || talk_phase(this) != kTalkWaitPartner) return 0;
    mStep = kTalkTurnBack;
    return 1;
}

s32 Player::ReleaseTalkWaitAfter(u16 frames) {
    if (!IsInState(ST_TALK) || talk_phase(this) != kTalkWaitPartner) return 0;
    mStep = kTalkTurnBackThenWait;
    // The wait is set at the release, before the head turns back, and is tested once the head is
    // straight.
    mWait = frames;
    return 1;
}

// Not a pure test: outside ST_SHELL_RIDE it also drops mTarget.
s32 Player::IsInStateKeepingTarget() {
    if (IsInState(ST_SHELL_RIDE)) return 1;
    mTarget = nullptr;
    return 0;
}

// ---- ST_TALK ----

namespace player_states {

s32 TalkInit(Player* p) {
    p->mFreezeTimers = 1;
    p->SetNoControl();
    anim_loop(p, kTalkAnim);
    p->mSkipBgResponse = 1;
    p->mTurnRate = 0;
    p->mSpecialKind = 0;
    p->mStayInEvent = 0;
    p->horzSpeed = 0;
    p->velocity.y = 0;
    p->gravity = 0;
    p->mBodyCylOn = 0;
    // Takes back this frame's movement, so the player talks from where the last frame ended.
    p->position = p->mPrevPos;
    p->mSubStep = 0;
    return 1;
}

s32 TalkMain(Player* p) {
    if (p->mMusicDucked && Sound::SetMusicFadeTarget(kFullVolume, kVolumeRate)) p->mMusicDucked = 0;
    // Kind 0, left by TalkInit, means the marks are still to be set. They wait for this point
    // because the entries record the partner after ChangeState.
    if (p->mSpecialKind == 0) {
        if (dActor_c* a = partner(p)) a->actorFlags |= kTalkingFlag;
        p->actorFlags |= kTalkingFlag;
        game_talk_bit_set(true);
        p->mSpecialKind = 1;
    }
    switch (talk_phase(p)) {
    case kTalkStart:
        if (p->mSubStep == 1) p->TurnHeadToPoint(&p->mEventPoint);
        break;
    case kTalkTurning:
        // In the crawling animation the head does not turn, and the message opens at once.
        if (p->IsPlayingAnim(kCrawlTalkAnim) || p->TurnHeadToPoint(&p->mEventPoint)) {
            p->mStep = kTalkReading;
            open_message(p);
            talk_camera(p);
        }
        break;
    case kTalkReading:
        if (!text_box_open()) {
            switch (p->mEventFlag & 3) {
            case 0: p->mStep = kTalkTurnBack; break;
            case 1: p->mStep = kTalkWaitPartner; break;
            case 2: p->mStep = kTalkRestoreMusic; break;
            default: break;
            }
        }
        break;
    case kTalkTurnBack: turn_back(p, kTalkLeave); break;
    case kTalkTurnBackThenWait: turn_back(p, kTalkLeaveAfterWait); break;
    case kTalkLeave:
        if (leave_talk(p)) return 1;
        break;
    case kTalkLeaveAfterWait:
        // The wait is tested first because leave_talk changes the state as soon as the camera
        // allows it.
        if (p->mWait == 0 && leave_talk(p)) return 1;
        break;
    case kTalkRestoreMusic:
        if (Sound::RestoreMusicAfterDuck()) p->mStep = kTalkTurnBack;
        break;
    default: break;
    }
    p->AdvanceAnim();
    return 1;
}

s32 TalkCleanup(Player* p) {
    // The partner's mark must be cleared before the link is, since partner() finds the actor
    // through it.
    if (dActor_c* a = partner(p)) a->actorFlags &= ~kTalkingFlag;
    p->mTalkActor = nullptr;
    p->mTalkActorId = 0;
    p->actorFlags &= ~kTalkingFlag;
    game_talk_bit_set(false);
    if (u32* f = camera_flags()) *f &= ~kCameraTalk;
    if (p->mTalkMusicChanged) {
        player_music_start(p, kTalkResumeMusic);
        p->mTalkMusicChanged = 0;
    }
    return 1;
}

}  // namespace player_states

// The player's reaction routine (the camera operator's turn calls it): none.
void Player_React(Player*) {}
