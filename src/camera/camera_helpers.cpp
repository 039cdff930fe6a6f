// The framework's camera helpers.

#include "src/camera/camera_helpers.h"

#include <cstring>

#include "src/camera/camera_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/save/save_data_services.h"

namespace {

constexpr u16 kPlayerProfile = 191;
constexpr u32 kPointBytes = 14;

bool is_local(u32 player) { return player == static_cast<u32>(GetLocalPlayerIndex()); }
// Compares just the low byte, so 0x101 matches local player 1 here but not in is_local, which
// compares the whole value.
bool is_local_low_byte(u32 player) { return (player & 0xFF) == static_cast<u32>(GetLocalPlayerIndex()); }

u32 switch_for(Camera* c, u32 player, u32 state) {
    if (!is_local_low_byte(player)) return 0;
    return c->SetState(camera_state(state));
}

// Low byte first, and the cast restores the sign: bytes 0x00 0xFF give 0xFF00, which is -256.
s16 rd16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }

// Without a mode it hands out a zeroed one, so callers can read lead, height or fov without a null
// test and get 0.
const CameraMode& mode_of(const Camera* c) {
    static const CameraMode none = {};
    const CameraMode* m = c->mMode.get();
    return m ? *m : none;
}

// Offset vector k of the game data with its third word set to `z` (the game
// keeps the word it writes); (0, 0, z) without the game's vectors.
Vec3 offset_vector(int k, fx32 z) {
    Vec3* offsets = camera_offset_vectors();
    if (!offsets) return Vec3{0, 0, z};
    offsets[k].z = z;
    return offsets[k];
}

// Steps a to c of the placement: the followed position, the lead target and
// its height; returns the height term.
fx32 place_target(Camera* c, dActor_c* a) {
    c->mFocus = a->position;
    const Vec3 lead = offset_vector(0, c->ScaleByInvSin(mode_of(c).lead));
    Vec3::RotateYAdd(&c->mTarget, &c->mFocus, a->rotation[1], &lead);
    const fx32 h = c->ScaleByInvCos(mode_of(c).height);
    // The height goes on after the rotation, on top of whatever y the offset vector brought.
    // Callers get the same term back to raise the eye by it.
    c->mTarget.y += h;
    return h;
}

}  // namespace

fx32 Camera::ScaleByInvCos(fx32 a) const {
    // The 20.12 product is formed in 64 bits so it cannot overflow before the shift, and 2048
    // rounds it to nearest. For example 12288 (3.0) times 6144 (1.5) gives 18432 (4.5).
    return static_cast<fx32>((static_cast<s64>(a) * mInvCosFov + 2048) >> 12);
}
fx32 Camera::ScaleByInvSin(fx32 a) const {
    return static_cast<fx32>((static_cast<s64>(a) * mInvSinFov + 2048) >> 12);
}

const u8* GetCameraPoint(u32 k) {
    u32 count = 0;
    const u8* table = camera_point_table(&count);
    if (!table || k >= count) return nullptr;
    return table + kPointBytes * k;
}

// The mode parameters come first because the field of view is read from the mode they select. The
// placement behind the actor comes before the point record, so a record's eye replaces the
// computed one while the target stays on the actor.
void Camera::InitView() {
    mViewport[0] = 0;
    mViewport[1] = 0;
    mViewport[2] = 255;
    mViewport[3] = 191;
    mAspect = 0x1555;
    mNear = 0x1000;
    mFar = 0x1388000;
    mAreaMode = camera_mode(10);
    mAreaRecord = nullptr;
    // Parameter 15 means no camera point: mode 9 is used and the eye stays where
    // PlaceBehindFollowed put it.
    const bool no_point = param == 15;
    SetModeParams(no_point ? 9 : 10);
    mFov = mode_of(this).fov;
    SetFov(mFov);
    PlaceBehindFollowed();
    if (no_point) return;
    if (const u8* r = GetCameraPoint(param & 0xFF)) {
        // The record holds whole units, so the shift by 12 makes them fixed point: 100 becomes
        // 409600.
        mEye = Vec3{static_cast<fx32>(rd16(r + 2)) << 12, static_cast<fx32>(rd16(r + 4)) << 12,
                      static_cast<fx32>(rd16(r + 6)) << 12};
        // Turns the record's angle by half a turn. The unsigned subtraction wraps: 0x2000 becomes
        // 0xA000, stored as -24576.
        mAreaYaw = static_cast<s16>(static_cast<u16>(rd16(r + 10)) - 0x8000);
    }
}

