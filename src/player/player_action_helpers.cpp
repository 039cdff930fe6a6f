// The small per-frame routines the Player's states call from the game
// framework: the input check of the idle states, Dinnet's sleep bubble and
// breathing, the lean and tilt of the body, the pose of the body model after
// its animation (head look and root motion), stick-spin detection, the flight
// step, the launch speeds, the dizzy stars, the punch combo's air start, end
// frame and slowing, the cooldown sound, the tongue checks, the hazard contacts, the bumps between
// players, the star collection and the tongue's aim.
//
// Several words serve routines of states that never run together: the spin
// counter is the combo's flag byte (mSubStep), the spin reference yaw is the
// yaw rate (mTurnRate), the spin window is the dizzy stars' count-down
// (mTimer), and the flight speed is the speed the combo's slowing reads
// (mFlightSpeed).
#include "src/player/player.h"

#include "hal/sdat/sound_game_services.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/models/bmd.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_data.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr u16 kIdPlayer = 191, kIdTongueWall = 194, kIdCeilingHazard = 58, kIdWallHazard = 313, kIdStarHolder = 179;
constexpr u32 kCameraIdle = 0x2000;
constexpr u32 kInputKeys = 0xC03;
constexpr s16 kInputStick = 512;
constexpr int kBone8 = 8, kBone15 = 15;
constexpr s32 kQuarter = 0x4000;

// With no controller record this hands back an all-zero one, so callers read no keys and a centred
// stick and need no null check.
const ControllerRecord& driving_pad() {
    static const ControllerRecord none{};
    const ControllerRecord* r = player_controller_record();
    return r ? *r : none;
}

u32 column(const Player* p) { return Player::CharacterColumn(p->CurrentCharacter()); }
fx32* cam_pos(dActor_c* a) { return &a->cameraPosition.x; }
u16 yaw(const dActor_c* a) { return a->rotation[1]; }

ModelAnim* body_of(Player* p) {
    return p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
}
const BmdHeader* header_of(const Model* m) {
    return m && m->data.file ? reinterpret_cast<const BmdHeader*>(m->data.file.get()) : nullptr;
}
// The model's bone records and its file's, or null when the file has fewer
// than `need` bones.
ModelBone* bones_of(Model* m, u32 need) {
    // Null covers three cases: no model file, no bone array, or too few bones. file_bone checks
    // none of them, so callers must get a non-null result here first.
    const BmdHeader* h = header_of(m);
    return h && m->data.bones && h->bone_count >= need ? m->data.bones.get() : nullptr;
}
const BmdBone* file_bone(const Model* m, u32 i) { return bmd_ptr<const BmdBone>(header_of(m)->bones) + i; }

void clear_camera_idle() {
    if (Camera* c = static_cast<Camera*>(game_current_camera())) c->mFlags &= ~kCameraIdle;
}

s16 approach_s16(s16 value, s16 target, s16 step) {
    ApproachLinearShort(&value, target, step);
    return value;
}

// The flight's pitch and yaw rates: across zero a rate first turns back to its
// cap, else it eases toward the target, faster when it is ahead.
s16 flight_rate(s16 rate, s32 target, s16 cap, s16 fast, s16 slow) {
    if (target > 0) {
        // Turning back adds 64 a call and stops at the cap: with cap 32, a rate of -100 becomes
        // -36, then 28, while -10 would reach 54 and is held to 32.
        if (rate < 0) return s16(rate + 64 < cap ? rate + 64 : cap);
        return approach_s16(rate, s16(target), rate >= target ? fast : slow);
    }
    if (target < 0) {
        if (rate > 0) return s16(rate - 64 > -cap ? rate - 64 : -cap);
        return approach_s16(rate, s16(target), rate >= target ? slow : fast);
    }
    return approach_s16(rate, 0, 64);
}

// The actor whose mesh holds a polygon (by the polygon's owner id).
dActor_c* polygon_owner(const dBgPi& info) {
    // The direct owner reference is preferred; the search by id runs only when it is empty, and id
    // 0 means the polygon has no owner.
    if (dActor_c* a = info.owner.get()) return a;
    return info.ownerId ? dActor_c::FindWithUniqueId(info.ownerId) : nullptr;
}

