// hosting/seats: seats, the host tables in the cartridge's slot order that the
// game's classes dispatch through, and the toolkit every game class uses with
// them: typed slots, the virtual call through an object's word 0, thunks that
// put ordinary functions and member functions into seat words, constant bodies,
// the slot traps, the destructor entries and their census, the seat fillers of
// the common actor classes and the two abstract-class tables. Calls the rest of
// hosting, the platform layer and host/settings; the game framework, the actor
// registry and its quarantine, the probes and the classes not built yet are
// reached through hosting/seats/seat_services.h and common_actor_entries.h.
//
// The dispatch toolkit.
//
// A seat is a table of 32-bit host entry points, one word per slot, slot k at
// byte 4k, in the cartridge's slot order. Every object of a hosted class holds
// its seat's address in its first word; a virtual call made by the game's code
// reads that word and calls the slot's entry with the object first.
//
// A slot is a type that names its interface, its index and its signature (the
// receiver left out):
//     using Behavior = Slot<ProcessInterface, 6, s32()>;
// Every entry of that slot is a plain function `s32(void* self)`; seats take
// entries only by slot, so a function of another shape does not compile:
//     seat.put<slot::Behavior>(entry<slot::Behavior, &Door::Behavior>);
//     s32 r = slot_call<slot::Behavior>(door);
// `entry<S, Body>` is the thunk: Body is a member function of the receiver's
// class or a plain function whose first parameter is the receiver; its
// parameters must accept the slot's arguments and its result must convert to
// the slot's (a body that returns nothing in a slot with a result returns 0).
// Constant bodies are `returns<S, V>` and `empty<S>`.
//
// One dispatch is one load of word 0, one load of the slot word and one
// indirect call into the thunk, which calls the body directly.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "hosting/p32.h"
#include "hosting/types.h"

// ---- Interfaces: which slots a table can hold ----

// The process interface (fBase_c, dBase_c, dScene_c and the scenes): 18 slots.
struct ProcessInterface {};
// The actor interface (dActor_c and most actors): the process slots and 18-30.
struct ActorInterface : ProcessInterface {};
// The actor interface plus one (dBgActor_c and its derived classes and the
// other 32-word actor tables): slot 31, the dBgActor_c slot.
struct BgActorInterface : ActorInterface {};
// The dBgActor_c interface plus one (dPathLiftActor_c and its derived classes):
// slot 32, the path-lift slot.
struct PathLiftInterface : BgActorInterface {};
// The collision mesh's 13 unnamed slots (dBgW_Kc, dBgW_KcMbg).
struct CollisionMeshInterface {};
// The small class tables of 2-4 words: destroy, free, then class words.
struct SmallTableInterface {};

// ---- Slots ----

template <class Interface, int Index, class Signature> struct Slot;
template <class Interface, int Index, class R, class... A> struct Slot<Interface, Index, R(A...)> {
    static_assert(Index >= 0);
    using interface = Interface;
    static constexpr int index = Index;
    using result = R;
    using arguments = std::tuple<A...>;
    // What a word of this slot holds: the receiver first, then the arguments.
    using entry_type = R(void* self, A...);
};

// ---- Seats ----

// Whether slot S belongs in a table of `Interface` with `Words` words.
template <class S, class Interface, int Words>
inline constexpr bool slot_fits = std::is_base_of_v<typename S::interface, Interface> && S::index < Words;

template <class Interface, int Words> struct Seat {
    static_assert(Words > 0);
    using interface = Interface;
    static constexpr int words = Words;

    u32 word[Words];

    // Seats the entry of slot S.
    template <class S> void put(typename S::entry_type* entry) {
        static_assert(slot_fits<S, Interface, Words>, "this slot does not belong in this table");
        word[S::index] = p32_narrow(reinterpret_cast<const void*>(entry));
    }
    // The entry seated in slot S (null when the word is 0).
    template <class S> typename S::entry_type* get() const {
        static_assert(slot_fits<S, Interface, Words>, "this slot does not belong in this table");
        return reinterpret_cast<typename S::entry_type*>(static_cast<std::uintptr_t>(word[S::index]));
    }
    u32 address() const { return p32_narrow(this); }
};

