// What becomes of the actor Dinnet keeps in his mouth once the area timer has
// run out, the swallow that a swallowed power flower asks for, and Dinnet's
// second form (the head part that shows while something is in the mouth), and
// the mouth animation started again from frame 0.
#include "hosting/seats/slots.h"
#include "src/player/player.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u16 kProfilePowerFlower = 306;
// The eat answers of the actor in the mouth.
constexpr s32 kSpit = 1, kHurts = 2, kRetongue = 3, kSwallow = 4, kEgg = 5, kSpitKept = 6, kHide = 7;
constexpr u32 kInMouth = 0x40000, kOnTongue = 0x20000;
constexpr u16 kSwallowFlag = 0x1000;
constexpr fx32 kEatHurtKnock = 0xC000;  // 12.0
constexpr u32 kSwallowVoice = 253;
constexpr u16 kMouthPowerFrames = 600;
constexpr s32 kMouthPowerSong = 50;
constexpr u32 kMouthPowerHint = 5;

bool in_any(const Player* p, std::initializer_list<PlayerStateId> states) {
    for (PlayerStateId s : states)
        if (p->IsInState(s)) return true;
    return false;
}

}  // namespace

s32 Player::CheckMouthContents() {
    dActor_c* held = mCarriedPlayer;
    if (!held) return 0;
    if (held->profileId == kPlayerProfileId) {
        if (mIsNoControl || mHurtReact) return 0;
        if (!ChangeState(ST_TONGUE)) return 0;
        SetNoControl();
        return 1;
    }
    if (!in_any(this, {ST_WALK, ST_WAIT, ST_SWIM})) return 0;
    switch (slot_call<slot::OnDinnetTryEat>(held, this)) {
        case kSpit:
        case kSpitKept:
            return ChangeState(ST_SPIT) ? 1 : 0;
        case kRetongue:
            return ChangeState(ST_TONGUE) ? 1 : 0;
        case kHurts:
            return Hurt(&position, 1, kEatHurtKnock, 1, 0, 1) ? 1 : 0;
        case kSwallow: {
            ClearNoControl();
            slot_call<slot::OnTurnIntoEgg>(held, this);
            const bool changed = IsInState(ST_TONGUE) && ChangeState(ST_WALK);
            DropHeld();
            Sound::PlayCharVoice(0, kSwallowVoice, &cameraPosition.x);
            return changed ? 1 : 0;
        }
        case kEgg:
            if (held->profileId == kProfilePowerFlower) StartMouthPower();
            slot_call<slot::OnTurnIntoEgg>(held, this);
            LinkCarried(nullptr);
            mMouthFull = 1;
            return 0;
        case kHide:
            held->actorFlags = (held->actorFlags | kInMouth) & ~kOnTongue;
            mDinnetVariant = 1;
            return 1;
        default:
            return 0;
    }
}

void Player::StartMouthPower() {
    EndAllForms();
    mMouthPowerTimer = kMouthPowerFrames;
    StartFormSong(kMouthPowerSong);
    RequestHint(kMouthPowerHint);
    mMouthPower = 1;
}

void Player::UpdateSwallow() {
    if (CurrentCharacter() == kDinnet && !in_any(this, {ST_TONGUE, ST_SPIT}) && !mIsNoControl &&
        (mStateFlags & kSwallowFlag)) {
        StartMouthPower();
        mMouthFull = 1;
        ReleaseMouth();
        mDinnetVariant = 1;
    }
    mStateFlags &= ~kSwallowFlag;
}

bool Player::IsTongueForm() const { return CurrentCharacter() == kDinnet && mDinnetVariant; }

// Dinnet's head part is the one part with an animation of its own (his mouth):
// it plays once more from frame 0. The plain parts of the others have none.
void player_hand_frame_reset(Player* p) {
    if (!p) return;
    auto* head = static_cast<ModelAnim*>(p->mHeadModels[kDinnet].get());
    if (!head) return;
    head->anim.SetFlags(kAnimHold);
    head->anim.frame = 0;
}
