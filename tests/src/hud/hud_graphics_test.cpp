// The HUD's set-up through its table's slot 0, over a cartridge of the HUD's
// files: the sprite characters and palettes of both engines, the versus set
// or the adventure set by language, each load given its destination and its
// room and its bytes standing there, then the counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <new>
#include <vector>

#include "hosting/seats/seat.h"
#include "platform/low_arena.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_words.h"
#include "src/stage/stage_words.h"
#include "src/twod/file_loads.h"
#include "tests/src/hud/hud_world.h"
#include "tests/support/actor_world.h"
#include "tests/support/files_at_ids.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "tests/support/owner_language.h"
#include "test_wraps.h"

namespace {

struct Load {
    u32 file, address, room;
    bool operator==(const Load&) const = default;
};
std::vector<Load> g_loads;

alignas(16) u8 g_graphics_hud[sizeof(HudProcess)];

}  // namespace

// Each decode is noted on its way to the decoder. The set-up runs on a low
// stack, as the game's thread does (the file system keeps its requests'
// addresses in 32-bit words).
extern "C" u32 REAL_uncompress_into(u32 file, const u8* data, u32 size, void* destination, u32 room);
extern "C" u32 WRAP_uncompress_into(u32 file, const u8* data, u32 size, void* destination, u32 room) {
    g_loads.push_back({file, static_cast<u32>(reinterpret_cast<std::uintptr_t>(destination)), room});
    return REAL_uncompress_into(file, data, size, destination, room);
}

namespace {

// The bytes of a HUD file: a run of its own (the file's id in every byte
// pair), as long as the smallest room it is loaded into allows.
Bytes hud_file_bytes(u32 file, std::size_t bytes) {
    Bytes b(bytes);
    for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<u8>(i % 2 ? file >> 8 : file + i / 2);
    return b;
}
// The HUD's files of both modes in every language, compressed (only those
// listed in `only`, when given).
std::map<u32, Bytes> hud_files(std::initializer_list<u32> only = {}) {
    const u32 palettes[] = {45066, 44042, 43018, 41994, 40970, 32770};
    const u32 small_palettes[] = {38927, 554, 32771, 32769};
    const u32 chars[] = {624, 622, 620, 618, 617, 45070, 44046, 43022, 41998, 40974, 553,
                         45059, 45063, 43011, 43015, 40963, 40967, 32768};
    std::map<u32, Bytes> files;
    for (u32 f : palettes) files[f] = hud_file_bytes(f, 288);
    for (u32 f : small_palettes) files[f] = hud_file_bytes(f, 224);
    for (u32 f : chars) files[f] = hud_file_bytes(f, 512);
    if (only.size() != 0)
        for (auto it = files.begin(); it != files.end();)
            it = std::find(only.begin(), only.end(), it->first) == only.end() ? files.erase(it) : std::next(it);
    for (auto& [id, bytes] : files) bytes = lz77_compress(bytes);
    return files;
}

}  // namespace

