// Sprite definitions of the game's data as the 2D layer's drawers take them: a
// run of 8-byte entries (attributes 0 to 2, then a halfword that is 0xFFFF on
// the last entry). A definition comes under a key of its own, as an entry of a
// table of definition words under a key, as one of a block of definitions kept
// one after the other under a key, or from a word of the game's data;
// every one handed out here ends inside the object it lies in, since the
// drawers walk a definition to its last entry. A damaged one is refused with
// one line, the first time, and is not drawn.
#pragma once

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"

struct SpriteEntry {
    u16 attr0, attr1, attr2;
    u16 end;  // kSpriteLastEntry on the last entry
};
static_assert(sizeof(SpriteEntry) == 8);
inline constexpr u16 kSpriteLastEntry = 0xFFFF;

// `rows` when one of its first `count` entries is the last one; else null.
const SpriteEntry* sprite_definition(const SpriteEntry* rows, u32 count);
// The definition bound under a key.
inline const SpriteEntry* sprite_definition(DataTable<const SpriteEntry> t) {
    return sprite_definition(t.rows, t.count);
}
// The definition a word of the game's data points at (0: none), checked
// against the object of the game data it lies in.
const SpriteEntry* sprite_definition_word(u32 word);
// Definition `i` of a table of definition words bound under a key; null past
// the table's end.
inline const SpriteEntry* sprite_definition_at(DataTable<const u32> t, u32 i) {
    return t && i < t.count ? sprite_definition_word(t[i]) : nullptr;
}

// Definition `index` of a block of `count` entries kept one after the other
// (definition i is the run after the i-th last entry); null when the block
// ends before that definition does. A block that ends inside a run is told
// once. Reads only the block it is given.
const SpriteEntry* sprite_block_definition(const SpriteEntry* rows, u32 count, u32 index);
inline const SpriteEntry* sprite_block_definition(DataTable<const SpriteEntry> t, u32 index) {
    return sprite_block_definition(t.rows, t.count, index);
}
