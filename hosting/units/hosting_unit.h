// hosting/units: the hosting units of the actor classes, the glue by which each
// class reaches the running program, built once from one row per class. Calls
// the seats' toolkit (hosting/seats: slots, base templates, traps, census), the
// actor registry's row type (hosting/actors), the state toolkit
// (hosting/states, through unit_states.h) and, through unit_services.h and the
// seats' services, the game heap, the quarantine and the class names. The
// game's own types (its classes, their base parts and member objects) come in
// only as template arguments: the parts and the member operations are written
// beside them (src/framework/hosting_parts.h).
//
// A class is its struct, its methods and one row, a struct named <Class>_row
// beside the struct in the class's header (docs/adding-a-game-class.md):
//
//     struct daObjWakame_c_row : UnitRow {
//         using cls = daObjWakame_c;
//         static constexpr UnitId ids[] = {{296, "SEAWEED", true}};
//         static constexpr u32 size = 312;
//         using base = ActorRoot;
//         using members = Members<&daObjWakame_c::model>;
//         static constexpr char table_key[] = "seaweed.class_table";
//         static constexpr ObjectTable object_table = ObjectTable::Compiled;
//         static constexpr TrapForm trap_form = TrapForm::Named;
//         static constexpr char trap_word[] = "Seaweed";
//         static constexpr char probe_name[] = "SEAWEED";
//         static constexpr auto probe_model = &daObjWakame_c::model;
//         using own = OwnSlots<MainSlots<daObjWakame_c>, ProbedRender<&daObjWakame_c::Render>>;
//     };
//
// The columns (UnitRow below gives every default):
//   cls           the class; the factory allocates `size` bytes (sizeof(cls)
//                 when the row gives none; the unit asserts the struct fits)
//   ids           the registry rows: id, profile name (null: the class-name
//                 table's), whether the row runs the seat builder; the id
//                 kIdOfRecord: the id of the record g_profile_NAME
//   base          the root part that ends the chain, or an abstract base's row
//   members       the member objects in declaration order, as member pointers
//   words         31, 32 or 33 slots
//   home          where the hosted table lives and which base bodies it
//                 starts from: the image (the default), the hub, level-common
//   table_key     the key of the image's table (else image_table(); a world
//                 without it leaves the unit's own table in its place)
//   object_table  which table the factory gives each object
//   trap_form, trap_word   how the unit's traps name it
//   probe_name, probe_model   the actor probe's name and the model it reports
//                 (by default the class's model_member)
//   census_target a destruction routine of the class's own for slots 16, 17
//   destructor_hosted   false: slot 16 counts, then traps
//   prelude       routines the builder runs every time before it writes
//   states        the state table, its operations and its seat (unit_states.h)
//   module_data   the class's module data: its module's once block, its
//                 file references, its numbered variant keys (unit_module.h)
//   own           the class's own slots over the base bodies
//   factory       the class's own factory for the registry (one that
//                 finishes what the unit's create starts, or a class outside
//                 the units)
//   seat_builder  the seat builder of a class outside the units
//   unbuilt       the mark of a class not built yet (unit_unbuilt.h): its main
//                 slots and destructors idle, its name listed
//
// HostingUnit<Row> then gives the seat builder (seat), the factory (create),
// the complete destructor (destruct), the hosted and compiler-built tables, the
// census and deleting entries in slots 16 and 17, the traps with the unit's
// 128-byte reason buffer; UnitList<Rows...> gives the registry rows. Every
// row of the headers below src/ is listed by the build in the program's
// registry (cmake/HostedUnits.cmake). A bad row stops the build with a
// static_assert naming what is wrong.
//
// The seat builder, in order: the row's module data (once); the row's prelude; once per process, the base
// row's seat (when the base is itself a row: an abstract base) and the row's
// state seat; then the base bodies (the default template for a table of the
// game's image, the actor template for a hub table, the level-common set and an
// empty slot 12 for a level-common table), the traps of the row's form in 13
// and 14 (and in 32 until the path-lift slot is built), the dBgActor_c entry in
// 31; then the main slots 0, 3, 6 and 9 returning 1, 12 returning false (a hub
// table; the default template has it), 16 the census over the census target,
// 17 the deleting entry; then the row's own slots over all of these.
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
// An object whose hosted table was never seated (its seat builder did not run:
// a row skipped by VORNAX_SKIP_CLASS whose sibling ids share its table) is not
// made: the factory prints one line and answers null, so that nothing calls
// through an empty table.
//
// State: per row, the hosted table when the unit keeps it (hub rows), the
// compiler-built table, the once and seated flags and the trap reason buffer;
// all on the game thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>

