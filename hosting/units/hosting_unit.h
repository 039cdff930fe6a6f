// hosting/units: the hosting units of the actor classes, the glue by which each
// class reaches the running program, built once from one row per class. Calls
// the seats' toolkit (hosting/seats: slots, base templates, traps, census), the
// actor registry's row type (hosting/actors) and, through unit_services.h and
// the seats' services, the game heap, the quarantine and the class names.
// The game's own types (its base classes and member objects) come in only as
// template arguments: their parts and member operations are written beside
// them (src/framework/hosting_parts.h).
//
// A row is a struct that derives from UnitRow and overrides what differs:
//
//     struct daObjWakame_c_row : UnitRow {
//         static constexpr char class_name[] = "daObjWakame_c";
//         static constexpr UnitId ids[] = {{296, "SEAWEED", true}};
//         static constexpr u32 size = 312;
//         using base = ActorRoot;
//         using members = Members<Member<ModelAnim, 0x11C>>;
//         static constexpr int words = 31;
//         static constexpr TableHome home = TableHome::Image;
//         static u32* image_table();
//         static constexpr ObjectTable object_table = ObjectTable::Compiled;
//         using own = OwnSlots<Own<slot::InitResources, &cshim_daObjWakame_c_InitResources>, ...,
//                              ProbedRender<&cshim_daObjWakame_c_Render, &wakame_model>>;
//         static constexpr TrapForm trap_form = TrapForm::Named;
//         static constexpr char trap_word[] = "Seaweed";
//         static constexpr char probe_name[] = "SEAWEED";
//     };
//
// Further columns: census_target (a destruction routine of the class's own
// that slots 16 and 17 run instead of the unit's complete destructor),
// destructor_hosted (false: slot 16 counts, then traps), prelude (Calls<...>:
// routines the builder runs every time before it writes, such as the shared
// base table's fill) and states (hosting/units/unit_states.h: the state seat
// the builder runs once).
//
// HostingUnit<Row> then gives the seat builder (seat), the factory (create),
// the complete destructor (destruct), the compiler-built table, the census and
// deleting entries in slots 16 and 17, the traps with the unit's 128-byte
// reason buffer; UnitList<Rows...> gives the registry rows. A bad row stops
// the build with a static_assert naming what is wrong.
//
// The seat builder, in order: the row's prelude; once per process, the base
// row's seat (when the base is itself a row: an abstract base) and the row's
// state seat; then the
// base bodies (the default template for a table of the game's image, the actor
// template for a hub table, the level-common set and an empty slot 12 for a
// level-common table), the traps of the row's form in 13 and 14 (and in
// 32 until the path-lift slot is built), the dBgActor_c entry in 31; then the
// main slots 0, 3, 6 and 9 returning 1, 12 returning false (a hub table; the
// default template has it), 16 the census over the census target, 17 the
// deleting entry; then the row's own slots over all of these.
//
// Parts: a row's base is either a root part (a struct with static
// construct(void*) and destroy(void*): the base class's constructor and
// destructor, which end the chain) or another row (an abstract base with
// members and a table of its own). The factory builds the base first (storing
// an abstract base's hosted table while its part is built), then stores the
// object's table and builds the members first to last. The destructor stores
// the compiler-built table, tears the members down last to first, then each
// base row's part the same way under its own compiler-built table, and runs the
// root's destructor last.
//
// State: per row, the hosted table when the unit keeps it (hub rows), the
// compiler-built table, the once flag and the trap reason buffer; all on the
// game thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>

#include "hosting/actors/actor_registry.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "hosting/units/unit_services.h"
#include "hosting/units/unit_states.h"

// ---- The row's words ----

// Where the class's hosted table lives and which base bodies it starts from:
// the cartridge's own table in the game's image (the row's image_table() finds
// it; the default template), the host's own data (the actor template), or a
// level-common table (the level-common set, slot 12 empty): the one the row's
// image_table() reaches when it gives one, else the host's own data.
enum class TableHome { Image, Hub, LevelCommon };
// Which table the factory gives each object.
enum class ObjectTable { Compiled, Hosted };
// How the unit's traps say which unit they are: a fixed word of the unit, a
// word handed to one shared report (the two print the same text), or the
// generic trap that names none.
enum class TrapForm { Named, Parameterised, Generic };

