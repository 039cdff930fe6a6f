// The level survey after boot and the dump of the collision-world list.
#include <cstdio>

#include "diag/actors/actor_audits.h"
#include "diag/actors/actor_diag_services.h"
#include "hosting/actors/actor_registry.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/framework/process_list.h"
#include "src/save/save_data.h"
#include "src/stage/stage_words.h"

namespace {

// Prints a snapshot of a loaded level to standard output: areas, list lengths, collision meshes,
// water height and actor positions grouped by class. level_survey_print runs the whole sequence
// and calls collision_registry_print partway through, which also works by itself. The code here
// only reads the game's lists and tables. Its list walks stop at this bound, so a list that loops
// back on itself still ends.
constexpr u32 kNodeBound = 4096;

// A result of 4096 means at least that many nodes. The list pointer itself must not be null.
u32 list_size(ProcessList* list) {
    u32 n = 0;
    for (ProcessListNode* node = list->head; node && n < kNodeBound; node = node->next) ++n;
    return n;
}

// Compares exact table addresses, so a mesh with any other table counts as not KCL; the downcast
// in the registry print relies on this test.
bool is_kcl_mesh(const dBgW* mesh) {
    return mesh->seat == dbgw_kc_seat().address() || mesh->seat == dbgw_kcmbg_seat().address() ||
           mesh->seat == dbgw_kcmbgscly_seat().address() || mesh->seat == dbgw_kc_cartridge_table().address();
}

// The shift drops 12 fraction bits and rounds down: 6144 gives 1, -6144 gives -2.
s32 whole_units(fx32 v) { return v >> 12; }

}  // namespace

void collision_registry_print() {
    std::printf("[clsnreg] slot owner        id   pos                 flags    cull(+0xb8) yoff(+0xb4) +0x0c\n");
    P32<dBgW>* world = collision_world();
    for (u32 slot = 0; slot < kCollisionWorldSize; ++slot) {
        const dBgW* mesh = world[slot];
        if (!mesh) continue;
        const dActor_c* owner = mesh->owner;
        if (!owner) {
            std::printf("[clsnreg] %2d   (level, owner NULL)\n", int(slot));
        } else {
            std::printf("[clsnreg] %2d   %p %4u (%6d,%6d,%6d) %08x %6d %6d %8d\n", int(slot),
                        static_cast<const void*>(owner), owner->profileId, whole_units(owner->position.x),
                        whole_units(owner->position.y), whole_units(owner->position.z), owner->actorFlags,
                        owner->clipRadius, owner->clipHeightOffset, mesh->cullRange);
        }
        // The cast happens only after the table test; any other mesh leaves the file null and is
        // reported without bounds.
        const KclFile* file = is_kcl_mesh(mesh) ? static_cast<const dBgW_Kc*>(mesh)->GetFileData() : nullptr;
        const KclPosition* first = file ? file->positions.get() : nullptr;
        // The positions' end is taken from where the normals start, which relies on the normals
        // directly following them.
        const auto* end = file ? reinterpret_cast<const KclPosition*>(file->normals.get()) : nullptr;
        if (!first || !end) {
            std::printf("[clsnreg]      (no KCL)\n");
            continue;
        }
        // The byte gap divided by the element size gives the count; a partial element at the end
        // is dropped.
        const long count = (static_cast<long>(reinterpret_cast<std::uintptr_t>(end)) -
                            static_cast<long>(reinterpret_cast<std::uintptr_t>(first))) /
                           static_cast<long>(sizeof(KclPosition));
        // Rejects normals placed at or before the positions and implausibly large gaps, so the
        // loop below does not run over unrelated memory. Exactly 65536 still passes.
        if (count <= 0 || count > 65536) {
            std::printf("[clsnreg]      (KCL %ld?)\n", count);
            continue;
        }
        // Starting from the first vertex, which exists because count is at least 1, keeps the
        // origin out of the bounds unless the mesh reaches it.
        s64 lo[3] = {first->x, first->y, first->z}, hi[3] = {first->x, first->y, first->z};
        for (long i = 0; i < count; ++i) {
            const s64 v[3] = {first[i].x, first[i].y, first[i].z};
            for (int a = 0; a < 3; ++a) {
                if (v[a] < lo[a]) lo[a] = v[a];
                if (v[a] > hi[a]) hi[a] = v[a];
            }
        }
        // A stored value of 640 becomes 640 * 64 / 4096 = 10 units; the 64-bit product keeps large
        // coordinates from overflowing.
        auto units = [](s64 v) { return static_cast<double>(v * 64) / 4096.0; };
        std::printf("[clsnreg]      KCL %ld verts, local world bounds x[%.0f..%.0f] y[%.0f..%.0f] z[%.0f..%.0f]\n",
                    count, units(lo[0]), units(hi[0]), units(lo[1]), units(hi[1]), units(lo[2]), units(hi[2]));
    }
}

void level_survey_print() {
    // The area shown is the Stage's current area (the one entered last).
    std::printf("[area] shown %d, showing:", stage_words().currentArea);
    for (int area = 0; area < 4; ++area) std::printf(" [%d]=%u", area, unsigned(IsAreaShowing(area)));
    std::printf("\n");
    std::printf("[lists] %-9s %d\n", "behaviour", static_cast<int>(list_size(ProcessManager::BehaviorList())));
    std::printf("[lists] %-9s %d\n", "render", static_cast<int>(list_size(ProcessManager::RenderList())));
    std::printf("[lists] %-9s %d\n", "pending", static_cast<int>(list_size(ProcessManager::CreateList())));
    std::printf("[lists] %-9s %d\n", "cleanup", static_cast<int>(list_size(ProcessManager::CleanupList())));
    collision_registry_print();
    const s32 water = stage_words().waterHeight;
    std::printf("[water] level %d (%.1f units)\n", water, water / 4096.0);
    // The actors of each class of the class registry table: a process of
    // another id on the list (a scene, such as the title a hand-over leaves
    // behind) has no actor's position to read.
    bool registered[kProfileTableEntries] = {};
    // An empty name ends the table, and the id check keeps the write inside the array.
    for (const ActorClassRow* row = actor_class_rows(); row && row->name[0]; ++row)
        if (row->id < kProfileTableEntries) registered[row->id] = true;
    // One list walk per registered id, so the output is ordered by id, not by list position.
    for (u32 id = 0; id < kProfileTableEntries; ++id) {
        if (!registered[id]) continue;
        int count = 0;
        u32 n = 0;
        for (ProcessListNode* node = ProcessManager::BehaviorList()->head; node && n < kNodeBound;
             node = node->next, ++n) {
            const fBase_c* owner = node->owner;
            if (!owner || owner->profileId != id) continue;
            // The class name is printed at the first match only, so classes without actors leave
            // no line.
            if (count++ == 0) std::printf("[pos] %-17s", actor_class_name(id));
            const auto* actor = static_cast<const dActor_c*>(owner);
            std::printf(" (%d,%d,%d)", whole_units(actor->position.x), whole_units(actor->position.y),
                        whole_units(actor->position.z));
        }
        if (count) std::printf("  [%d]\n", count);
    }
}

