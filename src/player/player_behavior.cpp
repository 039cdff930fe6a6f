// One frame of the Player: the 26 steps of Behavior in their order, the end of
// frame and the bone matrices.
#include "src/player/player.h"

#include "src/actors/enemy/enemy_services.h"
#include "src/models/bmd.h"
#include "src/player/player_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr int kVersus = 1;
constexpr s8 kLevelEntranceControllable = 31;  // ST_ENTRANCE counts as controllable there
constexpr fx32 kLongFall = 1150 * 4096;
constexpr u32 kVoiceLongFallLanding = 46, kVoiceLongFall = 29;
constexpr u32 kBodyCylGiant = 0x10;
constexpr u32 kBodyCylLastInvincibleFrame = 0x10000000;
constexpr u16 kFormBlinkBelow = 63;
// The floor kind of a giant standing on the water's bottom.
constexpr s32 kFloorKindWaterBottom = 3;
constexpr int kHoldBone = 14, kHeadBone = 15;

void count_down(u16& counter) {
    if (counter) --counter;
}

ModelAnim* body_model(Player* p) { return p->mBodyModels[Player::CharacterColumn(p->CurrentCharacter())]; }

// Step 2: the wall checker's radius words and the body cylinder by the form.
void apply_size(Player* p) {
    // The scale s sizes the body cylinder and w the wall check. A standing giant gets a body
    // radius of 40 * 3 = 120 units, a height of 450 and a wall radius of 50 * 4.125 = 206.25.
    fx32 s = 4096, w = 4096;  // 1.0
    if (p->mGiantForm) s = 3 * 4096, w = 16896;  // 3.0, 4.125
    else if (p->mAltForm) s = 5120, w = 2 * 4096;  // 1.25, 2.0
    // The product needs 64 bits: for a giant 204800 * 16896 is about 3.46e9, past the range of a
    // signed 32-bit number.
    const fx32 wall = static_cast<fx32>((s64(50 * 4096) * w + 2048) >> 12);
    p->mWallCheck.radius = wall;
    p->mWallCheck.height = wall;
    p->mBodyCyl.radius = static_cast<fx32>((s64(40 * 4096) * s) >> 12);
    const bool low = p->IsInState(ST_CROUCH) || p->IsInState(ST_CRAWL) ||
                     p->IsInState(ST_SLOPE_SLIDE) || p->IsInState(ST_DIVE_SLIDE) ||
                     p->IsInState(ST_DIVE) || p->IsInState(ST_CROUCH_KICK) ||
                     p->IsInState(ST_SLIDE_KICK);
    p->mBodyCyl.height = static_cast<fx32>((s64((low ? 90 : 150) * 4096) * s) >> 12);
    if (p->mGiantForm) p->mBodyCyl.kind |= kBodyCylGiant;
    else p->mBodyCyl.kind &= ~kBodyCylGiant;
}

// Step 5: the fifteen state counters, then the notice.
void count_down_timers(Player* p) {
    // Runs before the state does, so a state that sets one of these to N sees N - 1 on its next
    // frame. A counter at zero stays there.
    for (u16* c : {&p->mTimer, &p->mWait, &p->mInvincibleTimer, &p->mLandTimer, &p->mComboTimer, &p->mStopDelay,
                   &p->mJumpBlockTimer, &p->mScaleBounceHold, &p->mLedgeBlockTimer, &p->mHoldTimer, &p->mMoveTimer,
                   &p->mWaterRunTimer, &p->mSinkGrace, &p->mSandJumpGrace, &p->mNoticeTimer})
        count_down(*c);
    // The counter passes 1 once per countdown, so the byte is cleared a single time, one frame
    // before the counter reaches zero.
    if (p->mNoticeTimer == 1)
        if (u8* notice = game_notice_byte()) *notice = 0;
}

