// The boot scene's pictures through its own calls: the start-up picture of a
// synthetic data set decoded onto both screens where the background registers
// put them (a damaged stream refused with one line, its destination kept), and
// the erase dialog's two buttons repainted in the palette of their state as
// the player selects, lights and confirms them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/scenes/boot_scene.h"
#include "src/scenes/scenes_services.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace boot_pictures {

// Where the boot's background registers put the picture: main BG0 (0x1711,
// screen blocks from 64 KiB) characters 0x06010000, map 0x0601B800; sub BG2
// (0x310) characters 0x06210000, map 0x06201800; the dialog's sub BG1 (0x118)
// map 0x06200800.
constexpr u32 kMainChars = 0x06010000, kMainMap = 0x0601B800;
constexpr u32 kSubChars = 0x06210000, kSubMap = 0x06201800, kDialogMap = 0x06200800;
constexpr u32 kMainPalette = 0x05000000, kSubPalette = 0x05000400;
// Synthetic button rectangles: rows 19-22, columns 0-15 and 16-31.
constexpr u32 kLeftOrigin = 19 * 32, kRightOrigin = 19 * 32 + 16;

Bytes g_chars = pattern_bytes(512, 1), g_main_map = pattern_bytes(256, 2), g_sub_map = pattern_bytes(192, 3);
Bytes g_palette = pattern_bytes(64, 4);
Bytes g_chars_stream, g_main_stream, g_sub_stream;
bool g_has_picture = false;
u32 g_origins[2] = {kLeftOrigin, kRightOrigin};
// The picture and the buttons bound under their keys, as the game's data binds them.
TestGameData g_data;
void bind_data() {
    g_data.clear();
    if (g_has_picture)
        g_data.bind("boot.picture.characters", g_chars_stream.data(), g_chars_stream.size())
            .bind("boot.picture.palette", g_palette.data(), g_palette.size())
            .bind("boot.picture.main_map", g_main_stream.data(), g_main_stream.size())
            .bind("boot.picture.sub_map", g_sub_stream.data(), g_sub_stream.size());
    g_data.bind("boot.dialog.button_origins", g_origins);
}

u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
Bytes bytes_at(u32 address, std::size_t n) { return Bytes(at(address), at(address) + n); }
u16 map_entry(u32 entry) {
    u16 v;
    std::memcpy(&v, at(kDialogMap + 2 * entry), 2);
    return v;
}
// The palette of every entry of a button's rectangle, or -1 when they differ.
int button_palette(u32 origin) {
    const int first = map_entry(origin) >> 12;
    for (u32 row = 0; row < 4; ++row)
        for (u32 column = 0; column < 16; ++column)
            if ((map_entry(origin + 32 * row + column) >> 12) != first) return -1;
    return first;
}

}  // namespace boot_pictures

namespace boot_pictures {

dScBoot_c g_scene;

struct BootScreens : SaveTest {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        SaveTest::SetUp();
        scene_reset_for_tests();
        fader_words().current = 0;
        std::memset(PadState_Block(), 0, kPadStateBytes);
        std::memset(PadState_InputRecords(), 0, kInputRecordBytes);
        g_chars_stream = lz77_compress(g_chars);
        g_main_stream = lz77_compress(g_main_map);
        g_sub_stream = lz77_compress(g_sub_map);
        g_has_picture = true;
        g_origins[0] = kLeftOrigin;
        g_origins[1] = kRightOrigin;
        for (u32 a : {kMainChars, kSubChars}) std::memset(at(a), 0xAB, g_chars.size());
        std::memset(at(kMainMap), 0xAB, g_main_map.size());
        std::memset(at(kSubMap), 0xAB, g_sub_map.size());
        std::memset(at(kDialogMap), 0, 2048);
        std::memset(&g_scene, 0, sizeof g_scene);
    }
    void TearDown() override {
        g_data.clear();
        SaveTest::TearDown();
    }
    void init() {
        bind_data();
        ASSERT_EQ(g_scene.InitResources(), 1);
    }
    void frame(u16 held = 0, u16 pressed = 0) {
        std::memcpy(PadState_Block(), &held, 2);
        std::memcpy(PadState_Block() + 2, &pressed, 2);
        ASSERT_EQ(on_low_stack([] { return g_scene.Behavior(); }), 1);
        std::memset(PadState_Block(), 0, 4);
    }
};

