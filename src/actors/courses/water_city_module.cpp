// The water-city module's once block and its file references: the module's
// data is checked and relinked, then its eight static initialisers make one
// shared file reference for each of the module's files, each with its
// release on the game's destructor chain. The once flag and the references
// are words of the image, so a savestate carries them.
#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "src/actors/castle/clock.h"
#include "src/actors/courses/water_city.h"
#include "src/files/shared_file.h"

namespace {

constexpr int kModule = 29;

struct WaterCityModule {
    u32 once;
    SharedFilePtr files[kWaterCityFileCount];
    GlobalDestructorNode exits[kWaterCityFileCount];
};
VX_IMAGE_BAND_OBJECT(WaterCityModule, vornax_band_water_city_module, 320);

// One static initialiser: the references of its files, first to last.
template <u32 First, u32 Count> void make_references() {
    static_assert(First + Count <= kWaterCityFileCount);
    for (u32 i = First; i < First + Count; ++i)
        static_file_ref_build(&vornax_band_water_city_module.files[i], kWaterCityFiles[i],
                              &vornax_band_water_city_module.exits[i]);
}

// The eight, in the module's order: the water, a floating platform, the arrow
// lift, the diamond, the plank, the cage lift, and the two further pairs.
void (*const kStaticInitialisers[8])() = {
    &make_references<0, 2>, &make_references<2, 2>,  &make_references<4, 2>,  &make_references<6, 1>,
    &make_references<7, 2>, &make_references<9, 2>, &make_references<11, 2>, &make_references<13, 2>,
};

}  // namespace

u32& ov029_once_flag() { return vornax_band_water_city_module.once; }

void ov029_unit_init() {
    if (vornax_band_water_city_module.once) return;
    vornax_band_water_city_module.once = 1;
    module_check_and_relink(kModule);
    for (void (*init)() : kStaticInitialisers) init();
}

SharedFilePtr* water_city_file(u16 handle) {
    for (u32 i = 0; i < kWaterCityFileCount; ++i)
        if (kWaterCityFiles[i] == handle) return &vornax_band_water_city_module.files[i];
    return nullptr;
}

u32 water_city_entry_setting() {
    const u8 mode = clock_course_entry_mode();
    return mode > 2 ? 2 : mode;
}
