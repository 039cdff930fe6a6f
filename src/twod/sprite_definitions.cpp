// The check of a sprite definition against the bytes it lies in.
#include "src/twod/sprite_definitions.h"

#include <cstdint>
#include <cstdio>

namespace {

// One latch serves every refusal in this file, so after the first message a different definition
// refused for a different reason leaves no line in the log.
void refuse(const void* at, const char* why) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "[oam] the sprite definition at %p %s; it is not drawn (later ones are refused silently)\n",
                 at, why);
}

}  // namespace

const SpriteEntry* sprite_definition(const SpriteEntry* rows, u32 count) {
    if (!rows) return nullptr;
    for (u32 i = 0; i < count; ++i)
        if (rows[i].end == kSpriteLastEntry) return rows;
    refuse(rows, "has no last entry inside its object");
    return nullptr;
}

const SpriteEntry* sprite_definition_word(u32 word) {
    if (word == 0) return nullptr;
    const auto* at = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(word));
    // The drawers read a definition by words.
    if (word % 4 != 0) {
        refuse(at, "is not on a word");
        return nullptr;
    }
    // The span's end bounds the search that follows, which has no other way to know how many rows
    // belong to this definition.
    const GameDataSpan span = game_data_span(at);
    if (!span.begin) {
        refuse(at, "lies in no object of the game data");
        return nullptr;
    }
    // The division drops a partial entry at the object's tail: 20 bytes left give 2 rows to
    // search.
    return sprite_definition(reinterpret_cast<const SpriteEntry*>(at),
                             static_cast<u32>((span.end - at) / sizeof(SpriteEntry)));
}

const SpriteEntry* sprite_block_definition(const SpriteEntry* rows, u32 count, u32 index) {
    u32 start = 0;
    for (u32 i = 0; rows && i < count; ++i) {
        // With last entries at rows 2 and 5, index 1 drops to 0 at row 2 and start becomes 3; row
        // 5 then gives rows + 3.
        if (rows[i].end != kSpriteLastEntry) continue;
        if (index == 0) return rows + start;
        --index;
        start = i + 1;
    }
    // Rows left after the final last entry mean a cut definition; when start equals count the
    // index was simply too large, and null comes back silently.
    if (rows && start < count) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "[oam] a sprite block ends inside a definition: its later sprites are not drawn\n");
        told = true;
    }
    return nullptr;
}
