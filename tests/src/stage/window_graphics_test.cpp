// The shared window graphics: the characters at the main engine's BG
// character base by the display control's character block, the palette at
// byte 416 of the main BG palette, the loaded flag; nothing without the
// game's data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvo/io/io.h"
#include "src/stage/window_graphics.h"
#include "src/twod/twod_game.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

std::vector<u8> g_characters(kWindowCharacterBytes), g_palette(kWindowPaletteBytes);

u8* console(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

class WindowGraphics : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        twod_game_state().bgCopyChannel = -1;
        g_characters.assign(kWindowCharacterBytes, 0);
        g_palette.assign(kWindowPaletteBytes, 0);
        for (u32 i = 0; i < kWindowCharacterBytes; ++i) g_characters[i] = static_cast<u8>(i * 7 + 1);
        for (u32 i = 0; i < kWindowPaletteBytes; ++i) g_palette[i] = static_cast<u8>(0x80 + i);
        std::memset(console(0x05000000), 0xEE, 1024);
        bind(kWindowCharacterBytes, kWindowPaletteBytes);
    }
    // The game data's window graphics: the first bytes of each.
    void bind(u32 characters, u32 palette) {
        data_.bind("window.characters", g_characters.data(), characters).bind("window.palette", g_palette.data(), palette);
    }
    TestGameData data_;
};

TEST_F(WindowGraphics, TheCharactersGoToTheEnginesCharacterBlockAndThePaletteToByte416) {
    const struct {
        u32 block;
        u32 base;
    } rows[] = {{0, 0x06000000}, {2, 0x06020000}, {7, 0x06070000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block);
        io_write(0x04000000, (io_read(0x04000000, 4) & ~(7u << 24)) | row.block << 24, 4);
        std::memset(console(row.base), 0xEE, kWindowCharacterBytes + 16);
        LoadWindowGraphics();
        EXPECT_EQ(std::memcmp(console(row.base), g_characters.data(), kWindowCharacterBytes), 0);
        EXPECT_EQ(console(row.base)[kWindowCharacterBytes], 0xEE) << "nothing past the 8 KiB";
        EXPECT_EQ(std::memcmp(console(0x05000000 + 416), g_palette.data(), kWindowPaletteBytes), 0);
        EXPECT_EQ(console(0x05000000)[415], 0xEE) << "the palette below stays";
        EXPECT_EQ(console(0x05000000)[512], 0xEE) << "and so does the sprite palette";
        EXPECT_EQ(window_graphics_loaded(), 1);
    }
}

// No data, or data shorter than either copy (a binding the game data refuses),
// writes nothing and leaves the flag down; each row in a process of its own,
// so no earlier load raised it.
TEST_F(WindowGraphics, WithoutWholeDataNothingIsWrittenAndTheFlagStaysDown) {
    const struct {
        bool have;
        u32 characters, palette;
    } kRows[] = {{false, kWindowCharacterBytes, kWindowPaletteBytes},
                 {true, kWindowCharacterBytes - 1, kWindowPaletteBytes},
                 {true, kWindowCharacterBytes, kWindowPaletteBytes - 1},
                 {true, 0, 0}};
    for (const auto& row : kRows) {
        data_.clear();
        if (row.have) bind(row.characters, row.palette);
        EXPECT_IN_FRESH_PROCESS([](Checks& c) {
            io_write(0x04000000, io_read(0x04000000, 4) & ~(7u << 24), 4);
            std::memset(console(0x06000000), 0xEE, 64);
            LoadWindowGraphics();
            c.eq(static_cast<int>(console(0x06000000)[0]), 0xEE, "no characters");
            c.eq(static_cast<int>(console(0x05000000)[416]), 0xEE, "no palette");
            c.eq(static_cast<int>(window_graphics_loaded()), 0, "the flag stays down");
        });
    }
}

}  // namespace

