// The state column of a hosting row: which state seat the unit's seat builder
// runs, once per process, before it seats the class's table. A row names
// NoStates (the default: the class has no state table, or inherits its base's,
// which the base row's unit seats), or StateSeat<&seat> with the routine that
// writes the class's state records (the state-machine toolkit's seats in
// hosting/states, or the class's own mount).
#pragma once

#include <type_traits>

struct NoStates {};
template <auto Seat> struct StateSeat {
    static void run() { Seat(); }
};

template <class States> inline void unit_state_seat() {
    if constexpr (!std::is_same_v<States, NoStates>) States::run();
}
