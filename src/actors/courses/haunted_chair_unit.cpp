// The haunted chair's once block: the static initialiser's reference of the
// chair's model. The row (haunted_chair.h) gives the factory and the seat
// builder.
#include "hosting/image_band.h"
#include "src/actors/courses/haunted_chair.h"
#include "src/actors/courses/module_file_refs.h"

namespace {

inline constexpr u16 kFiles[] = {kHauntedChairModelFile};

struct HauntedChairUnit {
    u32 once;
    ModuleFileRefs<1> files;
};
VX_IMAGE_BAND_OBJECT(HauntedChairUnit, vornax_band_haunted_chair_unit, 32);

}  // namespace

u32& haunted_chair_once_flag() { return vornax_band_haunted_chair_unit.once; }

void haunted_chair_unit_init() {
    HauntedChairUnit& m = vornax_band_haunted_chair_unit;
    if (m.once) return;
    m.once = 1;
    module_file_refs_make(m.files, kFiles, 0, 1);
}

SharedFilePtr* haunted_chair_model_file() {
    HauntedChairUnit& m = vornax_band_haunted_chair_unit;
    return m.once ? &m.files.refs[0].ref : nullptr;
}
