// The contested cross-overlay words: bound to the one resident copy, put back
// to the cartridge value otherwise, a second accepted address left alone, an
// unexpected value reported and overwritten, and the summary and trace lines.
#include <cstring>
#include <map>

#include "hosting/overlays/cross_words.h"
#include "hosting/overlays/overlay_services.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/level/level_objects.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

// The level's object overlays as the game data gives them: per level, the ids
// its module rows choose (group g's choice c is entry c + 7 g of the overlay
// numbers), bound while the fixture lives. The walk then also passes the two
// shared modules' identity tokens (overlays 98 and 102).
struct LevelModules {
    u8 rows[52][7] = {};
    u32 overlays[49] = {};
    TestGameData data;

    u8 next_choice[7] = {1, 1, 1, 1, 1, 1, 1};

    // Level `level` loads `ids`, one a group, each under a choice of its own.
    void set(int level, const std::vector<u32>& ids) {
        for (u32 g = 0; g < 7; ++g) rows[level][g] = 0;
        for (u32 g = 0; g < ids.size() && g < 7 && next_choice[g] <= 6; ++g) {
            rows[level][g] = next_choice[g]++;
            overlays[rows[level][g] + 7 * g] = ids[g];
        }
        data.bind("level.module_rows", rows).bind("level.module_overlays", overlays);
    }
};


u32 host(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }
u32 word_at(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Game data lies below 4 GiB: the fixture comes from the low arena.
// Level 3 hosts ov011 and level 5 ov013 (a level's own overlay is level + 8);
// overlays 1 and 2 are resident for every level 0..51.
struct Fixture {
    alignas(4) u8 image[32] = {};
    alignas(4) u8 copy_a[16] = {'C', 'L', 'P', 'S', 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    alignas(4) u8 copy_b[16] = {7, 0, 0, 0, 9, 0, 0, 0};
    alignas(4) u8 second_a[16] = {};
    CrossCandidate candidates[4];
    CrossWord words[3];
    CrossWordTables tables;

    Fixture() {
        // Word 0 (unaligned, at image + 1): owner ov011, copies in ov020 and ov021.
        candidates[0] = {20, host(copy_a), host(second_a)};
        candidates[1] = {21, host(copy_b), 0};
        // Word 1: owner ov001 (always resident), one copy in ov002.
        candidates[2] = {2, host(copy_b), 0};
        // Word 2: owner ov013, copy in ov030.
        candidates[3] = {30, host(copy_a), 0};
        words[0] = {image + 1, 0x02112000, 11, 0, 2};
        words[1] = {image + 8, 0x02113000, 1, 2, 1};
        words[2] = {image + 16, 0x02114000, 13, 3, 1};
        for (const CrossWord& w : words) std::memcpy(w.where, &w.rom_value, 4);
        tables = {words, 3, candidates, 4};
    }
    u32 word(int k) const { return word_at(words[k].where); }
};

TEST(CrossWords, BoundToTheOneResidentCopyAndPutBackOtherwise) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Fixture& f = *low_new<Fixture>();
        LevelModules& modules = *low_new<LevelModules>();
        modules.set(3, {20});
        modules.set(5, {20, 21});
        StderrCapture err;

        xl_seat_report_with(3, f.tables);
        c.eq_hex(f.word(0), host(f.copy_a), "level 3: word 0 bound to ov020's copy");
        c.eq_hex(f.word(1), host(f.copy_b), "level 3: word 1 bound to ov002's copy");
        c.eq_hex(f.word(2), 0x02114000u, "level 3: word 2's owner ov013 is not loaded");
        c.contains(err.text(),
                   "  [xl-seat] level 3: 3 contested cross words, 2 bound to the resident copy, 1 owner not loaded, "
                   "0 no resident copy, 0 doubly covered (2 written)\n",
                   "level 3 summary");

        // Level 11's own overlay is ov019: word 0's owner ov011 is not resident.
        xl_seat_report_with(11, f.tables);
        c.eq_hex(f.word(0), 0x02112000u, "level 11: the cartridge value comes back");

        // Level 3 again, with both copies of word 0 resident.
        modules.set(3, {20, 21});
        xl_seat_report_with(3, f.tables);
        c.eq_hex(f.word(0), 0x02112000u, "two resident copies: left raw");
        c.contains(err.text(), "0 no resident copy, 1 doubly covered (0 written)\n", "doubly covered, nothing to write");

        // Level 5: the owner ov013 is resident but its only copy (ov030) is not.
        xl_seat_report_with(5, f.tables);
        c.eq_hex(f.word(2), 0x02114000u, "no resident copy");
        c.contains(err.text(), "level 5: 3 contested cross words, 1 bound to the resident copy, 1 owner not loaded, 1 no resident copy, 0 doubly covered (0 written)\n",
                   "level 5 summary");

        // A level outside 0..51 has nothing resident.
        xl_seat_report_with(60, f.tables);
        c.eq_hex(f.word(1), 0x02113000u, "level 60: even ov001's words are left raw");
    });
}

