// The 18-slot tables of the scene classes whose seats fill them from the
// cartridge's words and whose tables no symbol of the game names: the boot
// scene, download play and the minigame menu. And the game over scene's letters and rows: eight
// letters, four sliding in from the left and four from the right onto two
// words across the top screen, and the two menu rows of the lower screen. A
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

// The game over letters: left 40 + 24 i for the first
// word and 144 + 24 (i - 4) for the second, each starting 160 pixels off its
// side (a multiple of the 12-pixel step or not, the slide clamps on arrival).
constexpr s16 kLetterTarget[8] = {40, 64, 88, 112, 144, 168, 192, 216};
constexpr s16 kLetterRun = 160;

void game_over_tables(DemoSet& set) {
    DemoBytes start, target, rows;
    for (int i = 0; i < 8; ++i) {
        const s16 from = static_cast<s16>(i < 4 ? kLetterTarget[i] - kLetterRun : kLetterTarget[i] + kLetterRun);
        start.u16v(static_cast<u16>(from));
        target.u16v(static_cast<u16>(kLetterTarget[i]));
    }
    // Rows 0 and 1 at tile rows 7 and 13: the touch bands y 56-87 and 104-135.
    rows.u16v(7 * 32).u16v(13 * 32);
    set.table("game_over.letter_start_x", start);
    set.table("game_over.letter_target_x", target);
    set.table("game_over.row_offsets", rows);
    // The letters' sprite table is a main-program object of pointer words,
    // which no relink reaches: the demo's letters slide unseen.
}

}  // namespace

void demo_tables_scenes(DemoSet& set) {
    set.table("scenes.tables.boot", scene_table(0x02150000, {0, 6, 9, 12, 16, 17}));
    set.table("scenes.tables.download_play", scene_table(0x02150100, {0, 3, 6, 9, 12, 16, 17}));
    set.table("scenes.tables.minigame_menu", scene_table(0x020C1000, {0, 3, 6, 9, 12, 16, 17}));
    game_over_tables(set);
}
