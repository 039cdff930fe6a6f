// A program built without build tables: it knows no game data. These weak
// definitions are replaced by the generated ones of a table set, which every
// program built with tables links as objects of its own.
#include "hosting/romdata/romdata_build.h"

__attribute__((weak)) const RomdataBuild& romdata_build() {
    static const RomdataBuild none{};
    return none;
}

// Never reached: the loader refuses to start before it would apply anything.
__attribute__((weak)) void romdata_apply(const u8*) {}