// Step 6: the form counters with their ends, then the area timer and what
// the mouth holds.
void count_down_forms(Player* p) {
    if (!p->mFreezeTimers) {
        count_down(p->mAltFormTimer);
        count_down(p->mMouthPowerTimer);
        // Called on every unfrozen frame with the timer at zero, not just when it runs out, so a
        // power given without a timer ends on the next pass. The forms below work the same way.
        if (p->mMouthPowerTimer == 0) p->EndMouthPower();
        count_down(p->mCapTimer);
        // The three forms share one timer and therefore end together.
        if (p->mCapTimer == 0) {
            p->EndFlightForm();
            p->EndTextureForm();
            p->EndExtraBodyForm();
        }
        count_down(p->mMegaTimer);
        if (p->mMegaTimer == 0) p->EndGiantForm();
    }
    const u16 area = static_cast<u16>(static_cast<s16>(p->area));
    // Entering another area zeroes the timer, so a carried player is looked at again in this same
    // frame.
    if (area != p->mAreaIdSeen) {
        p->mAreaIdSeen = area;
        p->mAreaTimer = 0;
    }
    count_down(p->mAreaTimer);
    if (p->mAreaTimer == 0 && p->mCarriedPlayer) p->CheckMouthContents();
}

// Step 11: the highest point of a fall and its voices.
void track_fall(Player* p) {
    const bool controllable = !p->mIsNoControl ||
                              (game_current_level() == kLevelEntranceControllable && p->IsInState(ST_ENTRANCE));
    // On the ground or without control the top simply follows the player, so a fall counts only
    // from the point where control was there. In a controlled fall it can only rise.
    if (!(p->mAirborne && controllable)) p->mFallTop = p->position.y;
    else if (p->position.y > p->mFallTop) p->mFallTop = p->position.y;
    if (!p->mAirborne) {
        if (p->mLongFallVoiced) {
            Sound::PlayCharVoice(p->mCharacter, kVoiceLongFallLanding, &p->cameraPosition.x);
            p->mLongFallVoiced = 0;
        }
    } else if (!p->IsInState(ST_SPIN) && !p->mLongFallVoiced &&
               s64(p->mFallTop) - s64(p->position.y) > kLongFall) {
        // The flag allows one cry per fall, beyond 1150 units; the landing branch above answers it
        // and clears it.
        p->mLongFallVoiced = 1;
        Sound::PlayCharVoice(p->mCharacter, kVoiceLongFall, &p->cameraPosition.x);
    }
}

// Step 20: the body cylinder is open to hits again on the last invincible
// frame.
void invincibility(Player* p) {
    // At 1 the bit comes back, and at 0 neither branch runs, so it stays set until a new
    // invincible time takes it away.
    if (p->mInvincibleTimer > 1) p->mBodyCyl.mask &= ~kBodyCylLastInvincibleFrame;
    else if (p->mInvincibleTimer == 1) p->mBodyCyl.mask |= kBodyCylLastInvincibleFrame;
}

