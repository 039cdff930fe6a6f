// The framework module's static construction and its table checks over a
// framework of the tests' own making, bound as the build tables bind the
// cartridge's: what the four constructors fill, the checks seating every
// framework row with its counting seat, the order of the checks, and the
// once-only of both.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "hosting/states/mg_state_census.h"
#include "hosting/states/mg_state_checks.h"
#include "src/minigames/framework/mg_overlay4_statics.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace mg_framework_tables_test {

// Runs the static construction and then the table checks over a synthetic framework, and measures
// their work through census counters. Framework's constructor writes source pairs and, from the
// same words, the check rows; mount binds the arrays under their data names. The construction
// copies sources into tables, and the checks compare tables with rows and put host entries in
// place of the words. Construction has to precede the checks, and both act once per process, so
// each scenario needs a fresh one. The death cases damage a Framework after its rows are written,
// so the rows still hold the expected values.
constexpr u32 kStyles = 13;

// The framework's data, its source pairs and check rows.
struct Framework {
    // Starts null, so a pair found here later must have come from the source arrays below.
    MgStateTableEntry effect_update[2] = {}, effect_draw[2] = {};
    MgStateTableEntry effect_update_source[2] = {{0x020adeb0, 0}, {0x020addcc, 0}};
    MgStateTableEntry effect_draw_source[2] = {{0x020adcc8, 0}, {0x020adc80, 0}};
    MgStateTableEntry message[3][kStyles] = {};  // update, draw, init
    MgStateTableEntry message_source[3][kStyles] = {};
    // These pairs have no source array: pairs() writes them directly, so the checks meet them
    // without any copying by the construction.
    MgStateTableEntry helpers[7], bodies[29], enters[20];
    u8 effect_records[64 * 32] = {};
    u8 message_slots[3 * 308] = {};
    u32 sprite_lists[29] = {}, sprite_list_words[29];
    s16 hit_sizes[34] = {}, hit_size_words[34];
    u8 card_records[20 * 36] = {};
    MgCheckRecord effect_update_rows[2], effect_draw_rows[2];
    // Twelve rows is the largest need, init's styles 1 to 12; a wider range in the constructor
    // would write past the end.
    MgCheckRecord message_rows[3][12];
    // Rows filled per table: 11 for update, 7 for draw, 12 for init. Their sum is the 30 message
    // seats expected below.
    u32 message_row_count[3] = {};
    MgCheckRecord helper_rows[7], body_rows[29], enter_rows[20];
    TestGameData data;

    static constexpr u32 kEffectUpdate = 0x020beb88, kEffectDraw = 0x020beb98;
    static constexpr u32 kMessage[3] = {0x020bf428, 0x020bf4f8, 0x020bf490};