// Keeps the stick targets inside 16 bits, so the s16 casts in flight_rate cannot wrap and flip the
// sign.
s32 clamp16(s64 v) { return s32(v < -0x8000 ? -0x8000 : v > 0x7FFF ? 0x7FFF : v); }

// A point of a tongue model's matrix i through the body model's transform, x 8.
Vec3 tongue_point(Player* p, Model* tongue, int i) {
    ModelAnim* body = body_of(p);
    Vec3 local = {tongue->data.matrices[i].m[3][0], tongue->data.matrices[i].m[3][1], tongue->data.matrices[i].m[3][2]};
    Vec3 out = local;
    if (body) Vec3::MulMtx43(&local, &body->transform, &out);
    Vec3::ShiftLeft(&out, 3);
    return out;
}
Model* tongue_model(Player* p) {
    Model* m = p->mDinnetVariant ? p->mExtraModels[kDinnet].get() : p->mHeadModels[kDinnet].get();
    const BmdHeader* h = header_of(m);
    // More than three bones are required because the callers read matrix 3, the tip.
    return h && m->data.matrices && h->bone_count > 3 ? m : nullptr;
}

}  // namespace

s32 Player::WaitForInput() {
    // Returns 1 for input, 2 after changing to the fall, and 0 to go on waiting. Input is tested
    // first, so a press in mid-air returns 1 and leaves the state as it is.
    const ControllerRecord& r = driving_pad();
    if ((r.pressed & kInputKeys) || r.stickMagnitude >= kInputStick) {
        clear_camera_idle();
        Sound::PlayCharVoice(mCharacter, 46, cam_pos(this));
        return 1;
    }
    if (mAirborne) {
        clear_camera_idle();
        ChangeState(ST_FALL);
        return 2;
    }
    return 0;
}

void Player::Char3Burst() {
    if (column(this) != kDinnet || mSunk) return;
    Sound::PlayBank0(188, cam_pos(this));
    Sound::PlayCharVoice(mCharacter, 47, cam_pos(this));
    // The offset is 30 units up and 100 ahead in 20.12 fixed point; turning it by the yaw puts
    // both effects in front of the face.
    const Vec3 ahead = {0, 0x1E000, 0x64000};
    Vec3 at;
    Vec3::RotateYAdd(&at, &position, yaw(this), &ahead);
    dPa_c::Spawn(254, at.x, at.y, at.z);
    dPa_c::Spawn(255, at.x, at.y, at.z);
}

void Player::Char3ScaleStep() {
    if (column(this) != kDinnet) return;
    ModelAnim* body = mBodyModels[kDinnet].get();
    // The frame is 20.12 fixed point, so the shift gives the whole frame. Without a body it is -1,
    // which matches no range, and only the clamp below applies.
    const s32 f = body ? body->anim.frame >> 12 : -1;
    s32 s = mSleepModelScale.x;
    // At one step per frame, the 23 shrinking frames take a full 16384 down to 7552. Growing then
    // needs 7 steps of 384 to reach 10240 and 8 of 768 to return to 16384, well before frame 58.
    if (f >= 6 && f <= 28) s -= 384;
    else if (f >= 36 && f <= 58) s += s >= 10240 ? 768 : 384;
    else if (f == 59 && mSoundCooldown) s += 16;
    s = s < 1024 ? 1024 : s > 0x4000 ? 0x4000 : s;
    mSleepModelScale = {s, s, s};
}

