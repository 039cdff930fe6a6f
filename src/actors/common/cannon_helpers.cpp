// The cannon module's helpers other objects call: the camera shake near a
// point, the camera's focus on an object, the shared shadow file of a model
// and the hit of the actor whose mesh a checker's wall contact touched (the
// player's waiting state a cutscene puts it in has a unit of its own).
#include "hosting/romdata/game_data.h"
#include "hosting/seats/slots.h"
#include "src/actors/common/cannon.h"
#include "src/camera/camera.h"
#include "src/collision/bg_check.h"
#include "src/game_services.h"
#include "hal/cartridge/load_file.h"
#include "src/actors/common/bomb_services.h"

namespace {
constexpr fx32 kShakeCap = 0xC000;
constexpr u32 kCameraHeld = 0x10;
}  // namespace

const void* camera_focus_state_record() { return data_binding<const CameraState>("camera.focus_state"); }
SharedFilePtr* shared_shadow_file() { return data_binding<SharedFilePtr>("shadow.model_file"); }

void ShakeCameraNear(dActor_c*, const Vec3* point, fx32 radius) {
    auto* camera = static_cast<Camera*>(game_current_camera());
    if (!camera || !point) return;
    const fx32 d = Vec3::Dist(&camera->mEye, point);
    if (d >= radius) return;
    // A point on the eye itself shakes the most.
    const s64 strength = d <= 0 ? kShakeCap : s64(FxDiv(radius, d)) * 9;
    const fx32 s = strength > kShakeCap ? kShakeCap : fx32(strength);
    if (camera->mShake < s) camera->mShake = s;
}

s32 BgCheck_HitTouchedActor(dBgCh_Actr* checker, dActor_c* caller) {
    if (!checker || !checker->HasContactFlag8()) return 0;
    const u32 owner = checker->sphere.wall.GetOwnerId();
    if (!owner) return 0;
    dActor_c* actor = dActor_c::FindWithUniqueId(owner);
    if (!actor || actor->shouldBeKilled) return 0;
    slot_call<slot::OnAttacked1>(actor, reinterpret_cast<Player*>(caller));
    return 1;
}

void Camera_FocusOnObject(dActor_c* object) {
    auto* camera = static_cast<Camera*>(game_current_camera());
    if (!camera || !object) return;
    camera->mFocus = object->position;
    camera->mYaw = u16(-object->rotation[1]);
    if (const void* state = camera_focus_state_record()) camera->SetState(static_cast<const CameraState*>(state));
    camera->mFlags |= kCameraHeld;
}

s32 InitModelFromSharedFile(Model* model) {
    SharedFilePtr* f = shared_shadow_file();
    if (!model || !f || !f->data) return 0;
    return model->Model::DoSetFile(f->data.get(), 1, -1);
}
