// The course-1 object set's platforms' module data: the file references the
// module's static initialiser makes for the looping platform's three
// variants and the sliding platform's seven (a model and a collision file
// each, from the file ids the build's tables give), and each variant's file
// record with its collision attribute table.
#include <cstdio>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/actors/courses/module_file_refs.h"
#include "src/collision/bgw.h"

namespace {

constexpr u32 kLoopingRefs = 2 * kLoopingPlatformVariants, kSlidingRefs = 2 * kSlidingPlatformVariants;

struct Ov015bPlatformFiles {
    ModuleFileRef looping[kLoopingRefs];
    ModuleFileRef sliding[kSlidingRefs];
    BgActorFiles records[kLoopingPlatformVariants + kSlidingPlatformVariants];
    u8 once;  // the static initialiser has run
    u8 loopingBuilt, slidingBuilt, pad;
};
VX_IMAGE_BAND_OBJECT(Ov015bPlatformFiles, vornax_band_ov015b_platform_files, 544);

// The variant's attribute table; null when the build carries none or its
// entries run past its bytes (the mesh's defaults).
const ClpsTable* attributes(DataTable<const u8> t) { return clps_table_in(t.rows, t.count); }

const ClpsTable* looping_attributes(u32 variant) {
    switch (variant) {
        case 0: return attributes(data_table<const u8>("looping_platform.attributes.0"));
        case 1: return attributes(data_table<const u8>("looping_platform.attributes.1"));
        default: return attributes(data_table<const u8>("looping_platform.attributes.2"));
    }
}

const ClpsTable* sliding_attributes(u32 variant) {
    switch (variant) {
        case 0: return attributes(data_table<const u8>("sliding_platform.attributes.0"));
        case 1: return attributes(data_table<const u8>("sliding_platform.attributes.1"));
        case 2: return attributes(data_table<const u8>("sliding_platform.attributes.2"));
        case 3: return attributes(data_table<const u8>("sliding_platform.attributes.3"));
        case 4: return attributes(data_table<const u8>("sliding_platform.attributes.4"));
        case 5: return attributes(data_table<const u8>("sliding_platform.attributes.5"));
        default: return attributes(data_table<const u8>("sliding_platform.attributes.6"));
    }
}

const BgActorFiles* record(BgActorFiles& r, ModuleFileRef* refs, const ClpsTable* clps) {
    r = {&refs[0].ref, &refs[1].ref, clps};
    return &r;
}

}  // namespace

void ov015b_platform_files() {
    Ov015bPlatformFiles& b = vornax_band_ov015b_platform_files;
    if (b.once) return;
    b.once = 1;
    b.loopingBuilt = module_file_refs_build("looping platform", DataKeyFor<void>("looping_platform.file_ids").index,
                                            b.looping, kLoopingRefs) != 0;
    b.slidingBuilt = module_file_refs_build("sliding platform", DataKeyFor<void>("sliding_platform.file_ids").index,
                                            b.sliding, kSlidingRefs) != 0;
}

const BgActorFiles* looping_platform_files(u32 variant) {
    Ov015bPlatformFiles& b = vornax_band_ov015b_platform_files;
    if (!b.loopingBuilt || variant >= kLoopingPlatformVariants) return nullptr;
    return record(b.records[variant], &b.looping[2 * variant], looping_attributes(variant));
}

const BgActorFiles* sliding_platform_files(u32 variant) {
    Ov015bPlatformFiles& b = vornax_band_ov015b_platform_files;
    if (!b.slidingBuilt || variant >= kSlidingPlatformVariants) return nullptr;
    return record(b.records[kLoopingPlatformVariants + variant], &b.sliding[2 * variant], sliding_attributes(variant));
}
