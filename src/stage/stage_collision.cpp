// The level's collision file in the Stage's collision mesh: loaded by id,
// checked and relocated (a damaged file is refused with one line), set up with
// the level's collision parameters and registered as a collision world; and
// the collision world pointed at that mesh again after a restore.
#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "src/collision/kcl.h"
#include "src/framework/heap.h"
#include "src/level/level_objects_services.h"
#include "src/stage/stage.h"

void level_object_take_file(void* level_object, u16 file_id) {
    auto* mesh = static_cast<dBgW_Kc*>(level_object);
    if (!mesh) return;
    // A mesh still registered from an earlier boot takes its new file anew.
    if (dBgW::IsRegistered(mesh)) dBgW::Unregister(mesh);
    void* data = LoadFile(file_id);
    if (!data) {
        std::fprintf(stderr, "[kcl] the level's collision file id %#x did not load: the level has no collision\n",
                     unsigned(file_id));
        return;
    }
    const char* why = nullptr;
    if (!kcl_check(data, ExpandingArena::GetBlockSize(data), &why)) {
        std::fprintf(stderr, "[kcl] file id %#x refused: %s\n", unsigned(file_id), why);
        Deallocate(data);
        return;
    }
    kcl_relocate(data);
    const LevelHeader* header = stage_level_header();
    const auto* clps = header && header->collisionParams
                           ? reinterpret_cast<const ClpsTable*>(static_cast<uintptr_t>(header->collisionParams))
                           : nullptr;
    dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(data), clps);
    dBgW::Register(mesh, nullptr);
}

void collision_world_reseat(void* stage) {
    if (!stage) return;
    dBgW_Kc* mesh = &static_cast<Stage*>(stage)->mCollision;
    if (!mesh->GetFileData()) return;
    if (dBgW::IsRegistered(mesh) && mesh->listSlot < kCollisionWorldSize) collision_world()[mesh->listSlot] = mesh;
    else dBgW::Register(mesh, nullptr);
}
