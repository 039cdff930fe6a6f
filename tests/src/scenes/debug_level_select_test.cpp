// The debug level select on a synthetic level table: the cursor wraps at both
// ends, the list window follows the cursor, a confirming press files the
// scene request its row asks for, a touch always opens the minigame menu, and
// a press during the fade-in is ignored while navigation goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/p32.h"
#include "hosting/seats/hosted_scene_services.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "src/scenes/debug_level_select.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"
#include "tests/support/game_data_fixture.h"

namespace {

constexpr u16 kA = 0x01, kStart = 0x08, kUp = 0x40, kDown = 0x80;

// 54 rows: row n is level n + 1 at entrance n % 4, row 52 the minigame menu,
// row 53 the versus menu; the heading follows the table.
struct SyntheticTable {
    u8 bytes[kLevelSelectRows * kLevelSelectRowBytes + 32] = {};
    char names[kLevelSelectRows][12] = {};
    SyntheticTable() {
        for (u32 n = 0; n < kLevelSelectRows; ++n) {
            std::snprintf(names[n], sizeof names[n], "ROW%u", n);
            const u32 word = p32_narrow(names[n]);
            u8* r = bytes + n * kLevelSelectRowBytes;
            std::memcpy(r, &word, 4);
            r[4] = static_cast<u8>(n == 52 ? kLevelSelectMinigameMenu : n == 53 ? kLevelSelectVersusMenu : n + 1);
            r[5] = static_cast<u8>(n % 4);
        }
        std::memcpy(bytes + kLevelSelectRows * kLevelSelectRowBytes, "LEVEL SELECT", 13);
    }
};
SyntheticTable g_table;
FaderColor g_fading;
dScDbgLvlSel_c g_scene;

struct LevelSelect : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        scene_reset_for_tests();
        level_select_table_override_for_test(g_table.bytes);
        fader_words().current = 0;
        std::memset(PadState_Block(), 0, kPadStateBytes);
        std::memset(PadState_InputRecords(), 0, kInputRecordBytes);
        std::memset(&g_scene, 0, sizeof g_scene);
        level_select_words() = {};
        ASSERT_EQ(g_scene.InitResources(), 1);
    }
    void TearDown() override { level_select_table_override_for_test(nullptr); }
    void keys(u16 held, u16 pressed) {
        std::memcpy(PadState_Block(), &held, 2);
        std::memcpy(PadState_Block() + 2, &pressed, 2);
    }
    // One frame with the keys held (newly pressed on the first frame).
    void frame(u16 held, u16 pressed = 0) {
        keys(held, pressed);
        ASSERT_EQ(g_scene.Behavior(), 1);
    }
    void press(u16 key) {
        frame(key, key);
        frame(0);
    }
    void place(u32 row) {
        level_select_words().cursorRow = row;
        frame(0);
    }
    u32 row() const { return level_select_words().cursorRow; }
    // The text of screen line `line` from column 3, blanks as spaces.
    std::string line(u32 line) const {
        const u16* map = p32_widen<const u16>(G2::GetBG0ScrPtr()) + line * 32 + 3;
        std::string s;
        for (int i = 0; i < 8; ++i) s += map[i] == 0xFF ? ' ' : static_cast<char>(map[i]);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(LevelSelect, TheCursorWrapsAtBothEnds) {
    EXPECT_EQ(row(), 0u);
    press(kUp);
    EXPECT_EQ(row(), 53u) << "Up on row 0";
    press(kDown);
    EXPECT_EQ(row(), 0u) << "Down on row 53";
    press(kDown);
    EXPECT_EQ(row(), 1u);
}

TEST_F(LevelSelect, AHeldKeyWaitsEightFramesThenRepeatsEveryTwo) {
    frame(kDown, kDown);
    EXPECT_EQ(row(), 1u);
    int steps_at[4] = {}, found = 0;
    for (int f = 1; f <= 14 && found < 4; ++f) {
        const u32 before = row();
        frame(kDown);
        if (row() != before) steps_at[found++] = f;
    }
    EXPECT_EQ(found, 4);
    EXPECT_EQ(steps_at[0], 8);
    EXPECT_EQ(steps_at[1], 10);
    EXPECT_EQ(steps_at[2], 12);
}

TEST_F(LevelSelect, TheVisibleWindowFollowsTheCursor) {
    const struct {
        u32 cursor;
        s32 first;
        const char* top;
        const char* bottom;  // screen line 22
    } rows[] = {
        {0, 0, " 0 ROW0", "20 ROW20"},   {10, 0, " 0 ROW0", "20 ROW20"},  {11, 1, " 1 ROW1", "21 ROW21"},
        {43, 33, "33 ROW33", "53 ROW53"}, {44, 33, "33 ROW33", "53 ROW53"}, {53, 33, "33 ROW33", "53 ROW53"},
    };
    for (const auto& r : rows) {
        place(r.cursor);
        EXPECT_EQ(level_select_words().firstVisibleRow, r.first) << "cursor " << r.cursor;
        EXPECT_EQ(line(2), r.top) << "cursor " << r.cursor;
        EXPECT_EQ(line(22), r.bottom) << "cursor " << r.cursor;
        const u16* heading = p32_widen<const u16>(G2::GetBG0ScrPtr());
        EXPECT_EQ(heading[0], 'L') << "the heading on line 0";
        ASSERT_EQ(g_scene.Render(), 1);
        const OamList& list = oam_list(0);
        EXPECT_EQ(list.entries[list.count][0], (16 + 8 * (r.cursor - r.first)) & 0xFF) << "cursor " << r.cursor;
        EXPECT_EQ(list.entries[list.count][1], 8);
    }
}

TEST_F(LevelSelect, AConfirmingPressFilesTheRowsRequest) {
    const struct {
        u32 row;
        u16 key;
        bool touch;
        u16 scene;
        s8 level;  // the pending level (-1: none staged)
        u8 entrance;
    } rows[] = {
        {5, kA, false, 4, 6, 1},       {6, kStart, false, 4, 7, 2},  {52, kA, false, 5, -1, 0},
        {53, kA, false, 6, -1, 0},     {5, 0, true, 5, -1, 0},       {53, 0, true, 5, -1, 0},
    };
    for (const auto& r : rows) {
        SetUp();
        place(r.row);
        pending_level().pendingLevel = -1;
        if (r.touch) {
            PadState_InputRecords()[0] = 1;
            PadState_InputRecords()[1] = 1;
        }
        frame(r.key, r.key);
        EXPECT_EQ(scene_state().pendingId, r.scene) << "row " << r.row << (r.touch ? " by touch" : "");
        EXPECT_EQ(pending_level().pendingLevel, r.level) << "row " << r.row;
        if (r.level >= 0) EXPECT_EQ(pending_level().pendingEntrance, r.entrance) << "row " << r.row;
        EXPECT_EQ(row(), r.row) << "a choice does not move the cursor";
    }
}

TEST_F(LevelSelect, APressDuringTheFadeInIsIgnoredButTheCursorMoves) {
    FaderColor_Construct(&g_fading, false);  // at its end: the fade-in has not run
    fader_words().current = p32_narrow(&g_fading);
    place(5);
    frame(kA, kA);
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    PadState_InputRecords()[0] = 1;
    PadState_InputRecords()[1] = 1;
    frame(0);
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene) << "nor a touch";
    PadState_InputRecords()[1] = 0;
    press(kDown);
    EXPECT_EQ(row(), 6u);
    fader_words().current = 0;
    frame(kA, kA);
    EXPECT_EQ(scene_state().pendingId, 4) << "once shown, the same press is taken";
}

