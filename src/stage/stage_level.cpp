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
#include "src/player/player_services.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/save/save_data_services.h"
#include "hosting/seats/stage_seat.h"
#include "hosting/romdata/game_data.h"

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

bool stage_level_header_refused() {
    const LevelHeader* header = stage_words().levelHeader;
    return header && header != vx_stage_header.accepted;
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

// The done byte of entry n (1-based) of the current area table, the Stage's published area array of
// 12-byte records (the byte at +4); null past the level's areas or without the array.
u8* area_record_done_byte(int n) {
    StageArea* areas = stage_words().areaArray.get();
    if (!areas || n < 1 || static_cast<u32>(n) > stage_level_areas()) return nullptr;
    return &areas[n - 1].visible;
}

// Whether an area's texture transformer runs: the area that holds it is visible.
bool texture_transformer_enabled(u32 transformer) {
    const StageArea* areas = stage_words().areaArray;
    if (!areas || !transformer) return false;
    for (int a = 0; a < kStageAreas; ++a)
        if (areas[a].transformer.raw == transformer) return areas[a].visible != 0;
    return false;
}

// The current level's area table as the save-data queries read it: the Stage's published area array
// (12-byte records, the visibility byte at +4), as many records as the level has areas.
GameByteTable game_area_table() {
    const StageWords& s = stage_words();
    if (!s.areaArray) return {nullptr, 0};
    return {reinterpret_cast<const u8*>(s.areaArray.get()), stage_level_areas()};
}

// The Stage's area table as the area-table probe reads it.
bool area_table_view(AreaTableView* out) {
    auto* stage = static_cast<Stage*>(stage_current());
    if (!stage || !out) return false;
    out->table = stage->mAreas;
    for (int a = 0; a < AreaTableView::kAreas && a < kStageAreas; ++a) {
        const StageArea& area = stage->mAreas[a];
        out->areas[a] = {area.transformer.get(), area.visible, area.nodes.get()};
    }
    return true;
}

// The current level's area count as the Stage seat reads it.
u32 stage_level_area_count() { return stage_level_areas(); }

// The game's current-level-record pointer is LVL_Overlay: the level boot sets it to the header it
// mounted.
void current_level_record_set(void* record) { stage_level_header_take(static_cast<const LevelHeader*>(record)); }

// The predicates and the sequence lookup of the level numbers: the castle's indoor rooms, the two
// sizes of the twin-size island, and each level's sound sequence (column 0 of the game's per-level
// table), as the course music and the Stage's boot and behaviour read them.
bool IsCastleIndoorLevel(int level) { return level == 2 || level == 4 || level == 5 || level == 50; }
bool IsTwinSizeLevel(int level) { return level == 24 || level == 25; }

int GetLevelSequence(int level, int star) {
    if (level == 6 && (star == 1 || star == 4)) return 4;
    if (level == 6 && star == 2) return 5;
    const DataTable<const s16> table = data_table<const s16>("level.sequences");
    if (level < 0 || static_cast<u32>(level) >= table.count) return -1;
    return table[static_cast<u32>(level)];
}
