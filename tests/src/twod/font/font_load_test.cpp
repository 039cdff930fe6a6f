// The message font's load: its 16 KiB of characters go to a base its engine's
// registers pick, and a copy that would pass the end of that memory is
// refused with one line while one that fits is made. The font's files lie on
// a cartridge of the test's own, each of the size the load takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/low_arena.h"
#include "qvo/io/io.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "tests/support/actor_world.h"
#include "tests/support/files_at_ids.h"
#include "tests/support/game_heap.h"

// The font's files on a cartridge of their own, mounted before the first
// case: the characters of the size the load takes and the palette, their bytes
// 0x5A, and the main screen's second characters compressed.
namespace {
class FontFiles final : public ::testing::Environment {
public:
    void SetUp() override {
        // The archives' members are read onto the default heap.
        EXPECT_NE(game_heap::install(game_heap::region<1u << 20>(), 1u << 20), nullptr);
        cart = files_at_ids::mount({
            {kFontCharsFile, Bytes(kFontCopyBytes, 0x5A)},
            {kFontPaletteFile, Bytes(64, 0x5A)},
            {kFontSecondCharsFile, lz77_compress(Bytes(64, 0x5A))},
        });
    }
    static inline FixtureCart* cart = nullptr;  // kept while the process runs
};
[[maybe_unused]] ::testing::Environment* const g_font_files = ::testing::AddGlobalTestEnvironment(new FontFiles);
}  // namespace

namespace {

constexpr u32 kMainDispcnt = 0x04000000, kMainBg3cnt = 0x0400000E, kSubBg1cnt = 0x0400100A;

// The loads run on a low stack, as the game's thread does (the file system
// keeps its requests' addresses in 32-bit words).
void low(const std::function<void()>& body) { actor_world::on_low_stack(body); }

std::string load_font(int mode) {
    testing::internal::CaptureStderr();
    low([mode] { Message::LoadFont(mode); });
    return testing::internal::GetCapturedStderr();
}

const char* const kRefused = "would pass the end of its memory";

// Mode 1 copies to the sub engine's BG1 characters: block 7 is the last
// whole 16 KiB of the sub engine's 128 KiB, block 8 lies past it.
TEST(FontLoad, TheSubScreensCopyIsRefusedWhereItWouldPassTheEndOfItsMemory) {
    const struct {
        u16 char_block;
        bool copied;
    } cases[] = {{0, true}, {7, true}, {8, false}, {15, false}};
    for (const auto& c : cases) {
        io_write(kSubBg1cnt, static_cast<u32>(c.char_block) << 2, 2);
        const u32 base = 0x06200000 + c.char_block * 0x4000u;
        const bool inside = base + kFontCopyBytes <= 0x06220000;
        if (inside) std::memset(reinterpret_cast<void*>(std::uintptr_t{base}), 0, kFontCopyBytes);
        const std::string err = load_font(1);
        EXPECT_EQ(err.find(kRefused) == std::string::npos, c.copied) << c.char_block << ": " << err;
        if (c.copied) {
            const u8* chars = reinterpret_cast<const u8*>(std::uintptr_t{base});
            EXPECT_EQ(chars[0], 0x5A) << c.char_block;
            EXPECT_EQ(chars[kFontCopyBytes - 1], 0x5A) << c.char_block;
        } else {
            EXPECT_NE(err.find("[text] the font's 16384 bytes at 0x"), std::string::npos) << err;
        }
    }
}

// Mode 0 copies to the main engine's BG3 characters: the display's 64 KiB
// block 7 and character block 3 end at the last byte of the main engine's
// 512 KiB; block 4 lies past it.
TEST(FontLoad, TheMainScreensCopyIsRefusedWhereItWouldPassTheEndOfItsMemory) {
    const struct {
        u16 char_block;
        bool copied;
    } cases[] = {{0, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        io_write(kMainDispcnt, 7u << 24, 4);
        io_write(kMainBg3cnt, static_cast<u32>(c.char_block) << 2, 2);
        const std::string err = load_font(0);
        EXPECT_EQ(err.find(kRefused) == std::string::npos, c.copied) << c.char_block << ": " << err;
    }
}

// The main screen's alternative loader puts the font's characters on engine
// A's BG3 and leaves no message shown, the screen-mode word as it was.
TEST(FontLoad, TheAlternativeLoaderCopiesTheMainFontAndClearsTheShownMessage) {
    io_write(kMainDispcnt, 0, 4);
    io_write(kMainBg3cnt, 1u << 2, 2);  // character block 1: 0x06004000
    u8* chars = reinterpret_cast<u8*>(std::uintptr_t{0x06004000});
    std::memset(chars, 0, kFontCopyBytes);
    text_font_state().screenMode = 2;
    text_font_state().messageShown = 1;
    text_font_state().currentMessage = 7;
    low([] { LevelScreens::AltLoad(); });
    EXPECT_EQ(chars[0], 0x5A);
    EXPECT_EQ(chars[kFontCopyBytes - 1], 0x5A);
    EXPECT_EQ(text_font_state().messageShown, 0);
    EXPECT_EQ(text_font_state().currentMessage, -1);
    EXPECT_EQ(text_font_state().screenMode, 2);
}

}  // namespace
