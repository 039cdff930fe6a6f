// The level's 2D screens through the register layer: both engines' background
// controls and offsets, and which file goes where (characters, screens and
// palettes by the control registers) in the main screen's normal and
// alternative forms and the lower screen's extended and plain forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/game_services.h"
#include "src/message/message_words.h"
#include "src/message/text_box.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/owner_language.h"
#include "test_wraps.h"

namespace {

std::vector<std::string> g_calls;
// The course table, bound for the whole program: levels 0..3 are courses 3,
// 29, 7 and 29, the others none.
const bool g_courses_bound = [] {
    static u8 courses[52];
    std::memset(courses, 0xFF, sizeof courses);
    const u8 first[4] = {3, 29, 7, 29};
    std::memcpy(courses, first, sizeof first);
    static TestGameData data;
    data.bind("level.courses", courses);
    return true;
}();

std::string hex(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}
u32 addr(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// The file loads, the font load and the text layer's start are the game's
// own, each noted on its way there (the linker routes the screens' calls here
// first); no cartridge is mounted, so the loads find no file. The game's code
// runs on its thread's low stack (the file requests keep the addresses of
// their locals in 32-bit fields); the cases call the screens from the test's
// own, so the loads run on a low one, as they do in the program.
namespace {
// Only the screens' own calls are noted, not the loads the font load makes.
int g_depth = 0;
void note(const std::string& call) {
    if (g_depth == 0) g_calls.push_back(call);
}
template <class F> void on_low_stack(F&& f) {
    ++g_depth;
    run_on_low_stack(
        64 * 1024,
        [](void* p) {
            (*static_cast<F*>(p))();
            return 0;
        },
        &f);
    --g_depth;
}
}  // namespace
extern "C" {
u32 REAL_LoadFileAndUncompress(u32 file, void* dst);
u32 WRAP_LoadFileAndUncompress(u32 file, void* dst) {
    note("unpack " + std::to_string(file) + " " + hex(addr(dst)));
    u32 size = 0;
    on_low_stack([&] { size = REAL_LoadFileAndUncompress(file, dst); });
    return size;
}
void REAL_LoadFileTo(u32 file, void* dst);
void WRAP_LoadFileTo(u32 file, void* dst) {
    note("load " + std::to_string(file) + " " + hex(addr(dst)));
    on_low_stack([&] { REAL_LoadFileTo(file, dst); });
}
void REAL_Message_LoadFont(int mode);
void WRAP_Message_LoadFont(int mode) {
    note("font " + std::to_string(mode));
    on_low_stack([&] { REAL_Message_LoadFont(mode); });
}
void REAL_TextLayer_Start(u32 value);
void WRAP_TextLayer_Start(u32 value) {
    note("text " + std::to_string(value));
    ++g_depth;
    REAL_TextLayer_Start(value);
    --g_depth;
}
}

namespace {

u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
u16* vram16(u32 a) { return reinterpret_cast<u16*>(std::uintptr_t{a}); }

// Screen and character bases the set-up's control values give: engine A BG2
// (0x0D11) screen 13 -> 0x06006800; engine B extended: BG0 (0x1200) characters
// 0 screen 18 -> 0x06209000, BG1 (0x0C00) screen 12 -> 0x06206000, BG2
// (0x1302) screen 19 -> 0x06209800; plain: BG0 (0xD000) screen 16 -> 0x06208000,
// BG1 (0xD400) characters 0, screen 20 -> 0x0620A000, BG2 (0x1800) screen 24
// -> 0x0620C000.
constexpr u32 kMainBg2 = 0x06006800, kSubBg1 = 0x06206000, kSubBg2 = 0x06209800;

class LevelScreens_ : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(io_init());
        g_calls.clear();
        set_owner_language(1);
        game_mode_set(0);
        *save_record_view().flags2 = 0;
        cutscene_running_word() = 0;
        level_2d_state_byte() = 0;
        level_screens_alt_second_flag_byte() = 0;
        io_write(0x04000000, 0, 4);
        io_write(0x04001000, 0, 4);
        for (u32 a : {0x04000010u, 0x04000012u, 0x04001010u, 0x04001012u, 0x04001018u, 0x0400101Au})
            io_write(a, 0x55, 2);
    }
    static std::string u(u32 file, u32 address) { return "unpack " + std::to_string(file) + " " + hex(address); }
    static std::string l(u32 file, u32 address) { return "load " + std::to_string(file) + " " + hex(address); }
};

TEST_F(LevelScreens_, TheMainScreenLoadsItsTextLayersOrTheAlternative) {
    game_mode_set(1);
    GX::SetupLevelScreens(false, 0);
    EXPECT_EQ(reg16(0x0400000E), 0x1100);
    EXPECT_EQ(reg16(0x0400000C), 0x0D11);
    EXPECT_EQ(reg16(0x04000010), 0);
    EXPECT_EQ(reg16(0x04000012), 0);
    ASSERT_GE(g_calls.size(), 5u);
    const std::vector<std::string> head(g_calls.begin(), g_calls.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"font 0", u(38920, kMainBg2), u(38921, kMainBg2 + 2048),
                                               u(38922, kMainBg2 + 4096), "text 640"}));
    g_calls.clear();
    GX::SetupLevelScreens(true, 0);
    // The alternative loader's second font half lands 0x8000 above engine A's
    // BG3 characters (BG3CNT 0x1100: character block 0).
    EXPECT_EQ(g_calls.front(), u(38925, 0x06008000));
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "font 0"), 0);
}

