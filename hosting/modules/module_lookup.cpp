// Finding a module of this build's tables: a symbol's home by name or by its
// cartridge address, and the module's check and relink run together as every
// once block runs them.
#include <cstring>

#include "hosting/modules/module_data.h"

namespace {
const ModuleData* module_of(int number) {
    const ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].module == number) return &set.modules[i];
    return nullptr;
}
}  // namespace

u8* module_symbol_home(int module, const char* name) {
    const ModuleData* m = module_of(module);
    if (!m) return nullptr;
    for (u32 r = 0; r < m->row_count; ++r)
        if (std::strcmp(m->rows[r].name, name) == 0) return m->rows[r].home;
    return nullptr;
}

u8* module_address_home(int module, u32 address, u32 length) {
    const ModuleData* m = module_of(module);
    if (!m) return nullptr;
    for (u32 r = 0; r < m->row_count; ++r) {
        const ModuleDataRow& row = m->rows[r];
        if (!row.home || address < row.address) continue;
        const u32 offset = address - row.address;
        if (offset <= row.size && length <= row.size - offset) return row.home + offset;
    }
    return nullptr;
}

void module_check_and_relink(int module) {
    const ModuleData* m = module_of(module);
    if (!m) return;
    if (m->check) m->check();
    if (m->relink) m->relink();
}

// Overlay 1's part of the image (the sprite tables among it) after the
// applier's fill: its layout check, then its relink.
void Ov001_FillAndRelink() { module_check_and_relink(1); }