void Player::LeanFromSpeed(u16 target_yaw) {
    if (mGiantForm) return;  // the giant does not lean
    const fx32 b = ScaleByCharacter(0x1C000);
    // Below the character's threshold both angles drop to zero at once instead of easing.
    if (horzSpeed < b) {
        mLean = 0;
        mLeanPitch = 0;
        return;
    }
    // The forward pitch grows with the speed above the threshold: an excess of 0x6000 gives 2048
    // after the division, then 3641 after scaling and rounding. The limit 8192 is 45 degrees.
    s32 d = s16((s64((horzSpeed - b) / 12) * 7281 + 2048) >> 12);
    if (d > 8192) d = 8192;
    u16 tilt_b = u16(mLeanPitch);
    ApproachAngle(&tilt_b, u16(d), 4, 8192, 256);
    mLeanPitch = s16(tilt_b);
    // The sideways lean is six times the turn still to be made: a difference of 512 asks for 3072,
    // and 1000 asks for 6000, which is held to 5461, about 30 degrees.
    s32 e = s16((target_yaw - motionAngle[1]) * 6);
    e = e < -5461 ? -5461 : e > 5461 ? 5461 : e;
    u16 tilt_a = u16(mLean);
    ApproachAngle(&tilt_a, u16(e), 8, 256, 16);
    mLean = s16(tilt_a);
}

void Player::TiltFromStick() {
    s16 a = 0, b = 0;
    // At zero speed both targets stay zero, so the body eases upright whatever the stick does.
    if (horzSpeed != 0) {
        const ControllerRecord& r = driving_pad();
        // A stick value of 4096 gives 2731 sideways (15 degrees) and 5461 lengthways (30 degrees);
        // adding 2048 rounds before the shift.
        a = s16((s64(r.stickX) * 2731 + 2048) >> 12);
        b = s16((s64(-r.stickY) * 5461 + 2048) >> 12);
    }
    // When the body faces a quarter turn or more away from its motion, the tilts are negated,
    // since they are applied in the body's own frame.
    if (AngleDiffAbs(yaw(this), motionAngle[1]) >= kQuarter) {
        a = s16(-a);
        b = s16(-b);
    }
    u16 tilt_a = u16(mLean), tilt_b = u16(mLeanPitch);
    ApproachAngle(&tilt_a, u16(a), 8, 512, 32);
    ApproachAngle(&tilt_b, u16(b), 8, 512, 32);
    mLean = s16(tilt_a);
    mLeanPitch = s16(tilt_b);
}

