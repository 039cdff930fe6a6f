// The cutscene's pointer-free tables: the animation-set table, the flights'
// points and the three places cast 25 is drawn at.
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kWhole = 0x1000;

DemoBytes& vec3(DemoBytes& b, s32 x, s32 y, s32 z) {
    return b.u32v(u32(x) * kWhole).u32v(u32(y) * kWhole).u32v(u32(z) * kWhole);
}

}  // namespace

void demo_tables_cutscene(DemoSet& set) {
    // Four entries {animation, texture animation, loop, next}: a looping
    // idle, a play-once turn that returns to the idle, a looping walk with its
    // texture animation, and a play-once end that holds.
    DemoBytes sets;
    sets.u8v(0).u8v(0xFF).u8v(1).u8v(0xFF);
    sets.u8v(1).u8v(0xFF).u8v(0).u8v(0);
    sets.u8v(2).u8v(0).u8v(1).u8v(0xFF);
    sets.u8v(3).u8v(0xFF).u8v(0).u8v(0xFF);
    set.table("cutscene.anim_sets", sets);
    // The circle's centre and offset, the fly-by's start vector and the
    // camera-space steering target.
    DemoBytes flights;
    vec3(flights, 0, 600, 0);
    vec3(flights, 1200, 0, 0);
    vec3(flights, -40, 8, 30);
    vec3(flights, 0, 0, -500);
    set.table("cutscene.flight_points", flights);
    // Cast 25 in a row before the camera.
    DemoBytes points;
    vec3(points, -100, 0, -400);
    vec3(points, 0, 0, -400);
    vec3(points, 100, 0, -400);
    set.table("cutscene.cast_25.points", points);
}
