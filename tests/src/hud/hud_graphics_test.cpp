// The HUD's set-up through its table's slot 0: the sprite characters and
// palettes of both engines, the versus set or the adventure set by language,
// each load given its destination and its room, then the counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <new>
#include <vector>

#include "hosting/seats/seat.h"
#include "platform/low_arena.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_seat.h"
#include "src/hud/hud_words.h"
#include "src/stage/stage_words.h"
#include "src/twod/file_loads.h"
#include "tests/src/hud/hud_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/owner_language.h"

namespace {

struct Load {
    u32 file, address, room;
    bool operator==(const Load&) const = default;
};
std::vector<Load> g_loads;

alignas(16) u8 g_graphics_hud[sizeof(HudProcess)];

}  // namespace

// While set, the HUD's files are answered here: each is present (a few
// bytes) unless listed as absent, and each decode is recorded.
bool g_fake_files = false;
std::vector<u32> g_absent;
u8 g_file_bytes[8];

extern "C" bool __real__Z20load_file_if_presentjR10LoadedFileb(u32 file, LoadedFile& out, bool decode_tagged);
extern "C" bool __wrap__Z20load_file_if_presentjR10LoadedFileb(u32 file, LoadedFile& out, bool decode_tagged) {
    if (!g_fake_files) return __real__Z20load_file_if_presentjR10LoadedFileb(file, out, decode_tagged);
    for (u32 a : g_absent)
        if (a == file) return false;
    out.data = static_cast<u8*>(low_alloc(sizeof g_file_bytes));
    out.size = sizeof g_file_bytes;
    return true;
}
extern "C" u32 __wrap__Z15uncompress_intojPKhjPvj(u32 file, const u8*, u32, void* destination, u32 room) {
    g_loads.push_back({file, static_cast<u32>(reinterpret_cast<std::uintptr_t>(destination)), room});
    return 0;
}

namespace {

std::ostream& operator<<(std::ostream& o, const Load& l) {
    return o << "{" << l.file << ", 0x" << std::hex << l.address << std::dec << ", " << l.room << "}";
}

constexpr u32 kMainChars = 0x06400000, kSubChars = 0x06600000;

TEST(HudGraphics, TheSetUpLoadsEachEnginesSpritesByModeAndLanguageThenSetsTheCounters) {
    ASSERT_TRUE(io_init());
    const u32 main_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kMainChars}));
    const u32 main2_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kMainChars + 0x2000}));
    const u32 sub_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kSubChars}));
    const u32 sub2_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kSubChars + 0x2000}));
    ASSERT_GT(main_room, 0x2000u) << "the sprite character memory is a console range";
    struct Case {
        const char* what;
        u8 versus, language;
        u32 chars, second, subSecond, palette, mainPalette, subPalette;
    };
    const Case cases[] = {
        {"adventure, language 5", 0, 5, 624, 45070, 553, 45066, 38927, 554},
        {"adventure, language 4", 0, 4, 622, 44046, 553, 44042, 38927, 554},
        {"adventure, language 3", 0, 3, 620, 43022, 553, 43018, 38927, 554},
        {"adventure, language 2", 0, 2, 618, 41998, 553, 41994, 38927, 554},
        {"adventure, language 1: the default", 0, 1, 617, 40974, 553, 40970, 38927, 554},
        {"adventure, language 6: the default", 0, 6, 617, 40974, 553, 40970, 38927, 554},
        {"versus, language 5", 1, 5, 45059, 45063, 32768, 32770, 32771, 32769},
        {"versus, language 3", 1, 3, 43011, 43015, 32768, 32770, 32771, 32769},
        {"versus, language 0: the default", 1, 0, 40963, 40967, 32768, 32770, 32771, 32769},
    };
    Hud_SeatVtable();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        hud_world_reset();
        hud_words() = HudWords{};
        game_level_words().versus_mode = k.versus;
        stage_words().localPlayer = 0;
        set_owner_language(k.language);
        g_loads.clear();
        g_fake_files = true;
        auto* hud = new (g_graphics_hud) HudProcess{};
        seat_bind(hud, hud_table());
        hud->countdownY = hud->countdownValue = 0;
        EXPECT_EQ(slot_call<slot::InitResources>(static_cast<fBase_c*>(hud)), 1);
        const std::vector<Load> want = {
            {k.chars, kMainChars, main_room},
            {k.chars, kSubChars, sub_room},
            {k.second, kMainChars + 0x2000, main2_room},
            {k.subSecond, kSubChars + 0x2000, sub2_room},
            {k.palette, 0x05000200, 288},
            {k.palette, 0x05000600, 288},
            {k.mainPalette, 0x05000200 + 288, 224},
            {k.subPalette, 0x05000600 + 288, 224},
        };
        EXPECT_EQ(g_loads, want);
        // The counters come after the graphics.
        EXPECT_EQ(hud->countdownY, 10);
        EXPECT_EQ(hud->countdownValue, 30);
        EXPECT_EQ(hud_words().countdownTimer, 180);
    }
    g_fake_files = false;
    game_level_words().versus_mode = 0;
}

// A file the extraction lacks is skipped with its line, at most eight lines a
// process; the files that are there still load.
TEST(HudGraphics, AnAbsentFileIsSkippedWithItsLineAtMostEightTimes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "the console memory");
        Hud_SeatVtable();
        hud_world_reset();
        hud_words() = HudWords{};
        game_level_words().versus_mode = 0;
        set_owner_language(1);
        g_fake_files = true;
        g_absent = {617, 554};
        StderrCapture err;
        auto* hud = new (g_graphics_hud) HudProcess{};
        seat_bind(hud, hud_table());
        g_loads.clear();
        c.eq(slot_call<slot::InitResources>(static_cast<fBase_c*>(hud)), 1, "the set-up goes on");
        c.eq(err.text(),
             std::string("  [hud] file 0x269 is not in this extraction; skipped\n"
                         "  [hud] file 0x269 is not in this extraction; skipped\n"
                         "  [hud] file 0x22a is not in this extraction; skipped\n"),
             "one line per absent load");
        c.eq(g_loads.size(), std::size_t(5), "the other five loads");
        // Two more rounds: eight lines in all, then silence.
        StderrCapture later;
        for (int round = 0; round < 2; ++round) slot_call<slot::InitResources>(static_cast<fBase_c*>(hud));
        const std::string text = later.text();
        std::size_t lines = 0;
        for (std::size_t at = text.find("[hud] file"); at != std::string::npos; at = text.find("[hud] file", at + 1)) ++lines;
        c.eq(lines, std::size_t(5), "five more lines make eight");
    });
}

}  // namespace
