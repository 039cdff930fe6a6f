// The templates every minigame row is made into (the row form is in
// mg_hosting.h): the create function, the fill, the no-op seats and the
// block's state. The rows' header (mg_scene_rows.h) includes this.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "hosting/seats/minigame_module_seats.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/hosting/mg_host_services.h"
#include "src/minigames/hosting/mg_hosting.h"
#include "src/minigames/hosting/mg_raw_traps.h"

namespace mg_block {

// The no-op counters of the first block (Curling, Coin, Garro, Pachinko,
// Pachinko2, Panel, Smartball).
MgNoopCounters& first_block_noops();
// What every FILL INCOMPLETE line ends with.
inline constexpr char kDispatchWarning[] = " A dispatch of any of them jumps to a QV address as a host one.\n";
// A switch whose value starts with '0', read at each fill.
bool switched_off(const char* name);

// Everything is static, so each Row type gets its own counters, live pointer and summary flag. The
// registry reaches a block through create and seat. A fill runs in stages: seat the known words,
// apply the switches, report what is still raw, trap it, then mount the overlays and register the
// exit summary.
template <class Row> struct Block {
    static inline MgHitCounters own_hits{};
    static inline MgNoopCounters own_noops{};
    static inline dScMgBase_c* live = nullptr;
    static inline bool summary_registered = false;

    static constexpr bool first_block = mg_first_block(Row::fill_form);

    // Rows that set shared_hits count into one common set, and the block's own_hits then stays
    // unused.
    static MgHitCounters& hits() { return Row::shared_hits ? mg_shared_hits() : own_hits; }
    static MgNoopCounters& noops() { return first_block ? first_block_noops() : own_noops; }

    // The comma expression counts the call and then returns 1 as the slot's answer.
    static s32 init_noop(void*) { return ++noops().init, 1; }
    static s32 render_noop(void*) { return ++noops().render, 1; }

    static fBase_c* create() {
        dScMgBase_c* object = nullptr;
        // The choice is made at compile time: a row with a factory builds its own object, and any
        // other row gets Row::size bytes and its table through mg_scene_new.
        if constexpr (Row::factory != nullptr) {
            object = Row::factory();
        } else {
            const u32* table = mg_table_words(Row::table);
            if (!table) return nullptr;  // the class's table is not in this build
            object = mg_scene_new(Row::size, table);
        }
        // Only rows that ask for it record their newest object here. The pointer does not own the
        // object, and nothing in this template clears it.
        if constexpr (Row::keeps_live) live = object;
        return reinterpret_cast<fBase_c*>(object);
    }

    // Each word of `table`: the base tables' list of `through`, then the own list.
    static void match(u32* table, u32 words, int through_base) {
        for (u32 k = 0; k < words; ++k) {
            // With through_base 1 a word is offered base list 0, base list 1 and then the row's
            // own list. With -1 the loop is skipped and only the own list is used.
            for (int b = 0; b <= through_base; ++b) mg_seat_word(table[k], Row::base_list(static_cast<u32>(b)));
            mg_seat_word(table[k], Row::own());
        }
    }

    // The row's seat in the scene registry.
    static void seat() { fill(); }
    static void fill() {
        u32* framework = mg_table_words(mg_framework_table());
        u32* table = mg_table_words(Row::table);
        // The last base's index, which is -1 for a row without bases.
        const int last_base = static_cast<int>(Row::bases.size()) - 1;
        if constexpr (first_block) {
            mg_seat_graphics_block();
            if (framework) {
                // The first block fills both tables from the ROM's words and then seats them from
                // the framework's list. The other forms leave this to mg_fill_framework_slots.
                port_scene_fill_rom(framework, 36);
                mg_seat_words(framework, 36, mg_framework_seat_list());
            }
            if (table) {
                port_scene_fill_rom(table, static_cast<int>(Row::table.words));
                for (u32 k = 0; k < Row::table.words; ++k) {
                    mg_seat_word(table[k], mg_framework_seat_list());
                    mg_seat_word(table[k], Row::own());
                }
            }
        } else {
            // When the framework's table is absent, the graphics block still has to be seated, so
            // it gets its own call.
            if (framework) mg_fill_framework_slots(framework, 36);
            else mg_seat_graphics_block();
            for (u32 b = 0; b < Row::bases.size(); ++b)
                if (u32* base = mg_table_words(Row::bases[b])) {
                    mg_fill_framework_slots(base, 36);
                    // A base is matched only up to its own index, so an earlier base does not take
                    // entries from a later one. The class's own table below goes through all of
                    // them.
                    match(base, 36, static_cast<int>(b));
                }
            if (table) {
                mg_fill_framework_slots(table, Row::table.words);
                match(table, Row::table.words, last_base);
            }
        }
        for (u32 o = 0; o < Row::objects.size(); ++o)
            if (u32* words = mg_table_words(Row::objects[o])) mg_seat_words(words, Row::objects[o].words, Row::object_list(o));
        if constexpr (first_block && !Row::objects.empty()) {
            u32 raw = 0;
            for (const MgTableRef& o : Row::objects)
                if (const u32* words = mg_table_words(o)) raw += mg_count_unseated(words, o.words);
            // The total covers all the object tables together: twelve tables of three slots make
            // the 36 words named in the message.
            if (raw) {
                // clang-format off
                std::fprintf(stderr, "  [scene] MINIGAME FILL INCOMPLETE: the cMgSmartball_object_c family leaves %u of 36 raw QV words across its twelve three-slot tables.\n", raw);
                // clang-format on
                std::fflush(stderr);
            }
        }
        // A missing table is reported but does not stop the fill: the framework, base and object
        // tables are still reported and trapped.
        if (!table) {
            std::fprintf(stderr, "  [scene] %s: its slot table is not in this build's tables; the class is not seated\n",
                         Row::class_name);
            std::fflush(stderr);
        }
        if constexpr (Row::switches) {
            if (table && switched_off("VORNAX_SCENE_SLOT0")) table[0] = entry_word(&init_noop);
            if (table && switched_off("VORNAX_SCENE_SLOT9")) table[9] = entry_word(&render_noop);
        }
        // The report must come before the traps, because trap_raw overwrites the raw words that
        // the report counts.
        report_raw(framework, table);
        trap_raw(framework, table);
        mg_mount_overlays(static_cast<u32>(scene_index_from_env()));
        register_summary();
    }

    static void report_raw(const u32* framework, const u32* table) {
        const u32 fw = framework ? mg_count_unseated(framework, 36) : 0;
        const u32 own = table ? mg_count_unseated(table, Row::table.words) : 0;
        if constexpr (Row::fill_form == MgFill::Class) {
            // This form names only the class's own table; the framework's count is worked out
            // above but not printed.
            if (own)
                std::fprintf(stderr, "  [scene] MINIGAME FILL INCOMPLETE: %s leaves %u of 36 raw QV words.%s", Row::class_name,
                             own, kDispatchWarning);
        } else if constexpr (Row::fill_form == MgFill::FrameworkAndClass) {
            if (fw || own)
                std::fprintf(stderr, "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, %s leaves %u.%s",
                             fw, Row::class_name, own, kDispatchWarning);
        } else {
            // The order is framework, bases, own table, objects. Two of the eight places are
            // fixed, so a row may list at most six bases and objects together.
            u32 counts[8] = {fw};
            u32 n = 1, any = fw;
            auto add = [&](const MgTableRef& t) {
                const u32* w = mg_table_words(t);
                counts[n] = w ? mg_count_unseated(w, t.words) : 0;
                any += counts[n++];
            };
            for (const MgTableRef& b : Row::bases) add(b);
            counts[n] = own;
            any += counts[n++];
            for (const MgTableRef& o : Row::objects) add(o);
            // A complete fill prints nothing.
            if (!any) return;
            std::fprintf(stderr, "  [scene] %s FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words", Row::fill_word,
                         counts[0]);
            // Place 0 is already printed. From here the pieces must be walked in the order in
            // which add stored them, or counts would appear beside the wrong names.
            u32 i = 1;
            auto piece = [&](const MgTableRef& t) {
                if (t.of_words)
                    std::fprintf(stderr, ", %s %u of %u", t.name, counts[i++], t.words);
                else
                    std::fprintf(stderr, ", %s %u", t.name, counts[i++]);
            };
            for (const MgTableRef& b : Row::bases) piece(b);
            piece(Row::table);
            for (const MgTableRef& o : Row::objects) piece(o);
            std::fprintf(stderr, ".%s", kDispatchWarning);
        }
        std::fflush(stderr);
    }

    // Every word the fill left raw takes the trap of its slot.
    static void trap_raw(u32* framework, u32* table) {
        // The name passed along labels the table whose slot was left raw.
        if (framework) mg_trap_raw_words(framework, 36, "dScMgBase_c");
        for (const MgTableRef& b : Row::bases) mg_trap_raw_words(mg_table_words(b), b.words, b.name);
        if (table) mg_trap_raw_words(table, Row::table.words, Row::class_name);
        for (const MgTableRef& o : Row::objects) mg_trap_raw_words(mg_table_words(o), o.words, o.name);
    }

    static void register_summary() {
        if constexpr (Row::summary != nullptr) {
            const int scene = scene_index_from_env();
            // A row for any scene accepts 361 to 390, both included; any other row needs exactly
            // its own scene number.
            const bool mine = Row::summary_for == kMgAnyScene ? scene >= 361 && scene <= 390 : scene == Row::summary_for;
            if (!mine || summary_registered) return;
            // The flag is set so that a later fill of the same row does not register the summary
            // again and print it twice at exit.
            summary_registered = true;
            std::atexit(Row::summary);
        }
    }
};

}  // namespace mg_block
