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
bool is_local_low_byte(u32 player) { return (player & 0xFF) == static_cast<u32>(GetLocalPlayerIndex()); }

u32 switch_for(Camera* c, u32 player, u32 state) {
    if (!is_local_low_byte(player)) return 0;
    return Camera::SetState(c, camera_state(state));
}

s16 rd16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }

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
    const Vec3 lead = offset_vector(0, Camera::ScaleByInvSin(c, mode_of(c).lead));
    Vec3::RotateYAdd(&c->mTarget, &c->mFocus, a->rotation[1], &lead);
    const fx32 h = Camera::ScaleByInvCos(c, mode_of(c).height);
    c->mTarget.y += h;
    return h;
}

}  // namespace

fx32 Camera::ScaleByInvCos(const Camera* c, fx32 a) {
    return static_cast<fx32>((static_cast<s64>(a) * c->mInvCosFov + 2048) >> 12);
}
fx32 Camera::ScaleByInvSin(const Camera* c, fx32 a) {
    return static_cast<fx32>((static_cast<s64>(a) * c->mInvSinFov + 2048) >> 12);
}

const u8* GetCameraPoint(u32 k) {
    u32 count = 0;
    const u8* table = camera_point_table(&count);
    if (!table || k >= count) return nullptr;
    return table + kPointBytes * k;
}

void Camera::InitView(Camera* c) {
    c->mViewport[0] = 0;
    c->mViewport[1] = 0;
    c->mViewport[2] = 255;
    c->mViewport[3] = 191;
    c->mAspect = 0x1555;
    c->mNear = 0x1000;
    c->mFar = 0x1388000;
    c->mAreaMode = camera_mode(10);
    c->mAreaRecord = nullptr;
    const bool no_point = c->param == 15;
    SetModeParams(c, no_point ? 9 : 10);
    c->mFov = mode_of(c).fov;
    SetFov(c, c->mFov);
    PlaceBehindFollowed(c);
    if (no_point) return;
    if (const u8* r = GetCameraPoint(c->param & 0xFF)) {
        c->mEye = Vec3{static_cast<fx32>(rd16(r + 2)) << 12, static_cast<fx32>(rd16(r + 4)) << 12,
                      static_cast<fx32>(rd16(r + 6)) << 12};
        c->mAreaYaw = static_cast<s16>(static_cast<u16>(rd16(r + 10)) - 0x8000);
    }
}

void Camera::PlaceBehindFollowed(Camera* c) {
    if (dActor_c* a = c->mOwner.get()) {
        const fx32 h = place_target(c, a);
        const Vec3 eye = offset_vector(1, ScaleByInvSin(c, -mode_of(c).nearDist));
        Vec3::RotateYAdd(&c->mEye, &c->mTarget, a->rotation[1], &eye);
        dBgCh_Lin line;
        ConfigureChecker(c, &line);
        Vec3 upper = c->mEye;
        upper.y += 0x100000;
        dBgCh_Lin::SetLine(&line, &c->mEye, &upper, nullptr);
        if (dBgCh_Lin::Check(&line)) dBgCh_Lin::GetHitPos(&line, &upper);
        dBgCh_Gnd ground;
        ConfigureChecker(c, &ground);
        dBgCh_Gnd::SetPos(&ground, &upper, nullptr);
        if (dBgCh_Gnd::Check(&ground)) c->mEye.y = ground.height + h;
        c->mEye.y += ScaleByInvCos(c, 246406);
        const fx32 d = c->mEye.y - c->mTarget.y;
        if (d > 4096000)
            c->mEye.y = c->mTarget.y + 4096000;
        else if (d < -4096000)
            c->mEye.y = c->mTarget.y - 4096000;
        c->mTargetOffset = Vec3{0, ScaleByInvCos(c, mode_of(c).height), 0};
        UpdateViewAngles(c);
        SetCurrentArea(a->area);
    }
    c->mFlags |= kCamPlaced;
}

void Camera::FollowStepFree(Camera* c) {
    dActor_c* a = c->mOwner.get();
    if (!a) return;
    const fx32 h = place_target(c, a);
    const Vec3 eye = offset_vector(2, ScaleByInvSin(c, mode_of(c).nearDist));
    Vec3::RotateYAdd(&c->mEye, &c->mTarget, a->rotation[1], &eye);
    c->mEye.y += h - 0x8B000;
    c->mTargetOffset = Vec3{0, 802717, 0};
    SetCurrentArea(a->area);
}

