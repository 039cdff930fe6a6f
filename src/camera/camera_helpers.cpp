// The camera helpers.

#include "src/camera/camera_helpers.h"

#include <cstring>

#include "src/camera/camera_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/save/save_data_services.h"

namespace {

constexpr u16 kPlayerProfile = 191;
constexpr u32 kPointBytes = 14;

const void* state_record(u32 k) { return camera_state_table() + 4 * k; }

bool is_local(u32 player) { return player == static_cast<u32>(GetLocalPlayerIndex()); }
bool is_local_low_byte(u32 player) { return (player & 0xFF) == static_cast<u32>(GetLocalPlayerIndex()); }

u32 switch_for(Camera* c, u32 player, u32 state) {
    if (!is_local_low_byte(player)) return 0;
    return cshim_Camera_SetState(c, state_record(state));
}

s16 rd16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }

const CameraModeParams& mode_of(const Camera* c) {
    static const CameraModeParams none = {};
    const CameraModeParams* m = c->mode.get();
    return m ? *m : none;
}

// Steps a to c of the placement: the followed position, the lead target and
// its height; returns the height term.
fx32 place_target(Camera* c, dActor_c* a) {
    Vec3* offsets = camera_offset_vectors();
    c->followed = a->position;
    offsets[0].z = Camera::ScaleByInvSin(c, mode_of(c).lead);
    Vec3::RotateYAdd(&c->target, &c->followed, a->rotation[1], &offsets[0]);
    const fx32 h = Camera::ScaleByInvCos(c, mode_of(c).height);
    c->target.y += h;
    return h;
}

}  // namespace

fx32 Camera::ScaleByInvCos(const Camera* c, fx32 a) {
    return static_cast<fx32>((static_cast<s64>(a) * c->cosReciprocal + 2048) >> 12);
}
fx32 Camera::ScaleByInvSin(const Camera* c, fx32 a) {
    return static_cast<fx32>((static_cast<s64>(a) * c->sinReciprocal + 2048) >> 12);
}

void Camera::SetModeParams(Camera* c, u32 n) { c->mode = camera_mode_params(n); }

const u8* GetCameraPoint(u32 k) {
    u32 count = 0;
    const u8* table = camera_point_table(&count);
    if (!table || k >= count) return nullptr;
    return table + kPointBytes * k;
}

void Camera::InitView(Camera* c) {
    c->viewport = 0xBFFF0000u;
    c->aspect = 0x1555;
    c->nearDist = 0x1000;
    c->farDist = 0x1388000;
    c->areaMode = camera_mode_params(10);
    c->lastPoint = nullptr;
    const bool no_point = c->paramWord == 15;
    SetModeParams(c, no_point ? 9 : 10);
    c->viewAngle = mode_of(c).viewAngle;
    SetProjection(c, c->viewAngle);
    PlaceBehindFollowed(c);
    if (no_point) return;
    if (const u8* r = GetCameraPoint(c->paramWord & 0xFF)) {
        c->eye = Vec3{static_cast<fx32>(rd16(r + 2)) << 12, static_cast<fx32>(rd16(r + 4)) << 12,
                      static_cast<fx32>(rd16(r + 6)) << 12};
        c->startYaw = static_cast<u16>(static_cast<u16>(rd16(r + 10)) - 0x8000);
    }
}