using ProcessSeat = Seat<ProcessInterface, 18>;
using ActorSeat = Seat<ActorInterface, 31>;
using BgActorSeat = Seat<BgActorInterface, 32>;
using PathLiftSeat = Seat<PathLiftInterface, 33>;
using CollisionMeshSeat = Seat<CollisionMeshInterface, 13>;
template <int Words> using SmallSeat = Seat<SmallTableInterface, Words>;

static_assert(sizeof(ProcessSeat) == 18 * 4 && sizeof(ActorSeat) == 31 * 4 && sizeof(BgActorSeat) == 32 * 4);
static_assert(sizeof(CollisionMeshSeat) == 13 * 4 && sizeof(SmallSeat<4>) == 16);
static_assert(std::is_standard_layout_v<ActorSeat> && std::is_trivially_copyable_v<ActorSeat>);

// A word that only a seat filler could have written: not zero, and not a
// console address (0x01FF0000-0x023FFFFF) left there by the game data.
constexpr bool seat_word_is_host_entry(u32 word) { return word != 0 && (word < 0x01FF0000u || word > 0x023FFFFFu); }
// The first of `count` words that is not a host entry, or -1.
int seat_first_bad_word(const u32* words, int count);
template <class I, int N> int seat_first_bad_word(const Seat<I, N>& seat) { return seat_first_bad_word(seat.word, N); }

// ---- Bodies and thunks ----

namespace seat_detail {

template <class F> struct Body;
// A plain function's first parameter is a pointer to the receiver.
template <class R, class C, class... A>
    requires std::is_pointer_v<C>
struct Body<R (*)(C, A...)> {
    using receiver = C;
    template <class... X> static constexpr bool accepts = std::is_invocable_v<R (*)(C, A...), C, X...>;
    using result = R;
};
template <class R, class C, class... A> struct Body<R (C::*)(A...)> {
    using receiver = C*;
    template <class... X> static constexpr bool accepts = std::is_invocable_v<R (C::*)(A...), C*, X...>;
    using result = R;
};
template <class R, class C, class... A> struct Body<R (C::*)(A...) const> {
    using receiver = const C*;
    template <class... X> static constexpr bool accepts = std::is_invocable_v<R (C::*)(A...) const, const C*, X...>;
    using result = R;
};
template <class R, class C, class... A>
    requires std::is_pointer_v<C>
struct Body<R (*)(C, A...) noexcept> : Body<R (*)(C, A...)> {};
template <class R, class C, class... A> struct Body<R (C::*)(A...) noexcept> : Body<R (C::*)(A...)> {};

template <class F, class Args> struct FitsArgs;
template <class F, class... A> struct FitsArgs<F, std::tuple<A...>> {
    static constexpr bool value = Body<F>::template accepts<A...>;
};

template <auto B, class... A> inline decltype(auto) call(void* self, A... args) {
    using receiver = typename Body<decltype(B)>::receiver;
    if constexpr (std::is_member_function_pointer_v<decltype(B)>) {
        return (static_cast<receiver>(self)->*B)(args...);
    } else {
        return B(static_cast<receiver>(self), args...);
    }
}

template <class S, auto B, class Args = typename S::arguments> struct Thunk;
template <class S, auto B, class... A> struct Thunk<S, B, std::tuple<A...>> {
    using R = typename S::result;
    using BR = typename Body<decltype(B)>::result;
    static R run(void* self, A... args) {
        if constexpr (std::is_void_v<R>) {
            call<B>(self, args...);
        } else if constexpr (std::is_void_v<BR>) {
            call<B>(self, args...);
            return R{};
        } else {
            return static_cast<R>(call<B>(self, args...));
        }
    }
};

template <class S, auto V, class Args = typename S::arguments> struct Constant;
template <class S, auto V, class... A> struct Constant<S, V, std::tuple<A...>> {
    static typename S::result run(void*, A...) { return static_cast<typename S::result>(V); }
};
template <class S, class Args = typename S::arguments> struct Empty;
template <class S, class... A> struct Empty<S, std::tuple<A...>> {
    static typename S::result run(void*, A...) {
        if constexpr (!std::is_void_v<typename S::result>) return typename S::result{};
    }
};

}  // namespace seat_detail

