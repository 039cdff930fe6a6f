// The Player's state-cell check over a synthetic cell table: accepted cells,
// an empty cell where the table is empty too, an empty cell where it is not
// (reported and counted), every kind of wrong cell and a count that does not
// add up ending the run with its line; and the game's own table and map.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hosting/states/player_state_cells.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"

namespace {

// Four state objects: the synthetic cartridge table, the image's cells as the
// fill leaves them and one wrapper per distinct address.
constexpr u32 kRom[4][3] = {
    {0x02001000, 0x02001100, 0x02001200},
    {0x02002000, 0x02002100, 0},
    {0x02003000, 0x02001100, 0},  // shares state 0's Main
    {0x02004000, 0x02004100, 0x02004200},
};
// The number of nonzero cells in kRom: 3 + 2 + 2 + 3. The shared address counts once per cell, not
// once per function.
constexpr int kRomFills = 10;

StateMemberFn g_cells[4][3];
// Makes cells_of return null for an object, which stands for a state object that is absent.
bool g_object_missing[4];
std::vector<PlayerStateWrapper> g_map;

s32 wrapper_a(void*) { return 1; }
s32 wrapper_b(void*) { return 2; }
// Chooses by bit 8 of the address: 0x02001100 gets wrapper_b, 0x02001000 and 0x02001200 get
// wrapper_a. A first cell and its second cell therefore differ, and swapping them would show.
StateEntry* wrapper_for(u32 address) { return (address >> 8) & 1 ? &wrapper_b : &wrapper_a; }
u32 word_of(StateEntry* e) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(e)); }

StateMemberFn* cells_of(u32 index) { return g_object_missing[index] ? nullptr : g_cells[index]; }

// Resets every global the check reads, so a case starts clean whatever the one before it spoiled.
void fill_image() {
    std::set<u32> addresses;
    for (int i = 0; i < 4; ++i) {
        g_object_missing[i] = false;
        for (int c = 0; c < 3; ++c) {
            g_cells[i][c] = {kRom[i][c], 0};
            // An empty cell gets no map entry. The set also merges the address that states 0 and 2
            // share and yields ascending order, so the map has 9 sorted entries for 10 filled
            // cells.
            if (kRom[i][c]) addresses.insert(kRom[i][c]);
        }
    }
    g_map.clear();
    for (u32 a : addresses) g_map.push_back({a, wrapper_for(a)});
}

// A test passes another figure than the table's own to make the final count fail.
void seat(int rom_fills = kRomFills) { player_state_cells_seat({kRom, &cells_of, g_map, rom_fills}); }

TEST(PlayerStateCells, AcceptedCellsGetTheirWrappersAndSayNothing) {
    fill_image();
    StderrCapture err;
    seat();
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "object " << i << " cell " << c);
            EXPECT_EQ(g_cells[i][c].function, kRom[i][c] ? word_of(wrapper_for(kRom[i][c])) : 0u);
        }
    EXPECT_EQ(err.text(), "");
}