// Places target and eye from the actor's facing, then corrects the eye's height by two probes.
// Without an actor nothing moves, but the camera still counts as placed.
void Camera::PlaceBehindFollowed() {
    if (dActor_c* a = mOwner.get()) {
        const fx32 h = place_target(this, a);
        const Vec3 eye = offset_vector(1, ScaleByInvSin(-mode_of(this).nearDist));
        Vec3::RotateYAdd(&mEye, &mTarget, a->rotation[1], &eye);
        dBgCh_Lin line;
        ConfigureChecker(&line);
        Vec3 upper = mEye;
        // Looks up to 256 units above the eye for a ceiling. A hit becomes the start of the ground
        // probe, so that probe does not begin above the ceiling and find its top as ground.
        upper.y += 0x100000;
        dBgCh_Lin::SetLine(&line, &mEye, &upper, nullptr);
        if (dBgCh_Lin::Check(&line)) dBgCh_Lin::GetHitPos(&line, &upper);
        dBgCh_Gnd ground;
        ConfigureChecker(&ground);
        dBgCh_Gnd::SetPos(&ground, &upper, nullptr);
        // Ground found replaces the eye's height altogether; without ground the height from the
        // rotated offset stays.
        if (dBgCh_Gnd::Check(&ground)) mEye.y = ground.height + h;
        mEye.y += ScaleByInvCos(246406);
        // Holds the eye within 1000 units above or below the target, whatever ground the probe
        // found.
        const fx32 d = mEye.y - mTarget.y;
        if (d > 4096000)
            mEye.y = mTarget.y + 4096000;
        else if (d < -4096000)
            mEye.y = mTarget.y - 4096000;
        mTargetOffset = Vec3{0, ScaleByInvCos(mode_of(this).height), 0};
        // Must follow the last change to the eye, since both angles are measured between target
        // and eye.
        UpdateViewAngles();
        SetCurrentArea(a->area);
    }
    mFlags |= kCamPlaced;
}

// Puts eye and target in place at once from the actor's facing, with no probes. It leaves mYaw and
// mPitch as they were, unlike PlaceBehindFollowed.
void Camera::FollowStepFree() {
    dActor_c* a = mOwner.get();
    if (!a) return;
    const fx32 h = place_target(this, a);
    const Vec3 eye = offset_vector(2, ScaleByInvSin(mode_of(this).nearDist));
    Vec3::RotateYAdd(&mEye, &mTarget, a->rotation[1], &eye);
    mEye.y += h - 0x8B000;
    mTargetOffset = Vec3{0, 802717, 0};
    SetCurrentArea(a->area);
}

void Camera::ConfigureChecker(dBgCh* checker) const {
    // The bit is cleared first and set again just for a giant player, so the checker's earlier
    // setting does not survive.
    checker->flags &= static_cast<u8>(~kBgChPassKind17);
    const dActor_c* a = mOwner.get();
    if (a && a->profileId == kPlayerProfile && player_is_giant(a)) checker->flags |= kBgChPassKind17;
    checker->flags |= kBgChBit2;
}

s32 Camera::UpdateViewAngles() {
    mYaw = static_cast<u16>(Vec3_HorzAngle(&mTarget, &mEye));
    mPitch = static_cast<s16>(Vec3_VertAngle(&mTarget, &mEye));
    return mPitch;
}

// Stores the offset that gives the present target when added to the actor's position, so the
// target does not jump.
void Camera::KeepTargetOffset() {
    dActor_c* a = mOwner.get();
    if (!a) return;
    mFocus = a->position;
    mTargetOffset = Vec3{mTarget.x - mFocus.x, mTarget.y - mFocus.y, mTarget.z - mFocus.z};
    mLookAtBlend = 0;
}

