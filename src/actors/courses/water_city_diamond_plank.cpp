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

constexpr u16 kProfilePlayer = 191;
constexpr fx32 kTenth = 409;

// The diamond.
constexpr fx32 kDiamondRadius = 0x32000, kDiamondHeight = 0x64000;  // 50.0, 100.0
constexpr u32 kDiamondCylinderFlags = 0x800002;
constexpr u16 kSpinStep = 1024;
constexpr u32 kTouchSound = 99;

// The plank.
constexpr fx32 kPlankRange = 0x100000;  // 256.0
enum : u8 { kPlankHidden, kPlankShown };

daObjWc_Mizu_c* water_of(const daObjWc_Obj03_c* d) {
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
            water_city_attributes(kProfileSwitchPlank)};
}

void plank_matrices(daObjWc_Obj04_c* p) {
    Matrix4x3& m = p->plank.transform;
    Mtx43::LoadRotationY(&m, p->rotation[1]);
    m.m[3][0] = p->position.x >> 3;
    m.m[3][1] = p->position.y >> 3;
    m.m[3][2] = p->position.z >> 3;
    p->meshMatrix = m;
    p->meshMatrix.m[3][0] = p->position.x;
    p->meshMatrix.m[3][1] = p->position.y;
    p->meshMatrix.m[3][2] = p->position.z;
}

}  // namespace

// ---- The diamond ----

s32 daObjWc_Obj03_c::InitResources(daObjWc_Obj03_c* d) {
    SharedFilePtr* model = water_city_file(kDiamondModelFile);
    if (!model) return 0;
    void* data = SharedFilePtr::LoadBMD(model);
    if (!data) return 0;
    d->model.Model::DoSetFile(data, 1, -1);
    d->filesHeld = 1;
    dCcAc_c::Init(&d->cylinder, d, kDiamondRadius, kDiamondHeight, kDiamondCylinderFlags, 0);
    d->waterIndex = u8(d->param & 1);
    d->waterId = 0;
    d->spinning = 0;
    d->rotation[1] = 0;
    return 1;
}

s32 daObjWc_Obj03_c::CleanupResources(daObjWc_Obj03_c* d) {
    if (d->filesHeld)
        if (SharedFilePtr* model = water_city_file(kDiamondModelFile)) SharedFilePtr::Release(model);
    d->filesHeld = 0;
    return 1;
}

s32 daObjWc_Obj03_c::Behavior(daObjWc_Obj03_c* d) {
    daObjWc_Mizu_c* water = water_of(d);
    if (!water) {
        d->waterId = 0;
        for (dActor_c* a = dActor_c::FindWithActorId(kProfileTidWater, nullptr); a;
             a = dActor_c::FindWithActorId(kProfileTidWater, a)) {
            auto* w = static_cast<daObjWc_Mizu_c*>(static_cast<dBgActor_c*>(a));
            if (w->kind == d->waterIndex) {
                water = w;
                d->waterId = a->serialId;
                break;
            }
        }
        if (!water) {
            d->MarkForDestruction();
            return 1;
        }
    }
    if (!d->spinning && touched_by_player(d->cylinder) && water->position.y == water->targetHeight &&
        d->position.y != water->targetHeight) {
        water->targetHeight = d->position.y;
        Sound::PlayBank3(kTouchSound, &d->cameraPosition.x);
        d->spinning = 1;
    }
    if (d->spinning) {
        if (water->targetHeight != d->position.y) {
            d->rotation[1] = 0;
            d->spinning = 0;
        } else {
            d->rotation[1] = u16(d->rotation[1] + kSpinStep);
            if (water->position.y == d->position.y && d->rotation[1] == 0) d->spinning = 0;
        }
    }
    diamond_matrix(d);
    dCc_c::ClearHits(&d->cylinder);
    dCc_c::Register(&d->cylinder);
    return 1;
}

// ---- The plank ----

s32 daObjWc_Obj04_c::InitResources(daObjWc_Obj04_c* p) {
    const BgActorFiles files = plank_files();
    if (!files.model || !files.kcl) return 0;
    void* data = SharedFilePtr::LoadBMD(files.model.get());
    if (!data) return 0;
    p->plank.Model::DoSetFile(data, 1, -1);
    p->filesHeld = 1;
    plank_matrices(p);
    void* kcl = SharedFilePtr::LoadKCL(files.kcl.get());
    if (!kcl) {
        SharedFilePtr::Release(files.model.get());
        p->filesHeld = 0;
        return 0;
    }
    p->filesHeld |= 2;
    dBgW_KcMbg::SetFile(&p->mesh, static_cast<const KclFile*>(kcl), &p->meshMatrix, kTenth, s16(p->rotation[1]),
                        files.clps.get());
    p->mesh.SetCarryCallback(&MeshRider_CarryPoint);
    p->state = kPlankHidden;
    p->eventBit = u8(p->param & 0x1F);
    return 1;
}

s32 daObjWc_Obj04_c::CleanupResources(daObjWc_Obj04_c* p) {
    if (dBgW::IsRegistered(&p->mesh)) dBgW::Unregister(&p->mesh);
    const BgActorFiles files = plank_files();
    dBgActor_c_ReleaseFiles(&files, &p->filesHeld);
    return 1;
}

s32 daObjWc_Obj04_c::Behavior(daObjWc_Obj04_c* p) {
    p->mesh.SetCullRange(kPlankRange);
    if (p->state == kPlankHidden) {
        if (TestGlobalFlagBit(p->eventBit)) {
            p->state = kPlankShown;
            p->counter = 0;
            p->shown = 1;
            if (!dBgW::IsRegistered(&p->mesh)) dBgW::Register(&p->mesh, p);
            plank_matrices(p);
            dBgW_KcMbg::SetTransform(&p->mesh, &p->meshMatrix, s16(p->rotation[1]));
        }
        return 1;
    }
    if (p->counter >= kPlankSteadyFrames) p->shown = p->counter & 1;
    ++p->counter;
    if (!TestGlobalFlagBit(p->eventBit)) {
        if (dBgW::IsRegistered(&p->mesh)) dBgW::Unregister(&p->mesh);
        p->state = kPlankHidden;
        p->shown = 0;
        p->counter = 0;
    }
    return 1;
}

s32 daObjWc_Obj04_c::Render(daObjWc_Obj04_c* p) {
    if (p->shown && (p->filesHeld & 1)) Model::Render(&p->plank, nullptr);
    return 1;
}

