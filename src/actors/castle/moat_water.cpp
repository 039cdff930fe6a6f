/*
 * Two background actors share one way of taking their files: take_files places the model and the
 * mesh from the actor's position and notes in filesHeld what it got, and CleanupResources
 * unregisters the mesh before giving the files back. The water registers its mesh at once,
 * publishes its height and spawns the mists, then just advances its texture each frame. The grate
 * decides in InitResources whether it stands and leaves registering to Behavior. File handles are
 * kept per class in two globals, while filesHeld belongs to the actor.
 */
#include "src/actors/castle/moat_water.h"

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/grounds_services.h"
#include "src/collision/bgw.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/save/save_data.h"
#include "src/stage/stage_words.h"

namespace {

// Fixed-point values with 12 fraction bits: 4096 is 1.0, -0x2BC000 is -700.0 and 0x64000 is 100.0.
constexpr fx32 kOne = 4096, kDrainedHeight = -0x2BC000, kBelowSurface = 0x64000;
constexpr u32 kStarRuleStars = 150;
constexpr s32 kNoWater = s32(0x80000000u);
constexpr u16 kNoSlot = 0xFFFF;

// The waterfall's mists, in whole units: the full moat's, the drained moat's
// and the versus arena's.
constexpr s16 kMists[3][kMoatMists][3] = {
    {{-5810, -90, -2550}, {-5600, -90, -2770}, {-5440, -90, -3010}, {-5290, -90, -3260},
     {-5200, -90, -3530}, {-5150, -90, -3820}, {-5150, -90, -4110}},
    {{-5420, -800, -2430}, {-5200, -800, -2630}, {-5030, -800, -2860}, {-4900, -800, -3120},
     {-4780, -800, -3380}, {-4780, -800, -3490}, {-4760, -800, -3670}},
    {{-5330, -1070, -2400}, {-5130, -1070, -2610}, {-4970, -1070, -2840}, {-4850, -1070, -3090},
     {-4740, -1070, -3340}, {-4710, -1070, -3610}, {-4750, -1070, -3890}},
};

bool versus() { return game_level_words().versus_mode != 0; }
Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }

// The model from its file (held in bit 0) and the mesh from its collision
// file (bit 1); false when the mesh's file was refused.
bool take_files(dBgActor_c* a, BgActorFiles* files, u16 model_id, u16 kcl_id, const ClpsTable* clps, s32 polygon_id,
                u8* held) {
    // Both handles are stored before anything is loaded, so the release in CleanupResources finds
    // them even when this function ends early.
    files->model = castle_file_handle(model_id);
    files->kcl = castle_file_handle(kcl_id);
    files->clps = clps;
    // A missing model is no failure: bit 0 stays clear, Render draws nothing and the mesh still
    // works. The result depends on the collision file alone.
    if (files->model)
        if (void* data = SharedFilePtr::LoadBMD(files->model.get())) {
            model_of(a)->Model::DoSetFile(data, 1, polygon_id);
            *held |= 1;
        }
    // Both transforms come from the actor's position, so a caller has to settle that position
    // before calling.
    dBgActor_c::UpdateModelMatrix(a);
    dBgActor_c::UpdateClsnTransform(a);
    return files->kcl && dBgActor_c_TakeMesh(a, files, kOne, held);
}

// The attribute tables of the two meshes (null: the meshes' defaults).
const ClpsTable* water_attributes() {
    const DataTable<const u8> t = data_table<const u8>("grounds.moat_water.attributes");
    return clps_table_in(t.rows, t.count);
}
const ClpsTable* grate_attributes() {
    const DataTable<const u8> t = data_table<const u8>("grounds.metal_grate.attributes");
    return clps_table_in(t.rows, t.count);
}

// InitResources may return before the mesh is registered, and the grate's may be out of range, so
// cleanup asks first.
void unregister(dBgActor_c* a) {
    if (dBgW::IsRegistered(&a->mesh)) dBgW::Unregister(&a->mesh);
}

// The handles each class's files come from (read through 32-bit words).
BgActorFiles g_water_files, g_grate_files;

}  // namespace

bool moat_drained() { return save_record_view().event_words[2] & kMoatDrainedBit; }