#include "hosting/actors/actor_registry.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "hosting/units/unit_module.h"
#include "hosting/units/unit_services.h"
#include "hosting/units/unit_states.h"
#include "hosting/units/unit_unbuilt.h"

// ---- The row's words ----

// Where the class's hosted table lives and which base bodies it starts from:
// the cartridge's own table in the game's image (the row's table_key or
// image_table() finds it; the default template), the host's own data (the hub:
// the actor template), or a level-common table (the level-common set, slot 12
// empty): the one the row's key or image_table() reaches when it gives one,
// else the host's own data.
enum class TableHome { Image, Hub, LevelCommon };
// Which table the factory gives each object.
enum class ObjectTable { Compiled, Hosted };
// How the unit's traps say which unit they are: a fixed word of the unit, a
// word handed to one shared report (the two print the same text), or the
// generic trap that names none.
enum class TrapForm { Named, Parameterised, Generic };

// One registry row of a class: its actor id, profile name (null: the name
// the class-name table gives the id), and whether the row runs the class's
// seat builder. A class whose id only the game's data gives has the id
// kIdOfRecord and its name: its record is g_profile_NAME and the id is the
// record's own.
struct UnitId {
    u16 id;
    const char* name;
    bool seats;
};
inline constexpr u16 kIdOfRecord = 0;

// The member objects of a class in declaration order: member pointers
// (&C::model), an array member standing for as many objects as it holds.
template <auto... Fields> struct Members {};
// The same by byte offsets, for a row whose class has no struct yet: a member
// object at Offset; Count > 1 is a fixed array.
template <class Kind, u32 Offset, u32 Count = 1> struct Member {
    static_assert(Count > 0);
    using kind = Kind;
    static constexpr u32 offset = Offset;
    static constexpr u32 count = Count;
};
template <class... M> struct MembersAt {};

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
    using cls = void;               // the class; void: a row with no struct of its own
    static constexpr std::array<UnitId, 0> ids{};
    static constexpr u32 size = 0;  // 0: sizeof(cls); no class: abstract, no factory
    using base = void;              // a root part or a row; needed by the factory and the destructor
    using members = Members<>;
    static constexpr int words = 31;
    static constexpr TableHome home = TableHome::Image;
    static constexpr const char* table_key = nullptr;
    static u32* image_table() { return nullptr; }
    static constexpr ObjectTable object_table = ObjectTable::Hosted;
    static constexpr TrapForm trap_form = TrapForm::Generic;
    static constexpr const char* trap_word = nullptr;
    static constexpr const char* probe_name = nullptr;
    static constexpr std::nullptr_t probe_model = nullptr;
    static constexpr bool destructor_hosted = true;
    // What the census and the deleting entry destroy: the unit's complete
    // destructor, or a destruction routine of the class's own (its C entry).
    static constexpr std::nullptr_t census_target = nullptr;
    // Run by the seat builder every time, in order, before it writes (the
    // fills of shared tables and the mounts that the class's table needs).
    using prelude = Calls<>;
    using own = OwnSlots<>;
    using states = NoStates;
    using module_data = NoModuleData;
    // A class hosted outside the units: its own factory and seat builder.
    static constexpr std::nullptr_t factory = nullptr;
    static constexpr std::nullptr_t seat_builder = nullptr;
    // A class not built yet: its name (and line), unit_unbuilt.h.
    static constexpr Unbuilt unbuilt{};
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
// The factory's refusal of a class whose hosted table was never seated: one
// line naming the class's first registry name, once per class.
void refuse_unseated(const char* name, bool* told);
// The first member pointer out of declaration order: "FATAL:" with the class's
// name and the member's place in the row, then abort.
[[noreturn]] void members_out_of_order(const char* name, u32 place, u32 offset, u32 end, u32 size);

// Whether a row's text word is given (a row names it as a character array).
constexpr bool has_text(const char* text) { return text != nullptr; }
constexpr const char* text_or(const char* text, const char* otherwise) { return text ? text : otherwise; }