void Player::ApplyBodyPose() {
    ModelAnim* body = body_of(this);
    ModelBone* bone = bones_of(body, kBone15 + 1);
    if (!bone) return;  // a body file without the look bones has nothing to pose
    ModelBone& b8 = bone[kBone8];
    ModelBone& b15 = bone[kBone15];
    // These add to what the bone already holds, so the animation must have rewritten the bone
    // first; calling this twice on one pose would lean the body twice.
    b8.rotation[1] = u16(b8.rotation[1] + mLean);  // a
    b8.rotation[2] = u16(b8.rotation[2] + mLeanPitch);
    const s16* look = mHeadAngles;  // b
    // Mode 1 adds the look angles to the animated head, mode 2 replaces it, mode 3 also replaces
    // the rotation of bone 8 and so discards the sums just made, and mode 4 eases the look back to
    // the animation.
    switch (mHeadLookMode) {
    case 1:
        for (int i = 0; i < 3; ++i) b15.rotation[i] = u16(b15.rotation[i] + look[i]);
        break;
    case 2:
        for (int i = 0; i < 3; ++i) b15.rotation[i] = u16(look[i]);
        break;
    case 3:
        b8.rotation[2] = u16(mBodyAngle);
        b8.rotation[0] = u16(mLean);
        b8.rotation[1] = u16(mLeanPitch);
        [[fallthrough]];
    case 4:
        if (mHeadLookMode == 4) {
            // The look angles move toward the animated head by at most 1024 a call, so the head
            // returns without a jump. The axes are in reverse order with a quarter turn taken off,
            // the inverse of the write below.
            ApproachLinearShort(&mHeadAngles[0], s16(b15.rotation[2] - kQuarter), 1024);
            ApproachLinearShort(&mHeadAngles[1], s16(b15.rotation[1]), 1024);
            ApproachLinearShort(&mHeadAngles[2], s16(b15.rotation[0]), 1024);
        }
        // look points at mHeadAngles itself, so in mode 4 these lines write the values just eased.
        b15.rotation[2] = u16(look[0] + kQuarter);
        b15.rotation[1] = u16(look[1]);
        b15.rotation[0] = u16(look[2]);
        break;
    default:
        break;
    }
    for (int i = 0; i < 3; ++i) mSavedHeadAngles[i] = s16(b15.rotation[i]);  // c
    for (int i = 0; i < 3; ++i) bone[0].translation[i] = file_bone(body, 0)->translation[i];  // d
    // An odd flag starts root motion and an even one continues it: 1 becomes 2 for horizontal
    // motion only, 3 becomes 4 for motion with height. Zero leaves bone 1 to the animation.
    if (u8 m = mPoseFlag) {  // e
        const bool height = m >= 3;
        const fx32* t = bone[1].translation;
        if (m & 1) {
            // The first pass only records where the root bone stands, so the animation's starting
            // offset does not move the player.
            mEventPoint = {t[0], height ? t[1] : 0, t[2]};
            mRootPointCopy = mEventPoint;
            mPoseFlag = u8(m + 1);
        } else {
            // Model units are an eighth of world units, so a root step of 512 moves the player by
            // 4096, one unit. The unsigned arithmetic keeps the subtraction and shift free of
            // signed overflow.
            const Vec3 delta = {s32(u32(t[0] - mEventPoint.x) << 3), height ? s32(u32(t[1] - mEventPoint.y) << 3) : 0,
                                s32(u32(t[2] - mEventPoint.z) << 3)};
            Vec3 moved;
            Vec3::RotateYAdd(&moved, &position, yaw(this), &delta);
            position = moved;
            mEventPoint.x = t[0];
            mEventPoint.z = t[2];
            if (height) mEventPoint.y = t[1];
        }
        // This travel is now carried by the position; left in the bone, it would be drawn a second
        // time.
        bone[1].translation[0] = 0;
        bone[1].translation[2] = 0;
        if (height) bone[1].translation[1] = 0;
    }
    // Bones from 2 up get their file translations back, which leaves only their rotations to the
    // animation. Bone 1 is left out because it carries the root motion.
    const u32 n = header_of(body)->bone_count;  // f
    for (u32 i = 2; i < n; ++i)
        for (int k = 0; k < 3; ++k) bone[i].translation[k] = file_bone(body, i)->translation[k];
}

void Player::AdjustBodyNodes() { ApplyBodyPose(); }

s32 Player::DetectStickSpin() {
    if (column(this) != kBrusk) return 0;
    dActor_c* held = mHeldObj.get();
    if (!held || held->profileId != kIdPlayer) return 0;
    // Letting go of the stick or leaving the ground closes the window, so the next valid call
    // starts counting afresh.
    if (driving_pad().stickMagnitude == 0 || mAirborne) {
        mTimer = 0;
        return 0;
    }
    // The byte is read as signed because the count runs negative for one direction and positive
    // for the other.
    s8& counter = reinterpret_cast<s8&>(mSubStep);
    u16& reference = reinterpret_cast<u16&>(mTurnRate);
    // A zero timer means no window is open: this call opens one of 60 and takes the present facing
    // as reference. The method only sets the timer and does not count it down.
    if (mTimer == 0) {
        counter = 0;
        mTimer = 60;
        reference = yaw(this);
        return 0;
    }
    // The signed 16-bit difference survives the wrap of the angle: going from 0xFFF0 to 0x0010
    // gives +32.
    const s16 d = s16(yaw(this) - u16(mPrevFacingYaw));
    // The counter's sign is the direction; a zero counter takes it from the
    // side of the reference the facing lies on.
    const s32 dir = counter < 0 ? -1 : counter > 0 ? 1 : (s16(yaw(this)) < s16(reference) ? -1 : 1);
    if ((dir < 0 && d > 0) || (dir > 0 && d < 0)) {  // turning back ends the window
        mTimer = 0;
        return 0;
    }
    // The reference moves on by exactly a quarter turn, so any overshoot counts toward the next
    // one.
    if (AngleDiffAbs(yaw(this), reference) >= kQuarter) {
        counter = s8(counter + dir);
        reference = u16(reference + dir * kQuarter);
    }
    // Five quarters are needed: starting at yaw 0 and turning one way, the fifth is counted once
    // the facing comes round to 0x4000 again, one and a quarter turns in all.
    if (counter <= -5 || counter >= 5) {
        ChangeState(ST_SWINGPLAYER);
        return 1;
    }
    return 0;
}

