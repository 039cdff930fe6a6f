// Which file the versus lobby's and menu's graphics loaders decode where: the
// language tables' files by the language index, the fixed files, each at the
// base the background control registers give plus its offset, the palettes
// with their rooms; a build without the language tables loads the fixed
// files only; the sprite characters of the menu's and the results' set-ups.
#include <gtest/gtest.h>

#include <vector>

#include "qvo/io/io.h"
#include "src/versus/vs_entry_graphics.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/owner_language.h"

namespace {

bool g_tables = true;
// Synthetic file ids: hundreds name the table, units the language index.
const u32 kLobbyBg2[5] = {100, 101, 102, 103, 104}, kLobbyObj[5] = {200, 201, 202, 203, 204},
          kLobbySubObj[5] = {300, 301, 302, 303, 304}, kMenuBg2[5] = {400, 401, 402, 403, 404},
          kMenuBg3[5] = {500, 501, 502, 503, 504}, kMenuSubObj[5] = {600, 601, 602, 603, 604},
          kMenuObj[5] = {700, 701, 702, 703, 704}, kResultsObj[5] = {800, 801, 802, 803, 804},
          kResultsSubObj[5] = {900, 901, 902, 903, 904};

}  // namespace

namespace {
// The language tables bound under their keys, as the entry's data binds them;
// none while g_tables is off.
TestGameData g_data;
void bind_tables() {
    g_data.clear();
    if (!g_tables) return;
    g_data.bind("versus.entry.files.lobby_bg2_chars", kLobbyBg2)
        .bind("versus.entry.files.lobby_obj_chars", kLobbyObj)
        .bind("versus.entry.files.lobby_sub_obj_chars", kLobbySubObj)
        .bind("versus.entry.files.menu_sub_bg2_chars", kMenuBg2)
        .bind("versus.entry.files.menu_sub_bg3_chars", kMenuBg3)
        .bind("versus.entry.files.menu_sub_obj_block", kMenuSubObj)
        .bind("versus.entry.files.menu_obj_chars", kMenuObj)
        .bind("versus.entry.files.results_obj_chars", kResultsObj)
        .bind("versus.entry.files.results_sub_obj_chars", kResultsSubObj);
}
}  // namespace

inline bool operator==(const VsGraphicsLoad& a, const VsGraphicsLoad& b) {
    return a.file == b.file && a.destination == b.destination && a.room == b.room;
}
inline void PrintTo(const VsGraphicsLoad& l, std::ostream* os) {
    *os << "{" << l.file << ", 0x" << std::hex << l.destination << std::dec << ", " << l.room << "}";
}

namespace {

// Text backgrounds in mode 0. Main BG2 0x0D11: characters at block 4
// (0x06010000), map at block 13 (0x06006800). Sub BG2 0x1302: characters at
// 0x06200000, map at block 19 (0x06209800); sub BG3 0x1408: characters at
// block 2 (0x06208000), map at block 20 (0x0620A000).
constexpr u32 kMainBg2Chars = 0x06010000, kMainBg2Map = 0x06006800;
constexpr u32 kSubBg2Chars = 0x06200000, kSubBg2Map = 0x06209800, kSubBg3Chars = 0x06208000,
              kSubBg3Map = 0x0620A000;

struct Graphics : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        io_write(0x04000000, 0x00010000, 4);
        io_write(0x04001000, 0x00010000, 4);
        io_write(0x0400000C, 0x0D11, 2);
        io_write(0x0400100C, 0x1302, 2);
        io_write(0x0400100E, 0x1408, 2);
        g_tables = true;
        set_owner_language(1);
    }
    void TearDown() override { g_data.clear(); }
    static std::vector<VsGraphicsLoad> lobby() {
        VsGraphicsLoad loads[kVsGraphicsLoadsMax];
        bind_tables();
        const int n = vs_lobby_graphics_plan(loads);
        return {loads, loads + n};
    }
    static std::vector<VsGraphicsLoad> menu() {
        VsGraphicsLoad loads[kVsGraphicsLoadsMax];
        bind_tables();
        const int n = vs_menu_graphics_plan(loads);
        return {loads, loads + n};
    }
    static std::vector<VsGraphicsLoad> menu_sprites(bool block) {
        VsGraphicsLoad loads[kVsGraphicsLoadsMax];
        bind_tables();
        const int n = vs_menu_sprites_plan(loads, block);
        return {loads, loads + n};
    }
    static std::vector<VsGraphicsLoad> results_sprites() {
        VsGraphicsLoad loads[kVsGraphicsLoadsMax];
        bind_tables();
        const int n = vs_results_sprites_plan(loads);
        return {loads, loads + n};
    }
};

