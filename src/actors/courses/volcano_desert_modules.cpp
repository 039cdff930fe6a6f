/*
 * Builds the model and collision file references of two course modules and hands them out by file
 * number. Each module's init function goes through set_up, which does its work once, and
 * volcano_desert_file returns null until that has happened. The attribute getters read their
 * tables from the game data and do not depend on the set-up.
 */
#include "src/actors/courses/volcano_desert_modules.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"

namespace {

constexpr int kVolcanoModule = 23, kDesertModule = 24;

// Slot 0 is the model and slot 1 the collision file; each exit node belongs to the reference with
// the same index.
struct ModuleFiles {
    SharedFilePtr refs[2];
    GlobalDestructorNode exits[2];
    u8 once;  // set when the module's set-up has run
    u8 pad[3];
};
struct VolcanoDesertModules {
    ModuleFiles volcano;  // ov023
    ModuleFiles desert;   // ov024
};
VX_IMAGE_BAND_OBJECT(VolcanoDesertModules, vornax_band_volcano_desert_modules, 96);

void set_up(ModuleFiles& m, int module, u16 model, u16 kcl) {
    if (m.once) return;
    // Set before the work starts, so a repeated call returns at once and cannot build the
    // references twice.
    m.once = 1;
    module_check_and_relink(module);
    static_file_ref_build(&m.refs[0], model, &m.exits[0]);
    static_file_ref_build(&m.refs[1], kcl, &m.exits[1]);
}

}  // namespace

void ov023_unit_init() {
    set_up(vornax_band_volcano_desert_modules.volcano, kVolcanoModule, kSquasherModelFile, kSquasherKclFile);
}

void ov024_unit_init() {
    set_up(vornax_band_volcano_desert_modules.desert, kDesertModule, kPyramidTopModelFile, kPyramidTopKclFile);
}

SharedFilePtr* volcano_desert_file(u16 handle) {
    VolcanoDesertModules& b = vornax_band_volcano_desert_modules;
    ModuleFiles* m = nullptr;
    u32 i = 0;
    // Picks the module and slot only; the once flag is checked at the end, for whichever module
    // was chosen.
    switch (handle) {
        case kSquasherModelFile: m = &b.volcano; break;
        case kSquasherKclFile: m = &b.volcano, i = 1; break;
        case kPyramidTopModelFile: m = &b.desert; break;
        case kPyramidTopKclFile: m = &b.desert, i = 1; break;
        default: return nullptr;
    }
    return m->once ? &m->refs[i] : nullptr;
}

const ClpsTable* squasher_attributes() {
    const DataTable<const u8> t = data_table<const u8>("squasher.attributes");
    return clps_table_in(t.rows, t.count);
}

const ClpsTable* pyramid_top_attributes() {
    const DataTable<const u8> t = data_table<const u8>("pyramid_top.attributes");
    return clps_table_in(t.rows, t.count);
}
