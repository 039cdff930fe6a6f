// The game's per-level record (LVL_Overlay) and its object tables, as the level
// boot reads and trims them. The record lies in the level overlay's data.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

// One kind of an object table: the kind byte (group kind >> 5, index kind & 31),
// its count and its entries.
struct LevelObjectKind {
    u8 kind;
    u8 count;
    u8 unused[2];
    u32 entries;
};
static_assert(sizeof(LevelObjectKind) == 8);

// A 16-bit kind count, then the kinds.
struct LevelObjectTable {
    u16 kind_count;
    u16 pad;
    LevelObjectKind kinds[1];
};

struct LvlOverlay {
    u32 clps;                    // collision parameter table
    P32<LevelObjectTable> objects;
    u16 bmd;                     // level model file id
    u16 kcl;                     // collision file id
    u8 unread[4];
    u32 subtables;               // three words each, the first an object table
    u8 subtable_count;
    u8 flags;
    u16 pad;
};
static_assert(sizeof(LvlOverlay) == 24);
static_assert(offsetof(LvlOverlay, bmd) == 8);
static_assert(offsetof(LvlOverlay, subtables) == 16);
static_assert(offsetof(LvlOverlay, subtable_count) == 20);
static_assert(offsetof(LvlOverlay, flags) == 21);

// The kinds the legacy boot removes (index 1, 9 and 10).
inline constexpr u32 kLegacyRemovedKinds = 0x602;
