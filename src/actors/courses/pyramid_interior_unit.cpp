// The pyramid interior's second unit (ov025): its once block and file
// references. The rows (pyramid_interior.h) give the factories and seat
// builders.
#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "src/actors/courses/module_file_refs.h"
#include "src/actors/courses/pyramid_interior.h"

namespace {

constexpr int kModule = 25;

struct PyramidInteriorUnit {
    u32 once;
    ModuleFileRefs<kOv025bFileCount> files;
};
VX_IMAGE_BAND_OBJECT(PyramidInteriorUnit, vornax_band_pyramid_interior_unit, 96);

}  // namespace

u32& ov025b_once_flag() { return vornax_band_pyramid_interior_unit.once; }

void ov025b_unit_init() {
    PyramidInteriorUnit& m = vornax_band_pyramid_interior_unit;
    if (m.once) return;
    m.once = 1;
    module_check_and_relink(kModule);
    // The block's pair, then the wheel's.
    module_file_refs_make(m.files, kOv025bFiles, 0, 2);
    module_file_refs_make(m.files, kOv025bFiles, 2, 2);
}

SharedFilePtr* ov025b_file(u16 file) {
    PyramidInteriorUnit& m = vornax_band_pyramid_interior_unit;
    return m.once ? module_file_ref(m.files, kOv025bFiles, file) : nullptr;
}