// ---- The water ----

s32 daObjMcWater_c::InitResources() {
    // The height is replaced, not lowered by an amount, and this must come before take_files,
    // which builds the transforms from it.
    if (!versus() && moat_drained()) position.y = kDrainedHeight;
    if (!take_files(this, &g_water_files, kCastleWaterModelFile, kCastleWaterKclFile, water_attributes(), 20,
                    &filesHeld))
        return 0;
    const DataTable<u8> table = data_table<u8>("grounds.moat_water.texture_animation");
    if (void* anim = texture_animation_in(table.rows, table.count)) {
        // Binding needs the loaded model file, so it is skipped when bit 0 is clear; the animation
        // itself is set either way.
        if (filesHeld & 1) TextureTransformer::BindMaterials(model_of(this)->data.file.get(), anim);
        texture.SetAnim(anim, 0, kOne, 0);
    }
    dBgW::Register(&mesh, this);
    // The stage starts a level with no water (its lowest value), which no
    // surface is below: the first water sets the height.
    s32& height = stage_words().waterHeight;
    // The lowest water wins. A surface at 0 publishes -100.0; a drained one at -700.0 publishes
    // -800.0 (-0x320000) and replaces it, while a higher one arriving later changes nothing.
    if (height == kNoWater || position.y - kBelowSurface < height) height = position.y - kBelowSurface;

    // A versus arena's water east of the middle has no mists.
    int set = 0;
    if (versus()) {
        // Returning 1 keeps the water itself; only the mists are left out.
        if (position.x > 0) return 1;
        set = 2;
    } else if (moat_drained()) {
        set = 1;
    }
    for (const auto& p : kMists[set]) {
        // The table holds whole units, so -5810 becomes -5810 * 4096 = -23797760.
        const Vec3 at = {fx32(p[0]) * kOne, fx32(p[1]) * kOne, fx32(p[2]) * kOne};
        Actor::Spawn(kProfileWaterfallMist, 0, &at, nullptr, area, kNoSlot);
    }
    return 1;
}

s32 daObjMcWater_c::CleanupResources() {
    unregister(this);
    dBgActor_c_ReleaseFiles(&g_water_files, &filesHeld);
    return 1;
}

s32 daObjMcWater_c::Behavior() {
    texture.anim.speed = kOne;
    texture.anim.Advance();
    return 1;
}

s32 daObjMcWater_c::Render() {
    if (!(filesHeld & 1)) return 1;
    texture.ApplyFrame(&model_of(this)->data);
    Model::Render(model_of(this), nullptr);
    return 1;
}

// ---- The grate ----

s32 daObjMc_Metalnet_c::InitResources() {
    // The files are taken before the rule is tested, so filesHeld may be set even when the rule
    // gives 0.
    if (!take_files(this, &g_grate_files, kMetalNetModelFile, kMetalNetKclFile, grate_attributes(), -1,
                    &filesHeld))
        return 0;
    if (versus()) return 1;
    if ((param & 0xFF) == 0xFF) return moat_drained() ? 0 : 1;
    // At 149 stars the grate stands; at 150 it does not.
    return NumStars() < kStarRuleStars ? 1 : 0;
}

s32 daObjMc_Metalnet_c::CleanupResources() {
    unregister(this);
    dBgActor_c_ReleaseFiles(&g_grate_files, &filesHeld);
    return 1;
}

s32 daObjMc_Metalnet_c::Behavior() {
    dBgActor_c::UpdateModelMatrix(this);
    dBgActor_c::UpdateClsnTransform(this);
    // Outside versus the mesh is handled by range, so its registration may change from frame to
    // frame. In versus it is registered once and stays until cleanup.
    if (!versus())
        dBgActor_c::UpdateClsnByRange(this, 0, 0);
    else if (!dBgW::IsRegistered(&mesh))
        dBgW::Register(&mesh, this);
    return 1;
}

s32 daObjMc_Metalnet_c::Render() {
    if (filesHeld & 1) Model::Render(model_of(this), nullptr);
    return 1;
}

Model* model_member(daObjMcWater_c* self) { return model_of(self); }
Model* model_member(daObjMc_Metalnet_c* self) { return model_of(self); }