TEST(PlayerStateCells, EmptyCellsAreReportedOnlyWhereTheTableHasAnAddress) {
    struct Case {
        const char* what;
        // Runs after fill_image() and before the seating.
        std::function<void()> spoil;
        std::string lines;
    };
    const Case cases[] = {
        {"empty and empty: not counted", [] {}, ""},
        {"one cell left empty", [] { g_cells[3][2] = {0, 0}; },
         "[pmf3] Player state object 3 cell 2: the ROM fills it with 02004200, the sinit left it null here; left null\n"},
        {"a missing object counts each of its filled cells", [] { g_object_missing[1] = true; },
         "[pmf3] Player state object 1 cell 0: the ROM fills it with 02002000, the sinit left it null here; left null\n"
         "[pmf3] Player state object 1 cell 1: the ROM fills it with 02002100, the sinit left it null here; left null\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_image();
        c.spoil();
        StderrCapture err;
        seat();
        // Compares the whole output, so an extra line fails too. The missing object gives two
        // lines and not three, because its third cell is empty in the table as well; 8 seated and
        // 2 null still add up to 10, and the run goes on.
        EXPECT_EQ(err.text(), c.lines);
        EXPECT_EQ(g_cells[0][0].function, word_of(wrapper_for(kRom[0][0]))) << "the other cells are seated";
    }
    fill_image();
    g_cells[3][2] = {0, 0};
    seat();
    EXPECT_EQ(g_cells[3][2].function, 0u) << "an empty cell stays empty";
}

TEST(PlayerStateCells, AWrongCellOrAWrongCountEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void()> spoil;
        // The figure that seated and null cells together must reach.
        int rom_fills;
        std::string line;
    };
    // Where the wrapper is null or the map lacks the address, the line shows equal values on both
    // sides; the cell is right and the missing wrapper is the fault. In the last case 9 seated and
    // 1 null make 10, against a figure of 11.
    const Case cases[] = {
        {"another address", [] { g_cells[1][0] = {0x02002004, 0}; }, kRomFills,
         "FATAL: Player state object 1 cell 0 holds 02002004/0, the ROM's table says 02002000/0 -- WRONG BYTES\n"},
        {"an adjustment", [] { g_cells[1][1].adjustment = 2; }, kRomFills,
         "FATAL: Player state object 1 cell 1 holds 02002100/2, the ROM's table says 02002100/0 -- WRONG BYTES\n"},
        {"an address with no wrapper",
         [] {
             for (PlayerStateWrapper& w : g_map)
                 if (w.address == 0x02004200) w.wrapper = nullptr;
         },
         kRomFills,
         "FATAL: Player state object 3 cell 2 holds 02004200/0, the ROM's table says 02004200/0 -- WRONG BYTES\n"},
        {"an address the map lacks", [] { std::erase_if(g_map, [](auto& w) { return w.address == 0x02003000; }); },
         kRomFills,
         "FATAL: Player state object 2 cell 0 holds 02003000/0, the ROM's table says 02003000/0 -- WRONG BYTES\n"},
        {"a filled cell where the table has none", [] { g_cells[1][2] = {0x02002100, 0}; }, kRomFills,
         "FATAL: Player state object 1 cell 2 holds 02002100/0, the ROM's table says 00000000/0 -- WRONG BYTES\n"},
        {"seated and null short of the cartridge's figure", [] { g_cells[0][1] = {0, 0}; }, kRomFills + 1,
         "FATAL: seated 9 Player state cells and found 1 null, the ROM fills 11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The statement runs in the child alone, so the spoiled globals never reach this process
        // or the next case.
        EXPECT_DEATH(
            {
                fill_image();
                c.spoil();
                seat(c.rom_fills);
            },
            whole_line(c.line));
    }
}

TEST(PlayerStateCells, TheGameTableHas185CellsNaming175FunctionsEachWithAWrapper) {
    std::set<u32> distinct;
    int cells = 0, cleanups = 0;
    const auto rom = player_state_rom_cells();
    ASSERT_EQ(rom.size(), 78u);
    for (const u32* row : rom) {
        // Counts the states that have a Cleanup, the third cell of a row.
        cleanups += row[2] != 0;
        for (int c = 0; c < 3; ++c)
            if (row[c]) ++cells, distinct.insert(row[c]);
    }
    // The figures fit together: 78 states with two cells each and 29 cleanups make 185, so no
    // state lacks its first or second cell.
    EXPECT_EQ(cells, kPlayerStateRomFilledCells);
    // Ten fewer than the filled cells, because some cells name a function that another cell names
    // too.
    EXPECT_EQ(distinct.size(), 175u);
    EXPECT_EQ(cleanups, 29);
    EXPECT_EQ(rom[0][0], 0x020d0c54u);
    EXPECT_EQ(rom[69][2], 0x020cac20u);
    EXPECT_EQ(rom[77][2], 0u) << "ST_POLE_JUMP has no Cleanup";
    const auto map = player_state_wrapper_map();
    ASSERT_EQ(map.size(), 175u);
    std::set<u32> wrappers;
    for (size_t i = 0; i < map.size(); ++i) {
        // Strictly ascending, which also rules out duplicate addresses.
        if (i) EXPECT_LT(map[i - 1].address, map[i].address) << "sorted";
        // With 175 different map addresses all found among the table's 175, the map covers the
        // table completely and holds nothing else.
        EXPECT_TRUE(distinct.count(map[i].address));
        ASSERT_NE(map[i].wrapper, nullptr);
        wrappers.insert(word_of(map[i].wrapper));
    }
    EXPECT_EQ(wrappers.size(), 175u) << "one wrapper per address";
}

}  // namespace
