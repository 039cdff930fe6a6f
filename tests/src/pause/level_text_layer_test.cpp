// The level's 2D screen's text layer: three messages from the one it is started
// with, each line's two tile rows centred on engine A's BG2 map at rows 1, 33
// and 65, their tiles numbered from 640 on.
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
    void SetUp() override {
        PauseTest::SetUp();
        // Mode 0, screen base 0; BG2's 64x64 map (4096 entries) at block 28.
        io_write(kDispcnt, u32(io_read(kDispcnt, 4)) & ~(7u | 0x38000000u), 4);
        io_write(kBg2Cnt, 0xC000 | 28u << 8, 2);
        map_ = reinterpret_cast<u16*>(static_cast<std::uintptr_t>(G2::GetBG2ScrPtr()));
        for (u32 i = 0; i < 4096; ++i) map_[i] = 0;
    }
    u16* map_ = nullptr;
};

TEST_F(LevelTextLayer, StartsWithThreeCentredLinesFromTile640) {
    ASSERT_EQ(G2::GetBG2ScrPtr(), 0x06000000u + 28 * 0x800);
    // Messages 640 to 642: one line of 4, 2 and 6 glyphs of 8 pixels.
    world().printer.count = 643;
    for (const auto& [message, glyphs] : {std::pair{640u, 4}, std::pair{641u, 2}, std::pair{642u, 6}}) {
        std::vector<u8> text(static_cast<size_t>(glyphs), 1);
        text.push_back(kPrinterEndOfMessage);
        world().printer.texts[message] = text;
    }
    publish_printer();
    TextLayer::Start(640);
    struct Case {
        u32 row, width, first_tile;
    };
    // Each line: its top row of tiles, then its bottom row one map row lower.
    for (const Case& c : {Case{1, 4, 640}, Case{33, 2, 648}, Case{65, 6, 652}}) {
        const u32 left = c.row * 32 + (32 - c.width) / 2;
        for (u32 j = 0; j < c.width; ++j) {
            EXPECT_EQ(map_[left + j], c.first_tile + j) << "row " << c.row << " tile " << j;
            EXPECT_EQ(map_[left + 32 + j], c.first_tile + c.width + j) << "row " << c.row + 1 << " tile " << j;
        }
        EXPECT_EQ(map_[left - 1], 0) << "left of row " << c.row;
        EXPECT_EQ(map_[left + c.width], 0) << "right of row " << c.row;
    }
}

}  // namespace
