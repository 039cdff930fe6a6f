// The camera states' small Init and Main functions and their helpers: the
// orbit at a distance, the view approach, the eye kept above the focus and
// the stick as the first-person view reads it.
#include <cstring>

#include "hal/sdat/sound.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"

namespace {

// 1.0 in the 20.12 fixed-point format.
constexpr fx32 kUnit = 4096;

// The product is formed in 64 bits, and 0x800 adds half a unit before the shift so that it rounds:
// 3 x 2048 = 6144, plus 2048 is 8192, which shifts to 2.
fx32 rmul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b + 0x800) >> 12); }

// The local player's controller record: held and pressed words, stick
// magnitude, x and y, and the control mode.
struct Stick {
    s32 magnitude = 0, x = 0, y = 0;
    u8 mode = 0;
};
// Without a controller record all fields stay 0, so callers see a stick at rest.
Stick local_stick() {
    Stick s;
    const u8* r = PlayerTable_GameRecord(GetLocalPlayerIndex());
    if (!r) return s;
    s16 v[3];
    std::memcpy(v, r + 8, sizeof v);
    s.magnitude = v[0];
    s.x = v[1];
    s.y = v[2];
    s.mode = r[22];
    return s;
}

u16 facing(const Camera* c) {
    const dActor_c* o = c->mOwner.get();
    return o ? o->rotation[1] : 0;
}

const CameraFixedData* fixed() { return camera_fixed_data(); }
Vec3 offset_or_zero(const Vec3 CameraFixedData::* field) {
    const CameraFixedData* f = fixed();
    return f ? f->*field : Vec3{0, 0, 0};
}

// The point at the owner's position plus a fixed offset turned by the owner's
// facing.
Vec3 behind_owner(const Camera* c, const Vec3 CameraFixedData::* field) {
    const dActor_c* o = c->mOwner.get();
    const Vec3 base = o ? o->position : c->mFocus;
    const Vec3 off = offset_or_zero(field);
    Vec3 p;
    Vec3::RotateYAdd(&p, &base, facing(c), &off);
    return p;
}

// The focus and both points follow the owner's movement of this frame.
void follow_owner(Camera* c) {
    const dActor_c* o = c->mOwner.get();
    if (!o) return;
    // The movement is measured against the old focus, so it must be taken before mFocus is
    // overwritten.
    const Vec3 d{o->position.x - c->mFocus.x, o->position.y - c->mFocus.y, o->position.z - c->mFocus.z};
    c->mFocus = o->position;
    c->Translate(&d);
}

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Lets the u16 angle helpers write straight into a signed field.
u16& as_angle(s16& v) { return reinterpret_cast<u16&>(v); }

}  // namespace

// ---- Helpers ----

bool Camera::OrbitAtDistance(fx32 d) {
    // Only the eye's distance survives from its old place; its direction is rebuilt from mYaw and
    // mPitch, so callers settle the angles and target first. The result is true once the distance
    // has reached d.
    fx32 distance = Vec3::Dist(&mEye, &mTarget);
    const bool arrived = ApproachValueSmooth(&distance, d, 768, 96 * kUnit, 512) == 0;
    const u16 pitch = static_cast<u16>(mPitch);
    // Pitch 0 puts the eye level with the target, and a positive pitch puts it below.
    const Vec3 offset{0, -rmul(distance, sin_of(pitch)), rmul(distance, cos_of(pitch))};
    Vec3::RotateYAdd(&mEye, &mTarget, mYaw, &offset);
    return arrived;
}

// Each approach is stored before the results are combined; written inside the && chain, a target
// still moving would keep yaw and pitch from turning. Pitch comes by value, so a caller passing
// mPitch keeps the value it had at the call as the goal.
bool Camera::ApproachView(const Vec3* point, u16 yaw, s16 pitch) {
    const bool at_point = Vec3_SmoothApproach(&mTarget, point) != 0;
    UpdateViewAngles();
    const bool at_yaw = ApproachAngle(&mYaw, yaw, 8, 0x4000, 128) == 0;
    const bool at_pitch = ApproachAngle(&as_angle(mPitch), static_cast<u16>(pitch), 8, 0x4000, 128) == 0;
    return at_point && at_yaw && at_pitch;
}