// Step 23.
void end_frame(Player* p) {
    p->UpdateCharacterChange();
    // The real forms are put aside because the blinking below overwrites them for drawing; the end
    // of the function puts them back, so a blink never ends a form.
    const u8 alt = p->mAltForm, extra = p->mExtraBodyForm, texture = p->mTextureForm, flight = p->mFlightForm;
    // In the last 62 frames the forms are hidden on even counts: shown at 61, hidden at 60.
    if (p->mCapTimer < kFormBlinkBelow && (p->mCapTimer & 1) == 0) {
        p->mTextureForm = 0;
        p->mFlightForm = 0;
        if (p->mExtraBodyForm) {
            p->mExtraBodyForm = 0;
            ModelAnim* body = body_model(p);
            // The normal body takes over the extra body's animation, so the pose does not jump
            // from one blink to the next.
            if (body && p->mBodyModels[4]) {
                body->anim = p->mBodyModels[4]->anim;
                body->bca = p->mBodyModels[4]->bca;
            }
        }
    }
    // Odd counts draw the alternate form at alpha 31. Even counts switch to the ordinary body with
    // alpha 0, and UpdateBodyMatrix then leaves out the shadow unless the texture form is on.
    if (p->mAltFormTimer < kFormBlinkBelow && p->mAltForm) {
        p->mSkipFloorProbe = 0;
        p->mAltForm = p->mAltFormTimer & 1;
        p->mAlpha = (p->mAltFormTimer & 1) ? 31 : 0;
    }
    // The models are placed first because UpdateBoneMatrices multiplies the bones by the body
    // transform set here.
    p->PlaceModels();
    p->UpdateHandTexture();
    p->UpdateBoneMatrices();
    // These record what was drawn this frame, blinks included, so they must be taken before the
    // real forms return.
    p->mBodyChar = p->CurrentCharacter();
    p->mStoredAltForm = p->mAltForm;
    p->mStoredExtraForm = p->mExtraBodyForm;
    p->mStoredTextureForm = p->mTextureForm;
    p->mStoredFlightForm = p->mFlightForm;
    p->mStoredCapVariant = Player_LevelModeGate(p);
    p->mAltForm = alt;
    p->mExtraBodyForm = extra;
    p->mTextureForm = texture;
    p->mFlightForm = flight;
}

}  // namespace

s32 Player::Behavior() {
    // An empty seat in a versus match skips the whole frame, timers included.
    if (game_mode() == kVersus && !player_seat_active(mPlayerNo)) return 1;  // 1
    apply_size(this);                                                              // 2
    const bool session = game_session_record_present();
    // The steps below run with this player as the current one; step 22 sets the index back to the
    // local player, or to 0 without a session.
    game_current_player_index_set(session || cutscene_script_running() ? mPlayerNo : 0);  // 3
    if (mEntryKind && UpdateHint()) return 1;                                       // 4
    count_down_timers(this);                                                               // 5
    count_down_forms(this);                                                                // 6
    mPrevDesiredYaw = mDesiredYaw;                                                // 7
    mDesiredYaw = static_cast<s16>(player_input_stick_yaw() + player_view_yaw(session ? mPlayerNo : 0));
    CheckWarp();  // 8
    UpdateLookToggle();
    UpdateSwallow();
    if (State* s = mCurrentState; s && s->main.function) state_call(this, s->main);  // 9
    if (mStateFlags & kStateFlagVersusAnim) {                                       // 10
        ChangeState(ST_RESPAWN);
        mStateFlags &= ~kStateFlagVersusAnim;
    }
    track_fall(this);                                                  // 11
    if (mSunk && !mInWater && !mAirborne && mGiantForm)  // 12
        KeepRipple(horzSpeed);
    // Taken after the state has run but before the movement, so it holds any turn the state made
    // this frame.
    mPrevFacingYaw = static_cast<s16>(rotation[1]);  // 13
    mStateFlags &= ~(0x40 | kStateFlagLeaveSpecial);
    if (mFlightForm) mWingModel.anim.Advance();  // 14
    mPrevPos = position;                                     // 15
    UpdatePosition();
    if (CurrentCharacter() == kDinnet) UpdateDinnetTrail();
    Vec3 offset{0, 0, 0};  // 16
    if (IsInState(ST_LEDGE_HANG)) offset.y = mGiantForm ? -300 * 4096 : -100 * 4096;
    else if (IsInState(ST_POLE_TOP)) offset.y = 100 * 4096;
    // The offset is turned with the facing. The cylinder takes the position from before the
    // surface response, which comes next.
    Vec3::RotateYAdd(&mBodyCyl.position, &position, rotation[1], &offset);
    UpdateBgResponse();  // 17
    // Set after the surface response, so the later steps see this kind whatever the response left
    // there.
    if (mSunk && !mInWater && !mAirborne && mGiantForm) mFloorKind = kFloorKindWaterBottom;
    // The request is cleared as it is taken, so it acts once. The player passes through ST_FALL
    // with mStep at 0 before he hangs.
    if (u32* request = game_ledge_hang_request(); request && *request) {  // 18
        *request = 0;
        ChangeState(ST_FALL);
        mStep = 0;
        ChangeState(ST_LEDGE_HANG);
    }
    UpdateScaleBounce();  // 19
    Player_UpdateHeldObject(this);
    invincibility(this);  // 20
    // Last frame's hits stay readable through the state and the steps above; they are dropped only
    // now, just before the cylinder is registered anew.
    dCc_c::ClearHits(&mBodyCyl);  // 21
    if (mBodyCylOn) dCc_c::Register(&mBodyCyl);
    game_current_player_index_set(session ? GetLocalPlayerIndex() : 0);  // 22
    end_frame(this);                                                        // 23
    if (mTongueLength) {                                              // 24
        Model* head = mDinnetVariant ? mExtraModels[3].get() : mHeadModels[3].get();
        // A negative length stretches as much as a positive one. The shift by 3 matches the model
        // scale that UpdateBodyMatrix uses for positions.
        if (head) model_stretch_set(head, (mTongueLength < 0 ? -mTongueLength : mTongueLength) >> 3);
    }
    if (u8* carried = game_carried_dinnet_byte()) {  // 25
        *carried = 0;
        if (CurrentCharacter() == kDinnet && mMouth && mMouth[0]) *carried = mMouth[0]->kind;
    }
    return 1;  // 26
}

