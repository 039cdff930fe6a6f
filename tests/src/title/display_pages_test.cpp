// The two menu pages' graphics from the title's file cache over a synthetic
// slot table: page 1's sprite, palette and background files copied into the
// engines' memories and given back, a file shorter than its copy refused.
// Compiled apart (the cartridge fixture's byte helpers share names with the
// 2D file tests').
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "src/title/display.h"
#include "src/title/resources.h"
#include "tests/src/title/file_cache_fixture.h"
#include "tests/src/title/screen_fixture.h"
#include "tests/support/cartridge_fixture.h"

namespace {

using screen_fixture::ScreenTest;
namespace fc = file_cache_fixture;

struct TitlePages : ScreenTest {};

TEST_F(TitlePages, PageOneCopiesItsFilesIntoTheEnginesMemories) {
    make_engine(0, 0);
    fc::install();
    std::vector<u8> sprites(0x2000), palette(256), bg_chars(0x4000), bg_palette(512);
    for (u32 i = 0; i < sprites.size(); ++i) sprites[i] = static_cast<u8>(i * 7 + 1);
    for (u32 i = 0; i < palette.size(); ++i) palette[i] = static_cast<u8>(255 - i);
    for (u32 i = 0; i < bg_chars.size(); ++i) bg_chars[i] = static_cast<u8>(i * 3);
    for (u32 i = 0; i < bg_palette.size(); ++i) bg_palette[i] = static_cast<u8>(i + 9);
    fc::put(44, ::lz77_compress(sprites));
    fc::put(45, palette);
    fc::put(37, bg_chars);  // language 0
    fc::put(43, bg_palette);
    io_write(0x0400000E, 2u << 2, 2);  // main BG3 characters at 0x06008000
    title::Display::LoadPage(1);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const u8*>(std::uintptr_t{0x06402000}), sprites.data(), 0x2000), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const u8*>(std::uintptr_t{0x05000200 + 480}), palette.data() + 192, 32), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const u8*>(std::uintptr_t{0x06008000}), bg_chars.data(), 0x4000), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const u8*>(std::uintptr_t{0x05000000}), bg_palette.data(), 512), 0);
    // Every file the page read is given back.
    for (u32 slot : {43u, 44u, 45u}) EXPECT_EQ(title::TitleFiles::Peek(slot), nullptr) << slot;
    title::TitleFiles::ReleaseAll();
}

TEST_F(TitlePages, AShortFileCopiesNothing) {
    make_engine(0, 0);
    fc::install();
    std::memset(reinterpret_cast<void*>(std::uintptr_t{0x05000200 + 480}), 0x5A, 32);
    fc::put(45, std::vector<u8>(200, 1));  // 32 bytes from 192 run past its end
    testing::internal::CaptureStderr();
    title::Display::LoadPage(1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("file slot 45: 32 bytes from 192 run past its 200 bytes"), std::string::npos) << said;
    const u8* p = reinterpret_cast<const u8*>(std::uintptr_t{0x05000200 + 480});
    for (u32 i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0x5A) << i;
    EXPECT_EQ(title::Display::LoadPage(2), 0u) << "any other page loads nothing";
    title::TitleFiles::ReleaseAll();
}

}  // namespace
