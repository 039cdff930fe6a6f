// The level's 2D screen's text layer: three messages from the one it is started
// with, each line's two tile rows centred on engine A's BG2 map at rows 1, 33
// and 65 (past a small map's own end, in the screens after it), their tiles
// numbered from 640 on, never past the end of background memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "qvo/io/io.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/message/text_box_printer.h"
#include "tests/src/pause/pause_fixture.h"

namespace {

using namespace pausetest;

constexpr u32 kDispcnt = 0x04000000, kBg2Cnt = 0x0400000C;

class LevelTextLayer : public PauseTest {
protected:
    // BG2 in mode 0 with its control and the display's screen offset (DISPCNT
    // bits 27-29); the map from BG2's screen is cleared to the end of
    // background memory.
    u16* point_bg2(u16 control, u32 screen_offset) {
        io_write(kDispcnt, (u32(io_read(kDispcnt, 4)) & ~(7u | 0x38000000u)) | screen_offset << 27, 4);
        io_write(kBg2Cnt, control, 2);
        const u32 screen = G2::GetBG2ScrPtr();
        u16* map = reinterpret_cast<u16*>(static_cast<std::uintptr_t>(screen));
        for (u32 i = 0; i < (kBgVramEnd - screen) / 2; ++i) map[i] = 0;
        return map;
    }
    // Messages 640 to 642, one line each of so many glyphs of 8 pixels.
    void lines(u32 first, u32 second, u32 third) {
        world().printer.count = 643;
        const u32 glyphs[3] = {first, second, third};
        for (u32 i = 0; i < 3; ++i) {
            std::vector<u8> text(glyphs[i], 1);
            text.push_back(kPrinterEndOfMessage);
            world().printer.texts[640 + i] = text;
        }
        publish_printer();
    }
    static constexpr u32 kBgVramEnd = 0x06080000;
};

// One line as the map should hold it: its top row of tiles at a map row,
// centred in 32 tiles, its bottom row one map row lower; `shown` false for a
// line whose row lies past the end of background memory.
struct Line {
    u32 row, tiles, first_tile;
    bool shown;
};

struct Case {
    const char* name;
    u16 control;
    u32 screen_offset;
    u32 glyphs[3];
    Line expected[3];
};

TEST_F(LevelTextLayer, StartsWithThreeCentredLinesFromTile640) {
    const Case cases[] = {
        // A 64 x 64 map holds all three rows itself.
        {"64x64 map at block 28", 0xC000 | 28u << 8, 0, {4, 2, 6}, {{1, 4, 640, true}, {33, 2, 648, true}, {65, 6, 652, true}}},
        // The level's own BG2: a 32 x 32 map at block 13; rows 33 and 65 are
        // row 1 of blocks 14 and 15, the screens the pages point BG2 at.
        {"32x32 map at block 13", 0x0D11, 0, {4, 2, 6}, {{1, 4, 640, true}, {33, 2, 648, true}, {65, 6, 652, true}}},
        // A line wider than the map takes its 32 tiles and no more; the next
        // line's tiles follow its two rows.
        {"a line wider than the map", 0x0D11, 0, {40, 3, 1}, {{1, 32, 640, true}, {33, 3, 704, true}, {65, 1, 710, true}}},
        // The last block of background memory: the rows after it are not
        // written.
        {"the last block of background memory", 31u << 8, 7, {4, 2, 6}, {{1, 4, 640, true}, {33, 2, 648, false}, {65, 6, 652, false}}},
    };
    for (const Case& c : cases) {
        u16* map = point_bg2(c.control, c.screen_offset);
        const u32 entries = (kBgVramEnd - G2::GetBG2ScrPtr()) / 2;
        lines(c.glyphs[0], c.glyphs[1], c.glyphs[2]);
        TextLayer::Start(640);
        for (const Line& l : c.expected) {
            if (!l.shown) {
                EXPECT_LE(entries, l.row * 32) << c.name << ": row " << l.row << " lies in background memory";
                continue;
            }
            const u32 left = l.row * 32 + (32 - l.tiles) / 2;
            for (u32 j = 0; j < l.tiles; ++j) {
                EXPECT_EQ(map[left + j], l.first_tile + j) << c.name << ": row " << l.row << " tile " << j;
                EXPECT_EQ(map[left + 32 + j], l.first_tile + l.tiles + j) << c.name << ": row " << l.row + 1 << " tile " << j;
            }
            if (l.tiles < 32) {
                EXPECT_EQ(map[left - 1], 0) << c.name << ": left of row " << l.row;
                EXPECT_EQ(map[left + l.tiles], 0) << c.name << ": right of row " << l.row;
            }
        }
        // Nothing but the lines' rows: the map rows between them stay clear.
        for (u32 row : {0u, 3u, 32u, 35u, 64u}) {
            if (row * 32 + 32 > entries) continue;
            for (u32 j = 0; j < 32; ++j) EXPECT_EQ(map[row * 32 + j], 0) << c.name << ": map row " << row << " entry " << j;
        }
    }
}

}  // namespace