    Framework() {
        const u32 styles[3][2] = {{1, 11}, {5, 12}, {1, 12}};  // update 1-11, draw 5-10 and 12, init 1-12
        for (u32 t = 0; t < 3; ++t)
            for (u32 s = styles[t][0]; s <= styles[t][1]; ++s) {
                // Draw has no style 11, so its source pair stays null and it gets no row; the rows
                // are packed, and style 12 directly follows style 10.
                if (t == 1 && s == 11) continue;
                // The word encodes table and style, so a failure line can be traced back: init
                // style 7 is 0x020b0000 + 0x2000 + 0x1c0 = 0x020b21c0.
                message_source[t][s] = {0x020b0000 + 0x1000 * t + 0x40 * s, 0};
                // The row takes its own copy of the word. Changing the source afterwards therefore
                // makes table and row disagree, which the spoiled cases rely on.
                message_rows[t][message_row_count[t]++] = {kMessage[t], s, message_source[t][s].function, s};
            }
        for (u32 i = 0; i < 2; ++i) {
            effect_update_rows[i] = {kEffectUpdate, i, effect_update_source[i].function, i};
            effect_draw_rows[i] = {kEffectDraw, i, effect_draw_source[i].function, i};
        }
        // Helpers 5 and 6 map to seats 3 and 4, so seven pairs share five seats although their
        // seven words differ.
        pairs(helpers, helper_rows, 7, 0x020bc17c, 0x020a3000, [](u32 i) { return i < 5 ? i : i - 2; });
        pairs(bodies, body_rows, 29, 0x020bc8bc, 0x020a4000, [](u32 i) { return i; });
        pairs(enters, enter_rows, 20, 0x020bca94, 0x020a5000, [](u32 i) { return i; });
        for (u32 k = 0; k < 29; ++k) sprite_list_words[k] = 0x020b6000 + 0x100 * k;
        // Gives 10 to 43, nonzero throughout, so an entry that was not copied can't pass for a
        // copied one.
        for (u32 i = 0; i < 34; ++i) hit_size_words[i] = static_cast<s16>(10 + i);
    }
    template <class SeatOf>
    void pairs(MgStateTableEntry* p, MgCheckRecord* rows, u32 n, u32 first_address, u32 first_word, SeatOf seat_of) {
        for (u32 i = 0; i < n; ++i) {
            p[i] = {first_word + 0x20 * i, 0};
            // A pair takes 8 bytes, hence the address step: enter 19 sits at 0x020bca94 + 8 * 19 =
            // 0x020bcb2c, the address its failure line names.
            rows[i] = {first_address + 8 * i, 0, p[i].function, seat_of(i)};
        }
    }
    std::string name(u32 address) {
        char text[32];
        std::snprintf(text, sizeof text, "data_ov004_%08x", address);
        return text;
    }
    void mount() {
        data.bind("mg.effect_update_table", effect_update).bind("mg.effect_update_source", effect_update_source);
        data.bind("mg.effect_draw_table", effect_draw).bind("mg.effect_draw_source", effect_draw_source);
        data.bind("mg.message_update_table", message[0]).bind("mg.message_update_source", message_source[0]);
        data.bind("mg.message_draw_table", message[1]).bind("mg.message_draw_source", message_source[1]);
        data.bind("mg.message_init_table", message[2]).bind("mg.message_init_source", message_source[2]);
        data.bind("mg.effect_records", effect_records).bind("mg.message_slots", message_slots);
        data.bind("mg.message_sprite_lists", sprite_lists).bind("mg.message_sprite_list_words", sprite_list_words);
        data.bind("mg.settings_hit_sizes", hit_sizes).bind("mg.settings_hit_size_words", hit_size_words);
        data.bind("mg.card_effect_records", card_records);
        data.bind("mg.effect_update_checks", effect_update_rows).bind("mg.effect_draw_checks", effect_draw_rows);
        // The byte length is passed because the row array may be only partly filled; binding all
        // twelve would add blank rows to the update and draw checks.
        data.bind("mg.message_update_checks", message_rows[0], message_row_count[0] * sizeof(MgCheckRecord));
        data.bind("mg.message_draw_checks", message_rows[1], message_row_count[1] * sizeof(MgCheckRecord));
        data.bind("mg.message_init_checks", message_rows[2], message_row_count[2] * sizeof(MgCheckRecord));
        data.bind("mg.message_helper_checks", helper_rows).bind("mg.flow_body_checks", body_rows);
        data.bind("mg.flow_enter_checks", enter_rows);
        // Registers the tables under the names built from the row addresses, so an address in a
        // row leads to the array that the construction fills.
        data.object(name(kEffectUpdate), effect_update, sizeof effect_update)
            .object(name(kEffectDraw), effect_draw, sizeof effect_draw);
        for (u32 t = 0; t < 3; ++t) data.object(name(kMessage[t]), message[t], sizeof message[t]);
        // Each pair global is an object of its own, 8 bytes long, unlike the message tables, which
        // are registered whole.
        for (u32 i = 0; i < 7; ++i) data.object(name(helper_rows[i].address), &helpers[i], 8);
        for (u32 i = 0; i < 29; ++i) data.object(name(body_rows[i].address), &bodies[i], 8);
        for (u32 i = 0; i < 20; ++i) data.object(name(enter_rows[i].address), &enters[i], 8);
    }
};