// The Stage's 2D set-up of a level is these screens: a versus match takes the
// alternative main screen, any other level the text layers and the message
// font; the level picks the lower screen's course form.
TEST_F(LevelScreens_, TheStagesLevelSetUpIsTheLevelScreensWithTheVersusAlternative) {
    game_mode_set(1);
    Stage::LoadGraphics2D(0, 1);
    EXPECT_EQ(reg16(0x0400000E), 0x1100);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.front(), "font 0") << "no versus: the text layers";
    EXPECT_EQ(g_calls.back(), u(38914, kSubBg1 + 10240)) << "level 1 is course 29";
    g_calls.clear();
    Stage::LoadGraphics2D(1, 0);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.front(), u(38925, 0x06008000)) << "a versus match: the alternative loader";
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "font 0"), 0);
}

// The sub screen's set-up at level boot asks for the current level's graphics.
TEST_F(LevelScreens_, TheSubScreensGraphicsNumberIsTheCurrentLevel) {
    s8& level = game_level_words().current_level;
    const s8 kept = level;
    for (s8 n : {s8{0}, s8{1}, s8{37}, s8{-1}}) {
        level = n;
        EXPECT_EQ(sub_screen_graphics_number(), n);
    }
    level = kept;
}

// Language -> the lower screen's character and map files.
struct LanguageCase {
    u8 language;
    u32 chars, map;
};

