// The camera helpers: the view's set-up for a level start, the placement of
// target and eye behind the followed actor (with and without collision), the
// zoom scalings by the view angle's reciprocals, the view angles, the state
// switches that player events request, the flag and offset setters, and the
// publication of the view yaw into the input block with its fan-out into the
// four per-player input records.
//
// Start and stop: none; they work on the camera object (the camera class's
// own) and the game data. State: the camera's fields below, the input block
// and the per-player records. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"

struct dBgCh;

struct CameraModeParams {
    u8 other0[16];
    fx32 height;       // byte 16
    fx32 lead;         // byte 20
    u8 other24[8];
    fx32 eyeDistance;  // byte 32
    u16 viewAngle;     // byte 36
    u8 flags;          // byte 38: bit 0 refuses the flag-0x2 switch
    u8 other39;
};
static_assert(sizeof(CameraModeParams) == 40);
static_assert(offsetof(CameraModeParams, height) == 16 && offsetof(CameraModeParams, eyeDistance) == 32 &&
              offsetof(CameraModeParams, viewAngle) == 36 && offsetof(CameraModeParams, flags) == 38);

inline constexpr u32 kCamFlagOn = 0x2, kCamPlaced = 0x4, kCamLocked = 0x10, kCamWait = 0x2000,
                     kCamSaved = 0x4000, kCamReturning = 0x8000, kCamMarkOn = 0x10000, kCamMarkOff = 0x20000;

// The fields the helpers use, in their order in the camera object (its other
// fields belong to the camera class).
struct Camera : dActor_c {
    u32 paramWord;  // 15 selects the set-up without a camera point
    Vec3 target;
    Vec3 eye;
    Vec3 followed;
    Vec3 targetOffset;
    Vec3 savedTarget;
    Vec3 savedEye;
    fx32 aspect, nearDist, farDist;
    fx32 sinReciprocal, cosReciprocal;
    u32 viewport;
    P32<dActor_c> followedActor;
    P32<void> stateTarget;
    fx32 extraOffsetWeight;
    P32<const void> state;
    P32<const CameraModeParams> mode;
    P32<const CameraModeParams> areaMode;
    P32<const void> lastPoint;
    u32 flags;
    u16 viewAngle, yaw, pitch, startYaw, turn, wobble;

    static fx32 ScaleByInvCos(const Camera* c, fx32 a);
    static fx32 ScaleByInvSin(const Camera* c, fx32 a);
    static void SetModeParams(Camera* c, u32 n);
    // The projection for a view angle: the two reciprocals from the angle, the
    // global frustum from the aspect, the angle, near and far (built with the
    // 3D set-up helpers, src/g3d/g3.cpp).
    static void SetProjection(Camera* c, u16 view_angle);
    static void InitView(Camera* c);
    static void PlaceBehindFollowed(Camera* c);
    static void FollowStepFree(Camera* c);
    static void ConfigureChecker(const Camera* c, dBgCh* checker);
    static s32 UpdateViewAngles(Camera* c);
    static void KeepTargetOffset(Camera* c);
    static void Translate(Camera* c, const Vec3* v);
    static void SaveViewPoints(Camera* c);
    static void StartWobble(Camera* c);
    static u32 StateInitMode7(Camera* c);
    static void MarkForPlayer(Camera* c, u32 player, u32 flag);
    static void FlagOffWithSound(Camera* c, u32 player);
    static u32 FlagOnWithSound(Camera* c, u32 player);
    static u32 SwitchToState1(Camera* c, u32 player);
    static u32 SwitchToState2(Camera* c, u32 player);
    static u32 SwitchToState3(Camera* c, u32 player);
    static u32 SwitchToState4(Camera* c, u32 player);
    static u32 SwitchToState5(Camera* c, u32 player);
    static u32 SwitchToState6(Camera* c, u32 player);
    static u32 SwitchToState9(Camera* c, u32 player);
    static u32 SwitchToState13(Camera* c, u32 player, void* target);
    static u32 SwitchToState16(Camera* c, u32 player);
    static u32 SwitchToState18(Camera* c, u32 player);
    static void SetInputYaw(u16 yaw);
};

namespace Input {
void FanOut();
}  // namespace Input
namespace PolyInfo {
u8 AreaBits(const void* holder);
}  // namespace PolyInfo
const u8* GetCameraPoint(u32 k);
