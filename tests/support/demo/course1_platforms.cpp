// The course-1 object set's two platforms (the profile records are the
// course's and course_units.cpp's): the looping platform's three loops (a
// wheel of ten points, 70.0 across and 200.0 high, that stays within 160.0 of
// its sound copy), speeds and shadow sizes, the sliding platform's run
// lengths and headings, one made-up model and collision mesh that every
// variant names (two handles of their own), and a plain attribute table each.
#include <cmath>

#include "tests/support/demo_set.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr u32 kWhole = 0x1000;
constexpr int kModelHandle = 1520, kMeshHandle = 1521;

DemoBytes plain_ground() {
    return DemoBytes().u8v('C').u8v('L').u8v('P').u8v('S').u16v(8).u16v(1).u32v(0x0FC0).u32v(0x00FF);
}

DemoBytes file_pairs(u32 variants) {
    DemoBytes b;
    for (u32 i = 0; i < variants; ++i) b.u16v(kModelHandle).u16v(kMeshHandle);
    return b;
}

u32 fx(double units) { return u32(s32(std::lround(units * kWhole))); }

}  // namespace

void demo_tables_course1_platforms(DemoSet& set) {
    set.file("demo/course1/platform.bmd", synthetic_model::bmd(), kModelHandle);
    set.file("demo/course1/platform.kcl", kcl_fixture::build(kcl_fixture::test_scene()), kMeshHandle);

    set.table("looping_platform.file_ids", file_pairs(3));
    set.table("looping_platform.attributes.0", plain_ground());
    set.table("looping_platform.attributes.1", plain_ground());
    set.table("looping_platform.attributes.2", plain_ground());
    DemoBytes points;
    for (u32 variant = 0; variant < 3; ++variant)
        for (u32 i = 0; i < 10; ++i) {
            const double a = 2 * M_PI * i / 10;
            points.u32v(0).u32v(fx(100 - 100 * std::cos(a))).u32v(fx(35 * std::sin(a)));
        }
    set.table("looping_platform.loop_points", points);
    set.table("looping_platform.speeds", DemoBytes().u32v(fx(4)).u32v(fx(5)).u32v(fx(3)));
    DemoBytes shadows;
    for (u32 variant = 0; variant < 3; ++variant) shadows.u32v(fx(400)).u32v(fx(20)).u32v(fx(200)).u32v(fx(60));
    set.table("looping_platform.shadow_sizes", shadows);

    set.table("sliding_platform.file_ids", file_pairs(7));
    const char* const attributes[7] = {"sliding_platform.attributes.0", "sliding_platform.attributes.1",
                                       "sliding_platform.attributes.2", "sliding_platform.attributes.3",
                                       "sliding_platform.attributes.4", "sliding_platform.attributes.5",
                                       "sliding_platform.attributes.6"};
    for (const char* key : attributes) set.table(key, plain_ground());
    DemoBytes runs, headings;
    for (u32 v = 0; v < 7; ++v) {
        runs.u16v(40 + 10 * v);
        headings.u16v(0x2000 * v);
    }
    set.table("sliding_platform.run_lengths", runs);
    set.table("sliding_platform.heading_offsets", headings);
}