// Target and eye move by the same vector, which keeps their distance and angles. mFocus is not
// moved.
void Camera::Translate(const Vec3* v) {
    mTarget.x += v->x;
    mTarget.y += v->y;
    mTarget.z += v->z;
    mEye.x += v->x;
    mEye.y += v->y;
    mEye.z += v->z;
}

void Camera::SaveViewPoints() {
    // The first saved pair stands until the flag is cleared; later calls do not overwrite it.
    if (mFlags & kCamSaved) return;
    mRestartTarget = mTarget;
    mRestartEye = mEye;
    mFlags |= kCamSaved;
}

void Camera::StartWobble() { mTiltAmp = 384; }

u32 Camera::StateInitMode7() {
    SetModeParams(7);
    return 1;
}

void Camera::MarkForPlayer(u32 player, u32 flag) {
    if (!is_local(player)) return;
    // Sets one of the two marks and leaves the other as it is, so both can be set at once.
    mFlags |= flag ? kCamMarkOn : kCamMarkOff;
}

void Camera::FlagOffWithSound(u32 player) {
    if (!is_local(player)) return;
    mFlags &= ~kCamFlagOn;
    Sound::PlayBank2(6);
}

// Returns 0 just when the area mode refuses. Another player's request does nothing and still
// returns 1.
u32 Camera::FlagOnWithSound(u32 player) {
    if (!is_local(player)) return 1;
    const CameraMode* area = mAreaMode.get();
    if (area && (area->flags & kModeNoWiden)) return 0;
    mFlags |= kCamFlagOn;
    Sound::PlayBank2(7);
    return 1;
}

u32 Camera::SwitchToState1(u32 p) { return switch_for(this, p, 1); }
u32 Camera::SwitchToState2(u32 p) { return switch_for(this, p, 2); }
u32 Camera::SwitchToState3(u32 p) { return switch_for(this, p, 3); }
u32 Camera::SwitchToState4(u32 p) { return switch_for(this, p, 4); }
u32 Camera::SwitchToState5(u32 p) { return switch_for(this, p, 5); }
u32 Camera::SwitchToState6(u32 p) { return switch_for(this, p, 6); }
u32 Camera::SwitchToState9(u32 p) {
    if (!is_local(p)) return 0;
    return SetState(camera_state(9));
}
u32 Camera::SwitchToState13(u32 p, Vec3* target) {
    if (!is_local_low_byte(p)) return 0;
    // The pointer is stored before the switch, so it is already in place when SetState runs. It is
    // kept even if the switch is refused.
    mTargetPtr = target;
    return SetState(camera_state(13));
}
u32 Camera::SwitchToState16(u32 p) { return switch_for(this, p, 16); }
u32 Camera::SwitchToState18(u32 p) { return switch_for(this, p, 18); }

// The input block: touch x4 (0-7), status (8), keys (10), camera angle (12),
// 17 state bytes (14-30).
void Camera::SetInputYaw(u16 yaw) {
    u8* block = game_input_block();
    if (block) std::memcpy(block + 12, &yaw, 2);
}

void Input::FanOut() {
    u8* block = game_input_block();
    if (!block) return;
    u16 status;
    std::memcpy(&status, block + 8, 2);
    // The top status bit is cleared in the block itself before the copy, so the block and its
    // copies agree: 0x8003 becomes 0x0003.
    status &= 0x7FFF;
    std::memcpy(block + 8, &status, 2);
    for (int i = 0; i < 4; ++i)
        if (u8* record = game_player_record(i)) std::memcpy(record, block, 31);
}

u8 PolyInfo::AreaBits(const void* holder) {
    // The holder's first word is a 32-bit pointer to the record. Bit 7 of byte 5 is masked off, so
    // 0x85 gives 5.
    const u8* record = static_cast<const u8*>(reinterpret_cast<const P32<const u8>*>(holder)->get());
    return record ? record[5] & 0x7F : 0;
}