// One registry row of a class: its actor id, profile name (null: the name
// the class-name table gives the id), and whether the row runs the class's
// seat builder.
struct UnitId {
    u16 id;
    const char* name;
    bool seats;
};

// A member object at a byte offset of the record; Count > 1 is a fixed array.
template <class Kind, u32 Offset, u32 Count = 1> struct Member {
    static_assert(Count > 0);
    using kind = Kind;
    static constexpr u32 offset = Offset;
    static constexpr u32 count = Count;
};
template <class... M> struct Members {};

// How a member kind is built and torn down: construct(Kind*) and
// destroy(Kind*). Taught once per kind where the kind is known
// (src/framework/hosting_parts.h for the game's member classes).
template <class Kind> struct MemberOps;

template <class... Items> struct OwnSlots;
template <auto... Routines> struct Calls {
    static void run() { (Routines(), ...); }
};

// The defaults every row starts from.
struct UnitRow {
    static constexpr const char* class_name = "?";
    static constexpr std::array<UnitId, 0> ids{};
    static constexpr u32 size = 0;  // 0: abstract, no factory
    using base = void;              // a root part or a row; needed by the factory and the destructor
    using members = Members<>;
    static constexpr int words = 31;
    static constexpr TableHome home = TableHome::Hub;
    static u32* image_table() { return nullptr; }
    static constexpr ObjectTable object_table = ObjectTable::Hosted;
    static constexpr TrapForm trap_form = TrapForm::Generic;
    static constexpr const char* trap_word = nullptr;
    static constexpr const char* probe_name = nullptr;
    static constexpr bool destructor_hosted = true;
    // What the census and the deleting entry destroy: the unit's complete
    // destructor, or a destruction routine of the class's own (its C entry).
    static constexpr std::nullptr_t census_target = nullptr;
    // Run by the seat builder every time, in order, before it writes (the
    // fills of shared tables and the mounts that the class's table needs).
    using prelude = Calls<>;
    using own = OwnSlots<>;
    using states = NoStates;
};

template <class T>
concept HostingRow = std::is_base_of_v<UnitRow, T>;
template <class T>
concept RootPart = !HostingRow<T> && requires(void* p) {
    T::construct(p);
    T::destroy(p);
};

template <class Row> struct HostingUnit;

