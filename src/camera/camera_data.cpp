// Where the camera finds its tables: the .cammod mode records of the game's
// data, its fixed values and offset vectors under their keys, and the level's
// camera records as the level's kind-4 table published them, cut to the whole
// records the level data holds.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"
#include "src/twod/sprite_definitions.h"

const CameraMode* camera_mode(u32 n) {
    const RomdataBuild& b = romdata_build();
    if (!b.cammod || b.cammod_size != kCameraModes * sizeof(CameraMode) || n >= kCameraModes) return nullptr;
    return reinterpret_cast<const CameraMode*>(b.cammod) + n;
}

namespace {

constexpr Vec3 kPlainUp{0, 4096, 0};

// Rows `n` of a key's table copied into `out`; false (and `out` as it was)
// when the key holds fewer.
template <class T> bool copy_rows(const DataTable<const T>& table, T* out, u32 n) {
    if (table.count < n) return false;
    std::memcpy(out, table.rows, n * sizeof(T));
    return true;
}

}  // namespace

const CameraFixedData* camera_fixed_data() {
    // Assembled afresh at every call, so that it follows the game data a
    // test mounts; the host's own cache of what the keys hold.
    static CameraFixedData fixed;
    fixed = {};
    fixed.up[0] = fixed.up[1] = kPlainUp;
    bool any = false;
    if (const auto* kept = data_binding<const CameraMode>("camera.kept_mode")) {
        fixed.keptMode = kept;
        any = true;
    }
    Vec3 views[4] = {};
    if (copy_rows(data_table<const Vec3>("camera.view_offsets"), views, 4)) {
        fixed.behindOffset = views[0];
        fixed.frontOffset = views[1];
        fixed.lookAtExitOffset = views[2];
        fixed.pivotOffset = views[3];
        any = true;
    }
    any |= copy_rows(data_table<const Vec3>("camera.up_vectors"), fixed.up, 2);
    if (const auto* scale = data_binding<const fx32>("camera.projection_scale")) {
        fixed.projectionScale = *scale;
        any = true;
    }
    any |= copy_rows(data_table<const CameraRect>("camera.pause_rects"), fixed.pauseRect, 2);
    using TurnRow = s32[2];
    any |= copy_rows(data_table<const TurnRow>("camera.turn_table"), fixed.turnTable, 2);
    using PivotRow = const s32[3];
    if (const DataTable<PivotRow> pivots = data_table<PivotRow>("camera.pivot_table")) {
        fixed.pivotTable = pivots.rows;
        fixed.pivotRows = pivots.count;
        any = true;
    }
    const DataTable<const SpriteEntry> scope = data_table<const SpriteEntry>("camera.sprites.scope");
    fixed.scopeSprite = sprite_block_definition(scope, 0);
    const DataTable<const SpriteEntry> turn = data_table<const SpriteEntry>("camera.sprites.turn");
    fixed.turnSprite[0] = sprite_block_definition(turn, 0);
    fixed.turnSprite[1] = sprite_block_definition(turn, 1);
    any |= scope || turn;
    any |= copy_rows(data_table<const Vec3>("camera.script_work"), fixed.scriptWork, 2);
    return any ? &fixed : nullptr;
}

Vec3* camera_offset_vectors() { return data_binding<Vec3>("camera.offset_vectors"); }

const u8* camera_point_table(u32* count) {
    *count = 0;
    const PublishedTable& t = level_object_table(4);
    // Records of 16-bit words: a table off a halfword is no table.
    if (!t.records || t.count == 0 || (reinterpret_cast<uintptr_t>(t.records) & 1)) return nullptr;
    const GameDataSpan span = game_data_span(t.records);
    if (!span.begin || t.records < span.begin || t.records >= span.end) return nullptr;
    const u64 whole = static_cast<u64>(span.end - t.records) / sizeof(CameraRecord);
    *count = whole < t.count ? static_cast<u32>(whole) : t.count;
    return *count ? t.records : nullptr;
}

// ---- The camera layout ----

int camera_layout_check() { return camera_layout_check(camera_image_layout()); }

int camera_layout_check(const CameraLayout& l) {
    if (!l.hosted) return 1;
    int ok = 1;
    const u32 linked = l.mode_end - l.mode_start;
    if (linked != l.mode_expected) {
        std::fprintf(stderr, "  [cam] MODE TABLE NOT CONTIGUOUS: %u bytes linked, %u expected\n", linked,
                     l.mode_expected);
        ok = 0;
    }
    if (l.marker_a != 400 || l.marker_b != 960) {
        std::fprintf(stderr, "  [cam] MODE TABLE ORDER WRONG: +%d / +%d\n", l.marker_a, l.marker_b);
        ok = 0;
    }
    const u32 base = l.piece[0];
    if (l.piece[3] - base != 16 || l.piece[6] - base != 40 || l.piece[8] - base != 112 ||
        l.comms[5] - l.comms[0] != 16) {
        std::fputs("  [cam] COMMS BLOCKS NOT CONTIGUOUS\n", stderr);
        ok = 0;
    }
    if (l.record_end - base != 576) {
        std::fputs("  [cam] COMMS RECORD RUN IS NOT SIXTEEN WIDE\n", stderr);
        ok = 0;
    }
    return ok;
}