template <class Row> constexpr bool has_class = !std::is_void_v<typename Row::cls>;
template <class L> constexpr bool lists_fields = false;
template <auto F0, auto... F> constexpr bool lists_fields<Members<F0, F...>> = true;
template <class Row> constexpr u32 size_of() {
    if constexpr (Row::size != 0) {
        return Row::size;
    } else if constexpr (has_class<Row>) {
        return sizeof(typename Row::cls);
    } else {
        return 0;
    }
}
template <class Row> constexpr bool fits() {
    if constexpr (has_class<Row> && Row::size != 0) {
        return sizeof(typename Row::cls) <= Row::size;
    } else {
        return true;
    }
}
template <class Row> constexpr bool makes_objects = size_of<Row>() > 0 && std::size(Row::ids) > 0;

// A member pointer's class, kind and the objects it stands for.
template <class P> struct FieldOf;
template <class C, class F> struct FieldOf<F C::*> {
    using owner = C;
    using kind = std::remove_all_extents_t<F>;
    static constexpr u32 count = sizeof(F) / sizeof(kind);
};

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

// The model the actor probe reports: the ModelOf the slot names, the row's
// probe_model, or the model_member of the class (of Render's receiver for a
// row without a class).
template <class Row, auto Render, auto ModelOf> Model* probe_model_of(void* self) {
    if constexpr (!std::is_null_pointer_v<decltype(ModelOf)>) {
        return ModelOf(static_cast<typename seat_detail::Body<decltype(ModelOf)>::receiver>(self));
    } else if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::probe_model)>>) {
        return &(static_cast<typename Row::cls*>(self)->*Row::probe_model);
    } else if constexpr (has_class<Row>) {
        return model_member(static_cast<typename Row::cls*>(self));
    } else {
        return model_member(static_cast<typename seat_detail::Body<decltype(Render)>::receiver>(self));
    }
}
template <class Row, auto Render, auto ModelOf> s32 probed_render(void* self) {
    if (actor_probe_on()) [[unlikely]]
        actor_probe_report(Row::probe_name, probe_model_of<Row, Render, ModelOf>(self));
    return seat_detail::Thunk<slot::Render, Render>::run(self);
}

template <class Row, auto Field> auto* field_at(void* object) {
    using F = FieldOf<decltype(Field)>;
    auto* owner = static_cast<typename F::owner*>(static_cast<typename Row::cls*>(object));
    return reinterpret_cast<typename F::kind*>(&(owner->*Field));
}
template <class Row, auto Field> void construct_field(void* object) {
    using F = FieldOf<decltype(Field)>;
    auto* first = field_at<Row, Field>(object);
    for (u32 i = 0; i < F::count; ++i) MemberOps<typename F::kind>::construct(first + i);
}
template <class Row, auto Field> void destroy_field(void* object) {
    using F = FieldOf<decltype(Field)>;
    auto* first = field_at<Row, Field>(object);
    for (u32 i = F::count; i-- > 0;) MemberOps<typename F::kind>::destroy(first + i);
}
template <class Row, class L = typename Row::members> struct MemberWalk;
template <class Row, auto... Fields> struct MemberWalk<Row, Members<Fields...>> {
    static void construct([[maybe_unused]] void* object) { (construct_field<Row, Fields>(object), ...); }
    static void destroy([[maybe_unused]] void* object) {
        // Last declared first: a right fold runs its operands from the right.
        int ignored = 0;
        (void)((destroy_field<Row, Fields>(object), ignored) = ... = 0);
        (void)ignored;
    }
    // The members lie in declaration order, one after another, at or past
    // `first_free` and inside `size` bytes: else the FATAL line (a row that
    // lists its members out of order would tear them down out of order).
    static void check_order(const char* name, u32 first_free, u32 size) {
        if constexpr (sizeof...(Fields) > 0) {
            // Only the members' places are taken: nothing is read or written.
            alignas(16) unsigned char probe[sizeof(typename Row::cls)];
            u32 at = first_free, place = 0;
            auto one = [&]<auto Field>() {
                using F = FieldOf<decltype(Field)>;
                const u32 offset = u32(reinterpret_cast<unsigned char*>(field_at<Row, Field>(probe)) - probe);
                const u32 end = offset + F::count * u32(sizeof(typename F::kind));
                if (offset < at || (size != 0 && end > size)) members_out_of_order(name, place, offset, at, size);
                at = end;
                ++place;
            };
            (one.template operator()<Fields>(), ...);
        }
    }
};

