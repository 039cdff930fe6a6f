// The basement's switch pillars and its water.
#include "src/actors/castle/basement.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/models/model_entries.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/collision/bgw.h"
#include "src/files/static_file_refs.h"
#include "src/models/model.h"
#include "src/particle/particle_manager_services.h"
#include "src/sound/event_music.h"
#include "src/sound/sound_entries.h"

// The pillars' and the water's file references (the pillar's model 1449 and
// mesh 1450, the water's 1451 and 1452), built on first use as the module's
// static initialiser builds them, and the records that hand them with the
// module's attribute table to the meshes; words of the image.
namespace {
struct BasementFiles {
    StaticFileRefs<4> refs;
    BgActorFiles pillar, water;
};
}  // namespace
VX_IMAGE_BAND_OBJECT(BasementFiles, vx_basement_files, 128);

namespace {

const ClpsTable* attributes() {
    const DataTable<const u8> t = data_table<const u8>("castle.basement.attributes");
    return clps_table_in(t.rows, t.count);
}
const BgActorFiles* switch_pillar_files() {
    BasementFiles& b = vx_basement_files;
    SharedFilePtr* r = b.refs.get({1449, 1450, 1451, 1452});
    b.pillar = {&r[0], &r[1], attributes()};
    return &b.pillar;
}
const BgActorFiles* basement_water_files() {
    BasementFiles& b = vx_basement_files;
    SharedFilePtr* r = b.refs.get({1449, 1450, 1451, 1452});
    b.water = {&r[2], &r[3], attributes()};
    return &b.water;
}
// The water's texture-transform animation, the module's data (null: none;
// the water does not scroll).
void* water_texture_animation() {
    const DataTable<u8> t = data_table<u8>("castle.basement_water.texture_animation");
    return texture_animation_in(t.rows, t.count);
}

constexpr fx32 kPillarSink = 0x64000, kWaterDrop = 0x4B0000, kWaterStep = 0x5000;
constexpr fx32 kPillarMeshScale = 409, kWaterMeshScale = 0x1000;
constexpr u32 kDrainJingle = 32, kDrainSound = 150, kLoopHandle = 0;
constexpr fx32 kOne = 0x1000;

Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }

void rebuild(dBgActor_c* a) {
    dBgActor_c::UpdateModelMatrix(a);
    dBgActor_c::UpdateClsnTransform(a);
}

bool take_model(dBgActor_c* a, const BgActorFiles* f, s32 fog, s32 polygon_id, u8* held) {
    void* data = f && f->model.get() ? model_loadfile(f->model.get()) : nullptr;
    if (!data) return false;
    *held |= 1;
    model_setfile(model_of(a), data, fog, polygon_id);
    return true;
}

}  // namespace

bool basement_drained() {
    const u32* w = save_flag_word(2);
    return w && (*w & kBasementDrainedBit);
}

// ---- The pillar ----

s32 daObjC0_Switch_c::InitResources(daObjC0_Switch_c* s) {
    const BgActorFiles* f = switch_pillar_files();
    if (!take_model(s, f, 1, -1, &s->filesHeld)) return 0;
    if (basement_drained()) {
        s->position.y -= kPillarSink;
        s->pressed = 1;
    }
    rebuild(s);
    u8 held = s->filesHeld;
    const bool meshed = dBgActor_c_TakeMesh(s, f, kPillarMeshScale, &held);
    s->filesHeld = held;
    return meshed ? 1 : 0;
}

s32 daObjC0_Switch_c::CleanupResources(daObjC0_Switch_c* s) {
    if (dBgW::IsRegistered(&s->mesh)) dBgW::Unregister(&s->mesh);
    dBgActor_c_ReleaseFiles(switch_pillar_files(), &s->filesHeld);
    return 1;
}

s32 daObjC0_Switch_c::Behavior(daObjC0_Switch_c* s) {
    dBgActor_c::UpdateClsnByRange(s, 0, 0);
    return 1;
}

s32 daObjC0_Switch_c::Render(daObjC0_Switch_c* s) {
    if (s->filesHeld & 1) Model::Render(model_of(s), nullptr);
    return 1;
}

dActor_c* daObjC0_Switch_c::OnGroundPounded(daObjC0_Switch_c* s, Player*) {
    if (s->pressed) return nullptr;
    s->position.y -= kPillarSink;
    rebuild(s);
    s->pressed = 1;
    dActor_c* other = dActor_c::FindWithActorId(kProfileSwitchPillar, nullptr);
    if (other == s) other = dActor_c::FindWithActorId(kProfileSwitchPillar, other);
    if (!other) return nullptr;
    if (static_cast<daObjC0_Switch_c*>(other)->pressed)
        if (u32* w = save_flag_word(2)) *w |= kBasementDrainedBit;
    return other;
}

// ---- The water ----

s32 BasementWater::InitResources(BasementWater* w) {
    const BgActorFiles* f = basement_water_files();
    if (!take_model(w, f, 1, 20, &w->filesHeld)) return 0;
    if (void* anim = water_texture_animation()) {
        TextureTransformer::BindMaterials(model_of(w)->data.file.get(), anim);
        w->textureAnim.SetAnim(anim, 0, kOne, 0);
    }
    rebuild(w);
    u8 held = w->filesHeld;
    const bool meshed = dBgActor_c_TakeMesh(w, f, kWaterMeshScale, &held);
    w->filesHeld = held;
    if (!meshed) return 0;
    if (!dBgW::IsRegistered(&w->mesh)) dBgW::Register(&w->mesh, w);
    w->lowLevel = w->position.y - kWaterDrop;
    if (basement_drained()) w->position.y = w->lowLevel;
    return 1;
}

s32 BasementWater::CleanupResources(BasementWater* w) {
    if (dBgW::IsRegistered(&w->mesh)) dBgW::Unregister(&w->mesh);
    dBgActor_c_ReleaseFiles(basement_water_files(), &w->filesHeld);
    return 1;
}

s32 BasementWater::Behavior(BasementWater* w) {
    if (w->draining) Sound::FadeInEventMusic(kDrainJingle, &w->jingleCounter);
    if (w->position.y <= w->lowLevel) {
        w->position.y = w->lowLevel;
    } else if (basement_drained()) {
        Sound::PlayLoopingAt(kLoopHandle, 3, kDrainSound, &w->cameraPosition.x, 0);
        w->position.y -= kWaterStep;
        w->draining = 1;
        if (w->position.y <= w->lowLevel) {
            w->position.y = w->lowLevel;
            cshim_PerLevelPatch();
        }
    }
    water_height() = w->position.y;
    rebuild(w);
    if (w->textureAnim.file.get()) {
        w->textureAnim.anim.speed = kOne;
        w->textureAnim.anim.Advance();
    }
    return 1;
}

Model* model_member(daObjC0_Switch_c* self) { return model_of(self); }
Model* model_member(BasementWater* self) { return model_of(self); }