void Camera::PlaceBehindFollowed(Camera* c) {
    if (dActor_c* a = c->followedActor.get()) {
        Vec3* offsets = camera_offset_vectors();
        const fx32 h = place_target(c, a);
        offsets[1].z = ScaleByInvSin(c, -mode_of(c).eyeDistance);
        Vec3::RotateYAdd(&c->eye, &c->target, a->rotation[1], &offsets[1]);
        dBgCh_Lin line;
        ConfigureChecker(c, &line);
        Vec3 upper = c->eye;
        upper.y += 0x100000;
        dBgCh_Lin::SetLine(&line, &c->eye, &upper, nullptr);
        if (dBgCh_Lin::Check(&line)) dBgCh_Lin::GetHitPos(&line, &upper);
        dBgCh_Gnd ground;
        ConfigureChecker(c, &ground);
        dBgCh_Gnd::SetPos(&ground, &upper, nullptr);
        if (dBgCh_Gnd::Check(&ground)) c->eye.y = ground.height + h;
        c->eye.y += ScaleByInvCos(c, 246406);
        const fx32 d = c->eye.y - c->target.y;
        if (d > 4096000)
            c->eye.y = c->target.y + 4096000;
        else if (d < -4096000)
            c->eye.y = c->target.y - 4096000;
        c->targetOffset = Vec3{0, ScaleByInvCos(c, mode_of(c).height), 0};
        UpdateViewAngles(c);
        SetCurrentArea(a->area);
    }
    c->flags |= kCamPlaced;
}

void Camera::FollowStepFree(Camera* c) {
    dActor_c* a = c->followedActor.get();
    if (!a) return;
    Vec3* offsets = camera_offset_vectors();
    const fx32 h = place_target(c, a);
    offsets[2].z = ScaleByInvSin(c, mode_of(c).eyeDistance);
    Vec3::RotateYAdd(&c->eye, &c->target, a->rotation[1], &offsets[2]);
    c->eye.y += h - 0x8B000;
    c->targetOffset = Vec3{0, 802717, 0};
    SetCurrentArea(a->area);
}

void Camera::ConfigureChecker(const Camera* c, dBgCh* checker) {
    checker->flags &= static_cast<u8>(~kBgChPassKind17);
    const dActor_c* a = c->followedActor.get();
    if (a && a->profileId == kPlayerProfile && player_is_giant(a)) checker->flags |= kBgChPassKind17;
    checker->flags |= kBgChBit2;
}

s32 Camera::UpdateViewAngles(Camera* c) {
    c->yaw = static_cast<u16>(Vec3_HorzAngle(&c->target, &c->eye));
    c->pitch = static_cast<u16>(Vec3_VertAngle(&c->target, &c->eye));
    return static_cast<s16>(c->pitch);
}

void Camera::KeepTargetOffset(Camera* c) {
    dActor_c* a = c->followedActor.get();
    if (!a) return;
    c->followed = a->position;
    c->targetOffset = Vec3{c->target.x - c->followed.x, c->target.y - c->followed.y, c->target.z - c->followed.z};
    c->extraOffsetWeight = 0;
}

void Camera::Translate(Camera* c, const Vec3* v) {
    c->target.x += v->x;
    c->target.y += v->y;
    c->target.z += v->z;
    c->eye.x += v->x;
    c->eye.y += v->y;
    c->eye.z += v->z;
}

void Camera::SaveViewPoints(Camera* c) {
    if (c->flags & kCamSaved) return;
    c->savedTarget = c->target;
    c->savedEye = c->eye;
    c->flags |= kCamSaved;
}

void Camera::StartWobble(Camera* c) { c->wobble = 384; }

u32 Camera::StateInitMode7(Camera* c) {
    SetModeParams(c, 7);
    return 1;
}

void Camera::MarkForPlayer(Camera* c, u32 player, u32 flag) {
    if (!is_local(player)) return;
    c->flags |= flag ? kCamMarkOn : kCamMarkOff;
}

void Camera::FlagOffWithSound(Camera* c, u32 player) {
    if (!is_local(player)) return;
    c->flags &= ~kCamFlagOn;
    Sound::PlayBank2(6);
}

u32 Camera::FlagOnWithSound(Camera* c, u32 player) {
    if (!is_local(player)) return 1;
    const CameraModeParams* area = c->areaMode.get();
    if (area && (area->flags & 1)) return 0;
    c->flags |= kCamFlagOn;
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
    return cshim_Camera_SetState(c, state_record(9));
}
u32 Camera::SwitchToState13(Camera* c, u32 p, void* target) {
    if (!is_local_low_byte(p)) return 0;
    c->stateTarget = target;
    return cshim_Camera_SetState(c, state_record(13));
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