template <class M> u8* member_at(void* object, u32 i) {
    return static_cast<u8*>(object) + M::offset + i * sizeof(typename M::kind);
}
template <class Row, class... M> struct MemberWalk<Row, MembersAt<M...>> {
    static void construct([[maybe_unused]] void* object) { (construct_at<M>(object), ...); }
    static void destroy([[maybe_unused]] void* object) {
        int ignored = 0;
        (void)((destroy_at<M>(object), ignored) = ... = 0);
        (void)ignored;
    }
    static constexpr bool in_order(u32 size, u32 first_free) {
        u32 at = first_free;
        bool ok = true;
        ((ok = ok && M::offset >= at && (at = M::offset + M::count * sizeof(typename M::kind), true)), ...);
        return ok && (size == 0 || at <= size);
    }
    static_assert(in_order(Row::size, 0), "members lie in declaration order, apart, inside the record");

private:
    template <class One> static void construct_at(void* object) {
        for (u32 i = 0; i < One::count; ++i)
            MemberOps<typename One::kind>::construct(reinterpret_cast<typename One::kind*>(member_at<One>(object, i)));
    }
    template <class One> static void destroy_at(void* object) {
        for (u32 i = One::count; i-- > 0;)
            MemberOps<typename One::kind>::destroy(reinterpret_cast<typename One::kind*>(member_at<One>(object, i)));
    }
};