namespace unit_detail {

template <int Words> struct SeatOfWords;
template <> struct SeatOfWords<31> { using type = ActorSeat; };
template <> struct SeatOfWords<32> { using type = BgActorSeat; };
template <> struct SeatOfWords<33> { using type = PathLiftSeat; };

// The named and parameterised traps' report: "UNHOSTED: <word> vtable slot %d
// is not hosted (actor id %u %s)", then "unhosted <word> vtable slot %d on id
// %u %s" into the unit's buffer and the actor to the quarantine.
[[noreturn]] void word_trap(void* object, int slot, const char* word, char* reason);
// The words whose rows' modules print their own two lines (the same form,
// written whole).
struct WordTrapLines {
    const char* word;
    const char* line;
    const char* reason;
};
std::span<const WordTrapLines> word_trap_lines();
// Slot 17 of a compiler-built table: "ACTORPORT TRAP: a COMPILER vtable
// destructor slot was dispatched on %p", then abort.
[[noreturn]] void compiled_slot17(void* object);
// A census whose class has no hosted destructor: counts, then the generic trap
// of slot 16.
[[noreturn]] void census_then_trap(void* object);

// Whether a row's text word is given (a row names it as a character array).
constexpr bool has_text(const char* text) { return text != nullptr; }
constexpr const char* text_or(const char* text, const char* otherwise) { return text ? text : otherwise; }

template <class Row, class S, auto Word, class Args = typename S::arguments> struct WordTrap;
template <class Row, class S, auto Word, class... A> struct WordTrap<Row, S, Word, std::tuple<A...>> {
    static typename S::result run(void* self, A...) {
        word_trap(self, S::index, text_or(Word, Row::trap_word), HostingUnit<Row>::reason);
    }
};

// The entry of a trapped slot S in the row's form (Word: another word than the
// row's own, for an abstract base's main slots).
template <class Row, class S, auto Word = static_cast<const char*>(nullptr)>
constexpr typename S::entry_type* trap_entry() {
    if constexpr (Row::trap_form == TrapForm::Generic && !has_text(Word)) {
        return unhosted_slot_trap<S>;
    } else {
        return &WordTrap<Row, S, Word>::run;
    }
}

template <class Row, auto Render, auto ModelOf> s32 probed_render(void* self) {
    using receiver = typename seat_detail::Body<decltype(Render)>::receiver;
    auto* object = static_cast<receiver>(self);
    if constexpr (std::is_null_pointer_v<decltype(ModelOf)>) {
        // The class's model_member, found by the object's type.
        actor_probe_report(Row::probe_name, model_member(object));
    } else {
        actor_probe_report(Row::probe_name, ModelOf(object));
    }
    return Render(object);
}

template <class M> u8* member_at(void* object, u32 i) {
    return static_cast<u8*>(object) + M::offset + i * sizeof(typename M::kind);
}
template <class M> void construct_member(void* object) {
    for (u32 i = 0; i < M::count; ++i)
        MemberOps<typename M::kind>::construct(reinterpret_cast<typename M::kind*>(member_at<M>(object, i)));
}
template <class M> void destroy_member(void* object) {
    for (u32 i = M::count; i-- > 0;)
        MemberOps<typename M::kind>::destroy(reinterpret_cast<typename M::kind*>(member_at<M>(object, i)));
}
template <class L> struct MemberWalk;
template <class... M> struct MemberWalk<Members<M...>> {
    static void construct([[maybe_unused]] void* object) { (construct_member<M>(object), ...); }
    static void destroy([[maybe_unused]] void* object) {
        // Last declared first: a right fold runs its operands from the right.
        int ignored = 0;
        (void)((destroy_member<M>(object), ignored) = ... = 0);
        (void)ignored;
    }
    // Declared in record order, one after another, inside `size` bytes.
    static constexpr bool in_order(u32 size, u32 first_free) {
        u32 at = first_free;
        bool ok = true;
        ((ok = ok && M::offset >= at && (at = M::offset + M::count * sizeof(typename M::kind), true)), ...);
        return ok && (size == 0 || at <= size);
    }
};

template <class P> void construct_part(void* block) {
    if constexpr (HostingRow<P>) {
        construct_part<typename P::base>(block);
        seat_bind(block, HostingUnit<P>::hosted_table());
        MemberWalk<typename P::members>::construct(block);
    } else {
        static_assert(RootPart<P>, "a row's base is a root part (construct and destroy) or another row");
        P::construct(block);
    }
}
template <class P> void destroy_part(void* object) {
    if constexpr (HostingRow<P>) {
        HostingUnit<P>::destruct(object);
    } else {
        P::destroy(object);
    }
}

template <class T, class = void> struct Items;

}  // namespace unit_detail

// ---- The row's own slots ----

