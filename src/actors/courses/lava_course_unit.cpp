// The lava course module's once block (ov022), its file references and the
// volcano rock's state seat. The rows (lava_course.h) give the factories and
// seat builders.
#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "hosting/units/unit_state_writes.h"
#include "src/actors/courses/lava_course.h"
#include "src/actors/courses/module_file_refs.h"

namespace {

constexpr int kModule = 22;

struct LavaCourseModule {
    u32 once;
    ModuleFileRefs<kOv022FileCount> files;
};
VX_IMAGE_BAND_OBJECT(LavaCourseModule, vornax_band_lava_course_module, 176);

// The module's routine table of the rock's one row: fly enter, fly tick (the
// rock is not built yet: both run its idle routine).
StateEntry* const kVolcanoFireRoutines[2 * kVolcanoFireStates] = {&idle_cell<daObj_volcanoCannon_c_row, 0>,
                                                                   &idle_cell<daObj_volcanoCannon_c_row, 1>};

}  // namespace

u32& ov022_once_flag() { return vornax_band_lava_course_module.once; }

void ov022_unit_init() {
    LavaCourseModule& m = vornax_band_lava_course_module;
    if (m.once) return;
    m.once = 1;
    module_check_and_relink(kModule);
    for (u32 first = 0; first < kOv022FileCount; first += 2) module_file_refs_make(m.files, kOv022Files, first, 2);
}

SharedFilePtr* ov022_file(u16 file) {
    LavaCourseModule& m = vornax_band_lava_course_module;
    return m.once ? module_file_ref(m.files, kOv022Files, file) : nullptr;
}

void volcano_fire_state_seat(StateTable<ActorState>& table) {
    state_write_image_or_host<"volcano_fire.states">(table, kVolcanoFireRoutines);
}
