// Host entries of mounted pairs that do more than forward: the counting
// forward of the QuestionBlock content statics and the painting's probe
// forward. (Plain forwards and constant bodies are in state_member_fn.h.)
#pragma once

#include <cstdio>

#include "hosting/states/state_census.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/states/state_services.h"

// Whether VORNAX_PAINT_STATE5 asks for the painting probe (read once: set to a
// value whose first character is not '0').
bool paint_state5_probe_on();

namespace state_detail {
template <u32 N, auto F> s32 counting_forward(void* self) {
    CountStateEntry(N);
    return result_of_call<F>(self);
}
template <auto F> s32 paint5_forward(void* self) {
    if (!paint_state5_probe_on()) return result_of_call<F>(self);
    const PaintingStrips s = painting_strips(self);
    std::fprintf(stderr, "[paint5] enter 021261f4: obj=%p buf=%p n=%u strips=%u pairs=%u\n", self, s.vertices,
                 s.vertex_count, s.strips, s.pairs);
    std::fflush(stderr);
    const s32 r = result_of_call<F>(self);
    std::fprintf(stderr, "[paint5] leave 021261f4: obj=%p\n", self);
    std::fflush(stderr);
    return r;
}
}  // namespace state_detail

// Adds 1 to census entry N, then forwards.
template <u32 N, auto F> inline constexpr StateEntry* state_counting_forward = &state_detail::counting_forward<N, F>;
// Painting row 1 (the cartridge routine at 0x021261F4): the probe lines around
// the forward under VORNAX_PAINT_STATE5.
template <auto F> inline constexpr StateEntry* state_paint5_forward = &state_detail::paint5_forward<F>;
