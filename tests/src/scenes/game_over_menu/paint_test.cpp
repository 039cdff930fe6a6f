// The game over menu's row paint on the real sub screen map: which row takes
// the highlight palette, that the tiles stay and the flips go, and that a row
// offset past the map paints nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qvo/io/io.h"
#include "src/scenes/game_over.h"
#include "src/scenes/scenes_services.h"
#include "src/twod/twod_game.h"
#include "tests/support/game_data_fixture.h"

namespace {

u16 g_rows[2] = {0x40, 0xC0};

u16* sub_map() { return reinterpret_cast<u16*>(std::uintptr_t{G2S::GetBG1ScrPtr()}); }

// The palette nibble of every entry of a row's 4 x 32 block; -1 when they
// differ or a tile index changed from its fill.
int row_palette(u32 offset) {
    const u16* map = sub_map();
    const int first = map[offset] >> 12;
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 32; ++c) {
            const u16 e = map[offset + r * 32 + c];
            if ((e >> 12) != first || (e & 0x3FF) != ((offset + r * 32 + c) & 0x3FF) || (e & 0xC00)) return -1;
        }
    return first;
}

// The scene record, zeroed (only its cursor, chosen and blink bytes are read).
alignas(16) u8 g_scene_block[sizeof(dScGameOver_c)];

struct GameOverRows : ::testing::Test {
    dScGameOver_c& scene = *reinterpret_cast<dScGameOver_c*>(g_scene_block);
    void SetUp() override {
        io_init();
        // Every entry its own tile, both flips set, palette 15.
        u16* map = sub_map();
        for (u32 i = 0; i < 1024; ++i) map[i] = static_cast<u16>(0xFC00 | (i & 0x3FF));
        std::memset(static_cast<void*>(&scene), 0, sizeof scene);
        g_rows[0] = 0x40;
        g_rows[1] = 0xC0;
    }
};

}  // namespace

namespace {
// The rows' offsets bound under their key, as the game's data binds them.
struct RowData {
    TestGameData data;
    RowData() { data.bind("game_over.row_offsets", g_rows); }
} g_row_data;
}  // namespace

namespace {

TEST_F(GameOverRows, TheCursorsRowIsLitButWhileItBlinksOrThePaintIsAllNormal) {
    struct Case {
        const char* name;
        u8 cursor;
        u8 chosen;
        u8 blink;
        bool all_normal;
        int first, second;
    };
    const Case cases[] = {
        {"cursor on the first row", 0, 0, 0, false, 2, 1},
        {"cursor on the second row", 1, 0, 0, false, 1, 2},
        {"the chosen row while its blink runs", 1, 1, 8, false, 1, 1},
        {"the chosen row once its blink is over", 1, 1, 0, false, 1, 2},
        {"an all-normal paint", 0, 0, 0, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.cursor = c.cursor;
        scene.choiceState = c.chosen;
        scene.blinkTimer = c.blink;
        GameOver_PaintMenuRows(&scene, c.all_normal);
        EXPECT_EQ(row_palette(0x40), c.first);
        EXPECT_EQ(row_palette(0xC0), c.second);
    }
    // Outside the two rows nothing changes.
    EXPECT_EQ(sub_map()[0x3F], 0xFC3F);
    EXPECT_EQ(sub_map()[0xC0 + 4 * 32], 0xFC00 | ((0xC0 + 4 * 32) & 0x3FF));
}

TEST_F(GameOverRows, ARowPastTheScreenMapIsNotPainted) {
    g_rows[1] = 1024 - 100;
    testing::internal::CaptureStderr();
    GameOver_PaintMenuRows(&scene, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(row_palette(0x40), 2) << "the first row still is";
    EXPECT_EQ(sub_map()[1023], 0xFC00 | 1023) << "nothing past the map's end is written";
    EXPECT_NE(err.find("[scene] game over: row 1"), std::string::npos) << err;
}

}  // namespace
