// The course objects' small tables: a thrown crate's speed and rise by the
// thrower's power, a held crate's offset by the holder's character, the
// crate's collision attributes and the dinosaur egg's wobble directions.
#include "tests/support/demo_set.h"

void demo_tables_course_objects(DemoSet& set) {
    constexpr u32 kWhole = 0x1000;
    // Five throw powers: the stronger the throw, the farther and higher.
    DemoBytes speeds, rises;
    for (u32 power = 0; power < 5; ++power) {
        speeds.u32v((20 + 4 * power) * kWhole);
        rises.u32v((8 + 2 * power) * kWhole);
    }
    set.table("crate.throw_speeds", speeds);
    set.table("crate.throw_rises", rises);
    // One offset per character, in eighths: a little ahead of the hands.
    DemoBytes hold;
    for (u32 character = 0; character < 4; ++character) hold.u32v(0).u32v((40 + 8 * character) * kWhole).u32v(24 * kWhole);
    set.table("crate.hold_offsets", hold);
    // A one-entry attribute table: plain ground.
    set.table("crate.collision_attributes", DemoBytes().u8v('C').u8v('L').u8v('P').u8v('S').u16v(8).u16v(1).u32v(0x0FC0).u32v(0x00FF));
    // Four wobble directions, an x and a z tilt each.
    DemoBytes wobble;
    for (s32 v : {0x400, 0, 0, 0x400, -0x400, 0, 0, -0x400}) wobble.u16v(u32(v));
    set.table("egg.wobble_directions", wobble);
}