// Whether Body may sit in slot S: its receiver is a pointer, it accepts the
// slot's arguments, and its result converts to the slot's (or it has none).
template <class S, auto B>
concept SlotBody = requires { typename seat_detail::Body<decltype(B)>::receiver; } &&
                   seat_detail::FitsArgs<decltype(B), typename S::arguments>::value &&
                   (std::is_void_v<typename S::result> ||
                    std::is_void_v<typename seat_detail::Body<decltype(B)>::result> ||
                    std::is_convertible_v<typename seat_detail::Body<decltype(B)>::result,
                                          typename S::result>);

// The thunk of Body for slot S.
template <class S, auto B>
    requires SlotBody<S, B>
inline constexpr typename S::entry_type* entry = &seat_detail::Thunk<S, B>::run;

// A body that ignores its arguments and returns V.
template <class S, auto V>
    requires(!std::is_void_v<typename S::result>)
inline constexpr typename S::entry_type* returns = &seat_detail::Constant<S, V>::run;

// A body that ignores its arguments and does nothing (0 in a slot with a result).
template <class S> inline constexpr typename S::entry_type* empty = &seat_detail::Empty<S>::run;

// The raw word of an entry, as tests and checks compare words.
template <class F> u32 entry_word(F* function) { return p32_narrow(reinterpret_cast<const void*>(function)); }

// ---- The virtual call ----

// The seat an object's first word names (its words), as stored by the object.
inline const u32* seat_words_of(const void* object) {
    return p32_widen<const u32>(*static_cast<const u32*>(object));
}

// A class may name its interface (`using seat_interface = ActorInterface;`);
// then only slots of that interface can be called on it.
template <class S, class T>
concept SlotOf = !requires { typename T::seat_interface; } ||
                 requires { requires std::is_base_of_v<typename S::interface, typename T::seat_interface>; };

// Whether slot S can be called on a T with these arguments.
template <class S, class T, class... Args>
concept SlotCallable = !std::is_function_v<T> && !std::is_reference_v<T> && !std::is_const_v<T> && SlotOf<S, T> &&
                       std::is_invocable_v<typename S::entry_type*, void*, Args...>;

// Calls slot S of the object through its seat: the entry in word S::index of
// the table that the object's word 0 names.
template <class S, class T, class... Args>
    requires SlotCallable<S, T, Args...>
inline typename S::result slot_call(T* object, Args&&... args) {
    auto* e = reinterpret_cast<typename S::entry_type*>(
        static_cast<std::uintptr_t>(seat_words_of(object)[S::index]));
    return e(static_cast<void*>(object), static_cast<Args&&>(args)...);
}

// The entry of slot S for the object, or null when the object has no seat or
// the slot's word is 0 (for callers that skip what is not seated).
template <class S, class T>
    requires(!std::is_function_v<T> && SlotOf<S, T>)
inline typename S::entry_type* seated_entry(const T* object) {
    const u32 seat = *static_cast<const u32*>(static_cast<const void*>(object));
    if (!seat) return nullptr;
    return reinterpret_cast<typename S::entry_type*>(static_cast<std::uintptr_t>(p32_widen<const u32>(seat)[S::index]));
}

// Points the object's first word at a seat.
template <class I, int N> inline void seat_bind(void* object, const Seat<I, N>& seat) {
    *static_cast<u32*>(object) = seat.address();
}
