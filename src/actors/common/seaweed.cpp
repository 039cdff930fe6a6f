/*
 * Shows a model with a running animation at a spot fixed during set-up. Either file may be missing
 * without failing InitResources: filesHeld records what was loaded, and both the animation and the
 * release go by its bits.
 */
#include "src/actors/common/seaweed.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"

namespace {

constexpr fx32 kAnimSpeed = 0x1000;

void update_matrix(daObjWakame_c* w) {
    Mtx43::LoadRotationY(&w->model.transform, w->rotation[1]);
    w->model.transform.m[3][0] = w->position.x >> 3;
    w->model.transform.m[3][1] = w->position.y >> 3;
    w->model.transform.m[3][2] = w->position.z >> 3;
}

// The class's two file references, as the game's data gives them (null: none
// carried; nothing is loaded).
SharedFilePtr* model_file() { return data_binding<SharedFilePtr>("seaweed.model_file"); }
SharedFilePtr* anim_file() { return data_binding<SharedFilePtr>("seaweed.anim_file"); }

}  // namespace

s32 daObjWakame_c::InitResources() {
    if (SharedFilePtr* f = model_file()) {
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            filesHeld |= 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    }
    if (SharedFilePtr* f = anim_file()) {
        if (void* anim = SharedFilePtr::LoadBCA(f)) {
            filesHeld |= 2;
            // The bit is set even with no model to play on, so that CleanupResources still gives
            // the animation file back.
            if (filesHeld & 1) model.ModelAnim::SetAnim(anim, 0, kAnimSpeed, 0);
        }
    }
    // Done only here, so a position changed later would not move the model.
    update_matrix(this);
    return 1;
}

s32 daObjWakame_c::CleanupResources() {
    if (filesHeld & 1)
        if (SharedFilePtr* f = model_file()) SharedFilePtr::Release(f);
    if (filesHeld & 2)
        if (SharedFilePtr* f = anim_file()) SharedFilePtr::Release(f);
    // Cleared so that a second call does not release the files again.
    filesHeld = 0;
    return 1;
}

s32 daObjWakame_c::Behavior() {
    if ((filesHeld & 3) == 3) model.anim.Advance();
    return 1;
}

s32 daObjWakame_c::Render() {
    if (model.data.file) model.ModelAnim::Render(nullptr);
    return 1;
}

Model* model_member(daObjWakame_c* self) { return &self->model; }
