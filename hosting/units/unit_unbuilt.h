// hosting/units: the mark of a class not built yet. Such a class is a row like
// any other, marked unbuilt in the row:
//
//     struct RollingRock_row : CavActorRow<kRollingRock> {
//         static constexpr Unbuilt unbuilt{"RollingRock"};
//         static constexpr char probe_name[] = "ROLLING_ROCK";
//         using own = OwnSlots<CourseCastTraps, ProbedIdle<&rolling_rock_model>>;
//     };
//
// The marked row's main slots (0, 3, 6, 9) are idle: each answers 1, as the
// process base's own bodies do, and does nothing else; its census and
// deleting entries destroy nothing (the deleting one gives the block back)
// unless the row names a census target or a base part to destroy. `Idle<S>`
// makes any further slot idle (answering 0, or the value given),
// `ProbedIdle<ModelOf>` is the idle Render behind the actor probe, and
// `idle_state<Row>` (`idle_cell<Row, I>`, the N cells `idle_cells<Row, N>`) is
// the idle routine of a state cell; the row's traps stay as the row says. A
// mark with a line prints it once, the first time the class's InitResources
// runs (the tagged line that tells a player the class is missing).
//
// Every idle body notes, the first time it runs, "<class>::<slot>" in the list
// of unbuilt slots reached (`unbuilt_slots_reached`), which the stand-ins'
// report prints with the stand-ins of seams/ (diag/probes/stand_ins_reached.h);
// each marked row's seat builder lists its class's name
// (`unbuilt_classes_seated`). A method that built code calls by name is an
// idle member (`unbuilt_member`, below), noted as "<class>::<Method>".
// Building the class is writing its struct and methods, naming them in the
// row and clearing the mark.
//
// State: the two lists (process-wide, game thread), a noted flag per idle body
// and a said flag per marked row.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "hosting/seats/slots.h"
#include "hosting/seats/traps.h"
#include "hosting/types.h"

struct Model;

// The mark: the class's name (null: the class is built) and the line its
// InitResources prints once (null: none).
struct Unbuilt {
    const char* name = nullptr;
    const char* line = nullptr;
};

template <class Row> inline constexpr bool is_unbuilt = Row::unbuilt.name != nullptr;

namespace unbuilt_detail {
// The mark of a row as an idle member reads it: the Unbuilt mark, or the
// minigame scene rows' flag with the row's class name.
template <class Row> constexpr bool marked() {
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(Row::unbuilt)>, bool>) {
        return Row::unbuilt;
    } else {
        return Row::unbuilt.name != nullptr;
    }
}
template <class Row> constexpr const char* marked_name() {
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(Row::unbuilt)>, bool>) {
        return Row::class_name;
    } else {
        return Row::unbuilt.name;
    }
}
template <class Row> constexpr const char* marked_line() {
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(Row::unbuilt)>, bool>) {
        return nullptr;
    } else {
        return Row::unbuilt.line;
    }
}
}  // namespace unbuilt_detail

// Notes "<class>::<what>" once in the list of unbuilt slots reached.
void unbuilt_reached(const char* class_name, const char* what);
// The unbuilt slots reached so far, sorted ("<class>::<slot>").
std::vector<std::string> unbuilt_slots_reached();
// Lists a marked row's class once; the names listed so far, in listing order.
void unbuilt_listed(const char* class_name);
std::vector<std::string> unbuilt_classes_seated();
// Prints the mark's line on standard error the first time (`said` keeps it).
void unbuilt_say(const char* line, bool* said);

namespace unit_detail {
template <class Row, auto Render, auto ModelOf> s32 probed_render(void* self);
}  // namespace unit_detail

namespace unbuilt_detail {

// The name an idle slot is noted under (here, so that the list's own unit
// needs nothing of the seats: the stand-ins' report links it alone).
inline const char* slot_word(int index) {
    if (index == slot::CompleteDestructor::index || index == slot::DeletingDestructor::index) return "destructor";
    if (index < 0 || index >= 32) return "state";
    return SlotNameTable[index];
}

template <class Row, class S> struct Noted {
    static inline bool noted = false;
    static void note() {
        if (noted) [[likely]]
            return;
        noted = true;
        if constexpr (requires { S::member; }) {
            unbuilt_listed(marked_name<Row>());
            unbuilt_reached(marked_name<Row>(), S::member);
        } else {
            unbuilt_reached(Row::unbuilt.name, slot_word(S::index));
        }
    }
};
template <class Row> struct Said {
    static inline bool said = false;
};

// An idle slot S of the marked row: notes itself, prints the mark's line on
// the first InitResources, answers V.
template <class Row, class S, auto V, class Args = typename S::arguments> struct IdleSlot;
template <class Row, class S, auto V, class... A> struct IdleSlot<Row, S, V, std::tuple<A...>> {
    static_assert(is_unbuilt<Row>, "an idle slot belongs to a row marked unbuilt");
    static typename S::result run(void*, A...) {
        Noted<Row, S>::note();
        if constexpr (std::is_same_v<S, slot::InitResources>) {
            if constexpr (Row::unbuilt.line != nullptr) unbuilt_say(Row::unbuilt.line, &Said<Row>::said);
        }
        if constexpr (!std::is_void_v<typename S::result>) return static_cast<typename S::result>(V);
    }
};

// The idle destruction routine of the census and the deleting entry.
struct DestroySlot {
    static constexpr int index = slot::CompleteDestructor::index;
};
template <class Row> void idle_destroy(void*) { Noted<Row, DestroySlot>::note(); }

// The idle routine of a state cell (cell or row number in its check's order).
struct StateSlot {
    static constexpr int index = -1;
};

template <class S> constexpr auto idle_value() {
    if constexpr (S::index == 0 || S::index == 3 || S::index == 6 || S::index == 9) {
        return 1;
    } else {
        return 0;
    }
}

}  // namespace unbuilt_detail