void Player::FlightStep() {
    const s64 h = horzSpeed >> 8, v = velocity.y >> 8;
    // The speed is the length of the horizontal and vertical parts, with 8 low bits dropped to
    // keep the squares small: 0x3000 and 0x4000 become 48 and 64, whose length 80 gives 0x5000.
    fx32 F = fx32(Sqrt64(u64(u32(s32(h * h + v * v)))) << 8);  // a
    // Control grows with speed: at F = 0x5000 a stick value of 4096 gives a pitch target of 64,
    // and the same value sideways gives a yaw target of -80.
    const s32 t = clamp16((s64(driving_pad().stickY >> 6) * (F / 5) + 2048) >> 12);  // b
    mPitchRate = flight_rate(mPitchRate, t, 32, 64, 32);
    const s32 u = clamp16(-((s64(driving_pad().stickX >> 6) * (F / 4) + 2048) >> 12));  // c
    mTurnRate = flight_rate(mTurnRate, u, 16, 32, 16);
    motionAngle[1] = u16(motionAngle[1] + mTurnRate);  // d
    const s16 roll = s16(-20 * mTurnRate);
    const s16 pitch = s16(motionAngle[0]);  // e
    // Climbing costs speed and diving gains it: a pitch of 4096 takes off 2304, while -2048 adds
    // 768 net of the constant 256.
    F = F - (pitch >> 1) - 256;
    if (F < 0) F = -F;
    // Turning costs a little speed too. The result can drop below zero again here, which is why
    // the next branch still tests for it.
    F -= (4096 - cos_of(u16(mTurnRate))) >> 1;
    s32 delta;  // f
    if (F < 0) {
        F = 0;
        delta = -1536;
    } else if (F > 0x10000) {
        // The nose sinks below speed 0x20000 and lifts above it: 0x18000 gives -48 and 0x28000
        // gives 48. The steeper middle band gives -240 at 0x8000, and slow flight drops by a fixed
        // 1536.
        delta = s32((s64(6) * (F - 0x20000)) >> 12);
    } else if (F > 0x4000) {
        delta = s32((s64(10) * (F - 0x20000)) >> 12);
    } else {
        delta = -1536;
    }
    s32 np = pitch + delta + mPitchRate;
    // Holds the flight pitch within about 60 degrees either way.
    np = np < -10922 ? -10922 : np > 10922 ? 10922 : np;
    motionAngle[0] = u16(np);
    // The speed is split back into its two parts along the new pitch; the next call joins them
    // again, so outside changes to either one alter the flight.
    velocity.y = player_fx_mul(sin_of(u16(np)), F);  // g
    horzSpeed = player_fx_mul(cos_of(u16(np)), F);
    rotation[1] = motionAngle[1];  // h
    rotation[2] = u16(roll);
    // The drawn pitch is limited by speed while motionAngle keeps the true one: at F = 0x10000 the
    // model tips at most 5461, about 30 degrees, and the full 10922 is allowed from 0x20000.
    const s32 e = s32((s64(F >> 5 < 4096 ? F >> 5 : 4096) * 10922 + 2048) >> 12);
    s32 rx = -np;
    rx = rx < -e ? -e : rx > e ? e : rx;
    rotation[0] = u16(rx);
    mFlightSpeed = F;
}