template <class P> void construct_part(void* block) {
    if constexpr (HostingRow<P>) {
        construct_part<typename P::base>(block);
        seat_bind(block, HostingUnit<P>::hosted_table());
        MemberWalk<P>::construct(block);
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

template <class Row> const char* first_name() {
    if constexpr (std::size(Row::ids) == 0) {
        return "?";
    } else {
        const char* known = Row::ids[0].name ? Row::ids[0].name : actor_class_name_of_id(Row::ids[0].id);
        return known ? known : "?";
    }
}

}  // namespace unit_detail

// ---- The row's own slots ----

// Slot S runs Body (the class's method: a member function, or a function whose
// first parameter is the object).
template <class S, auto Body> struct Own {
    template <class Row, class T> static void put(T& t) { t.template put<S>(entry<S, Body>); }
};
// Slot S holds an entry that already exists (a shared body of the toolkit or
// the class's own probe body).
template <class S, auto Entry> struct OwnWord {
    template <class Row, class T> static void put(T& t) { t.template put<S>(Entry); }
};
template <class S, auto V> struct Returns {
    template <class Row, class T> static void put(T& t) { t.template put<S>(returns<S, V>); }
};
template <class S> struct Empty {
    template <class Row, class T> static void put(T& t) { t.template put<S>(empty<S>); }
};
// Slot S runs Body and answers 0 in place of its result (the hit slots whose
// Part gives the method's result no say).
namespace unit_detail {
template <class S, auto Body, class Args = typename S::arguments> struct ThenZero;
template <class S, auto Body, class... A> struct ThenZero<S, Body, std::tuple<A...>> {
    static typename S::result run(void* self, A... args) {
        seat_detail::call<Body>(self, args...);
        return typename S::result{};
    }
};
}  // namespace unit_detail
template <class S, auto Body> struct OwnThenZero {
    template <class Row, class T> static void put(T& t) { t.template put<S>(&unit_detail::ThenZero<S, Body>::run); }
};
// Slot S runs Body, a method that answers an object, and answers that
// object's 32-bit address (a hit slot whose method gives back an actor).
namespace unit_detail {
template <class S, auto Body, class Args = typename S::arguments> struct AddressOf;
template <class S, auto Body, class... A> struct AddressOf<S, Body, std::tuple<A...>> {
    static typename S::result run(void* self, A... args) {
        return static_cast<typename S::result>(p32_narrow(seat_detail::call<Body>(self, args...)));
    }
};
}  // namespace unit_detail
template <class S, auto Body> struct OwnAddress {
    static_assert(std::is_pointer_v<typename seat_detail::Body<decltype(Body)>::result> &&
                      std::is_integral_v<typename S::result>,
                  "an address slot runs a method that answers a pointer, in a slot that answers a word");
    template <class Row, class T> static void put(T& t) { t.template put<S>(&unit_detail::AddressOf<S, Body>::run); }
};
// Slot 9: the actor probe with the row's probe name and its model (ModelOf
// when given, else the row's probe_model or the class's model_member), then
// Render. A row without a struct of its own whose Render is another class's
// names the model by model_member_of<C>.
template <class C> Model* model_member_of(C* self) { return model_member(self); }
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
// The main slots of a class that has all three: 0 its InitResources, 3 its
// CleanupResources, 6 its Behavior (Render, 9, is the row's to say: drawn,
// probed, or the body that returns 1).
template <class C>
using MainSlots = OwnSlots<Own<slot::InitResources, &C::InitResources>,
                           Own<slot::CleanupResources, &C::CleanupResources>, Own<slot::Behavior, &C::Behavior>>;

// ---- The unit ----

template <class Row> struct HostingUnit {
    static_assert(HostingRow<Row>, "a row derives from UnitRow");
    static_assert(Row::words == 31 || Row::words == 32 || Row::words == 33, "a hosted table has 31, 32 or 33 slots");
    static_assert(Row::trap_form == TrapForm::Generic || unit_detail::has_text(Row::trap_word),
                  "a named or parameterised trap needs the row's trap word");
    static_assert(unit_detail::fits<Row>(), "the class's struct is larger than its factory's block");
    static_assert(unit_detail::has_class<Row> || !unit_detail::lists_fields<typename Row::members>,
                  "a row with member pointers names its class");
    static_assert(Row::home != TableHome::LevelCommon || Row::words <= 32, "a level-common table has 31 or 32 slots");

    using seat_type = typename unit_detail::SeatOfWords<Row::words>::type;
    static constexpr u32 size = unit_detail::size_of<Row>();

    // The reason text of this unit's traps (cut at 127 characters).
    static inline char reason[128];

    // The hosted table: the image's (under the row's key, or its image_table)
    // or the unit's own. An image that lacks the table leaves the unit's own
    // in its place, so that objects still dispatch.
    static seat_type& hosted_table() {
        if constexpr (Row::home != TableHome::Hub) {
            if (u32* words = image_words()) return *reinterpret_cast<seat_type*>(words);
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
        unit_module_seat<Row>();
        Row::prelude::run();
        if (!once_done) {
            once_done = true;
            if constexpr (unit_detail::has_class<Row>)
                unit_detail::MemberWalk<Row>::check_order(unit_detail::first_name<Row>(), first_member_place(), size);
            if constexpr (HostingRow<typename Row::base>) HostingUnit<typename Row::base>::seat();
            unit_state_seat<typename Row::states>();
            unbuilt_list<Row>();
        }
        fill(hosted_table());
        seated = true;
    }
    // Whether the seat builder has run in this process.
    static bool is_seated() { return seated; }

    // The factory: the game heap's block cleared, the base part, the object's
    // table, the members first to last. A class whose hosted table was never
    // seated makes nothing (one line).
    static fBase_c* create() {
        static_assert(size > 0, "an abstract row has no factory");
        static_assert(!std::is_void_v<typename Row::base>, "a row with a factory names its base part");
        if constexpr (Row::object_table == ObjectTable::Hosted) {
            if (!seated) [[unlikely]] {
                unit_detail::refuse_unseated(unit_detail::first_name<Row>(), &told_unseated);
                return nullptr;
            }
        }
        void* block = Memory::operator_new(size);
        if (!block) return nullptr;
        std::memset(block, 0, size);
        unit_detail::construct_part<typename Row::base>(block);
        if constexpr (Row::object_table == ObjectTable::Compiled) {
            seat_bind(block, compiled_table());
        } else {
            seat_bind(block, hosted_table());
        }
        unit_detail::MemberWalk<Row>::construct(block);
        return static_cast<fBase_c*>(block);
    }

    // The complete destructor: the compiler-built table, the members last to
    // first, then the base's part; the block stays allocated.
    static void destruct(void* object) {
        static_assert(!std::is_void_v<typename Row::base>, "a row with a destructor names its base part");
        seat_bind(object, compiled_table());
        unit_detail::MemberWalk<Row>::destroy(object);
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
    static inline bool seated = false;
    static inline bool told_unseated = false;

    static u32* image_words() {
        if constexpr (unit_detail::has_text(Row::table_key)) {
            return data_binding<u32>(Row::table_key);
        } else {
            return Row::image_table();
        }
    }
    // Where the class's own members may begin: past an abstract base row's
    // members, else anywhere past word 0.
    static u32 first_member_place() {
        if constexpr (HostingRow<typename Row::base>) {
            return HostingUnit<typename Row::base>::members_end();
        } else {
            return 4;
        }
    }

public:
    // The end of this row's members (its struct's size when it lists none).
    static u32 members_end() {
        if constexpr (unit_detail::has_class<Row>) {
            return u32(sizeof(typename Row::cls));
        } else {
            return 4;
        }
    }

private:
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
        unbuilt_main_slots<Row>(t);
        if constexpr (Row::destructor_hosted) {
            put_census_destructors<census_target()>(t);
        } else {
            t.template put<CompleteDestructor>(&census_trap);
            t.template put<DeletingDestructor>(unit_detail::trap_entry<Row, DeletingDestructor>());
        }
        Row::own::template put<Row>(t);
    }
    static void* census_trap(void* object, u32) { unit_detail::census_then_trap(object); }
    static constexpr auto census_target() {
        if constexpr (std::is_null_pointer_v<std::remove_cv_t<decltype(Row::census_target)>> && is_unbuilt<Row> &&
                      std::is_void_v<typename Row::base>) {
            return &unbuilt_detail::idle_destroy<Row>;
        } else if constexpr (std::is_null_pointer_v<std::remove_cv_t<decltype(Row::census_target)>>) {
            return &destruct;
        } else {
            return Row::census_target;
        }
    }
};

// ---- The registry rows ----

namespace unit_detail {
template <class Row> constexpr ActorFactory* factory_of() {
    if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::factory)>>) {
        return Row::factory;
    } else if constexpr (makes_objects<Row>) {
        return &HostingUnit<Row>::create;
    } else {
        return nullptr;
    }
}
template <class Row> constexpr void (*seat_of())() {
    if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::seat_builder)>>) {
        return Row::seat_builder;
    } else {
        return &HostingUnit<Row>::seat;
    }
}
}  // namespace unit_detail

