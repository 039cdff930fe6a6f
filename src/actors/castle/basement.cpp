// The basement's switch pillars and its water.
#include "src/actors/castle/basement.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/models/model_entries.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/collision/bgw.h"
#include "src/models/model.h"
#include "src/particle/particle_manager_services.h"
#include "src/sound/event_music.h"
#include "src/sound/sound_entries.h"

namespace {

// Both files' rows share this one attribute table, so a change to the data reaches the pillars and
// the water alike.
const ClpsTable* attributes() {
    const DataTable<const u8> t = data_table<const u8>("castle.basement.attributes");
    return clps_table_in(t.rows, t.count);
}
const BgActorFiles* switch_pillar_files() { return bg_actor_row_files<daObjC0_Switch_c_row>(attributes()); }
const BgActorFiles* basement_water_files() { return bg_actor_row_files<BasementWater_row>(attributes()); }
// The water's texture-transform animation, the module's data (null: none;
// the water does not scroll).
void* water_texture_animation() {
    const DataTable<u8> t = data_table<u8>("castle.basement_water.texture_animation");
    return texture_animation_in(t.rows, t.count);
}

// Lengths are fixed point with 12 fraction bits: 0x64000 is 100.0, 0x4B0000 is 1200.0 and 0x5000
// is 5.0, so a full drain takes 240 steps. The mesh scale 409 is about 0.1.
constexpr fx32 kPillarSink = 0x64000, kWaterDrop = 0x4B0000, kWaterStep = 0x5000;
constexpr fx32 kPillarMeshScale = 409, kWaterMeshScale = 0x1000;
constexpr u32 kDrainJingle = 32, kDrainSound = 150, kLoopHandle = 0;
constexpr fx32 kOne = 0x1000;

Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }

// Both transforms derive from position, so this must follow a move; without it the drawn model and
// the collision mesh stay at the old place.
void rebuild(dBgActor_c* a) {
    dBgActor_c::UpdateModelMatrix(a);
    dBgActor_c::UpdateClsnTransform(a);
}

// Sets bit 0 of held only once the file has loaded. A missing record, an empty file reference or a
// failed load gives false and leaves the bit as it was.
bool take_model(dBgActor_c* a, const BgActorFiles* f, s32 fog, s32 polygon_id, u8* held) {
    void* data = f && f->model.get() ? model_loadfile(f->model.get()) : nullptr;
    if (!data) return false;
    *held |= 1;
    model_setfile(model_of(a), data, fog, polygon_id);
    return true;
}

}  // namespace

// A missing save word counts as not drained. Pillars and water share no pointer: the second pillar
// sets the bit, and the water polls it here while it stands above its low level.
bool basement_drained() {
    const u32* w = save_flag_word(2);
    return w && (*w & kBasementDrainedBit);
}

// ---- The pillar ----

s32 daObjC0_Switch_c::InitResources() {
    const BgActorFiles* f = switch_pillar_files();
    if (!take_model(this, f, 1, -1, &filesHeld)) return 0;
    // On a later visit the pillar starts sunk and already pressed, so another pound does nothing.
    // The move comes before rebuild so that the transforms are those of the sunk place.
    if (basement_drained()) {
        position.y -= kPillarSink;
        pressed = 1;
    }
    rebuild(this);
    u8 held = filesHeld;
    const bool meshed = dBgActor_c_TakeMesh(this, f, kPillarMeshScale, &held);
    filesHeld = held;
    return meshed ? 1 : 0;
}

s32 daObjC0_Switch_c::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    dBgActor_c_ReleaseFiles(switch_pillar_files(), &filesHeld);
    return 1;
}

s32 daObjC0_Switch_c::Behavior() {
    dBgActor_c::UpdateClsnByRange(this, 0, 0);
    return 1;
}

s32 daObjC0_Switch_c::Render() {
    if (filesHeld & 1) Model::Render(model_of(this), nullptr);
    return 1;
}

dActor_c* daObjC0_Switch_c::OnGroundPounded(Player*) {
    if (pressed) return nullptr;
    position.y -= kPillarSink;
    rebuild(this);
    pressed = 1;
    // The search can return this pillar first, so it goes on from there to reach the partner. With
    // no partner, null is returned before the flag is considered: one pillar alone cannot drain
    // the basement.
    dActor_c* other = dActor_c::FindWithActorId(kProfileSwitchPillar, nullptr);
    if (other == this) other = dActor_c::FindWithActorId(kProfileSwitchPillar, other);
    if (!other) return nullptr;
    if (static_cast<daObjC0_Switch_c*>(other)->pressed)
        if (u32* w = save_flag_word(2)) *w |= kBasementDrainedBit;
    return other;
}

// ---- The water ----

s32 BasementWater::InitResources() {
    const BgActorFiles* f = basement_water_files();
    if (!take_model(this, f, 1, 20, &filesHeld)) return 0;
    if (void* anim = water_texture_animation()) {
        TextureTransformer::BindMaterials(model_of(this)->data.file.get(), anim);
        textureAnim.SetAnim(anim, 0, kOne, 0);
    }
    rebuild(this);
    u8 held = filesHeld;
    const bool meshed = dBgActor_c_TakeMesh(this, f, kWaterMeshScale, &held);
    filesHeld = held;
    if (!meshed) return 0;
    if (!dBgW::IsRegistered(&mesh)) dBgW::Register(&mesh, this);
    // Taken from the placed height, so it must be worked out before position is lowered. Water
    // placed at 1500.0 gets 300.0, and a drained visit starts it there.
    lowLevel = position.y - kWaterDrop;
    if (basement_drained()) position.y = lowLevel;
    return 1;
}

s32 BasementWater::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    dBgActor_c_ReleaseFiles(basement_water_files(), &filesHeld);
    return 1;
}

s32 BasementWater::Behavior() {
    // draining is set further down, so the jingle call starts on the frame after the first step
    // and goes on every frame, even once the water is at rest.
    if (draining) Sound::FadeInEventMusic(kDrainJingle, &jingleCounter);
    if (position.y <= lowLevel) {
        position.y = lowLevel;
    } else if (basement_drained()) {
        Sound::PlayLoopingAt(kLoopHandle, 3, kDrainSound, &cameraPosition.x, 0);
        position.y -= kWaterStep;
        draining = 1;
        // The map is patched only here, on the frame the water arrives. Later frames take the
        // first branch, as does a visit that starts drained.
        if (position.y <= lowLevel) {
            position.y = lowLevel;
            Minimap::PatchLevelMap();
        }
    }
    water_height() = position.y;
    rebuild(this);
    if (textureAnim.file.get()) {
        textureAnim.anim.speed = kOne;
        textureAnim.anim.Advance();
    }
    return 1;
}

Model* model_member(daObjC0_Switch_c* self) { return model_of(self); }
Model* model_member(BasementWater* self) { return model_of(self); }

// The basement water's drawing.
s32 BasementWater::Render() {
    if (!(filesHeld & 1)) return 1;
    if (textureAnim.file.get()) textureAnim.ApplyFrame(&reinterpret_cast<Model*>(model)->data);
    Model::Render(reinterpret_cast<Model*>(model), nullptr);
    return 1;
}
