// The controller update's tables: the key map of each control mode (the
// logical button word of every raw key bit) and the d-pad angle of each set of
// direction bits.
#include "tests/support/demo_set.h"

void demo_tables_controls(DemoSet& set) {
    // Raw key bits: 0 A, 1 B, 2 select, 3 start, 4 right, 5 left, 6 up, 7 down,
    // 8 R, 9 L, 10 X, 11 Y. Logical words: 0x1 attack, 0x2 jump, 0x400 crouch,
    // 0x800 run; the rest pass through as the console's own bits. A attacks
    // and B jumps, as the host's input mapping puts its attack and jump
    // actions on A and B.
    const u16 modes[3][16] = {
        {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0400, 0x0200, 0x0800, 0x0800},
        {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0400, 0x0800, 0x0800},
        {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0400, 0x0200, 0x0001, 0x0800},
    };
    DemoBytes maps;
    for (const auto& mode : modes)
        for (u16 word : mode) maps.u16v(word);
    set.table("controls.key_maps", maps);
    // Direction bits (right 1, left 2, up 4, down 8): angle 0 points down the
    // screen, a quarter turn (0x4000) to the right.
    const u16 angles[16] = {0, 0x4000, 0xC000, 0, 0x8000, 0x6000, 0xA000, 0, 0, 0x2000, 0xE000, 0, 0, 0, 0, 0};
    DemoBytes table;
    for (u16 a : angles) table.u16v(a);
    set.table("controls.dpad_angles", table);
}
