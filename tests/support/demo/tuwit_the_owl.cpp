// The fortress course's owl on the demo cartridge: its model and its three
// animations at the handles its module names them by (the wing flap of 20
// frames, the glide and the hover), its hit cylinder's offset, the heights a
// carried player rises to and the game modes' flag bytes (only the adventure
// lets it carry a player).
#include "tests/support/demo_set.h"
#include "tests/support/synthetic_model.h"

void demo_tables_tuwit_the_owl(DemoSet& set) {
    constexpr u32 kWhole = 0x1000;
    set.file("demo/tuwit_the_owl/model.bmd", synthetic_model::bmd(), 971);
    set.file("demo/tuwit_the_owl/flap.bca", synthetic_model::bca(20, 0x400, 0, 0x40), 972);
    set.file("demo/tuwit_the_owl/glide.bca", synthetic_model::bca(30, 0x100, 0, 0x20), 973);
    set.file("demo/tuwit_the_owl/hover.bca", synthetic_model::bca(16, 0x200, 0, 0x40), 974);
    set.table("tuwit.cylinder_offset", DemoBytes().u32v(0).u32v(u32(-60 * s32(kWhole))).u32v(0));
    set.table("tuwit.carry_limits", DemoBytes().u32v(1200 * kWhole).u32v(1600 * kWhole));
    set.table("tuwit.mode_flags", DemoBytes().u8v(0x04).u8v(0x00).u8v(0x00).u8v(0x00));
}
