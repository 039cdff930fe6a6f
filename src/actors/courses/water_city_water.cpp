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

s32 daObjWc_Mizu_c::InitResources() {
    SharedFilePtr* model = water_city_file(kWaterModelFile);
    const BgActorFiles files = {model, water_city_file(kWaterKclFile), water_city_attributes("water_city.water.attributes")};
    if (!files.model || !files.kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(model);
    if (!data) return 0;
    model_of(this)->Model::DoSetFile(data, 1, -1);
    filesHeld |= 1;
    const DataTable<u8> table = data_table<u8>("water_city.water.texture_animation");
    if (void* anim = texture_animation_in(table.rows, table.count)) {
        TextureTransformer::BindMaterials(model_of(this)->data.file.get(), anim);
        texture.SetAnim(anim, 0, kOne, 0);
    }
    kind = u8(param & 1);
    if (kind == 0)
        if (const DataTable<const s32> heights = data_table<const s32>("water_city.water_heights");
            water_city_entry_setting() < heights.count)
            position.y = heights[water_city_entry_setting()];
    targetHeight = position.y;
    stage_words().waterHeight = position.y;
    dBgActor_c::UpdateModelMatrix(this);
    dBgActor_c::UpdateClsnTransform(this);
    if (!dBgActor_c_TakeMesh(this, &files, kOne, &filesHeld)) return 0;
    dBgW::Register(&mesh, this);
    savedArea = area;
    wavePhase = 0;
    area = kEveryArea;
    return 1;
}

s32 daObjWc_Mizu_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const BgActorFiles files = {water_city_file(kWaterModelFile), water_city_file(kWaterKclFile), nullptr};
    dBgActor_c_ReleaseFiles(&files, &filesHeld);
    return 1;
}

s32 daObjWc_Mizu_c::Behavior() {
    area = kEveryArea;
    if (!IsAreaShowing(savedArea)) {
        area = savedArea;
        if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    } else if (!dBgW::IsRegistered(&mesh)) {
        dBgW::Register(&mesh, this);
    }

    const fx32 before = position.y;
    if (position.y < targetHeight) {
        position.y = targetHeight - position.y > kWaterStep ? position.y + kWaterStep : targetHeight;
    } else if (position.y > targetHeight) {
        position.y = position.y - targetHeight > kWaterStep ? position.y - kWaterStep : targetHeight;
    }
    if (position.y != before)
        loopSound = Sound::PlayLoopingAt(loopSound, kSoundKind, kMoveSound, &cameraPosition.x, 0);

    wavePhase = u16(wavePhase + kWaveStep);
    shownHeight = position.y + kWaveHeight * sin_of(wavePhase);
    stage_words().waterHeight = shownHeight;

    Matrix4x3& m = ModelMatrix();
    Mtx43::LoadTranslation(&m, position.x >> 3, shownHeight >> 3, position.z >> 3);
    clsnMatrix = m;
    clsnMatrix.m[3][0] = position.x;
    clsnMatrix.m[3][1] = shownHeight;
    clsnMatrix.m[3][2] = position.z;
    dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));

    texture.anim.speed = kOne;
    texture.anim.Advance();
    return 1;
}

// The water is drawn as the castle moat's: the surface frame on the model's
// materials, then the model.
s32 daObjWc_Mizu_c::Render() {
    return reinterpret_cast<daObjMcWater_c*>(static_cast<dBgActor_c*>(this))->Render();
}

