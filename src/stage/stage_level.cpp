// The current level's header (LVL_Overlay) as the Stage takes it: checked once
// when it is set, so that every later read (the model, the areas, the skybox
// id, the fog and the texture animations) stays inside the level's data.
#include <cstdio>

#include "hosting/image_band.h"
#include "src/game_services.h"
#include "src/stage/stage_services.h"
#include "src/collision/bgw.h"
#include "src/cutscene/cutscene_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"

namespace {

// The accepted level header: the world's, so it travels with the image.
struct HeaderState {
    const LevelHeader* accepted;  // null: none, or refused
    u8 areas;
};
VX_IMAGE_BAND_OBJECT(HeaderState, vx_stage_header, 16);

const u8* as_bytes(u32 word) { return reinterpret_cast<const u8*>(static_cast<uintptr_t>(word)); }

// Whether `bytes` bytes at p lie inside one span of the game's data, p on a
// word (the game's records are word-aligned; a pointer off a word is damage).
bool in_data(const void* p, u64 bytes) {
    if (!p || (reinterpret_cast<uintptr_t>(p) & 3) != 0) return false;
    const GameDataSpan span = game_data_span(p);
    const u8* at = static_cast<const u8*>(p);
    return span.begin && at >= span.begin && at < span.end && bytes <= static_cast<u64>(span.end - at);
}

}  // namespace

const char* stage_level_header_check(const LevelHeader* h) {
    if (!in_data(h, sizeof(LevelHeader))) return "the level header lies outside the level data";
    if (h->areaCount > kStageAreas) return "the level header names more than eight areas";
    if (h->areaCount && !in_data(as_bytes(h->areaTable), u64(h->areaCount) * sizeof(LevelArea)))
        return "the area table runs past the level data";
    for (u32 i = 0; i < h->areaCount; ++i) {
        const auto* area = reinterpret_cast<const LevelArea*>(as_bytes(h->areaTable)) + i;
        if (area->textureAnim && !in_data(as_bytes(area->textureAnim), 4))
            return "an area's texture animation lies outside the level data";
    }
    if (h->collisionParams) {
        const auto* clps = reinterpret_cast<const ClpsTable*>(as_bytes(h->collisionParams));
        if (!in_data(clps, 8) || !in_data(clps, 8 + u64(clps->entrySize) * clps->entryCount))
            return "the collision parameters run past the level data";
    }
    return nullptr;
}

void stage_level_header_take(const LevelHeader* header) {
    stage_words().levelHeader = header;
    vx_stage_header = {};
    if (!header) return;
    if (const char* why = stage_level_header_check(header)) {
        std::fprintf(stderr, "[stage] level %d refused: %s\n", int(game_level_words().current_level), why);
        return;
    }
    vx_stage_header.accepted = header;
    vx_stage_header.areas = header->areaCount;
}

const LevelHeader* stage_level_header(const char** why) {
    const LevelHeader* header = stage_words().levelHeader;
    // The header word may have been written by other code since it was
    // checked: only the checked one is handed out.
    if (header && header != vx_stage_header.accepted) {
        if (why) *why = "the level header was refused";
        return nullptr;
    }
    if (!header && why) *why = "no level header";
    return header;
}

bool stage_level_accepted(const void* record) {
    return record && record == vx_stage_header.accepted && stage_words().levelHeader == vx_stage_header.accepted;
}

const LevelArea* stage_level_area(u32 i) {
    const LevelHeader* header = stage_level_header();
    if (!header || i >= vx_stage_header.areas) return nullptr;
    return reinterpret_cast<const LevelArea*>(as_bytes(header->areaTable)) + i;
}

u32 stage_level_areas() { return stage_level_header() ? vx_stage_header.areas : 0; }

void* stage_area_texture_anim(u32 i) {
    const LevelArea* area = stage_level_area(i);
    return area && area->textureAnim ? const_cast<u8*>(as_bytes(area->textureAnim)) : nullptr;
}

int GetLevelSkyboxId() {
    const LevelHeader* header = stage_level_header();
    return header ? static_cast<int>((header->flags >> 4) & 0x1F) : 0;
}
