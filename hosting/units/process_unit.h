// hosting/units: the process form of the hosting units. A process class the
// host creates by actor id or seats itself (the HUD, the minimap, ...) is its
// struct, its methods and one row, a struct named <Class>_row beside the struct
// in the class's header, over ProcessRow<itself>:
//
//     struct Minimap_row : ProcessRow<Minimap_row> {
//         using cls = MinimapProcess;
//         static constexpr UnitId ids[] = {{kMinimapClassId, "MINIMAP", true}};
//         static constexpr bool trap_before = true;
//         using own = OwnSlots<OwnAnswering<slot::InitResources, &Minimap::InitResources, 1>, ...>;
//     };
//
// The columns (ProcessRow below gives every default, UnitRow the rest):
//   cls, ids      the class and its registry rows, as an actor row's (none:
//                 a process its host seats and creates itself)
//   seat_type     the table's words: 18 process slots (the default), or a
//                 table of more words (the actor slots, words past the table)
//   start         what the table starts from: dBase_c's words (DBase), the
//                 process traps in all 18 slots (Traps), or the words the
//                 row's start_table() answers (Given; process_named_traps<Row>
//                 for the named traps of the row's trap_word and slot_names)
//   trap_before   a table of the process traps lies right before the class's
//   table_key     the table is the image's under this key (null: the unit
//                 keeps it); an image without it seats nothing and prints the
//                 row's missing_line once
//   table_place   the table is the words this routine answers (a band of
//                 the image the host keeps beside the game's data; null:
//                 the unit keeps it or the image's key names it)
//   prelude       routines the builder runs every time before it writes
//   once          routines run once per process, after the prelude
//   census_target the class's own destruction routine: slots 16 and 17 the
//                 census and the deleting entry over it
//   own           the class's own slots over the start (hosting_unit.h's
//                 items, OwnAnswering, ProcessTrapped, FatalTrap, Unseated)
//   after         routines the builder runs every time after it writes
//   factory       the class's own factory (one that finishes the record
//                 itself); else the unit's
// A second step of the host over the seated table (ProcessUnit::put_over)
// writes the slots a row names for it (OwnSlots of its own).
//
// The table is host-owned (ProcessUnit<Row>::table()) unless the row names
// its key in the image (ProcessUnit<Row>::table_or_null()); the factory takes
// sizeof(cls) bytes of the game heap, constructs the process base in them and
// binds the table; null when the heap is full.
//
// State: per row, the table (and the trap table before it), the once flag and
// the missing line's flag; game thread.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "hosting/units/hosting_unit.h"
#include "hosting/units/unit_services.h"
#include "platform/fatal.h"

// What a process row's table starts from.
enum class ProcessStart { DBase, Traps, Given };

template <class Row> struct ProcessUnit;

namespace process_detail {
// The row's factory and seat builder name these rather than the unit's members:
// a row names them inside its own base clause, where the row is not complete
// yet, and these bodies are made only at the end of the unit, where it is.
template <class Row> fBase_c* create_process();
template <class Row> void seat_process();
}  // namespace process_detail

template <class Self> struct ProcessRow : UnitRow {
    using seat_type = ProcessSeat;
    static constexpr ProcessStart start = ProcessStart::DBase;
    static constexpr std::nullptr_t start_table = nullptr;
    static constexpr bool trap_before = false;
    static constexpr const char* missing_line = nullptr;
    static constexpr std::nullptr_t table_place = nullptr;
    using once = Calls<>;
    using after = Calls<>;
    static constexpr auto factory = &process_detail::create_process<Self>;
    static constexpr auto seat_builder = &process_detail::seat_process<Self>;
};

namespace process_detail {
template <class S, auto Body, auto V, class Args = typename S::arguments> struct ThenAnswer;
template <class S, auto Body, auto V, class... A> struct ThenAnswer<S, Body, V, std::tuple<A...>> {
    static typename S::result run(void* self, A... args) {
        seat_detail::call<Body>(self, args...);
        return static_cast<typename S::result>(V);
    }
};
template <class S, auto Text, class Args = typename S::arguments> struct Fatal;
template <class S, auto Text, class... A> struct Fatal<S, Text, std::tuple<A...>> {
    [[noreturn]] static typename S::result run(void*, A...) { fatal("%s", Text); }
};
}  // namespace process_detail

namespace process_detail {
// A named trap's report: "FATAL: <word> vtable slot <slot> (<name>) is not
// hosted", then abort.
[[noreturn]] void named_trap(const char* word, int slot, const char* name);
template <class Row, int K> void named_report(void*, int) { named_trap(Row::trap_word, K, Row::slot_names[K]); }
template <class Row, int K> u32 named_past(void*) { named_trap(Row::trap_word, K, Row::slot_names[K]); }
template <class Row, int K> u32 named_word() {
    if constexpr (K < 18) {
        using S = slot_at<ProcessInterface, K>;
        return entry_word(&trap_detail::Trap<S, &named_report<Row, K>>::run);
    } else {
        return entry_word(&named_past<Row, K>);
    }
}
template <class Row, int... K> typename Row::seat_type named_table(std::integer_sequence<int, K...>) {
    typename Row::seat_type t{};
    ((t.word[K] = named_word<Row, K>()), ...);
    return t;
}
}  // namespace process_detail