TEST_F(LevelScreens_, TheExtendedLowerScreenTakesItsFilesByLanguageAndCourse) {
    const LanguageCase languages[] = {{5, 45069, 45065}, {4, 44045, 44041}, {3, 43021, 43017},
                                      {2, 41997, 41993}, {1, 40973, 40969}, {0, 40973, 40969}};
    for (const LanguageCase& c : languages) {
        g_calls.clear();
        set_owner_language(c.language);
        game_mode_set(1);
        GX::SetupLevelScreens(false, 0);  // level 0: course 3
        const std::vector<std::string> sub(g_calls.begin() + 5, g_calls.end());
        EXPECT_EQ(sub, (std::vector<std::string>{
                           u(c.chars, 0x06200000), l(38919, 0x05000400), u(38916, kSubBg1 + 2048),
                           u(38915, kSubBg1 + 4096), u(c.map, kSubBg1 + 6144), u(c.map + 2, kSubBg1 + 8192),
                           u(38917, kSubBg2), u(38918, kSubBg2 + 4096), u(604, kMainBg2 + 6144), u(560, kSubBg1)}))
            << int(c.language);
    }
    EXPECT_EQ(reg16(0x04001008), 0x1200);
    EXPECT_EQ(reg16(0x0400100A), 0x0C00);
    EXPECT_EQ(reg16(0x0400100C), 0x1302);

    // Course 29: the first 64 bytes of the BG1 screen cleared, its map after them.
    set_owner_language(1);
    for (int i = 0; i < 32; ++i) vram16(kSubBg1)[i] = 0x7777;
    g_calls.clear();
    GX::SetupLevelScreens(false, 1);
    const std::vector<std::string> tail(g_calls.end() - 4, g_calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{u(560, kSubBg1 + 64), u(559, kMainBg2 + 6144),
                                               u(604, kMainBg2 + 10240), u(38914, kSubBg1 + 10240)}));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(vram16(kSubBg1)[i], 0) << i;

    // The alternative: its own two files, none with the second flag.
    g_calls.clear();
    GX::SetupLevelScreens(true, 0);
    const std::vector<std::string> alt(g_calls.end() - 2, g_calls.end());
    EXPECT_EQ(alt, (std::vector<std::string>{u(38913, kSubBg1 + 10240), u(604, kMainBg2 + 6144)}));
    level_screens_alt_second_flag_byte() = 1;
    g_calls.clear();
    GX::SetupLevelScreens(true, 0);
    EXPECT_EQ(g_calls.back(), u(38918, kSubBg2 + 4096));
}

// The save record's flag byte: bit 7 is the opening seen; a running cutscene
// script is the event.
TEST_F(LevelScreens_, TheExtendedFormIsChosenByModeOpeningSeenOrARunningCutscene) {
    struct Case {
        u8 mode, flags2;
        u32 running_script;
        bool extended;
    } cases[] = {{0, 0, 0, false},    {2, 0, 0, true}, {1, 0, 0, true}, {0, 0x80, 0, true},
                 {0, 0x7F, 0, false}, {0, 0xFF, 0, true}, {0, 0, 0x02100000, true}};
    for (const Case& c : cases) {
        g_calls.clear();
        game_mode_set(c.mode);
        *save_record_view().flags2 = c.flags2;
        cutscene_running_word() = c.running_script;
        GX::SetupLevelScreens(false, 0);
        EXPECT_EQ(reg16(0x04001008), c.extended ? 0x1200 : 0xD000)
            << int(c.mode) << " " << int(c.flags2) << " " << std::hex << c.running_script;
    }
    *save_record_view().flags2 = 0;
    cutscene_running_word() = 0;
}

TEST_F(LevelScreens_, ThePlainLowerScreenLoadsItsPictureAndFillsBg2) {
    io_write(0x0400100C, 0xFFFF, 2);
    BgOffsetCache::SetC(7, -9);
    GX::SetupLevelScreens(false, 0);
    EXPECT_EQ(reg16(0x04001008), 0xD000);
    EXPECT_EQ(reg16(0x0400100A), 0xD400);
    EXPECT_EQ(reg16(0x0400100C), 0x1843);  // bits 0, 1 and 6 kept
    const std::vector<std::string> sub(g_calls.begin() + 5, g_calls.end());
    EXPECT_EQ(sub, (std::vector<std::string>{u(569, 0x06200000), l(572, 0x05000400), u(571, 0x06208000),
                                              u(570, 0x0620A000), u(573, 0x06600000), l(574, 0x05000600)}));
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(vram16(0x0620C000)[i], 4304) << i;
    EXPECT_EQ(level_2d_state_byte(), 23);
    EXPECT_EQ(bg_offset_cache()[2].x, 0) << "the sub engine's cached BG1 pair";
    EXPECT_EQ(bg_offset_cache()[2].y, 0);
    for (u32 a : {0x04001010u, 0x04001012u, 0x04001018u, 0x0400101Au}) EXPECT_EQ(reg16(a), 0) << std::hex << a;
}

}  // namespace