TEST(CrossWords, ASecondAddressIsLeftAloneAndAStrangeValueIsReportedAndOverwritten) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Fixture& f = *low_new<Fixture>();
        LevelModules& modules = *low_new<LevelModules>();
        modules.set(3, {20});
        const u32 second = host(f.second_a);
        std::memcpy(f.words[0].where, &second, 4);
        const u32 strange = 0x0BADF00D;
        std::memcpy(f.words[1].where, &strange, 4);
        StderrCapture err;
        xl_seat_report_with(3, f.tables);
        c.eq_hex(f.word(0), second, "the bound copy's second address stays");
        c.eq_hex(f.word(1), host(f.copy_b), "a strange value is overwritten");
        const std::string text = err.text();
        c.contains(text, "  [xl-seat] level 3: word 1 (rom 02113000) held 0badf00d, not the ROM address or a copy of it\n",
                   "the report");
        c.contains(text, "(1 written), UNEXPECTED VALUES SEEN\n", "only the strange word is written");
    });
}

TEST(CrossWords, TraceLinesAndAnObjectOverlayOutsideTheIds) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_XLSEAT", "");
        Fixture& f = *low_new<Fixture>();
        LevelModules& modules = *low_new<LevelModules>();
        modules.set(3, {20, 300});
        StderrCapture err;
        xl_seat_report_with(3, f.tables);
        xl_seat_report_with(3, f.tables);
        const std::string text = err.text();
        char line[200];
        std::snprintf(line, sizeof line,
                      "  [xl-seat] level 3 word 0 rom 02112000 owner ov011 -> %08x (bound, copy ov020) CLPS n=3 row0=00000001:00000002\n",
                      host(f.copy_a));
        c.contains(text, line, "a bound word into a CLPS record");
        std::snprintf(line, sizeof line,
                      "  [xl-seat] level 3 word 1 rom 02113000 owner ov001 -> %08x (bound, copy ov002) reads 00000007 00000009\n",
                      host(f.copy_b));
        c.contains(text, line, "a bound word into other data");
        c.contains(text, "  [xl-seat] level 3 word 2 rom 02114000 owner ov013 -> 02114000 (owner not loaded, copy ov000)\n",
                   "an unbound word");
        const std::string outside = "  [xl-seat] level 3: the object-overlay walk passed id 300, outside 0..127 -- ignored\n";
        c.expect(text.find(outside) != std::string::npos && text.find(outside) == text.rfind(outside),
                 "an id outside 0..127 is reported once");
    });
}

// The walk passes an identity token for a fixed overlay of the level: the
// level's residency callback turns the second one into overlay 98, whose word
// is then bound to its copy.
TEST(CrossWords, AnIdentityTokenFromTheWalkMakesItsOverlayResident) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Fixture& f = *low_new<Fixture>();
        f.candidates[3] = {98, host(f.copy_a), 0};
        f.words[2] = {f.image + 16, 0x02114000, 98, 3, 1};
        std::memcpy(f.words[2].where, &f.words[2].rom_value, 4);
        // Level 3 loads no object overlay of its own: only the shared modules' tokens.
        LevelModules& modules = *low_new<LevelModules>();
        modules.set(3, {});
        StderrCapture err;
        xl_seat_report_with(3, f.tables);
        c.eq_hex(f.word(2), host(f.copy_a), "the token's overlay 98 is resident: word 2 bound to its copy");
        c.eq_hex(f.word(0), 0x02112000u, "word 0's owner ov011 is resident but none of its copies is");
        c.eq_hex(xl_seat_residency()[98], 1u, "the level's table marks overlay 98");
    });
}

}  // namespace
