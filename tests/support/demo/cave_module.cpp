// The cave object module's masked shooter (236) and diving bat (237): their
// profile records, their files at the numbers the module's initialisers name
// them by (the shooter's shoot animation 30 frames long, so that its volley
// starts on frame 15; the bat's fly animation 32 frames, over its three wing
// beats), the module's 19 state cells with the cartridge's own word of each
// (the lake creature's three at the end), the two live tables the module
// copies the seated cells into, and the shooter's muzzle bone.
#include <vector>

#include "tests/support/demo_set.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr u32 kWhole = 0x1000;

DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

}  // namespace

void demo_tables_cave_module(DemoSet& set) {
    set.common("g_profile_MASKLET", actor_record(236, 0x60, 60 * kWhole, 200 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_DUSKFLAP", actor_record(237, 0x60, 20 * kWhole, 100 * kWhole, 0x1000 * kWhole));

    set.file("demo/masklet/model.bmd", synthetic_model::bmd(), 1069);
    set.file("demo/masklet/mask.bmd", synthetic_model::bmd(), 1071);
    set.file("demo/masklet/fly.bca", synthetic_model::bca(16, 0x200, 0, 0x40), 1072);
    set.file("demo/masklet/shoot.bca", synthetic_model::bca(30, 0x100, 0, 0x20), 1070);
    set.file("demo/duskflap/fly.bmd", synthetic_model::bmd(), 664);
    set.file("demo/duskflap/hang.bmd", synthetic_model::bmd(), 667);
    set.file("demo/duskflap/fly.bca", synthetic_model::bca(32, 0x200, 0, 0x40), 665);
    set.file("demo/duskflap/hang.bca", synthetic_model::bca(8, 0x100, 0, 0x20), 666);

    // The 19 cells, each holding its cartridge word with adjustment 0.
    DemoBytes cells, words;
    for (u32 i = 0; i < 19; ++i) {
        const u32 word = 0x0211E000 + 0x40 * i;
        cells.u32v(word).u32v(0);
        words.u32v(word);
    }
    set.table("cave.state_cells", cells);
    set.table("cave.state_words", words);
    set.table("masklet.states", DemoBytes().zeros(4 * 16));
    set.table("duskflap.states", DemoBytes().zeros(4 * 16));
    // The body's second bone is the muzzle.
    set.table("masklet.muzzle_joint", DemoBytes().u32v(1));
}