TEST_F(BootScreens, TheStartUpPictureLandsOnBothScreens) {
    init();
    EXPECT_EQ(bytes_at(kMainChars, g_chars.size()), g_chars);
    EXPECT_EQ(bytes_at(kSubChars, g_chars.size()), g_chars);
    EXPECT_EQ(bytes_at(kMainMap, g_main_map.size()), g_main_map);
    EXPECT_EQ(bytes_at(kSubMap, g_sub_map.size()), g_sub_map);
    EXPECT_EQ(bytes_at(kMainPalette + 448, 64), g_palette);
    EXPECT_EQ(bytes_at(kSubPalette + 448, 64), g_palette);
    EXPECT_EQ(bytes_at(kSubPalette, 2), Bytes(g_palette.begin(), g_palette.begin() + 2)) << "the sub backdrop";
}

TEST_F(BootScreens, ADamagedStreamIsRefusedWithOneLineAndLeavesItsPlace) {
    const struct {
        const char* name;
        void (*damage)(Bytes&);
        const char* line;
    } rows[] = {
        {"cut short", [](Bytes& s) { s.resize(s.size() / 2); }, "ends before the 512 bytes it claims; not loaded"},
        {"claims too much", [](Bytes& s) { s[1] = 0xFF, s[2] = 0xFF, s[3] = 0x7F; }, "more than the"},
        {"no header", [](Bytes& s) { s.resize(3); }, "is missing or too short"},
    };
    for (const auto& r : rows) {
        SetUp();
        r.damage(g_chars_stream);
        StreamCapture err(stderr);
        init();
        const std::string text = err.text();
        EXPECT_NE(text.find("[2d] the start-up picture's characters"), std::string::npos) << r.name << ": " << text;
        EXPECT_NE(text.find(r.line), std::string::npos) << r.name << ": " << text;
        EXPECT_EQ(text.find("[2d]"), text.rfind("[2d]")) << r.name << ": one line, " << text;
        EXPECT_EQ(bytes_at(kMainChars, g_chars.size()), Bytes(g_chars.size(), 0xAB)) << r.name;
        EXPECT_EQ(bytes_at(kSubChars, g_chars.size()), Bytes(g_chars.size(), 0xAB)) << r.name;
        EXPECT_EQ(bytes_at(kMainMap, g_main_map.size()), g_main_map) << r.name << ": the maps still load";
    }
}

TEST_F(BootScreens, WithoutPictureDataNothingIsWritten) {
    g_has_picture = false;
    init();
    EXPECT_EQ(bytes_at(kMainChars, g_chars.size()), Bytes(g_chars.size(), 0xAB));
    EXPECT_EQ(bytes_at(kMainMap, g_main_map.size()), Bytes(g_main_map.size(), 0xAB));
}

TEST_F(BootScreens, TheButtonsTakeThePaletteOfTheirState) {
    init();
    frame(0x0F03);  // the dialog opens with the right button (no) selected
    ASSERT_EQ(g_scene.state, 1);
    // Tile numbers are kept and the flips dropped: paint a pattern with both
    // flips and read it back below.
    for (u32 e = 0; e < 1024; ++e) {
        const u16 tile = static_cast<u16>((e & 0x3FF) | 0x0C00);
        std::memcpy(at(kDialogMap + 2 * e), &tile, 2);
    }
    const struct {
        const char* step;
        u16 pressed;
        int frames_after;
        int left, right;
    } rows[] = {
        {"Left selects and lights the left button", 0x20, 0, 1, 1},
        {"the light ends after 16 frames", 0, 16, 2, 1},
        {"Right selects and lights the right one", 0x10, 0, 1, 1},
        {"and again after 16 frames", 0, 16, 1, 2},
    };
    for (const auto& r : rows) {
        frame(r.pressed, r.pressed);
        for (int f = 0; f < r.frames_after; ++f) frame();
        EXPECT_EQ(button_palette(kLeftOrigin), r.left) << r.step;
        EXPECT_EQ(button_palette(kRightOrigin), r.right) << r.step;
    }
    for (u32 row = 0; row < 4; ++row)
        EXPECT_EQ(map_entry(kLeftOrigin + 32 * row + 3) & 0x0FFF, (kLeftOrigin + 32 * row + 3) & 0x3FF)
            << "the tile stays, the flips go";
    for (u32 e : {kLeftOrigin - 1, kLeftOrigin + 4 * 32, kRightOrigin + 3 * 32 + 16})
        EXPECT_EQ(map_entry(e), (e & 0x3FF) | 0x0C00) << "outside the rectangles nothing changes: " << e;
}

TEST_F(BootScreens, ARectangleThatLeavesTheMapIsNotPainted) {
    g_origins[0] = 31 * 32 + 20;  // runs past the map's last row and column
    init();
    StreamCapture err(stderr);
    frame(0x0F03);
    EXPECT_NE(err.text().find("[boot] a dialog button's rectangle at map entry 1012 leaves the map"), std::string::npos)
        << err.text();
    EXPECT_EQ(button_palette(kRightOrigin), 2) << "the other button is painted";
}

}  // namespace boot_pictures
