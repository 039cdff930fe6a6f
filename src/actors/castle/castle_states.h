// The castle actors' state records: a row of two pairs (enter, tick) whose
// function words are host entries, made once from the class's own routines,
// and the change and the tick through them. A pair whose function word is 0
// is a state part that does nothing.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"

namespace castle_states {

// The host entry of a routine of class C taking the extra arguments A.
template <class C, auto F, class... A> s32 entry(void* self, A... args) {
    if constexpr (std::is_void_v<decltype(F(static_cast<C*>(self), args...))>) {
        F(static_cast<C*>(self), args...);
        return 1;
    } else {
        return s32(F(static_cast<C*>(self), args...));
    }
}
template <class Fn> StateMemberFn pair_of(Fn* fn) {
    return {p32_narrow(reinterpret_cast<const void*>(fn)), 0};
}
inline constexpr StateMemberFn kNothing{0, 0};

// Runs a pair when it has a routine (1 when it has none).
template <class... A> s32 run(void* self, const StateMemberFn& pair, A... args) {
    return pair.function ? state_call(self, pair, args...) : 1;
}

}  // namespace castle_states
