// The volcano interior's and the desert course's object modules: the profile
// records of the squasher (84), the pyramid top (85), its tag (86) and the
// flamethrower (an id of this cartridge's own, volcano_desert.h), the two
// meshes' files at the handles the modules name them by (a made-up model and
// collision mesh each) with their collision attribute tables, and the
// flamethrower's segment lengths, sizes and scales.
#include "tests/support/demo/volcano_desert.h"

#include "tests/support/demo_set.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr u32 kWhole = 0x1000;

// An actor record: factory (the registry writes it), class id, render
// priority, actor flags, then the clip box (height offset, radius, far and
// near distances).
DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

// A one-entry attribute table: plain ground.
DemoBytes plain_ground() {
    return DemoBytes().u8v('C').u8v('L').u8v('P').u8v('S').u16v(8).u16v(1).u32v(0x0FC0).u32v(0x00FF);
}

}  // namespace

void demo_tables_volcano_desert(DemoSet& set) {
    set.common("g_profile_SQUASHER", actor_record(84, 0x40, 0, 600 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_PYRAMID_TOP", actor_record(85, 0x40, 0, 400 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_PYRAMID_TAG", actor_record(86, 0x40, 0, 200 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_FLAMETHROWER", actor_record(kDemoFlamethrowerId, 0x40, 0, 800 * kWhole, 0x1000 * kWhole));

    const std::vector<u8> mesh = kcl_fixture::build(kcl_fixture::test_scene());
    set.file("demo/volcano/squasher.bmd", synthetic_model::bmd(), 1558);
    set.file("demo/volcano/squasher.kcl", mesh, 1559);
    set.file("demo/desert/pyramid_top.bmd", synthetic_model::bmd(), 1501);
    set.file("demo/desert/pyramid_top.kcl", mesh, 1502);
    set.table("squasher.attributes", plain_ground());
    set.table("pyramid_top.attributes", plain_ground());

    // A jet of twelve segments: a longer first one out of the nozzle, the
    // flames growing along it.
    DemoBytes lengths, sizes, scales;
    for (u32 i = 0; i < 12; ++i) {
        lengths.u32v((i == 0 ? 60 : 45) * kWhole);
        sizes.u16v(kWhole + i * 0x100);
        scales.u16v(kWhole - i * 0x80);
    }
    set.table("flamethrower.segment_lengths", lengths);
    set.table("flamethrower.segment_sizes", sizes);
    set.table("flamethrower.segment_scales", scales);
}