namespace {

std::ostream& operator<<(std::ostream& o, const Load& l) {
    return o << "{" << l.file << ", 0x" << std::hex << l.address << std::dec << ", " << l.room << "}";
}

constexpr u32 kMainChars = 0x06400000, kSubChars = 0x06600000;

TEST(HudGraphics, TheSetUpLoadsEachEnginesSpritesByModeAndLanguageThenSetsTheCounters) {
    EXPECT_IN_FRESH_PROCESS([](Checks& check) {
        TempDir root;
        // The archives' members are read onto the default heap.
        check.expect(game_heap::install(game_heap::region<1u << 20>(), 1u << 20) != nullptr, "the default heap");
        files_at_ids::mount_in(root, hud_files());
        const u32 main_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kMainChars}));
        const u32 main2_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kMainChars + 0x2000}));
        const u32 sub_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kSubChars}));
        const u32 sub2_room = console_room(reinterpret_cast<void*>(std::uintptr_t{kSubChars + 0x2000}));
        check.expect(main_room > 0x2000u, "the sprite character memory is a console range");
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
        ProcessUnit<Hud_row>::seat();
        for (const Case& k : cases) {
            const std::string what = k.what;
            hud_world_reset();
            hud_words() = HudWords{};
            game_level_words().versus_mode = k.versus;
            stage_words().localPlayer = 0;
            set_owner_language(k.language);
            g_loads.clear();
            auto* hud = new (g_graphics_hud) HudProcess{};
            seat_bind(hud, ProcessUnit<Hud_row>::table());
            hud->countdownY = hud->countdownValue = 0;
            StderrCapture err;
            s32 made = 0;
            actor_world::on_low_stack([&] { made = slot_call<slot::InitResources>(static_cast<fBase_c*>(hud)); });
            check.eq(made, 1, what + ": the set-up");
            check.eq(err.text(), std::string(), what + ": every file loads");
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
            check.eq(g_loads.size(), want.size(), what + ": the loads");
            for (std::size_t i = 0; i < want.size() && i < g_loads.size(); ++i) {
                check.expect(g_loads[i] == want[i], what + ": load " + std::to_string(i));
                // The file's bytes stand at its destination.
                const std::size_t bytes = want[i].address >= 0x06000000 ? 512 : want[i].room;
                const Bytes file = hud_file_bytes(want[i].file, bytes);
                check.expect(std::memcmp(reinterpret_cast<const void*>(std::uintptr_t{want[i].address}), file.data(),
                                         bytes) == 0,
                             what + ": file " + std::to_string(want[i].file) + " at its destination");
            }
            // The counters come after the graphics.
            check.eq(hud->countdownY, 10, what + ": the countdown's place");
            check.eq(hud->countdownValue, 30, what + ": the countdown");
            check.eq(hud_words().countdownTimer, 180, what + ": the countdown's timer");
        }
        game_level_words().versus_mode = 0;
    });
}

// A file the extraction lacks is skipped with its line, at most eight lines a
// process; the files that are there still load.
TEST(HudGraphics, AnAbsentFileIsSkippedWithItsLineAtMostEightTimes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "the console memory");
        TempDir root;
        // The archives' members are read onto the default heap.
        c.expect(game_heap::install(game_heap::region<1u << 20>(), 1u << 20) != nullptr, "the default heap");
        // The adventure's files in the default language without 617 and 554
        // (the cartridge's plain files end at 553).
        files_at_ids::mount_in(root, hud_files({553, 40974, 40970, 38927}));
        ProcessUnit<Hud_row>::seat();
        hud_world_reset();
        hud_words() = HudWords{};
        game_level_words().versus_mode = 0;
        set_owner_language(1);
        StderrCapture err;
        auto* hud = new (g_graphics_hud) HudProcess{};
        seat_bind(hud, ProcessUnit<Hud_row>::table());
        g_loads.clear();
        s32 made = 0;
        actor_world::on_low_stack([&] { made = slot_call<slot::InitResources>(static_cast<fBase_c*>(hud)); });
        c.eq(made, 1, "the set-up goes on");
        c.eq(err.text(),
             std::string("  [hud] file 0x269 is not in this extraction; skipped\n"
                         "  [hud] file 0x269 is not in this extraction; skipped\n"
                         "  [hud] file 0x22a is not in this extraction; skipped\n"),
             "one line per absent load");
        c.eq(g_loads.size(), std::size_t(5), "the other five loads");
        // Two more rounds: eight lines in all, then silence.
        StderrCapture later;
        for (int round = 0; round < 2; ++round)
            actor_world::on_low_stack([&] { slot_call<slot::InitResources>(static_cast<fBase_c*>(hud)); });
        const std::string text = later.text();
        std::size_t lines = 0;
        for (std::size_t at = text.find("[hud] file"); at != std::string::npos; at = text.find("[hud] file", at + 1)) ++lines;
        c.eq(lines, std::size_t(5), "five more lines make eight");
    });
}

}  // namespace
