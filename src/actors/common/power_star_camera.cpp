// The star's camera shot: while a star comes out, settles or (in a match)
// grows and shrinks, the world is frozen and the game camera turns to the
// star for a fixed run of frames, then goes back exactly where it was. The eye
// is a STAR_CAMERA of the star's number, or a free spot around the star.

#include "src/actors/common/power_star.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/player/player_event_services.h"
#include "src/save/save_data.h"

namespace {

// Steps 438 to 499 have no case of their own, so the default case counts them up one a frame: once
// the scale settles, the shot holds for 62 frames before step 500.
constexpr u16 kTakeCamera = 0, kFollowFlight = 1, kTakeCameraAgain = 100, kWatchScale = 101, kRestore = 500,
              kRelease = 501, kScaleDone = 438;
constexpr fx32 kOne = 0x1000;
constexpr fx32 kEyeBaseAbove = 0xC8000;  // 200.0
constexpr fx32 kNearEye = 0x1F4000, kFarEye = 0x3E8000;  // 500.0 and 1000.0
constexpr s32 kFixedRadius = 1000;
constexpr fx32 kCandidateHeights[5] = {0, 0x12C000, 0x258000, -0x12C000, -0x258000};  // 0, ±300.0, ±600.0
constexpr int kCandidates = 20;

Camera* game_camera() { return as_game_camera(game_current_camera()); }

// The view is saved before anything moves it. PlaceCameraEye measures from savedCamEye and step
// 500 puts both vectors back, so saving later would lose the old view.
void take_camera(PowerStar* s, Camera* c) {
    s->savedCamTarget = c->mTarget;
    s->savedCamEye = c->mEye;
    c->mFlags |= kCamFrozen;
    camera_release_blend();
    if (!s->UseStarCamera()) s->PlaceCameraEye();
}

}  // namespace

void PowerStar::StepCamera() {
    if (!Frozen() || cameraStep == kStarCameraIdle) return;
    Camera* c = game_camera();
    if (!c) return;
    switch (cameraStep) {
    case kTakeCamera:
        take_camera(this, c);
        cameraStep = kFollowFlight;
        return;
    case kFollowFlight:
        if (state == kStarFlyToMarker) c->mTarget = position;
        return;
    case kTakeCameraAgain:
        take_camera(this, c);
        cameraStep = kWatchScale;
        return;
    case kWatchScale:
        c->mTarget = position;
        if (classVector.x == kOne || classVector.x == 0) cameraStep = kScaleDone;
        return;
    case kRestore:
        c->mTarget = savedCamTarget;
        c->mEye = savedCamEye;
        cameraStep = kRelease;
        return;
    // The camera stays frozen for one more frame after its old view is put back; then the camera
    // flag, the star's own flag and the run mask are released together.
    case kRelease:
        c->mFlags &= ~kCamFrozen;
        actorFlags &= ~kStarFreeze;
        ClearFreeze();
        cameraStep = kStarCameraIdle;
        area = s8(homeArea);
        return;
    default:
        if (cameraStep < kRelease) ++cameraStep;
        return;
    }
}

s32 PowerStar::UseStarCamera() {
    Camera* c = game_camera();
    if (!c) return 0;
    for (dActor_c* a = dActor_c::FindWithActorId(kProfileStarCamera, nullptr); a;
         a = dActor_c::FindWithActorId(kProfileStarCamera, a)) {
        if ((a->param & 15) != starId) continue;
        c->mTarget = position;
        c->mEye = a->position;
        return 1;
    }
    return 0;
}

void PowerStar::PlaceCameraEye() {
    Camera* c = game_camera();
    if (!c) return;
    c->mTarget = position;
    Vec3 base = position;
    base.y += kEyeBaseAbove;
    const fx32 r = Vec3::Dist(&base, &savedCamEye);
    // The second shot also rejects an old eye nearer than 500.0; the first rejects one beyond
    // 1000.0.
    const bool out_of_range = cameraStep == kTakeCameraAgain ? (r < kNearEye || r > kFarEye) : r > kFarEye;
    const bool fixed = out_of_range && IsAreaShowing(homeArea);
    const u16 yaw = u16(Vec3_HorzAngle(&base, &savedCamEye));
    // Four quarter turns are tried at each of five heights, starting in the old eye's direction.
    // For example, i = 6 gives a half turn (6 % 4 = 2) at +300.0 (6 / 4 = 1).
    for (int i = 0; i < kCandidates; ++i) {
        const u16 dir = u16(yaw + (i % 4) * 0x4000);
        const fx32 sn = sin_of(dir), cs = cos_of(dir);
        Vec3 eye = base;
        eye.y += kCandidateHeights[i / 4];
        // The fixed radius is a plain integer, so its product with the sine is already fx32. The
        // measured r is fx32 itself and needs the 64-bit product and the shift.
        eye.x += fixed ? sn * kFixedRadius : fx32((s64(r) * sn) >> 12);
        eye.z += fixed ? cs * kFixedRadius : fx32((s64(r) * cs) >> 12);
        c->mEye = eye;
        if (!IsAreaShowing(area)) return;
        dBgCh_Lin line;
        dBgCh_Lin::SetLine(&line, &position, &eye, this);
        if (!dBgCh_Lin::Check(&line)) return;
    }
    // With all 20 spots blocked, the eye stays where it was and just the target turns to the star.
    c->mEye = savedCamEye;
}
