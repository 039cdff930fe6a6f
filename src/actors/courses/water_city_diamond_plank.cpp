// The water city's crystal diamonds and switch planks. A diamond
// (daObjWc_Obj03_c) drives one of the waters (its parameter bit 0 picks the
// water of the same kind): touched by a player while that water is at rest,
// it gives the water its own height as the new target and spins until the
// water has arrived and its turn has come round; a diamond with no water of
// its kind removes itself. A plank (daObjWc_Obj04_c) stands, solid and drawn,
// while its switch's event bit is set, and blinks once it has stood 360
// frames.
#include "hal/cartridge/load_file.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/courses/water_city.h"
#include "src/collision/bgw.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

// Both actors advance once per Behavior call. The diamond finds its water by id, turns a player's
// touch into a new targetHeight on it, and then watches the water's position to know when to stop;
// the water moves itself. The plank has two states: Behavior polls the event bit, registers or
// unregisters the collision mesh, and sets the shown byte that Render reads. InitResources records
// in filesHeld what CleanupResources must give back.
constexpr u16 kProfilePlayer = 191;
constexpr fx32 kTenth = 409;

// The diamond.
constexpr fx32 kDiamondRadius = 0x32000, kDiamondHeight = 0x64000;  // 50.0, 100.0
constexpr u32 kDiamondCylinderFlags = 0x800002;
// One turn takes 64 frames, 65536 / 1024. The division is exact, so the u16 angle comes back to 0,
// which the stop test in Behavior needs.
constexpr u16 kSpinStep = 1024;
constexpr u32 kTouchSound = 99;

// The plank.
constexpr fx32 kPlankRange = 0x100000;  // 256.0
enum : u8 { kPlankHidden, kPlankShown };

daObjWc_Mizu_c* water_of(const daObjWc_Obj03_c* d) {
    // The id is resolved on each call, so a water that has gone shows up as null. The profile test
    // rejects an id that belongs to another kind of actor before the cast.
    if (!d->waterId) return nullptr;
    dActor_c* a = dActor_c::FindWithUniqueId(d->waterId);
    return a && a->profileId == kProfileTidWater ? static_cast<daObjWc_Mizu_c*>(static_cast<dBgActor_c*>(a)) : nullptr;
}

bool touched_by_player(const dCcAc_c& cylinder) {
    if (!cylinder.hitFlags) return false;
    const dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
    return who && who->profileId == kProfilePlayer;
}

void diamond_matrix(daObjWc_Obj03_c* d) {
    Matrix4x3& m = d->model.transform;
    Mtx43::LoadRotationY(&m, d->rotation[1]);
    m.m[3][0] = d->position.x >> 3;
    m.m[3][1] = d->position.y >> 3;
    m.m[3][2] = d->position.z >> 3;
}

BgActorFiles plank_files() {
    return {water_city_file(kPlankModelFile), water_city_file(kPlankKclFile),
            water_city_attributes("water_city.plank.attributes")};
}

void plank_matrices(daObjWc_Obj04_c* p) {
    Matrix4x3& m = p->plank.transform;
    Mtx43::LoadRotationY(&m, p->rotation[1]);
    m.m[3][0] = p->position.x >> 3;
    m.m[3][1] = p->position.y >> 3;
    m.m[3][2] = p->position.z >> 3;
    // The mesh shares the rotation but takes the position at full scale, where the model takes an
    // eighth (50.0 becomes 6.25), so the translation is overwritten after the copy.
    p->meshMatrix = m;
    p->meshMatrix.m[3][0] = p->position.x;
    p->meshMatrix.m[3][1] = p->position.y;
    p->meshMatrix.m[3][2] = p->position.z;
}

}  // namespace

// ---- The diamond ----

s32 daObjWc_Obj03_c::InitResources() {
    SharedFilePtr* model = water_city_file(kDiamondModelFile);
    if (!model) return 0;
    void* data = SharedFilePtr::LoadBMD(model);
    if (!data) return 0;
    this->model.Model::DoSetFile(data, 1, -1);
    filesHeld = 1;
    dCcAc_c::Init(&cylinder, this, kDiamondRadius, kDiamondHeight, kDiamondCylinderFlags, 0);
    // The water takes its kind from the same bit of its own parameter, so a diamond with parameter
    // 3 pairs with a water of kind 1.
    waterIndex = u8(param & 1);
    waterId = 0;
    spinning = 0;
    rotation[1] = 0;
    return 1;
}

