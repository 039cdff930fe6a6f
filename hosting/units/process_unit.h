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
//   cls, ids      the class and its registry rows, as an actor row's
//   start         what the table starts from: dBase_c's words (DBase) or the
//                 process traps in all 18 slots (Traps)
//   trap_before   a table of the process traps lies right before the class's
//   prelude       routines the builder runs every time before it writes
//   own           the class's own slots over the start (hosting_unit.h's
//                 items, OwnAnswering and ProcessTrapped below)
//   after         routines the builder runs every time after it writes
//   factory       the class's own factory (one that finishes the record
//                 itself); else the unit's
// A second step of the host over the seated table (ProcessUnit::put_over)
// writes the slots a row names for it (OwnSlots of its own).
//
// The table is host-owned (ProcessUnit<Row>::table()); the factory takes
// sizeof(cls) bytes of the game heap, constructs the process base in them and
// binds the table; null when the heap is full.
//
// State: per row, the table (and the trap table before it); game thread.
#pragma once

#include <type_traits>

#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "hosting/units/hosting_unit.h"
#include "hosting/units/unit_services.h"
#include "platform/fatal.h"

// What a process row's table starts from.
enum class ProcessStart { DBase, Traps };

template <class Row> struct ProcessUnit;

template <class Self> struct ProcessRow : UnitRow {
    static constexpr ProcessStart start = ProcessStart::DBase;
    static constexpr bool trap_before = false;
    using after = Calls<>;
    static constexpr auto factory = &ProcessUnit<Self>::create;
    static constexpr auto seat_builder = &ProcessUnit<Self>::seat;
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

template <class Row> struct ProcessUnit {
    static ProcessSeat& table() { return tables.table; }

    // The seat builder: the prelude, the start, the own slots, the after.
    static void seat() {
        static_assert(std::is_base_of_v<ProcessRow<Row>, Row>, "a process row derives from ProcessRow<itself>");
        Row::prelude::run();
        const ProcessSeat& traps = process_slot_trap_table();
        if constexpr (Row::trap_before) tables.before = traps;
        if constexpr (Row::start == ProcessStart::Traps) {
            tables.table = traps;
        } else {
            tables.table = dbase_seat();
        }
        Row::own::template put<Row>(tables.table);
        Row::after::run();
    }

    // The host's second step over the seated table: the slots of Items.
    template <class Items> static void put_over() { Items::template put<Row>(tables.table); }

    // The factory: the process record on the game heap with the seated table.
    static fBase_c* create() {
        static_assert(unit_detail::size_of<Row>() > 0, "a process row with a factory names its class");
        fBase_c* process = process_record_new(unit_detail::size_of<Row>());
        if (!process) return nullptr;
        seat_bind(process, tables.table);
        return process;
    }

private:
    struct Tables {
        ProcessSeat before;
        ProcessSeat table;
    };
    static inline Tables tables{};
};