u32 Player::SetLaunchSpeeds(u32 i) {
    const s32* vert = data_binding<const s32>("player.launch_vert_speeds");
    const s32* horz = data_binding<const s32>("player.launch_horz_speeds");
    // A missing table or an index past 2 returns 0 with the speeds untouched and no sound played.
    if (!vert || !horz || i > 2) return 0;
    velocity.y = vert[i];
    horzSpeed = horz[i];
    if (i != 0) spawn_ground_effect(this, 1);
    Sound::PlayBank3(i == 2 ? 0x6D : 0x6C, cam_pos(this));
    return 1;
}

void Player::HandEffectStep() {
    // The subtraction is signed so that a large struggle count stops at zero: 5 less 8 gives 0
    // instead of wrapping to a huge timer.
    const s32 left = s32(mTimer) - s32(StruggleCount());
    mTimer = u16(left < 0 ? 0 : left);
    ModelAnim* body = body_of(this);
    if (bones_of(body, kBone15 + 1) && body->data.matrices) {
        const Matrix4x3& m = body->data.matrices[kBone15];
        const Vec3 local = {m.m[3][0], m.m[3][1], m.m[3][2]};
        Vec3 hand;
        Vec3::MulMtx43(&local, &body->transform, &hand);
        Vec3::ShiftLeft(&hand, 3);
        // The handle is passed in and stored back, so one effect follows the hand, 80 units above
        // it, from call to call.
        mEffectHandle = dPa_c::SpawnOrMove(mEffectHandle, 214, hand.x, hand.y + 0x50000, hand.z, nullptr, nullptr);
    }
    actorFlags |= 0x80;
}

void Player::ComboStart() {
    const s32* anims = data_binding<const s32>("player.combo_anims");
    const u8* starts = data_binding<const u8>("player.combo_start_frames");
    // Only steps 0 and 1 may start the air move. Adding 2 below makes them 2 and 3, which blocks a
    // second start and moves ComboSpeedStep to its air branch.
    if (!anims || !starts || !mAirborne || mComboStep > 1) return;
    const u32 k = mComboStep & 7;
    SetAnim(anims[k], kAnimHold, 4096, u32(starts[k]) + 1);
    mComboStep = u8(mComboStep + 2);
    mSubStep |= 1;
}

void Player::ComboCheckEnd() {
    const u8* ends = data_binding<const u8>("player.combo_end_frames");
    ModelAnim* body = body_of(this);
    // Bit 0 of mSubStep is the flag ComboStart raises as well; the other bits are kept.
    if (ends && body && body->anim.WillPassFrame(ends[mComboStep & 7])) mSubStep |= 1;
}

bool Player::ComboSpeedStep() {
    if ((mComboStep & 7) < 2) {
        if (horzSpeed > 0x12000) horzSpeed = 0x12000;
        return ApproachLinear(&horzSpeed, 0, 2048) != 0;
    }
    // Only a negative stored speed gives lift, a quarter of its size: -0x8000 gives 0x2000,
    // -0x4000 gives 0x1000 and is cut to zero, and the top is 0xA000.
    if (mFlightSpeed < 0) {
        s32 v = -(mFlightSpeed >> 2);
        if (v <= 0x1000) v = 0;
        if (v >= 0xA000) v = 0xA000;
        velocity.y = v;
        if (horzSpeed > 0xA000) horzSpeed = 0xA000;
    }
    return ApproachLinear(&horzSpeed, 0, 6144) != 0;
}

void Player::PlayCooldownSound() {
    // While the cooldown runs, repeated calls are silent; Char3ScaleStep reads the same counter at
    // frame 59.
    if (mSoundCooldown) return;
    Sound::PlayBank0(189, cam_pos(this));
    mSoundCooldown = 30;
}