void Camera::KeepEyeAboveFocus() {
    // About 37.74 units above the focus. OrbitAtDistance rewrites the eye, so this limit has to be
    // applied after it.
    const fx32 floor = mFocus.y + 154568;
    if (mEye.y < floor) mEye.y = floor;
}

s32 Camera::StickX() const { return rmul(local_stick().x, mStickGain); }
s32 Camera::StickY() const { return rmul(local_stick().y, mStickGain); }

// ---- States ----

u32 Camera::InitBoot() {
    SetModeParams(10);
    return 1;
}

u32 Camera::InitBehindView() {
    SetModeParams(18);
    // SetState clears the step before running this, so 1 has to be set here to start the glide to
    // behind the owner.
    mStateStep = 1;
    mFlags &= ~kCamForced;
    mHeading = static_cast<s16>(facing(this) + 0x8000);
    return 1;
}

// While mStateStep is 1 the view glides to its place and the stick is ignored; on arrival the step
// drops to 0 and the stick takes over from the next call.
u32 Camera::BehindViewStep() {
    if (mStateStep) {
        follow_owner(this);
        const Vec3 p = behind_owner(this, &CameraFixedData::behindOffset);
        if (ApproachView(&p, static_cast<u16>(mHeading), mPitch)) mStateStep = 0;
        mTargetOffset.x = 0;
        mTargetOffset.z = 0;
    } else {
        const Stick s = local_stick();
        // A stick x of 4096 turns 512 angle units a step, about 2.8 degrees.
        const s32 turn = clamp(s.x * 512 / 4096, -8192, 8192);
        mYaw = static_cast<u16>(mYaw + turn);
        // The owner turns by the same amount as the view, so the camera stays behind it.
        if (dActor_c* o = mOwner.get()) o->rotation[1] = static_cast<u16>(o->rotation[1] + turn);
        mPitch = static_cast<s16>(clamp(mPitch + s.y * 512 / 4096, -7168, 7168));
    }
    OrbitAtDistance(ScaleByInvSin(72 * kUnit));
    mFlags |= kCamOcclusion;
    KeepEyeAboveFocus();
    return 1;
}

u32 Camera::InitTransition() {
    SetModeParams(19);
    mRepeatTimer = 28;
    return 1;
}

u32 Camera::TransitionStep() {
    // Counting from 28, the 28th call switches to mode 20 before following. The test for a
    // positive timer stops the count at 0, so the switch is not repeated.
    if (mRepeatTimer > 0 && --mRepeatTimer == 0) SetModeParams(20);
    return FollowStep();
}

u32 Camera::InitFirstPerson() {
    SetModeParams(24);
    const dActor_c* o = mOwner.get();
    if (o) mEye = o->position;
    // Half a turn from the owner's facing, because yaw points from the target back to the eye.
    // mHeading then swings around this base.
    mTurnTarget = static_cast<u16>(facing(this) - 0x8000);
    mYaw = mTurnTarget;
    mHeading = 0;
    mPitch = o ? static_cast<s16>(o->rotation[0]) : 0;
    mStickGain = 0;
    return 1;
}