TEST_F(Graphics, TheLobbysFilesByLanguageAndTheFixedOnes) {
    const struct {
        u8 language;
        u32 index;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 0}};
    for (const auto& c : cases) {
        set_owner_language(c.language);
        const std::vector<VsGraphicsLoad> want = {
            {100 + c.index, kMainBg2Chars, 0}, {0x9808, kMainBg2Map, 0},
            {0x9809, kMainBg2Map + 2048, 0},   {0x980A, kMainBg2Map + 4096, 0},
            {200 + c.index, 0x06402000, 0},    {0x980F, 0x05000200 + 288, 224},
            {300 + c.index, 0x06600000, 0},    {0x8400, 0x05000600, 512},
        };
        EXPECT_EQ(lobby(), want) << "language " << int{c.language};
    }
}

TEST_F(Graphics, TheMenusFilesByLanguageAndTheFixedOnes) {
    set_owner_language(5);
    const std::vector<VsGraphicsLoad> want = {
        {404, kSubBg2Chars, 0},       {504, kSubBg3Chars + 0x6000, 0}, {0x8405, kSubBg3Chars + 0x3000, 0},
        {0x9802, kSubBg2Map + 2048, 0}, {0x9800, kSubBg2Map + 8192, 0}, {0x8408, kSubBg2Map + 10240, 0},
        {0x8407, kSubBg3Map, 0},
    };
    EXPECT_EQ(menu(), want);
}

// The menu's sprite characters: the language's sprite block of the sub engine
// (only where the lobby's graphics load too) and the main sprites; the
// results': the main sprites, the fixed sub sprites and the language's after them.
TEST_F(Graphics, TheMenusAndTheResultsSpritesByLanguage) {
    const struct {
        u8 language;
        u32 index;
    } cases[] = {{1, 0}, {2, 1}, {4, 3}, {5, 4}};
    for (const auto& c : cases) {
        set_owner_language(c.language);
        const std::vector<VsGraphicsLoad> with_block = {{600 + c.index, 0x06600000, 0}, {700 + c.index, 0x06400000, 0}};
        const std::vector<VsGraphicsLoad> without = {{700 + c.index, 0x06400000, 0}};
        const std::vector<VsGraphicsLoad> results = {
            {800 + c.index, 0x06400000, 0}, {0x8402, 0x06600000, 0}, {900 + c.index, 0x06606000, 0}};
        EXPECT_EQ(menu_sprites(true), with_block) << "language " << int{c.language};
        EXPECT_EQ(menu_sprites(false), without) << "language " << int{c.language};
        EXPECT_EQ(results_sprites(), results) << "language " << int{c.language};
    }
}

TEST_F(Graphics, WithoutTheLanguageTablesOnlyTheFixedFilesLoad) {
    g_tables = false;
    const std::vector<VsGraphicsLoad> lobby_want = {
        {0x9808, kMainBg2Map, 0},          {0x9809, kMainBg2Map + 2048, 0},
        {0x980A, kMainBg2Map + 4096, 0},   {0x980F, 0x05000200 + 288, 224},
        {0x8400, 0x05000600, 512},
    };
    EXPECT_EQ(lobby(), lobby_want);
    EXPECT_EQ(menu().size(), 5u);
    EXPECT_TRUE(menu_sprites(true).empty());
    EXPECT_EQ(results_sprites(), (std::vector<VsGraphicsLoad>{{0x8402, 0x06600000, 0}}));
    // Nothing is on the cartridge here: the loads find no file and write nothing.
    VsLoadLobbyGraphics();
    VsLoadMenuGraphics();
    VsLoadMenuSprites(true);
    VsLoadResultsSprites();
}

}  // namespace
