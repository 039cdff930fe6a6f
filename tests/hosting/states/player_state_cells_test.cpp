// The Player's state-cell check: the cartridge's cell table, a full image
// seated with its wrappers, an empty cell reported and counted, and every kind
// of wrong cell ending the run with its line.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hosting/states/player_state_cells.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"

// The state objects of the image and the wrapper map (stand-ins in seams/ until
// the Player's state hosting is built).
namespace {
StateMemberFn g_objects[kPlayerStateObjects][3];
std::vector<PlayerStateWrapper> g_map;
}  // namespace
void* player_state_object_by_index(u32 index) { return index < kPlayerStateObjects ? g_objects[index] : nullptr; }
std::span<const PlayerStateWrapper> player_state_wrapper_map() { return g_map; }

namespace {

// The image as the cartridge fills it, and one wrapper per distinct address.
u32 wrapper_word(u32 address) { return 0x10000000u | (address & 0xFFFFFu); }
void fill_image() {
    std::set<u32> addresses;
    for (u32 i = 0; i < kPlayerStateObjects; ++i)
        for (int c = 0; c < 3; ++c) {
            const u32 rom = player_state_rom_cells()[i][c];
            g_objects[i][c] = {rom, 0};
            if (rom) addresses.insert(rom);
        }
    g_map.clear();
    for (u32 a : addresses) g_map.push_back({a, wrapper_word(a)});
}

TEST(PlayerStateCells, TheCartridgeTableHas185CellsNaming175Functions) {
    std::set<u32> distinct;
    int cells = 0, cleanups = 0;
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        const u32* row = player_state_rom_cells()[i];
        EXPECT_NE(row[0], 0u) << "state " << i << " has an Init";
        EXPECT_NE(row[1], 0u) << "state " << i << " has a Main";
        cleanups += row[2] != 0;
        for (int c = 0; c < 3; ++c)
            if (row[c]) ++cells, distinct.insert(row[c]);
    }
    EXPECT_EQ(cells, 185);
    EXPECT_EQ(distinct.size(), 175u);
    EXPECT_EQ(cleanups, 29);
    const u32* hang = player_state_rom_cells()[0];
    EXPECT_EQ(hang[0], 0x020d0c54u);
    EXPECT_EQ(hang[1], 0x020d0a44u);
    EXPECT_EQ(hang[2], 0x020d092cu);
    const u32* inert = player_state_rom_cells()[69];
    EXPECT_EQ(inert[0], 0x020cac30u);
    EXPECT_EQ(inert[2], 0x020cac20u);
    EXPECT_EQ(player_state_rom_cells()[77][2], 0u) << "ST_POLE_JUMP has no Cleanup";
}

TEST(PlayerStateCells, AFullImageGetsItsWrappersOnceAndSaysNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fill_image();
        StderrCapture err;
        player_state_cells_check();
        int wrong = 0;
        for (u32 i = 0; i < kPlayerStateObjects; ++i)
            for (int k = 0; k < 3; ++k) {
                const u32 rom = player_state_rom_cells()[i][k];
                wrong += g_objects[i][k].function != (rom ? wrapper_word(rom) : 0u);
            }
        c.eq(wrong, 0, "cells that do not hold their wrapper");
        g_objects[3][1] = {player_state_rom_cells()[3][1], 0};
        player_state_cells_check();
        c.eq_hex(g_objects[3][1].function, player_state_rom_cells()[3][1], "a second check does nothing");
        c.eq(err.text(), std::string(), "no line");
    });
}

TEST(PlayerStateCells, AnEmptyCellWhereTheCartridgeHasOneIsReportedAndCounted) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fill_image();
        g_objects[5][2] = {0, 0};
        StderrCapture err;
        player_state_cells_check();
        c.eq(err.text(),
             std::string("[pmf3] Player state object 5 cell 2: the ROM fills it with 020d6084, the sinit left it null "
                         "here; left null\n"),
             "the one line");
        c.eq(g_objects[5][2].function, 0u, "the cell stays empty");
        c.eq_hex(g_objects[5][0].function, wrapper_word(0x020d62f8), "the object's other cells are seated");
    });
}

TEST(PlayerStateCells, AWrongCellEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string line;
    };
    const Case cases[] = {
        {"another address", [] { g_objects[7][0] = {0x020d9b6c, 0}; },
         "FATAL: Player state object 7 cell 0 holds 020d9b6c/0, the ROM's table says 020d9b68/0 -- WRONG BYTES\n"},
        {"an adjustment", [] { g_objects[7][1].adjustment = 2; },
         "FATAL: Player state object 7 cell 1 holds 020d966c/2, the ROM's table says 020d966c/0 -- WRONG BYTES\n"},
        {"an address with no wrapper",
         [] {
             for (PlayerStateWrapper& w : g_map)
                 if (w.address == 0x020d9654) w.wrapper = 0;
         },
         "FATAL: Player state object 7 cell 2 holds 020d9654/0, the ROM's table says 020d9654/0 -- WRONG BYTES\n"},
        {"an address the map lacks", [] { std::erase_if(g_map, [](auto& w) { return w.address == 0x020d08b0; }); },
         "FATAL: Player state object 1 cell 0 holds 020d08b0/0, the ROM's table says 020d08b0/0 -- WRONG BYTES\n"},
        {"a filled cell where the cartridge has none", [] { g_objects[1][2] = {0x020d0824, 0}; },
         "FATAL: Player state object 1 cell 2 holds 020d0824/0, the ROM's table says 00000000/0 -- WRONG BYTES\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                fill_image();
                c.spoil();
                player_state_cells_check();
            },
            whole_line(c.line));
    }
}

}  // namespace
