// The camera's mode records and fixed values of the game's data: the 33
// records of the camera-mode table, the kept mode record, the fixed view
// offsets, the up vectors, the projection scale, the pause view's
// rectangles, the mode-22 and mode-26 rows, the scope and turn sprites, the
// script commands' work vectors and the offset vectors. Lengths in 20.12
// units (4096 one unit).
#include "tests/support/demo_set.h"

namespace {

constexpr s32 U = 4096;

void vec(DemoBytes& b, s32 x, s32 y, s32 z) { b.u32v(u32(x)).u32v(u32(y)).u32v(u32(z)); }

// The camera-mode table's place in the main program (three runs of records
// from record 0, 10 and 24), and its records.
constexpr u64 kCameraModeTable = 0x86FCC;
constexpr u32 kCameraModes = 33;

// One mode record: turns behind above speed 12 and distance 6; the eye
// between a fifth and two thirds of the distance up; the look-at point 120 up
// and 60 ahead, dropping below a gap of 200; kept 500 to 900 away; a
// field-of-view half-angle of 0x1800; no flags.
DemoBytes mode_record() {
    DemoBytes b;
    for (s32 w : {12 * U, 6 * U, U / 5, 2 * U / 3, 120 * U, 60 * U, 200 * U, 500 * U, 900 * U}) b.u32v(u32(w));
    return b.u16v(0x1800).u16v(0);
}

}  // namespace

void demo_tables_level_camera(DemoSet& set) {
    // Every record the same follow: the course names no special mode.
    DemoBytes modes;
    for (u32 m = 0; m < kCameraModes; ++m) modes.append(mode_record());
    set.patch("arm9", kCameraModeTable, modes);

    // The kept mode: turns behind above speed 8 and distance 4; the eye
    // between a quarter and three quarters of the distance up; the look-at
    // point 100 up and 50 ahead, dropping below a gap of 150; 600 to 1200
    // away; a field of view of 0x1C00 half-angle; no flags.
    DemoBytes kept;
    for (s32 w : {8 * U, 4 * U, U / 4, 3 * U / 4, 100 * U, 50 * U, 150 * U, 1200 * U, 600 * U}) kept.u32v(u32(w));
    kept.u16v(0x1C00).u16v(0);
    set.table("camera.kept_mode", kept);

    DemoBytes views;
    vec(views, 0, 150 * U, -400 * U);  // behind
    vec(views, 0, 150 * U, 400 * U);   // front
    vec(views, 0, 100 * U, -300 * U);  // looking at an exit
    vec(views, 0, 200 * U, -500 * U);  // pivoting behind
    set.table("camera.view_offsets", views);
    DemoBytes up;
    vec(up, 0, U, 0);
    vec(up, 0, 0, U);
    set.table("camera.up_vectors", up);
    set.table("camera.projection_scale", DemoBytes().u32v(U));
    // Levels 6 and 21: the pause view keeps its eye within 4096 units.
    DemoBytes rects;
    for (int r = 0; r < 2; ++r)
        for (s32 w : {-4096 * U, -4096 * U, 4096 * U, 4096 * U}) rects.u32v(u32(w));
    set.table("camera.pause_rects", rects);
    DemoBytes turns;
    for (s32 w : {1000 * U, U / 2, 1500 * U, 3 * U / 8}) turns.u32v(u32(w));
    set.table("camera.turn_table", turns);
    // Three mode-26 rows: factor, least and greatest distance.
    DemoBytes pivots;
    for (s32 r = 1; r <= 3; ++r) vec(pivots, r * U / 4, 300 * r * U, 800 * r * U);
    set.table("camera.pivot_table", pivots);
    // One OAM entry each: the scope (a 64x64 sprite), the left and right hints.
    set.table("camera.sprites.scope", DemoBytes().u32v(0xC000C000u).u32v(0xFFFF0200u));
    set.table("camera.sprites.turn", DemoBytes().u32v(0x40004000u).u32v(0xFFFF0240u).u32v(0x50004000u).u32v(0xFFFF0248u));
    DemoBytes work;
    vec(work, 0, 0, 0);
    vec(work, 0, 200 * U, 0);
    set.table("camera.script_work", work);
    // The lead, placement-eye and follow-eye offsets (the camera rewrites
    // their third words).
    DemoBytes offsets;
    vec(offsets, 0, 0, 100 * U);
    vec(offsets, 0, 150 * U, -500 * U);
    vec(offsets, 0, 120 * U, -450 * U);
    set.table("camera.offset_vectors", offsets);
}
