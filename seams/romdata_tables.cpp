// The game-data tables of a program built without build tables: it knows no
// game data. A table set's generated romdata_build.cpp gives the real ones;
// every program built with tables links its set as objects of its own, which
// take the place of these.

#include "hosting/romdata/game_data.h"
#include "hosting/romdata/romdata_build.h"
#include "seams/weak.h"

WEAK const RomdataBuild& romdata_build() {
    static const RomdataBuild none{};
    return none;
}

// Never reached: the loader refuses to start before it would apply anything.
WEAK void romdata_apply(const u8*) {}

// No key is bound without tables.
WEAK DataBindingRows data_binding_rows() { return {nullptr, 0}; }