s32 Player::TongueWallCheck() {
    Model* tongue = tongue_model(this);
    if (!tongue) return 0;
    const Vec3 root = tongue_point(this, tongue, 0), tip = tongue_point(this, tongue, 3);
    static dBgCh_Lin line;
    dBgCh_Lin::SetLine(&line, &root, &tip, this);
    if (!dBgCh_Lin::Check(&line)) return 0;
    dActor_c* owner = polygon_owner(line.info);
    // Walls of this actor kind do not count as a hit, so the tongue's length stays unchanged.
    if (owner && owner->profileId == kIdTongueWall) return 0;
    Vec3 hit;
    dBgCh_Lin::GetHitPos(&line, &hit);
    // The tongue now ends at the wall: its length becomes the distance from the root to the hit.
    mTongueLength = Vec3::DistHw(&root, &hit);
    // Only the horizontal part of the wall's normal is used, so the effects face straight out from
    // the wall with no vertical tilt.
    const u16 wall_yaw = u16(cstd::atan2(line.info.normal.x, line.info.normal.z));
    const s16 axis[3] = {s16(sin_of(wall_yaw)), 0, s16(cos_of(wall_yaw))};
    dPa_c::SpawnOrMove(0, 318, hit.x, hit.y, hit.z, axis, nullptr);
    dPa_c::SpawnOrMove(0, 319, hit.x, hit.y, hit.z, axis, nullptr);
    return 1;
}

void Player::TongueTipAreaCheck() {
    Model* tongue = tongue_model(this);
    if (!tongue) return;
    const Vec3 saved = position;
    // The cylinder is set up from its owner, so the player stands at the tongue's tip for that one
    // call. The position must be put back before leaving.
    position = tongue_point(this, tongue, 3);
    // The attack cylinder at the tip, as every attack of the player sets it:
    // flag 2, and 16 more in the giant form.
    const Vec3 offset = {0, -204800, 0};
    const bool versus = game_mode() == 1;
    // Versus mode uses sizes of 70 and 150 units in place of 50 and 100.
    dCcAcPos_c::InitWithOwner(&mAttackCyl, this, &offset, versus ? 0x46000 : 0x32000, versus ? 0x96000 : 0x64000,
                              0x8000 | (mGiantForm ? 18u : 2u), 0);
    position = saved;
}

s32 Player::HazardContacts(dBgCh_Actr* checker, Player* p) {
    if (!p || p->profileId != kIdPlayer) return 0;
    // The ceiling is checked before the wall, and a match there returns at once, so one call hurts
    // the player at most once.
    if (checker->HitCeiling()) {
        dActor_c* owner = polygon_owner(checker->sphere.ceiling);
        if (owner && owner->profileId == kIdCeilingHazard) {
            p->Hurt(&owner->position, 3, 0xC000, 1, 0, 1);
            return 1;
        }
    }
    if (checker->HasContactFlag8()) {
        dActor_c* owner = polygon_owner(checker->sphere.wall);
        if (owner && owner->profileId == kIdWallHazard) {
            // The sound depends on Hurt reporting a hit, but the contact returns 1 either way.
            if (p->Hurt(&owner->position, 1, 0xC000, 1, 0, 1)) Sound::PlayBank3(181, cam_pos(owner));
            return 1;
        }
    }
    return 0;
}

s32 Player::BumpPlayer(dActor_c* other_actor) {
    if (!other_actor || other_actor->profileId != kIdPlayer) return 0;
    Player* other = static_cast<Player*>(other_actor);
    const u16 a = u16(Vec3_HorzAngle(&position, &other->position));
    // Only a player less than a quarter turn from this one's facing is bumped; one to the side or
    // behind is ignored.
    if (AngleDiffAbs(a, yaw(this)) >= kQuarter) return 0;
    horzSpeed = other->horzSpeed = 0xA000;
    motionAngle[0] = other->motionAngle[0] = 0;
    motionAngle[2] = other->motionAngle[2] = 0;
    // The two are sent apart along the line between them: with the other at angle 0x2000, this
    // player moves toward 0xA000 and the other toward 0x2000.
    motionAngle[1] = u16(a - 0x8000);
    other->motionAngle[1] = a;
    const fx32 x = (position.x + other->position.x) >> 1, y = ((position.y + other->position.y) >> 1) + 0x50000,
               z = (position.z + other->position.z) >> 1;
    dPa_c::Spawn(298, x, y, z);
    dPa_c::Spawn(299, x, y, z);
    mBumped = other->mBumped = 1;
    return 1;
}

