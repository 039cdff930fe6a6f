// The water city's water (daObjWc_Mizu_c): its level moves to the target a
// diamond gives it, 10.0 a frame, and a wave of 15.0 runs over it; it tells
// the other actors how high it stands (the stage's water height) every frame.
// It runs in every area, but its mesh is in the collision world only while
// the area it was placed in is shown.
#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/castle/moat_water.h"
#include "src/actors/courses/water_city.h"
#include "src/collision/bgw.h"
#include "src/framework/fx_math.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr u16 kWaveStep = 0x200;
constexpr s32 kWaveHeight = 15;
constexpr u32 kSoundKind = 3, kMoveSound = 150;
constexpr s8 kEveryArea = -1;  // the area byte 255

Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(daObjWc_Mizu_c, texture) == offsetof(daObjMcWater_c, texture) &&
                  offsetof(daObjWc_Mizu_c, filesHeld) == offsetof(daObjMcWater_c, filesHeld),
              "the moat water's Render reads the water's texture and files-held byte");
#pragma GCC diagnostic pop

}  // namespace

s32 daObjWc_Mizu_c::InitResources(daObjWc_Mizu_c* w) {
    SharedFilePtr* model = water_city_file(kWaterModelFile);
    const BgActorFiles files = {model, water_city_file(kWaterKclFile), water_city_attributes(kProfileTidWater)};
    if (!files.model || !files.kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(model);
    if (!data) return 0;
    model_of(w)->Model::DoSetFile(data, 1, -1);
    w->filesHeld |= 1;
    const DataTable<u8> table = data_table<u8>("water_city.water.texture_animation");
    if (void* anim = texture_animation_in(table.rows, table.count)) {
        TextureTransformer::BindMaterials(model_of(w)->data.file.get(), anim);
        w->texture.SetAnim(anim, 0, kOne, 0);
    }
    w->kind = u8(w->param & 1);
    if (w->kind == 0)
        if (const DataTable<const s32> heights = data_table<const s32>("water_city.water_heights");
            water_city_entry_setting() < heights.count)
            w->position.y = heights[water_city_entry_setting()];
    w->targetHeight = w->position.y;
    stage_words().waterHeight = w->position.y;
    dBgActor_c::UpdateModelMatrix(w);
    dBgActor_c::UpdateClsnTransform(w);
    if (!dBgActor_c_TakeMesh(w, &files, kOne, &w->filesHeld)) return 0;
    dBgW::Register(&w->mesh, w);
    w->savedArea = w->area;
    w->wavePhase = 0;
    w->area = kEveryArea;
    return 1;
}

s32 daObjWc_Mizu_c::CleanupResources(daObjWc_Mizu_c* w) {
    if (dBgW::IsRegistered(&w->mesh)) dBgW::Unregister(&w->mesh);
    const BgActorFiles files = {water_city_file(kWaterModelFile), water_city_file(kWaterKclFile), nullptr};
    dBgActor_c_ReleaseFiles(&files, &w->filesHeld);
    return 1;
}

s32 daObjWc_Mizu_c::Behavior(daObjWc_Mizu_c* w) {
    w->area = kEveryArea;
    if (!IsAreaShowing(w->savedArea)) {
        w->area = w->savedArea;
        if (dBgW::IsRegistered(&w->mesh)) dBgW::Unregister(&w->mesh);
    } else if (!dBgW::IsRegistered(&w->mesh)) {
        dBgW::Register(&w->mesh, w);
    }

    const fx32 before = w->position.y;
    if (w->position.y < w->targetHeight) {
        w->position.y = w->targetHeight - w->position.y > kWaterStep ? w->position.y + kWaterStep : w->targetHeight;
    } else if (w->position.y > w->targetHeight) {
        w->position.y = w->position.y - w->targetHeight > kWaterStep ? w->position.y - kWaterStep : w->targetHeight;
    }
    if (w->position.y != before)
        w->loopSound = Sound::PlayLoopingAt(w->loopSound, kSoundKind, kMoveSound, &w->cameraPosition.x, 0);

    w->wavePhase = u16(w->wavePhase + kWaveStep);
    w->shownHeight = w->position.y + kWaveHeight * sin_of(w->wavePhase);
    stage_words().waterHeight = w->shownHeight;

    Matrix4x3& m = w->ModelMatrix();
    Mtx43::LoadTranslation(&m, w->position.x >> 3, w->shownHeight >> 3, w->position.z >> 3);
    w->clsnMatrix = m;
    w->clsnMatrix.m[3][0] = w->position.x;
    w->clsnMatrix.m[3][1] = w->shownHeight;
    w->clsnMatrix.m[3][2] = w->position.z;
    dBgW_KcMbg::SetTransform(&w->mesh, &w->clsnMatrix, s16(w->rotation[1]));

    w->texture.anim.speed = kOne;
    w->texture.anim.Advance();
    return 1;
}

// The water is drawn as the castle moat's: the surface frame on the model's
// materials, then the model.
s32 daObjWc_Mizu_c::Render(daObjWc_Mizu_c* w) {
    return daObjMcWater_c::Render(reinterpret_cast<daObjMcWater_c*>(static_cast<dBgActor_c*>(w)));
}