namespace unit_detail {
// A row whose id is its record's names its class: the name finds the record.
template <class Row> constexpr bool record_ids_named() {
    for (const UnitId& u : Row::ids)
        if (u.id == kIdOfRecord && (!u.name || !u.name[0])) return false;
    return true;
}
}  // namespace unit_detail

// The registry rows of the listed units, one per id in list order, each with
// its record as `record_of` finds it (a row of kIdOfRecord: as `record_named`
// finds it by the class's name, with the record's id), then the row with an
// empty name that ends the table. Built once; the records are looked up again
// at every call.
template <class... Rows> struct UnitList {
    static constexpr std::size_t count = (std::size(Rows::ids) + ... + 0);

    static const ActorClassRow* rows(ProfileRecordOfId* record_of, ProfileRecordOfName* record_named = nullptr) {
        static ActorClassRow table[count + 1] = {};
        std::size_t at = 0;
        (add<Rows>(table, at, record_of, record_named), ...);
        table[count] = {0, "", nullptr, nullptr, nullptr};
        return table;
    }

private:
    template <class Row>
    static void add(ActorClassRow* table, std::size_t& at, ProfileRecordOfId* record_of,
                    ProfileRecordOfName* record_named) {
        static_assert(unit_detail::record_ids_named<Row>(), "a row of id kIdOfRecord names its class");
        for (const UnitId& u : Row::ids) {
            ActorFactory* factory = unit_detail::factory_of<Row>();
            void (*setup)() = u.seats ? unit_detail::seat_of<Row>() : nullptr;
            if (u.id == kIdOfRecord) {
                u32 named = 0;
                SpawnInfo* record = record_named ? record_named(u.name, &named) : nullptr;
                const RowIdFrom from = named > 1 ? RowIdFrom::SeveralRecords
                                       : record  ? RowIdFrom::Record
                                                 : RowIdFrom::NoRecord;
                table[at++] = {record ? spawn_info_record_id(record) : kIdOfRecord, u.name, record, factory, setup, from};
                continue;
            }
            const char* known = u.name ? u.name : actor_class_name_of_id(u.id);
            table[at++] = {u.id, known ? known : "?", record_of ? record_of(u.id) : nullptr, factory, setup};
        }
    }
};