// The table the game's data binds (no test table in its place): a row's name
// is drawn only when it ends inside an object of the game's data, and the
// heading only when it ends inside the table's own binding; a refused name
// is told in one line, once, and its row shows its number alone.
struct BoundTable {
    u8 bytes[kLevelSelectRows * kLevelSelectRowBytes + 16] = {};
    char named[8] = "NAMED";
    char unended[4] = {'L', 'O', 'N', 'G'};
    char loose[8] = "LOOSE";  // in no object of the game's data
};
BoundTable g_bound;

void name_word(u32 row, const void* name) {
    const u32 word = p32_narrow(name);
    std::memcpy(g_bound.bytes + row * kLevelSelectRowBytes, &word, 4);
    g_bound.bytes[row * kLevelSelectRowBytes + 4] = static_cast<u8>(row + 1);
}

TEST_F(LevelSelect, TheGamesTableDrawsOnlyNamesAndAHeadingThatEndInsideItsData) {
    const struct {
        const char* what;
        const char* name;        // row 0's name
        u32 table_bytes;         // the binding's size
        const char* drawn;       // screen line 2
        bool heading;            // "HEAD" on line 0
        bool told;               // the refusal's line
    } cases[] = {
        {"a name inside an object, the heading inside the binding", g_bound.named, sizeof g_bound.bytes, " 0 NAMED",
         true, false},
        {"a name word that points at no object", g_bound.loose, sizeof g_bound.bytes, " 0", true, true},
        {"a name that runs to its object's end unended", g_bound.unended, sizeof g_bound.bytes, " 0", true, true},
        {"a binding that ends where the heading begins", g_bound.named, kLevelSelectRows * kLevelSelectRowBytes,
         " 0 NAMED", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(g_bound.bytes, 0, sizeof g_bound.bytes);
        name_word(0, c.name);
        std::memcpy(g_bound.bytes + kLevelSelectRows * kLevelSelectRowBytes, "HEAD", 5);
        TestGameData data;
        data.bind("level_select.levels", g_bound.bytes, c.table_bytes)
            .object("test:level_names", g_bound.named, sizeof g_bound.named)
            .object("test:unended_name", g_bound.unended, sizeof g_bound.unended);
        level_select_table_override_for_test(nullptr);
        ASSERT_EQ(level_select_table(), g_bound.bytes) << "the binding is the table where no module data holds one";
        std::memset(p32_widen<void>(G2::GetBG0ScrPtr()), 0, 32 * 2);
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(g_scene.InitResources(), 1);
        frame(0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(line(2), c.drawn);
        const u16* heading = p32_widen<const u16>(G2::GetBG0ScrPtr());
        EXPECT_EQ(heading[0] == 'H' && heading[3] == 'D', c.heading);
        const std::string told = "[scene] level select: row 0's name word 0x";
        EXPECT_EQ(err.find(told) != std::string::npos, c.told) << err;
        EXPECT_EQ(err.find(told) == err.rfind(told), true) << "told once while the scene runs\n" << err;
    }
}

}  // namespace
