// A test program's build table holding only host symbols: the objects a case
// publishes as the game data's own, found by the name a row gives.
#pragma once

#include <cstddef>

#include "hosting/romdata/romdata_build.h"

template <std::size_t N>
const RomdataBuild& host_symbol_build(const RomdataHostSym (&syms)[N]) {
    static RomdataBuild build = [&] {
        RomdataBuild b{};
        b.host_syms = syms;
        b.host_sym_count = N;
        return b;
    }();
    return build;
}