// Slot S runs Body (the class's method or its C entry).
template <class S, auto Body> struct Own {
    template <class Row, class T> static void put(T& t) { t.template put<S>(entry<S, Body>); }
};
// Slot S holds an entry that already exists (a shared body of the toolkit).
template <class S, auto Entry> struct OwnWord {
    template <class Row, class T> static void put(T& t) { t.template put<S>(Entry); }
};
template <class S, auto V> struct Returns {
    template <class Row, class T> static void put(T& t) { t.template put<S>(returns<S, V>); }
};
template <class S> struct Empty {
    template <class Row, class T> static void put(T& t) { t.template put<S>(empty<S>); }
};
// Slot 9: the actor probe with the row's probe name and the model ModelOf
// gives (by default the class's model_member), then Render.
template <auto Render, auto ModelOf = nullptr> struct ProbedRender {
    template <class Row, class T> static void put(T& t) {
        static_assert(unit_detail::has_text(Row::probe_name), "a probed Render needs the row's probe name");
        t.template put<slot::Render>(&unit_detail::probed_render<Row, Render, ModelOf>);
    }
};
// Slot S traps in the row's form, with Word (when given) in place of the
// row's trap word.
template <class S, auto Word = static_cast<const char*>(nullptr)> struct Trapped {
    template <class Row, class T> static void put(T& t) { t.template put<S>(unit_detail::trap_entry<Row, S, Word>()); }
};
template <class... Items> struct OwnSlots {
    template <class Row, class T> static void put(T& t) { (Items::template put<Row>(t), ...); }
};

// ---- The unit ----