u32 Camera::FirstPersonStep() {
    // The scope override is renewed on each step; SetState releases it when the camera leaves this
    // state.
    if (HalFaderWipe* scope = stage_wipe(6)) {
        scope->value = 3072;
        fader_override_set(scope);
    }
    const Stick s = local_stick();
    const bool active = s.magnitude != 0;
    // The gain builds by 160 a step, so full speed takes 26 steps from rest, and it falls by 1024,
    // gone in 4.
    ApproachLinearShort(&mStickGain, active ? 4096 : 0, active ? 160 : 1024);
    if (active) {
        const s32 f = s.mode == 2 ? 576 : 512;
        const s16 heading = mHeading;
        const s16 pitch = mPitch;
        // Limits the swing to 90 degrees either side of mTurnTarget. With full gain, x = 4096 and
        // f = 512, the heading moves by 512.
        mHeading = static_cast<s16>(clamp(mHeading - ((StickX() * f + 0x800) >> 12), -0x4000, 0x4000));
        mYaw = static_cast<u16>(mHeading + mTurnTarget);
        // Pitch runs from level to about 80 degrees upward.
        mPitch = static_cast<s16>(clamp(mPitch + ((StickY() * f + 0x800) >> 12), 0, 14563));
        // The sound is requested only when an angle really changed, so pushing against a limit
        // does not ask for it.
        if (mHeading != heading || mPitch != pitch) mLoopSound = Sound::PlayLooping(mLoopSound, 2, 385, 0);
    }
    const u16 pitch = static_cast<u16>(mPitch);
    // Here the eye stays put and the target is placed 640 units ahead, the reverse of
    // OrbitAtDistance, hence the opposite signs.
    const Vec3 ahead{0, rmul(640 * kUnit, sin_of(pitch)), -rmul(640 * kUnit, cos_of(pitch))};
    Vec3::RotateYAdd(&mTarget, &mEye, mYaw, &ahead);
    if (dActor_c* o = mOwner.get()) o->rotation[1] = static_cast<u16>(mYaw - 0x8000);
    return 1;
}

u32 Camera::InitLookAtPoint() {
    camera_save_view_points();
    SetModeParams(25);
    return 1;
}

u32 Camera::LookAtPointStep() {
    const dActor_c* o = mOwner.get();
    Vec3 r = o ? o->position : mFocus;
    r.y += 100 * kUnit;
    Vec3 s = r;
    u16 heading = facing(this);
    fx32 distance = 72 * kUnit;
    if (const Vec3* point = mTargetPtr.get()) {
        s = Vec3{(point->x + r.x) / 2, (point->y + r.y) / 2, (point->z + r.z) / 2};
        const fx32 pull = Vec3::Dist(&s, &r);
        // The aim point lies halfway to the target but at most 48 units from the owner's raised
        // point: with a target 200 units away the midpoint is 100 off and is scaled by 0.48.
        if (pull > 48 * kUnit) {
            Vec3 d;
            Vec3::Sub(&d, &s, &r);
            Vec3::Scale(&d, FxDiv(48 * kUnit, pull));
            Vec3::Add(&s, &r, &d);
        }
        // The view swings aside of the line from the point to the owner by an
        // angle that shrinks from 8192 as the point gets farther (to 0 at
        // 1024.0), on the side the camera already is.
        const fx32 far = Vec3::HorzDist(point, &r) >> 12;
        // At 512 whole units the angle is 8192 - 4096 = 4096, or 22.5 degrees.
        const s32 aside = far >= 1024 ? 0 : 8192 - far * 8;
        const u16 line = static_cast<u16>(Vec3_HorzAngle(point, &r));
        // The signed 16-bit difference picks the nearer side across the wrap at 0; an exact match
        // counts as the positive side.
        const s16 side = static_cast<s16>(static_cast<u16>(mYaw - line));
        heading = static_cast<u16>(line + (side >= 0 ? aside : -aside));
    } else {
        CameraPlayerView v{};
        if (o && camera_player_view(o, &v) && v.wideView) distance = 208 * kUnit;
    }
    const s16 pitch = static_cast<s16>(clamp(Vec3_VertAngle(&s, &r), -10240, 10240));
    const bool arrived = ApproachView(&s, heading, pitch);
    OrbitAtDistance(ScaleByInvSin(distance));
    // The height limit holds only while the view is still approaching; after arrival the orbit
    // alone sets the eye.
    if (!arrived) KeepEyeAboveFocus();
    return 1;
}