s32 daObjWc_Obj03_c::CleanupResources() {
    if (filesHeld)
        if (SharedFilePtr* model = water_city_file(kDiamondModelFile)) SharedFilePtr::Release(model);
    filesHeld = 0;
    return 1;
}

s32 daObjWc_Obj03_c::Behavior() {
    daObjWc_Mizu_c* water = water_of(this);
    if (!water) {
        waterId = 0;
        for (dActor_c* a = dActor_c::FindWithActorId(kProfileTidWater, nullptr); a;
             a = dActor_c::FindWithActorId(kProfileTidWater, a)) {
            auto* w = static_cast<daObjWc_Mizu_c*>(static_cast<dBgActor_c*>(a));
            if (w->kind == waterIndex) {
                water = w;
                waterId = a->serialId;
                break;
            }
        }
        if (!water) {
            MarkForDestruction();
            return 1;
        }
    }
    // Equality works as the test for rest because the water lands exactly on its target. Of two
    // diamonds touched in one frame, the second finds the target already moved and is ignored.
    if (!spinning && touched_by_player(cylinder) && water->position.y == water->targetHeight &&
        position.y != water->targetHeight) {
        water->targetHeight = position.y;
        Sound::PlayBank3(kTouchSound, &cameraPosition.x);
        spinning = 1;
    }
    if (spinning) {
        // Another diamond can claim the water once it has arrived here but before this turn is
        // complete; this one then snaps to angle 0 and stops.
        if (water->targetHeight != position.y) {
            rotation[1] = 0;
            spinning = 0;
        } else {
            rotation[1] = u16(rotation[1] + kSpinStep);
            // Water that arrives 70 frames after the touch leaves the diamond turning until frame
            // 128, the end of its second turn.
            if (water->position.y == position.y && rotation[1] == 0) spinning = 0;
        }
    }
    diamond_matrix(this);
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

// ---- The plank ----

s32 daObjWc_Obj04_c::InitResources() {
    const BgActorFiles files = plank_files();
    if (!files.model || !files.kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(files.model.get());
    if (!data) return 0;
    plank.Model::DoSetFile(data, 1, -1);
    filesHeld = 1;
    plank_matrices(this);
    void* kcl = SharedFilePtr::LoadKCL(files.kcl.get());
    if (!kcl) {
        // The model is already loaded here, so it is given back and its bit cleared, or
        // CleanupResources would release it again.
        SharedFilePtr::Release(files.model.get());
        filesHeld = 0;
        return 0;
    }
    filesHeld |= 2;
    dBgW_KcMbg::SetFile(&mesh, static_cast<const KclFile*>(kcl), &meshMatrix, kTenth, s16(rotation[1]),
                        files.clps.get());
    mesh.SetCarryCallback(&MeshRider_CarryPoint);
    state = kPlankHidden;
    eventBit = u8(param & 0x1F);
    return 1;
}

s32 daObjWc_Obj04_c::CleanupResources() {
    // The mesh leaves the collision world before the files it was built from are released.
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    const BgActorFiles files = plank_files();
    dBgActor_c_ReleaseFiles(&files, &filesHeld);
    return 1;
}

s32 daObjWc_Obj04_c::Behavior() {
    mesh.SetCullRange(kPlankRange);
    if (state == kPlankHidden) {
        if (TestGlobalFlagBit(eventBit)) {
            state = kPlankShown;
            counter = 0;
            shown = 1;
            if (!dBgW::IsRegistered(&mesh)) dBgW::Register(&mesh, this);
            plank_matrices(this);
            dBgW_KcMbg::SetTransform(&mesh, &meshMatrix, s16(rotation[1]));
        }
        return 1;
    }
    // The count is tested before it is raised: 360 is even and hides the plank, 361 shows it. The
    // mesh stays registered, so a blinking plank is still solid.
    if (counter >= kPlankSteadyFrames) shown = counter & 1;
    ++counter;
    if (!TestGlobalFlagBit(eventBit)) {
        if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
        state = kPlankHidden;
        shown = 0;
        counter = 0;
    }
    return 1;
}

s32 daObjWc_Obj04_c::Render() {
    if (shown && (filesHeld & 1)) Model::Render(&plank, nullptr);
    return 1;
}

