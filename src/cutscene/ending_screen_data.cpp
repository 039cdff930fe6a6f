// The ending screens' game data: their sprite definitions, found in their
// blocks, and the star screen's tables.

#include "src/cutscene/ending_scroll_screen.h"
#include "src/cutscene/ending_star_services.h"
#include "src/twod/sprite_definitions.h"

namespace {

// The index counts whole definitions, not entries; finding where one starts is left to
// sprite_block_definition.
const void* in_block(DataTable<const SpriteEntry> block, u32 index) { return sprite_block_definition(block, index); }

}  // namespace

const void* ending_scroll_sprite(u32 which) { return in_block(data_table<const SpriteEntry>("ending.scroll_sprites"), which); }

// Each kind has a block of its own, so indexes start again at 0 for each of them.
const void* ending_star_sprite(EndingSprite kind, u32 index) {
    switch (kind) {
        case EndingSprite::Star: return in_block(data_table<const SpriteEntry>("ending.star_sprites"), index);
        case EndingSprite::Sparkle: return in_block(data_table<const SpriteEntry>("ending.sparkle_sprites"), index);
        case EndingSprite::Caption: return in_block(data_table<const SpriteEntry>("ending.caption_sprites"), index);
        case EndingSprite::Logo: return in_block(data_table<const SpriteEntry>("ending.logo_sprites"), index);
    }
    // Reached only by a kind outside the four; the drawing code takes null as nothing to draw.
    return nullptr;
}

// May be null, so callers test it and fall back to plain values.
const EndingStarData* ending_star_data() { return data_binding<const EndingStarData>("ending.star_data"); }
