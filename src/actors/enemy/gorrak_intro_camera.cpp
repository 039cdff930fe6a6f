// The villain's intro camera: the game camera is taken off the player and
// held on two points the villain keeps, the look point (the camera's target)
// and the eye point (the camera's eye), which the steps move around the
// villain and the closest player.

#include "src/actors/enemy/gorrak.h"

#include "src/camera/camera.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kEyeRise = 0xC8000;                       // 200.0
constexpr fx32 kFirstEyeFraction = 0xA00;                // 0.625 of the distance
constexpr fx32 kNearEyeFraction = 0x600;                 // 0.375 of the distance
constexpr fx32 kNearEyeLeast = 0x1F4000;                 // 500.0
constexpr u16 kFirstEyeTurn = 0x2000, kNearEyeTurn = 0x1000;
constexpr fx32 kEyeStep = 0x4000, kLookStep = 0x1E000;  // 4.0 and 30.0 a frame
constexpr fx32 kFrontDistance = 192 << 12, kFrontRise = 0xFA000;  // 192.0 ahead, 250.0 up
constexpr fx32 kFrontStep = 0xA000;                      // 10.0 per axis and frame
constexpr u8 kSettleFrames = 30;

s32 mul12(s32 a, s32 b) { return static_cast<s32>((static_cast<s64>(a) * b) >> 12); }

// The point `distance` from the villain along `yaw`, at the height y.
Vec3 along(const Gorrak* v, u16 yaw, fx32 distance, fx32 y) {
    return {v->position.x + mul12(distance, sin_of(yaw)), y, v->position.z + mul12(distance, cos_of(yaw))};
}

}  // namespace

s32 FireSeaCamera_Step(Gorrak* v) {
    Player* p = v->ClosestPlayer();
    if (!p) return 1;
    Camera* c = as_game_camera(game_current_camera());
    if (!c) return 1;
    const fx32 distance = Vec3::HorzDist(&v->position, &p->position);
    const u16 to_player = static_cast<u16>(Vec3_HorzAngle(&v->position, &p->position));
    switch (v->cameraStep) {
        case 0:
            c->EnterScriptMode();
            v->cameraLook = {p->position.x, v->position.y, p->position.z};
            c->mTarget = v->cameraLook;
            v->cameraEye = along(v, static_cast<u16>(to_player - kFirstEyeTurn), mul12(distance, kFirstEyeFraction),
                                 v->position.y + kEyeRise);
            c->mEye = v->cameraEye;
            v->cameraWait = 0;
            v->cameraStep = 1;
            return 0;
        case 1:
            Vec3_SmoothApproach(&c->mTarget, &v->cameraLook);
            if (p->IsHoldFlagSet()) {
                v->cameraWait = 0;
            } else if (++v->cameraWait > kSettleFrames) {
                v->cameraStep = 2;
            }
            return 0;
        case 2: {
            fx32 reach = mul12(distance, kNearEyeFraction);
            if (reach < kNearEyeLeast) reach = kNearEyeLeast;
            const Vec3 near = along(v, static_cast<u16>(to_player - kNearEyeTurn), reach, v->cameraEye.y);
            ApproachLinear(&v->cameraEye.x, near.x, kEyeStep);
            ApproachLinear(&v->cameraEye.z, near.z, kEyeStep);
            ApproachLinear(&v->cameraLook.x, v->position.x, kLookStep);
            ApproachLinear(&v->cameraLook.z, v->position.z, kLookStep);
            Vec3_SmoothApproach(&c->mEye, &v->cameraEye);
            if (Vec3_SmoothApproach(&c->mTarget, &v->cameraLook)) v->cameraStep = 3;
            return 0;
        }
        case 3: {
            const Vec3 front = along(v, v->rotation[1], kFrontDistance, v->position.y + kFrontRise);
            ApproachLinear(&v->cameraLook.x, front.x, kFrontStep);
            ApproachLinear(&v->cameraLook.y, front.y, kFrontStep);
            ApproachLinear(&v->cameraLook.z, front.z, kFrontStep);
            return Vec3_SmoothApproach(&c->mTarget, &v->cameraLook) ? 1 : 0;
        }
        default:
            c->mFlags &= ~kCamFrozen;
            return 0;
    }
}