// The named traps of a process row's table (its process slots and the words
// past them): word k aborts with "FATAL: <trap_word> vtable slot k
// (<slot_names[k]>) is not hosted". Built on first use.
template <class Row> const typename Row::seat_type& process_named_traps() {
    using T = typename Row::seat_type;
    static_assert(std::is_same_v<typename T::interface, ProcessInterface>, "named traps of a process table");
    static_assert(std::size(Row::slot_names) == T::words, "a name for every word of the table");
    static const T table = process_detail::named_table<Row>(std::make_integer_sequence<int, T::words>{});
    return table;
}

// Slot S runs Body and answers V whatever Body answered.
template <class S, auto Body, auto V> struct OwnAnswering {
    template <class Row, class T> static void put(T& t) {
        t.template put<S>(&process_detail::ThenAnswer<S, Body, V>::run);
    }
};
// Slot S holds the process trap of its index ("FATAL: %s vtable slot %d (%s)
// is not hosted").
template <class S> struct ProcessTrapped {
    template <class Row, class T> static void put(T& t) { t.word[S::index] = process_slot_trap_table().word[S::index]; }
};

// Slot S aborts with the class's own line Text ("FATAL: ..." and its newline).
template <class S, auto Text> struct FatalTrap {
    template <class Row, class T> static void put(T& t) { t.template put<S>(&process_detail::Fatal<S, Text>::run); }
};

// Slot S takes the word of the same slot of the table Table() answers (an
// inherited body whose entry only that table holds).
template <class S, auto Table> struct FromTable {
    template <class Row, class T> static void put(T& t) { t.word[S::index] = Table().word[S::index]; }
};

// Slot S holds no host entry (word 0): a copy of the host's words over the
// cartridge's leaves that slot's word as the cartridge gave it.
template <class S> struct Unseated {
    template <class Row, class T> static void put(T& t) { t.word[S::index] = 0; }
};

template <class Row> struct ProcessUnit {
    // Whether the table is the image's (the row names its key).
    static constexpr bool in_image() { return unit_detail::has_text(Row::table_key); }
    // Whether the table is the words the row's table_place answers.
    static constexpr bool placed() { return !std::is_null_pointer_v<std::remove_cv_t<decltype(Row::table_place)>>; }

    // The table: the unit's own, or the image's under the row's key (null
    // when the image holds none).
    static auto* table_or_null() {
        if constexpr (in_image()) {
            return data_binding<typename Row::seat_type>(Row::table_key);
        } else if constexpr (placed()) {
            return static_cast<typename Row::seat_type*>(Row::table_place());
        } else {
            return &tables.table;
        }
    }
    static auto& table() {
        static_assert(!in_image(), "a table of the image may be absent: table_or_null()");
        static_assert(!placed(), "a placed table is the words its row's table_place answers");
        return tables.table;
    }

    // The seat builder: the prelude, the once routines, the start, the
    // destructors, the own slots, the after.
    static void seat() {
        static_assert(std::is_base_of_v<ProcessRow<Row>, Row>, "a process row derives from ProcessRow<itself>");
        static_assert(Row::start != ProcessStart::Given || !std::is_null_pointer_v<decltype(Row::start_table)>,
                      "a row that starts from given words names its start_table");
        static_assert(Row::start == ProcessStart::Given || std::is_same_v<typename Row::seat_type, ProcessSeat>,
                      "a table of more than the 18 process words starts from given words");
        static_assert(!(in_image() && placed()), "a table is the image's or placed, not both");
        static_assert(!in_image() || !Row::trap_before, "a table of the image has no trap table of the unit's before it");
        Row::prelude::run();
        if (!once_done) {
            once_done = true;
            Row::once::run();
        }
        auto* where = table_or_null();
        if (!where) {
            if constexpr (unit_detail::has_text(Row::missing_line)) {
                if (!told_missing) std::fputs(Row::missing_line, stderr);
                told_missing = true;
            }
            return;
        }
        auto& t = *where;
        if constexpr (Row::trap_before) tables.before = process_slot_trap_table();
        if constexpr (Row::start == ProcessStart::Traps) {
            t = process_slot_trap_table();
        } else if constexpr (Row::start == ProcessStart::Given) {
            t = Row::start_table();
        } else {
            t = dbase_seat();
        }
        if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::census_target)>>) {
            put_census_destructors<Row::census_target>(t);
        }
        Row::own::template put<Row>(t);
        Row::after::run();
    }

    // Whether word k of the table still holds the word it started from.
    static bool holds_start_word(int k) {
        static_assert(Row::start == ProcessStart::Given, "the start words of a given start");
        const auto* t = table_or_null();
        return t && k >= 0 && k < Row::seat_type::words && t->word[k] == Row::start_table().word[k];
    }

    // The host's second step over the seated table: the slots of Items.
    template <class Items> static void put_over() {
        if (auto* t = table_or_null()) Items::template put<Row>(*t);
    }

    // The factory: the process record on the game heap with the seated table.
    static fBase_c* create() {
        if constexpr (unit_detail::size_of<Row>() == 0 || in_image() || placed()) {
            // A row without a class of its own, or whose table is the image's,
            // names its own factory: nothing reaches this one.
            fatal("FATAL: %s has no factory of the process unit's\n", unit_detail::first_name<Row>());
        } else {
            fBase_c* process = process_record_new(unit_detail::size_of<Row>());
            if (!process) return nullptr;
            seat_bind(process, tables.table);
            return process;
        }
    }

private:
    struct Tables {
        ProcessSeat before;
        typename Row::seat_type table;
    };
    static inline Tables tables{};
    static inline bool once_done = false;
    static inline bool told_missing = false;
};

template <class Row> fBase_c* process_detail::create_process() { return ProcessUnit<Row>::create(); }
template <class Row> void process_detail::seat_process() { ProcessUnit<Row>::seat(); }