// Slot S of a marked row is idle and answers V.
template <class S, auto V = unbuilt_detail::idle_value<S>()> struct Idle {
    template <class Row, class T> static void put(T& t) {
        t.template put<S>(&unbuilt_detail::IdleSlot<Row, S, V>::run);
    }
};
// Slot 9 of a marked row: the actor probe with the row's probe name and the
// model ModelOf finds (without one: the row's probe_model or the class's
// model_member), then the idle Render.
template <auto ModelOf = nullptr> struct ProbedIdle {
    template <class Row, class T> static void put(T& t) {
        t.template put<slot::Render>(
            &unit_detail::probed_render<Row, &unbuilt_detail::IdleSlot<Row, slot::Render, 1>::run, ModelOf>);
    }
};
// The idle body of slot S of a marked row, for a body of the class's own that
// runs it (a probe around a slot).
template <class Row, class S>
inline constexpr auto* idle_entry = &unbuilt_detail::IdleSlot<Row, S, unbuilt_detail::idle_value<S>()>::run;
// The model the probe reports for a marked row whose class places none yet.
inline Model* unbuilt_no_model(void*) { return nullptr; }
// A state cell's routine of a marked row: notes "<class>::state", answers 1.
template <class Row, class Self> s32 idle_state(Self*, u32) {
    unbuilt_detail::Noted<Row, unbuilt_detail::StateSlot>::note();
    return 1;
}

// The same for cell I with the object alone, typed (a state table's
// forwarder names it), and as a cell's host entry; the N entries of a class
// whose cells all idle, one entry of its own per cell (so that a check of
// which cell holds which entry still tells them apart).
template <class Row, class Self, u32 I = 0> s32 idle_routine(Self* self) { return idle_state<Row>(self, I); }
template <class Row, u32 I = 0> s32 idle_cell(void* self) { return idle_state<Row>(self, I); }
namespace unbuilt_detail {
template <class Row, std::size_t... I>
constexpr std::array<s32 (*)(void*), sizeof...(I)> idle_cells_of(std::index_sequence<I...>) {
    return {&idle_cell<Row, static_cast<u32>(I)>...};
}
}  // namespace unbuilt_detail
template <class Row, u32 N>
inline constexpr std::array<s32 (*)(void*), N> idle_cells = unbuilt_detail::idle_cells_of<Row>(std::make_index_sequence<N>{});

// The name of a method of a marked row's class, as a template argument.
template <std::size_t N> struct MemberName {
    char text[N];
    constexpr MemberName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};
namespace unbuilt_detail {
template <MemberName M> struct MemberSlot {
    static constexpr const char* member = M.text;
};
}  // namespace unbuilt_detail

// A method of a marked row's class that built code calls by its name, not
// through a seat (what the class's module neighbours, the player or a C entry
// call of it). While the row is marked the method's body is its idle member:
// it notes "<class>::<Member>" once (and lists the class), prints the mark's
// line the first time any of the class's idle bodies runs, and answers the
// value given (nothing, for a void method):
//
//     void Smorv_OnEggHit(dActor_c*, dActor_c*) { unbuilt_member<Smorv_row, "OnEggHit">(); }
//
// The idle members are written in the class's own file, where its methods
// go; clearing the mark fails every one of them left, so that building the
// class is writing those methods and clearing the mark.
template <class Row, MemberName Member> void unbuilt_member() {
    static_assert(unbuilt_detail::marked<Row>(), "an idle member belongs to a row marked unbuilt");
    unbuilt_detail::Noted<Row, unbuilt_detail::MemberSlot<Member>>::note();
    if constexpr (unbuilt_detail::marked_line<Row>() != nullptr)
        unbuilt_say(unbuilt_detail::marked_line<Row>(), &unbuilt_detail::Said<Row>::said);
}
template <class Row, MemberName Member, class R> R unbuilt_member(R answer) {
    unbuilt_member<Row, Member>();
    return answer;
}

// The seat builder's part for a marked row: the idle main slots (before the
// row's own slots), and its name in the list.
template <class Row, class T> void unbuilt_main_slots(T& t) {
    if constexpr (is_unbuilt<Row>) {
        Idle<slot::InitResources>::template put<Row>(t);
        Idle<slot::CleanupResources>::template put<Row>(t);
        Idle<slot::Behavior>::template put<Row>(t);
        Idle<slot::Render>::template put<Row>(t);
    }
}
template <class Row> void unbuilt_list() {
    if constexpr (is_unbuilt<Row>) unbuilt_listed(Row::unbuilt.name);
}
