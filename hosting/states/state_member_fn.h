// hosting/states: the game's tables of pointers to member functions (the state
// tables its actors' state machines index by a state byte, callback tables and
// small per-kind tables), their mounts, which prove each pair holds what the
// cartridge's own table holds and then point it at a host entry, and the host
// entries the mounted pairs call. Calls the rest of hosting (the module data's
// layout checks and relinks, the seats), the platform layer and host/settings;
// the actor classes, overlay set-ups and censuses not built yet are reached
// through hosting/states/state_services.h.
//
// The pair and its dispatch.
//
// A pair is two 32-bit words as the cartridge stores a pointer to member
// function: the function word (a console code address in the cartridge's
// image; after mounting, a host entry) and the this-adjustment in bytes. A
// mounted pair's function word is a plain function whose first parameter is
// the receiver: the object moved by the adjustment. `state_call` is the one
// helper that dispatches a pair:
//     s32 r = state_call(actor, actor->mStates[actor->mState].main);
//     state_call(door, callbacks[i], record);   // one argument passed through
// Host entries are made with the thunks below:
//     state_forward<&Walker::TickWalk>          calls the routine, returns its result
//     state_forward_arg<&Walker::Push>          the same with one argument
//     state_returns_one, state_empty            constant bodies
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "hosting/p32.h"
#include "hosting/types.h"

struct StateMemberFn {
    u32 function;    // console code address, or after mounting a host entry
    s32 adjustment;  // this-adjustment in bytes
    // Plain: no adjustment (every mounted pair is).
    bool plain() const { return adjustment == 0; }
};
static_assert(sizeof(StateMemberFn) == 8 && std::is_standard_layout_v<StateMemberFn>);

// One state of a state table: pair 2s is state s's Init, pair 2s+1 its Main.
struct ActorState {
    StateMemberFn init;
    StateMemberFn main;
};
static_assert(sizeof(ActorState) == 16);

// What a mounted function word holds: receiver first, then the arguments.
using StateEntry = s32(void* self);
template <class A> using StateEntryArg = s32(void* self, A argument);

// A pair's function word that a mount could have written: not zero and not a
// console address (0x01FF0000-0x023FFFFF).
constexpr bool state_word_is_host_entry(u32 word) { return word != 0 && (word < 0x01FF0000u || word > 0x023FFFFFu); }

// Stops with a "FATAL:" line: the pair was dispatched before its table was
// mounted (its word is still the cartridge's, or empty).
[[noreturn]] void state_unmounted_pair(const StateMemberFn& pair);

// The receiver a pair's entry gets: the object moved by the adjustment.
inline void* state_receiver(void* object, const StateMemberFn& pair) {
    return static_cast<u8*>(object) + pair.adjustment;
}

// Dispatches the pair on the object with the arguments (none or one).
template <class... A>
    requires(sizeof...(A) <= 1)
inline s32 state_call(void* object, const StateMemberFn& pair, A... args) {
    if (!state_word_is_host_entry(pair.function)) [[unlikely]]
        state_unmounted_pair(pair);
    using Fn = s32(void*, A...);
    auto* fn = reinterpret_cast<Fn*>(static_cast<std::uintptr_t>(pair.function));
    return fn(state_receiver(object, pair), args...);
}

// ---- Thunks ----

namespace state_detail {
template <class F> struct Routine;
template <class R, class C> struct Routine<R (*)(C*)> {
    using receiver = C;
};
template <class R, class C, class A> struct Routine<R (*)(C*, A)> {
    using receiver = C;
    using argument = A;
};
template <class R, class C> struct Routine<R (C::*)()> {
    using receiver = C;
};
template <class R, class C, class A> struct Routine<R (C::*)(A)> {
    using receiver = C;
    using argument = A;
};
template <auto F> s32 result_of_call(void* self) {
    using C = typename Routine<decltype(F)>::receiver;
    if constexpr (std::is_void_v<decltype(std::invoke(F, static_cast<C*>(self)))>) {
        std::invoke(F, static_cast<C*>(self));
        return 0;
    } else {
        return static_cast<s32>(std::invoke(F, static_cast<C*>(self)));
    }
}
template <auto F> s32 forward(void* self) { return result_of_call<F>(self); }
template <auto F> s32 forward_arg(void* self, typename Routine<decltype(F)>::argument a) {
    using C = typename Routine<decltype(F)>::receiver;
    if constexpr (std::is_void_v<decltype(std::invoke(F, static_cast<C*>(self), a))>) {
        std::invoke(F, static_cast<C*>(self), a);
        return 0;
    } else {
        return static_cast<s32>(std::invoke(F, static_cast<C*>(self), a));
    }
}
inline s32 one(void*) { return 1; }
inline s32 none(void*) { return 0; }
}  // namespace state_detail

// Calls the state routine (a member, or a C entry of the actor) and returns its result (0
// for a routine without one).
template <auto F> inline constexpr StateEntry* state_forward = &state_detail::forward<F>;
// The same, passing one further argument through.
template <auto F> inline constexpr auto* state_forward_arg = &state_detail::forward_arg<F>;
// Constant bodies: returns 1; does nothing.
inline constexpr StateEntry* state_returns_one = &state_detail::one;
inline constexpr StateEntry* state_empty = &state_detail::none;