// The hand a holder carries with: the body's hold bone matrix through the
// body's model matrix, as the frame's bone update stores it for a held actor.
bool Player_HandMatrix(const Player* p, Matrix4x3* out) {
    // On false the output matrix is left untouched, so the caller must test the result. The bone
    // matrices are those of the body's last bone update.
    ModelAnim* body = p ? body_model(const_cast<Player*>(p)) : nullptr;
    if (!body || !body->data.matrices) return false;
    // A body file with fewer bones has no hold bone to read.
    const auto* file = reinterpret_cast<const BmdHeader*>(body->data.file.get());
    if (!file || file->bone_count <= kHoldBone) return false;
    Mtx43::Multiply(&body->data.matrices[kHoldBone], &body->transform, out);
    return true;
}

// Dinnet's animated head part sits on the body's head bone.
void Player::PoseDinnetHead() {
    ModelAnim* body = body_model(this);
    Model* head = mHeadModels[kDinnet];
    if (!body || !head) return;
    const auto* file = reinterpret_cast<const BmdHeader*>(body->data.file.get());
    if (!body->data.matrices || !file || file->bone_count <= kHeadBone) return;
    Mtx43::Multiply(&body->data.matrices[kHeadBone], &body->transform, &head->transform);
}

void Player::UpdateBoneMatrices() {
    ModelAnim* body = body_model(this);
    if (!body) return;
    // The order matters: the animation writes the nodes, AdjustBodyNodes changes them, and
    // UpdateVerts works from the result. The head, hand and held actor below read the bones after
    // that.
    body->ApplyFrame();
    AdjustBodyNodes();
    Model::UpdateVerts(body);
    if (CurrentCharacter() == kDinnet) PoseDinnetHead();
    // A body file with fewer bones has no hold or head bone to read.
    const auto* file = reinterpret_cast<const BmdHeader*>(body->data.file.get());
    // Both bones are covered by the one test, since 15 is the higher index; a body with 15 bones
    // or fewer keeps its old hold and head matrices.
    if (!body->data.matrices || !file || file->bone_count <= kHeadBone) return;
    if (dActor_c* held = mHeldObj) {
        // Refreshed only while something is held, so otherwise mHoldMatrix keeps its last value.
        Mtx43::Multiply(&body->data.matrices[kHoldBone], &body->transform, &mHoldMatrix);
        actor_carried_matrix_set(held, &mHoldMatrix);
    }
    Mtx43::Multiply(&body->data.matrices[kHeadBone], &body->transform, &mHeadMatrix);
}