void Camera::ConfigureChecker(const Camera* c, dBgCh* checker) {
    checker->flags &= static_cast<u8>(~kBgChPassKind17);
    const dActor_c* a = c->mOwner.get();
    if (a && a->profileId == kPlayerProfile && player_is_giant(a)) checker->flags |= kBgChPassKind17;
    checker->flags |= kBgChBit2;
}

s32 Camera::UpdateViewAngles(Camera* c) {
    c->mYaw = static_cast<u16>(Vec3_HorzAngle(&c->mTarget, &c->mEye));
    c->mPitch = static_cast<s16>(Vec3_VertAngle(&c->mTarget, &c->mEye));
    return c->mPitch;
}

void Camera::KeepTargetOffset(Camera* c) {
    dActor_c* a = c->mOwner.get();
    if (!a) return;
    c->mFocus = a->position;
    c->mTargetOffset = Vec3{c->mTarget.x - c->mFocus.x, c->mTarget.y - c->mFocus.y, c->mTarget.z - c->mFocus.z};
    c->mLookAtBlend = 0;
}

void Camera::Translate(Camera* c, const Vec3* v) {
    c->mTarget.x += v->x;
    c->mTarget.y += v->y;
    c->mTarget.z += v->z;
    c->mEye.x += v->x;
    c->mEye.y += v->y;
    c->mEye.z += v->z;
}

void Camera::SaveViewPoints(Camera* c) {
    if (c->mFlags & kCamSaved) return;
    c->mRestartTarget = c->mTarget;
    c->mRestartEye = c->mEye;
    c->mFlags |= kCamSaved;
}

void Camera::StartWobble(Camera* c) { c->mTiltAmp = 384; }

u32 Camera::StateInitMode7(Camera* c) {
    SetModeParams(c, 7);
    return 1;
}

void Camera::MarkForPlayer(Camera* c, u32 player, u32 flag) {
    if (!is_local(player)) return;
    c->mFlags |= flag ? kCamMarkOn : kCamMarkOff;
}

void Camera::FlagOffWithSound(Camera* c, u32 player) {
    if (!is_local(player)) return;
    c->mFlags &= ~kCamFlagOn;
    Sound::PlayBank2(6);
}

u32 Camera::FlagOnWithSound(Camera* c, u32 player) {
    if (!is_local(player)) return 1;
    const CameraMode* area = c->mAreaMode.get();
    if (area && (area->flags & kModeNoWiden)) return 0;
    c->mFlags |= kCamFlagOn;
    Sound::PlayBank2(7);
    return 1;
}

u32 Camera::SwitchToState1(Camera* c, u32 p) { return switch_for(c, p, 1); }
u32 Camera::SwitchToState2(Camera* c, u32 p) { return switch_for(c, p, 2); }
u32 Camera::SwitchToState3(Camera* c, u32 p) { return switch_for(c, p, 3); }
u32 Camera::SwitchToState4(Camera* c, u32 p) { return switch_for(c, p, 4); }
u32 Camera::SwitchToState5(Camera* c, u32 p) { return switch_for(c, p, 5); }
u32 Camera::SwitchToState6(Camera* c, u32 p) { return switch_for(c, p, 6); }
u32 Camera::SwitchToState9(Camera* c, u32 p) {
    if (!is_local(p)) return 0;
    return SetState(c, camera_state(9));
}
u32 Camera::SwitchToState13(Camera* c, u32 p, Vec3* target) {
    if (!is_local_low_byte(p)) return 0;
    c->mTargetPtr = target;
    return SetState(c, camera_state(13));
}
u32 Camera::SwitchToState16(Camera* c, u32 p) { return switch_for(c, p, 16); }
u32 Camera::SwitchToState18(Camera* c, u32 p) { return switch_for(c, p, 18); }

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
    status &= 0x7FFF;
    std::memcpy(block + 8, &status, 2);
    for (int i = 0; i < 4; ++i)
        if (u8* record = game_player_record(i)) std::memcpy(record, block, 31);
}

u8 PolyInfo::AreaBits(const void* holder) {
    const u8* record = static_cast<const u8*>(reinterpret_cast<const P32<const u8>*>(holder)->get());
    return record ? record[5] & 0x7F : 0;
}