bool host_word(u32 w) { return state_word_is_host_entry(w); }

TEST(MgFrameworkTables, TheConstructorsFillTheFrameworkOnceAndTheChecksSeatEveryRow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        // Static, so the bound arrays stay alive until the process ends.
        static Framework f;
        f.mount();
        checks.eq(mg_overlay4_static_constructors(), 4u, "constructors run");
        for (u32 i = 0; i < 3; ++i) {
            u32 kind;
            // The slots are a plain byte buffer, so the word at offset 32 is copied out instead of
            // being read through a cast pointer.
            std::memcpy(&kind, f.message_slots + 308 * i + 32, 4);
            checks.eq(kind, 29u, "message slot kind");
        }
        // Looks at the last entry, as the next check does, so a copy that stops short is noticed.
        checks.eq_hex(f.sprite_lists[28], f.sprite_list_words[28], "sprite-list word");
        checks.eq(f.hit_sizes[33], f.hit_size_words[33], "hit size");
        checks.eq_hex(f.effect_update[1].function, 0x020addcc, "effect update copied");
        checks.eq_hex(f.message[1][11].function, 0, "message draw style 11 is the null pair");
        checks.eq_hex(f.message[2][12].function, f.message_source[2][12].function, "message init copied");
        // Once: a second run fills nothing.
        f.sprite_lists[0] = 7;
        checks.eq(mg_overlay4_static_constructors(), 0u, "second run");
        checks.eq(f.sprite_lists[0], 7u, "second run leaves the words");

        u32 tables0, messages0, pairs0;
        // The census counts for the whole process, so the seats are judged by the difference
        // between two readings.
        mg_census_seats(&tables0, &messages0, &pairs0);
        mg_framework_table_checks();
        u32 tables1, messages1, pairs1;
        mg_census_seats(&tables1, &messages1, &pairs1);
        checks.eq(tables1 - tables0, 4u, "effect table seats");
        checks.eq(messages1 - messages0, 30u, "message table seats");
        // 11 update, 7 draw and 12 init rows.
        checks.eq(pairs1 - pairs0, 56u, "pair-global seats");
        // Seating replaces the cartridge word in the table with a host entry, so the word itself
        // shows whether a row was handled.
        checks.expect(host_word(f.effect_draw[0].function) && host_word(f.effect_draw[1].function), "effect draw seated");
        // Update has rows for styles 1 to 11 only; 0 and 12 have neither a source word nor a row.
        checks.expect(f.message[0][0].function == 0 && f.message[0][12].function == 0, "unchecked styles stay null");
        checks.expect(host_word(f.message[1][12].function), "message draw 12 seated");
        // The source words of 3 and 5 differ, 0x020a3060 and 0x020a30a0, so equality here can only
        // come from their common seat.
        checks.eq_hex(f.helpers[5].function, f.helpers[3].function, "helpers 3 and 5 share a body");
        checks.expect(f.helpers[5].function != f.helpers[4].function, "helpers 4 and 5 do not");
        for (u32 i = 0; i < 20; ++i) checks.expect(host_word(f.enters[i].function), "flow enter seated");

        // The seats count: enter 3, a tick body, the bonus-check body, a message update.
        u32 set0, ticks0, closures0, states0[20], update0;
        mg_census_totals(&set0, nullptr, nullptr, &ticks0, &closures0);
        mg_census_states(states0, 20);
        mg_census_message_bodies(nullptr, &update0);
        // Zeroed memory that serves as the object for the four calls.
        u8 holder[64] = {};
        // Each of the four calls should move a different counter, by one: enter 3 the SetState
        // total and its state, body 0 the ticks, body 27 the closure entries, and update style 4
        // the message bodies.
        mg_state_call(holder, f.enters[3]);
        mg_state_call(holder, f.bodies[0]);
        mg_state_call(holder, f.bodies[27]);
        mg_state_call(holder, f.message[0][4]);
        u32 set1, ticks1, closures1, states1[20], update1;
        mg_census_totals(&set1, nullptr, nullptr, &ticks1, &closures1);
        mg_census_states(states1, 20);
        mg_census_message_bodies(nullptr, &update1);
        checks.eq(set1 - set0, 1u, "SetState calls");
        checks.eq(states1[3] - states0[3], 1u, "state 3");
        checks.eq(ticks1 - ticks0, 1u, "ticks");
        checks.eq(closures1 - closures0, 1u, "closure entries");
        checks.eq(update1 - update0, 1u, "message update and draw bodies");

        // Latched: a second mount finds everything seated and looks at nothing.
        f.enters[0] = {0x0badbad0, 4};
        StderrCapture err;
        mg_framework_table_checks();
        checks.eq(err.text(), std::string(), "second check prints nothing");
    });
}

