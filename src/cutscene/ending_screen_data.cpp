// The ending screens' game data: their sprite definitions, found in their
// blocks, and the star screen's tables.
#include "src/cutscene/ending_screen_data.h"

#include <cstdio>

#include "src/cutscene/ending_scroll_screen.h"
#include "src/cutscene/ending_star_services.h"

namespace {

constexpr u16 kLastEntry = 0xFFFF;

const void* in_block(DataTable<const u16[4]> block, u32 index) {
    return cutscene_sprite_in_block(block.rows, block.count, index);
}

}  // namespace

const void* cutscene_sprite_in_block(const u16 (*entries)[4], u32 count, u32 index) {
    u32 start = 0;
    for (u32 i = 0; entries && i < count; ++i) {
        if (entries[i][3] != kLastEntry) continue;
        if (index == 0) return entries + start;
        --index;
        start = i + 1;
    }
    if (entries && start < count) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "[ending] a sprite block ends inside a definition: its later sprites are not drawn\n");
        told = true;
    }
    return nullptr;
}

const void* ending_scroll_sprite(u32 which) { return in_block(data_table<const u16[4]>("ending.scroll_sprites"), which); }

const void* ending_star_sprite(EndingSprite kind, u32 index) {
    switch (kind) {
        case EndingSprite::Star: return in_block(data_table<const u16[4]>("ending.star_sprites"), index);
        case EndingSprite::Sparkle: return in_block(data_table<const u16[4]>("ending.sparkle_sprites"), index);
        case EndingSprite::Caption: return in_block(data_table<const u16[4]>("ending.caption_sprites"), index);
        case EndingSprite::Logo: return in_block(data_table<const u16[4]>("ending.logo_sprites"), index);
    }
    return nullptr;
}

const EndingStarData* ending_star_data() { return data_binding<const EndingStarData>("ending.star_data"); }