u32 Camera::InitForcedFollow() {
    SetModeParams(30);
    PlaceBehindOwner();
    mFlags |= kCamForced;
    return 1;
}

u32 Camera::ForcedFollowStep() {
    dActor_c* o = mOwner.get();
    if (o) {
        mFocus = o->position;
        CameraPlayerView v{};
        // An owner that is not a player, or has no ground below, falls back to its own height.
        const bool player = camera_player_view(o, &v) && v.groundY != static_cast<fx32>(0x80000000u);
        PlaceTarget(&mFocus, player ? v.groundY : o->position.y, mMode.get(), 0x20000);
    }
    UpdateViewAngles();
    OrbitAtDistance(128 * kUnit);
    return 1;
}

u32 Camera::InitLookAtExit() {
    SetModeParams(29);
    return 1;
}

u32 Camera::LookAtExitStep() {
    // The view chases mLookAtPos as the previous step left it, and that point then moves toward
    // its goal by up to 8 units. Without a target it stays where it is.
    ApproachView(&mLookAtPos, static_cast<u16>(mHeading), 0);
    if (const Vec3* point = mTargetPtr.get()) {
        const Vec3 off = offset_or_zero(&CameraFixedData::lookAtExitOffset);
        Vec3 goal;
        Vec3::RotateYAdd(&goal, point, static_cast<u16>(mHeading), &off);
        Vec3_ApproachLinear(&mLookAtPos, &goal, 8 * kUnit);
    }
    OrbitAtDistance(768 * kUnit);
    return 1;
}

u32 Camera::InitStickView() {
    camera_save_view_points();
    return InitBehindView();
}

u32 Camera::StickViewStep() {
    if (mStateStep) {
        follow_owner(this);
        const Vec3 p = behind_owner(this, &CameraFixedData::behindOffset);
        if (ApproachView(&p, static_cast<u16>(mHeading), mPitch)) mStateStep = 0;
    } else {
        const Stick s = local_stick();
        // Taken as a signed difference so the limit of 112.5 degrees either side of mHeading works
        // across the wrap: yaw 0x0100 with heading 0xFF00 gives 512. The owner is not turned here,
        // unlike in BehindViewStep.
        const s32 from_heading = static_cast<s16>(static_cast<u16>(mYaw - mHeading));
        mYaw = static_cast<u16>(mHeading + clamp(from_heading + s.x * 512 / 4096, -20480, 20480));
        mPitch = static_cast<s16>(clamp(mPitch + s.y * 512 / 4096, -7168, 7168));
    }
    OrbitAtDistance(ScaleByInvSin(72 * kUnit));
    KeepEyeAboveFocus();
    return 1;
}

u32 Camera::InitFrontView() {
    SetModeParams(31);
    const Vec3 off = offset_or_zero(&CameraFixedData::frontOffset);
    Vec3::RotateYAdd(&mEye, &mFocus, facing(this), &off);
    return 1;
}

u32 Camera::FrontViewStep() {
    mFlags |= kCamSnap;
    mLookAtActor = mOwner;
    return FollowStep();
}

u32 Camera::InitTurnBehind() {
    mMode = camera_mode(32);
    // The turn's offset from the heading behind the owner, so that the view
    // starts where it is and turns to behind the owner.
    mTurnYaw = static_cast<s16>(mYaw - static_cast<u16>(facing(this) + 0x8000));
    return 1;
}

u32 Camera::TurnBehindStep() {
    // The null test matters because an absent mode 32 would otherwise equal an absent current
    // mode. Once the turn reaches 0 the mode is replaced, by null if there is no fixed data, and
    // later steps only follow.
    if (mMode.get() && mMode.get() == camera_mode(32)) {
        if (ApproachAngle(&as_angle(mTurnYaw), 0, 8, 8192, 1024) == 0) {
            const CameraFixedData* f = fixed();
            mMode = f ? f->keptMode : nullptr;
        }
    }
    return FollowStep();
}