// The construction and the checks over a framework spoiled by `spoil` before it is mounted.
void mount_spoiled(void (*spoil)(Framework&)) {
    static Framework f;
    // Has to come before the construction, which copies the sources, and after Framework's
    // constructor, which fixed the expected words in the rows.
    spoil(f);
    f.mount();
    mg_overlay4_static_constructors();
    mg_framework_table_checks();
}

// One damaged framework and the exact line it must abort with.
struct Spoiled {
    const char* what;
    void (*spoil)(Framework&);
    const char* line;
};
const Spoiled kSpoiled[] = {
    {"the effect tables are checked before the message tables",
     [](Framework& f) {
         // Two faults at once: update style 3 is wrong as well, yet only the effect line may
         // appear, because the first mismatch found ends the process.
         f.message_source[0][3].function += 4;
         f.effect_draw_source[1] = {0x020adc80, 8};
     },
     "FATAL: dScMgBase_c framework table data_ov004_020beb98 slot 1: the sinit left 020adc80/8, the ROM's own pairs "
     "say 020adc80/0 -- WRONG BYTES\n"},
    {"a message table left wrong by the construction",
     [](Framework& f) { f.message_source[2][7].function = 0x02012345; },
     "FATAL: dScMgBase_c framework table data_ov004_020bf490 slot 7: __sinit_ov004_020b955c left 02012345/0, the "
     "ROM's own source pair says 020b21c0/0 -- WRONG BYTES\n"},
    {"the message tables are checked before the pair globals",
     [](Framework& f) {
         // Helper 0 is also wrong, but the message table's line must win. The adjustment alone
         // differs in that table, which shows that both halves of a pair are compared.
         f.helpers[0].function = 0;
         f.message_source[1][12].adjustment = -4;
     },
     "FATAL: dScMgBase_c framework table data_ov004_020bf4f8 slot 12: __sinit_ov004_020b955c left 020b1300/-4, the "
     "ROM's own source pair says 020b1300/0 -- WRONG BYTES\n"},
    {"a flow enter pair that moved", [](Framework& f) { f.enters[19].adjustment = 4; },
     "FATAL: dScMgBase_c pair global data_ov004_020bcb2c: the mount holds 020a5260/4, the ROM's own bytes say "
     "020a5260/0 -- WRONG BYTES\n"},
};

TEST(MgFrameworkTablesDeathTest, EachWrongFrameworkRowAbortsWithItsLineInTheChecksOrder) {
    // The threadsafe style starts the test program anew for each death test, so every case gets
    // its own static Framework and unused once-only latches.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Spoiled& s : kSpoiled) {
        SCOPED_TRACE(s.what);
        EXPECT_EXIT(mount_spoiled(s.spoil), ::testing::KilledBySignal(SIGABRT), whole_line(s.line));
    }
}

}  // namespace mg_framework_tables_test