void Player::CollectStar(dActor_c* star) {
    mHeldObj = star;
    actorFlags |= 0x4000000;
    // A null star is accepted: nothing is flagged on it, but the rest of the collection still
    // runs.
    if (star) star->actorFlags |= 0x4000000;
    game_activity_word() |= 0x4000000;
    Actor::StartFanfareObject(this, 0);
    mCollecting = 1;
    Actor::ZeroMotion(this);
    SaveData::SetStarCollectedHere(mStarNo);
    Sound::PlayBank2(45);
}

dActor_c* Player::FindTongueTarget() {
    dActor_c* target = nullptr;
    s32 best = 0x7FFFFFFF;
    s16 best_d = 0;
    for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a)) {
        if (a == this) continue;
        // The reach is 350 units. It is tested before the actor is asked whether it can be eaten,
        // so distant actors are never asked.
        if (Vec3::Dist(&position, &a->position) >= 1433600) continue;
        if (!slot_call<slot::OnDinnetTryEat>(a, this)) continue;
        const s16 d = s16(yaw(this) - u16(Vec3_HorzAngle(&position, &a->position)));
        const s32 m = d < 0 ? -d : d;
        // The target is the one closest to straight ahead, not the nearest, within about 50
        // degrees to either side. On a tie the first in the list stays.
        if (m <= 9102 && m < best) {
            best = m;
            best_d = d;
            target = a;
        }
    }
    if (target) {
        mHeadAngles[2] = s16(Vec3_VertAngle(&position, &target->position));
        mHeadAngles[0] = 0;
        mHeadAngles[1] = best_d;
        // Mode 1 makes ApplyBodyPose add these angles to the animated head. With no target, the
        // angles and the mode stay as they were.
        mHeadLookMode = 1;
    }
    return target;
}

// ---- The sound object and the motion of an actor ----

namespace Actor {

u32 ChooseFanfare(dActor_c* actor) {
    s32 n;
    if (actor->profileId == kIdStarHolder) {
        const u8 player_no = actor_held_player_no(actor);
        // The star holder's number is 25 plus an offset from the row of the player it belongs to;
        // other actors get 79 in versus mode and 34 otherwise.
        n = player_row(data_table<const s8>("player.fanfare_offsets"), player_no) + 25;
    } else {
        n = game_mode() == 1 ? 79 : 34;
    }
    if (actor->profileId == kIdPlayer) static_cast<Player*>(actor)->mFanfare = u32(n);
    return u32(n);
}

void StartFanfareObject(Player* actor, u32 value) {
    // One sound object per player: a live one blocks a second, while an id whose object has gone
    // lets a new one start.
    if (actor->mSoundObjectId && dActor_c::FindWithUniqueId(actor->mSoundObjectId)) return;
    dActor_c* object = spawn_sound_object(actor, 4);
    if (!object) return;
    actor->mSoundObjectId = object->serialId;
    sound_object_set(object, ChooseFanfare(actor), value);
}

// Gravity and terminal velocity are cleared along with the speeds, so whoever lets the actor move
// again has to set them anew.
dActor_c* ZeroMotion(dActor_c* actor) {
    actor->horzSpeed = 0;
    actor->gravity = 0;
    actor->terminalVelocity = 0;
    actor->velocity.y = 0;
    return actor;
}

}  // namespace Actor

const void* GetLevelPoint(u32 k) {
    const u8* table = level_point_table();
    const u32 count = level_point_count();
    // Each entry takes 8 bytes, so entry 3 starts at byte 24. An index at or past the count, or a
    // missing table, gives null.
    return table && k < count ? table + k * 8 : nullptr;
}

dActor_c* spawn_sound_object(dActor_c* actor, u32 param) {
    constexpr u16 kSoundObject = 359;
    fBase_c* spawned = Actor::Spawn(kSoundObject, param, &actor->position, actor->rotation, actor->area, 0xFFFF);
    return static_cast<dActor_c*>(spawned);
}
