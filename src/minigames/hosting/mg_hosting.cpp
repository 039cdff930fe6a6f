/*
 * Finds a class's slot table in the game data, builds on the heap a scene object that points at
 * such a table, and holds the no-op counters the first block's games share.
 */
#include "src/minigames/hosting/mg_hosting.h"

#include <new>

#include "platform/env.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/hosting/mg_host_block.h"

namespace {

constexpr MgTableRef kFramework = {DataKeyFor<void>("mg.tables.framework").index, 36, "dScMgBase_c"};
MgNoopCounters g_first_block_noops;

}  // namespace

u32* mg_table_words(const MgTableRef& table) {
    const DataBound& b = data_bound(table.key);
    // A word is four bytes, so a table of 36 words needs at least 144 bound bytes.
    return b.home && b.size >= 4 * table.words ? reinterpret_cast<u32*>(b.home) : nullptr;
}

const MgTableRef& mg_framework_table() { return kFramework; }

dScMgBase_c* mg_scene_new(u32 size, const u32* class_table) {
    const u32* framework = mg_table_words(kFramework);
    if (!framework || !class_table || size < sizeof(dScMgBase_c)) return nullptr;
    void* block = Memory::operator_new(size);
    if (!block) return nullptr;
    auto* scene = static_cast<dScMgBase_c*>(static_cast<dScene_c*>(new (block) dScene_c));
    // Construct runs before the class table's address goes into the object's first word, so the
    // class's table is the one left there.
    scene->Construct(*reinterpret_cast<const MgBaseSeat*>(framework));
    *reinterpret_cast<u32*>(scene) = p32_narrow(class_table);
    return scene;
}

namespace mg_block {

MgNoopCounters& first_block_noops() { return g_first_block_noops; }

bool switched_off(const char* name) {
    const char* v = env_get(name);
    // Only a leading '0' switches off; an unset or empty variable leaves the thing on.
    return v && v[0] == '0';
}

}  // namespace mg_block
