// The 18-slot tables of the scene classes whose seats fill them from the
// cartridge's words and whose tables no symbol of the game names: the boot
// scene and download play. A
// slot the class takes from the scene base holds the console address of the
// base's shared body (the scene-fill address table knows it); a slot of the
// class's own holds a made-up address of the class's own method, which the
// seat replaces.
#include <initializer_list>

#include "tests/support/demo_set.h"

namespace {

// The console address of the scene base's body of each slot the classes
// share (0: the class's own slot).
constexpr u32 kBaseBody[18] = {0,          0x02043BF0, 0x0202E398, 0x0202E3A4, 0x0202E3C8, 0x0202E3D4,
                               0,          0x02043C80, 0x02043494, 0,          0x0204349C, 0x0204357C,
                               0,          0x0202E5D0, 0x0202E5F0, 0x0202E62C, 0,          0};

DemoBytes scene_table(u32 own_methods, std::initializer_list<int> own) {
    DemoBytes t;
    for (int slot = 0; slot < 18; ++slot) {
        bool mine = false;
        for (int k : own) mine = mine || k == slot;
        t.u32v(mine ? own_methods + 4 * static_cast<u32>(slot) : kBaseBody[slot]);
    }
    return t;
}

}  // namespace

void demo_tables_scenes(DemoSet& set) {
    set.table("scenes.tables.boot", scene_table(0x02150000, {0, 6, 9, 12, 16, 17}));
    set.table("scenes.tables.download_play", scene_table(0x02150100, {0, 3, 6, 9, 12, 16, 17}));
}