template <class Row> struct HostingUnit {
    static_assert(HostingRow<Row>, "a row derives from UnitRow");
    static_assert(Row::words == 31 || Row::words == 32 || Row::words == 33, "a hosted table has 31, 32 or 33 slots");
    static_assert(Row::trap_form == TrapForm::Generic || unit_detail::has_text(Row::trap_word),
                  "a named or parameterised trap needs the row's trap word");
    static_assert(unit_detail::MemberWalk<typename Row::members>::in_order(Row::size, 0),
                  "members lie in declaration order, apart, inside the record");
    static_assert(Row::size == 0 || std::size(Row::ids) > 0, "a class with a factory has ids");
    static_assert(Row::home != TableHome::LevelCommon || Row::words <= 32, "a level-common table has 31 or 32 slots");

    using seat_type = typename unit_detail::SeatOfWords<Row::words>::type;

    // The reason text of this unit's traps (cut at 127 characters).
    static inline char reason[128];

    // The hosted table: the image's (the row's image_table) or the unit's own.
    // An image that lacks the table leaves the unit's own in its place, so that
    // objects still dispatch.
    static seat_type& hosted_table() {
        if constexpr (Row::home != TableHome::Hub) {
            if (u32* words = Row::image_table()) return *reinterpret_cast<seat_type*>(words);
        }
        return own_table;
    }

    // The class's compiler-built table (host data): the seat's words, with 16
    // the complete destructor that ignores its argument and 17 the trap that
    // aborts. Built on first use.
    static const seat_type& compiled_table() {
        if (!compiled_built) {
            fill(compiled);
            compiled.template put<slot::CompleteDestructor>(&compiled_complete);
            compiled.template put<slot::DeletingDestructor>(&compiled_deleting);
            compiled_built = true;
        }
        return compiled;
    }

    // The seat builder.
    static void seat() {
        Row::prelude::run();
        if (!once_done) {
            once_done = true;
            if constexpr (HostingRow<typename Row::base>) HostingUnit<typename Row::base>::seat();
            unit_state_seat<typename Row::states>();
        }
        fill(hosted_table());
    }

    // The factory: the game heap's block cleared, the base part, the object's
    // table, the members first to last.
    static fBase_c* create() {
        static_assert(Row::size > 0, "an abstract row has no factory");
        static_assert(!std::is_void_v<typename Row::base>, "a row with a factory names its base part");
        void* block = Memory::operator_new(Row::size);
        if (!block) return nullptr;
        std::memset(block, 0, Row::size);
        unit_detail::construct_part<typename Row::base>(block);
        if constexpr (Row::object_table == ObjectTable::Compiled) {
            seat_bind(block, compiled_table());
        } else {
            seat_bind(block, hosted_table());
        }
        unit_detail::MemberWalk<typename Row::members>::construct(block);
        return static_cast<fBase_c*>(block);
    }

    // The complete destructor: the compiler-built table, the members last to
    // first, then the base's part; the block stays allocated.
    static void destruct(void* object) {
        static_assert(!std::is_void_v<typename Row::base>, "a row with a destructor names its base part");
        seat_bind(object, compiled_table());
        unit_detail::MemberWalk<typename Row::members>::destroy(object);
        unit_detail::destroy_part<typename Row::base>(object);
    }
    // The complete-destructor C entry, and the deleting C entry (then the
    // block back to the game heap; returns the block's address).
    static void* complete_entry(void* object) {
        destruct(object);
        return object;
    }
    static void* deleting_entry(void* object) { return deleting_destructor<&destruct>(object); }

private:
    static inline seat_type own_table{};
    static inline seat_type compiled{};
    static inline bool compiled_built = false;
    static inline bool once_done = false;

    static void* compiled_complete(void* object, u32) {
        destruct(object);
        return object;
    }
    static void* compiled_deleting(void* object) { unit_detail::compiled_slot17(object); }

    static void fill(seat_type& t) {
        using namespace slot;
        if constexpr (Row::home == TableHome::Image) {
            default_base_template(t);
        } else if constexpr (Row::home == TableHome::LevelCommon) {
            level_common_base_set(t);
            t.template put<OnPendingDestroy>(empty<OnPendingDestroy>);
        } else {
            actor_base_template(t);
            t.template put<OnPendingDestroy>(returns<OnPendingDestroy, false>);
        }
        t.template put<Virtual34>(unit_detail::trap_entry<Row, Virtual34>());
        t.template put<Virtual38>(unit_detail::trap_entry<Row, Virtual38>());
        if constexpr (Row::words >= 32) t.template put<BgActorSlot31>(&dbgactor_slot31_entry);
        if constexpr (Row::words >= 33) t.template put<PathLiftSlot32>(unit_detail::trap_entry<Row, PathLiftSlot32>());
        t.template put<InitResources>(returns<InitResources, 1>);
        t.template put<CleanupResources>(returns<CleanupResources, 1>);
        t.template put<Behavior>(returns<Behavior, 1>);
        t.template put<Render>(returns<Render, 1>);
        if constexpr (Row::destructor_hosted) {
            t.template put<CompleteDestructor>(census_wrapper<census_target()>);
            t.template put<DeletingDestructor>(deleting_destructor<census_target()>);
        } else {
            t.template put<CompleteDestructor>(&census_trap);
            t.template put<DeletingDestructor>(unit_detail::trap_entry<Row, DeletingDestructor>());
        }
        Row::own::template put<Row>(t);
    }
    static void* census_trap(void* object, u32) { unit_detail::census_then_trap(object); }
    static constexpr auto census_target() {
        if constexpr (std::is_null_pointer_v<std::remove_cv_t<decltype(Row::census_target)>>) {
            return &destruct;
        } else {
            return Row::census_target;
        }
    }
};

// ---- The registry rows ----

// The registry rows of the listed units, one per id in list order, each with
// its record as `record_of` finds it, then the row with an empty name that
// ends the table. Built once; the records are looked up again at every call.
template <class... Rows> struct UnitList {
    static constexpr std::size_t count = (std::size(Rows::ids) + ... + 0);

    static const ActorClassRow* rows(SpawnInfo* (*record_of)(u16 id)) {
        static ActorClassRow table[count + 1] = {};
        std::size_t at = 0;
        (add<Rows>(table, at, record_of), ...);
        table[count] = {0, "", nullptr, nullptr, nullptr};
        return table;
    }

private:
    template <class Row> static void add(ActorClassRow* table, std::size_t& at, SpawnInfo* (*record_of)(u16)) {
        for (const UnitId& u : Row::ids) {
            ActorFactory* factory = nullptr;
            if constexpr (Row::size > 0) factory = &HostingUnit<Row>::create;
            const char* known = u.name ? u.name : actor_class_name_of_id(u.id);
            table[at++] = {u.id, known ? known : "?", record_of ? record_of(u.id) : nullptr, factory,
                           u.seats ? &HostingUnit<Row>::seat : nullptr};
        }
    }
};
