// The water-city module's once block and its file references: the module's
// data is checked and relinked, then its eight static initialisers make one
// shared file reference for each of the module's files, each with its
// release on the game's destructor chain. The once flag and the references
// are words of the image, so a savestate carries them. And the module's data
// by profile, from the game's data by key.
#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "src/collision/bgw.h"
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

const ClpsTable* water_city_attributes(u16 profile) {
    DataTable<const u8> t = {nullptr, 0};
    switch (profile) {
        case kProfileTidWater: t = data_table<const u8>("water_city.water.attributes"); break;
        case kProfileArrowLift: t = data_table<const u8>("water_city.arrow_lift.attributes"); break;
        case kProfileCageLift: t = data_table<const u8>("water_city.cage_lift.attributes"); break;
        case kProfileSwitchPlank: t = data_table<const u8>("water_city.plank.attributes"); break;
        default: break;
    }
    return clps_table_in(t.rows, t.count);
}

const BgActorFiles* water_city_platform_files(u16 profile) {
    switch (profile) {
        case kProfileFloatSquare: return data_binding<const BgActorFiles>("water_city.float_square.files");
        case kProfileFloatRectangle: return data_binding<const BgActorFiles>("water_city.float_rectangle.files");
        case kProfileRotatingPlatformTid: return data_binding<const BgActorFiles>("water_city.rotating_platform.files");
        default: return nullptr;
    }
}

// Every key's least size is the class's whole table (31 or 32 words).
u32* water_city_class_table(u16 profile) {
    switch (profile) {
        case kProfileArrowLift: return data_binding<u32>("water_city.arrow_lift.class_table");
        case kProfileWaterDiamond: return data_binding<u32>("water_city.diamond.class_table");
        case kProfileSwitchPlank: return data_binding<u32>("water_city.plank.class_table");
        case kProfileCageLift: return data_binding<u32>("water_city.cage_lift.class_table");
        case kProfileTidWater: return data_binding<u32>("water_city.water.class_table");
        case kProfileFloatSquare: return data_binding<u32>("water_city.float_square.class_table");
        case kProfileFloatRectangle: return data_binding<u32>("water_city.float_rectangle.class_table");
        case kProfileRotatingPlatformTid: return data_binding<u32>("water_city.rotating_platform.class_table");
        default: return nullptr;
    }
}
