// The minimap's record, its maths (projection, inverse, layer by height,
// zoom), its set-up and the map patches.
#include "src/hud/minimap.h"

#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/actors/castle/castle_services.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/save/save_data.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

// Checks the level's minimap record into a bounds-checked view and sets the sub screen map up from
// it. Layer and zoom lookups fetch and check the record again on each call, so no view is kept
// between frames. The chosen layer is shared through hud_words().currentLayer, while scale, origin
// and zoom live in the process. Map patches edit layer screens already in video memory, so they
// must follow the loads.
VX_IMAGE_BAND_OBJECT(MapPlayerMarkers, vx_map_player_markers, 160);

namespace {

constexpr u32 kSubBg3Control = 0x0400100E;
// Layer k's screen sits k steps of 2 KiB below 0x0620F800, so layer 31 lands exactly on
// 0x06200000. The tiles start at 0x06210000, right after screen 31, and grow the other way.
constexpr u32 kSubBgBase = 0x06200000, kScreenBase31 = kSubBgBase + 31 * 0x800, kSubChar4 = kSubBgBase + 4 * 0x4000;
constexpr u32 kRecordHeader = 44;
constexpr u32 kExtPaletteSlot3 = 0x06898000 + 0x6000;

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

bool refuse(const char* what) {
    std::fprintf(stderr, "[minimap] the level's minimap record is refused: %s; the map stays hidden\n", what);
    return false;
}

// An array of `count` items of `bytes` at `offset`, inside the record.
const u8* array_at(const u8* data, u32 size, u32 offset, u32 count, u32 bytes) {
    // Dividing the remaining bytes avoids the overflow that count * bytes could hit. With size
    // 100, offset 44 and 12-byte rows, 56 / 12 = 4 rows fit and a count of 5 is refused.
    if (offset > size || count > (size - offset) / bytes) return nullptr;
    return data + offset;
}

s32 mul12(s32 a, s32 b) { return static_cast<s32>((static_cast<s64>(a) * b + 2048) >> 12); }

}  // namespace

// Fills a local view and copies it out only after every test passes, so a failed check leaves
// `out` cleared. Null data fails without a message.
bool minimap_record_check(const u8* data, u32 size, MinimapRecordView* out) {
    *out = {};
    if (!data) return false;
    if (size < kRecordHeader) return refuse("it is shorter than its header");
    MinimapRecordView v;
    v.data = data;
    v.size = size;
    v.charFile = le32(data);
    v.paletteFile = le32(data + 4);
    v.areaCount = le32(data + 8);
    v.sizeConstant = static_cast<s32>(le32(data + 16));
    v.layerCount = le32(data + 20);
    v.zoomCount = le32(data + 28);
    if (v.sizeConstant == 0) return refuse("its size constant is 0");
    if (v.areaCount > 64) return refuse("it names more than 64 areas");
    if (v.layerCount > kMaxMapLayers) return refuse("its layers would reach below the sub background memory");
    v.areaRows = array_at(data, size, le32(data + 12), v.areaCount, 12);
    v.layerFiles = array_at(data, size, le32(data + 24), v.layerCount, 2);
    v.zooms = array_at(data, size, le32(data + 32), v.zoomCount, 2);
    v.switchLists = array_at(data, size, le32(data + 36), v.areaCount, 4);
    if ((v.areaCount && !v.areaRows) || (v.layerCount && !v.layerFiles) || (v.zoomCount && !v.zooms) ||
        (v.areaCount && !v.switchLists))
        return refuse("a list runs past its end");
    *out = v;
    return true;
}

MapPlayerMarkers& map_player_markers() { return vx_map_player_markers; }
namespace {

bool record(MinimapRecordView* v) {
    const MinimapRecordBytes b = minimap_record_bytes();
    return minimap_record_check(b.data, b.size, v);
}

}  // namespace

namespace Minimap {

void ProjectToMap(const Vec3* world, const Vec3* origin, fx32 scale, u16 rotation, Vec3* out) {
    Vec3 d;
    Vec3::SubOut(world, origin, &d);
    Vec3::Scale(&d, scale);
    const Vec3 centre{kMapScreenCentreX << 12, 0, kMapScreenCentreY << 12};
    Vec3::RotateYAdd(out, &centre, static_cast<u16>(-rotation), &d);
}

// Undoes ProjectToMap for a difference: subtract, divide by the scale, then turn by +rotation.
// Behavior uses it to convert the pixels by which the followed object oversteps its bounds into a
// world shift.
void MapToWorldOffset(const Vec3* map, const Vec3* centre, fx32 scale, u16 rotation, Vec3* out) {
    Vec3 d;
    Vec3::SubOut(map, centre, &d);
    auto div = [scale](fx32 a) -> fx32 {
        // A zero scale cannot be divided by, so the result saturates by sign; mapScale is 0 when
        // the zoom is 0.
        if (scale != 0) return FxDiv(a, scale);
        if (a == 0) return 0;
        return a > 0 ? 0x7FFFFFFF : static_cast<fx32>(0x80000000u);
    };
    d = {div(d.x), div(d.y), div(d.z)};
    const Vec3 zero{0, 0, 0};
    Vec3::RotateYAdd(out, &zero, rotation, &d);
}

// Takes the first entry of the area's switch list whose threshold lies below the height, so list
// order decides. Below all thresholds, or with no usable list, the area's default layer applies at
// once. -1 means a bad record, an unknown area or a layer outside 0-31.
s32 LayerForHeight(s8 area, fx32 height, s32 current) {
    MinimapRecordView v;
    if (!record(&v)) return -1;
    if (area < 0) area = level_default_area();
    if (area < 0 || static_cast<u32>(area) >= v.areaCount) return -1;
    auto bounded = [&](s32 layer) { return layer >= 0 && static_cast<u32>(layer) < kMaxMapLayers ? layer : -1; };
    const u32 list = le32(v.switchLists + 4u * static_cast<u32>(area));
    if (list) {
        const u8* head = array_at(v.data, v.size, list, 1, 4);
        const u32 count = head ? le32(head) : 0;
        const u8* nodes = head ? array_at(v.data, v.size, list + 4, count, 8) : nullptr;
        for (u32 i = 0; nodes && i < count; ++i) {
            const s32 threshold = static_cast<s32>(le32(nodes + 8 * i));
            const s32 layer = static_cast<s32>(le32(nodes + 8 * i + 4));
            if (threshold < height) {
                // A known layer is kept until the height is 200.0 above the threshold, which stops
                // flicker near the edge. With the threshold at 0, a height of 100.0 keeps
                // `current` and 200.0 takes the entry's layer. The 64-bit difference cannot
                // overflow.
                if (current < 0 || static_cast<s64>(height) - threshold >= kLayerHysteresis) return bounded(layer);
                return current;
            }
        }
    }
    return bounded(static_cast<s32>(le32(v.areaRows + 12u * static_cast<u32>(area) + 8)));
}

// The zoom is map texels per screen pixel, so a larger value shows more of the map. The fallback
// 2560 is 0.625, which magnifies 1.6 times.
fx32 ZoomOfLayer(s32 layer) {
    MinimapRecordView v;
    if (!record(&v) || layer < 0 || static_cast<u32>(layer) >= v.zoomCount) return kZoomPastTable;
    return le16(v.zooms + 2u * static_cast<u32>(layer));
}


// Replaces a block of tile entries in one layer's screen when the level's condition holds. Tile
// numbers rise by 1 per column and 32 per row: level 4's block starts at 0x38E and its second row
// at 0x3AE.
void PatchLevelMap() {
    struct Patch {
        s8 level;
        u8 layer, cols, rows, col, row;
        u16 first;
    };
    static constexpr Patch kPatches[] = {
        {1, 0, 10, 4, 3, 6, 0x396}, {4, 3, 18, 4, 14, 13, 0x38E}, {7, 0, 4, 4, 6, 6, 0x39C},
        {8, 0, 4, 6, 11, 8, 0x35C}, {16, 0, 2, 2, 5, 6, 0x3DE},   {18, 0, 3, 6, 12, 5, 0x35D},
        {24, 0, 2, 3, 7, 5, 0x3BE}, {25, 0, 2, 1, 7, 7, 0x3FE},
    };
    if (hud_versus()) return;
    const s8 level = game_level_words().current_level;
    const u8* save = reinterpret_cast<const u8*>(data_0209caa0());
    const u32 w4 = save ? le32(save + 4) : 0, w8 = save ? le32(save + 8) : 0;
    const bool flag14 = TestGlobalFlagBit(14) != 0;
    for (const Patch& p : kPatches) {
        if (p.level != level) continue;
        bool on = false;
        switch (level) {
            case 1:
            case 4: on = (w8 >> 19) & 1; break;
            case 7:
            case 8: on = SaveData::IsStarCollected(GetCourseOfLevel(level), 1) && level_patch_byte() >= 2; break;
            case 18: on = ((w4 >> 2) & 1) || ((w4 >> 9) & 1); break;
            default: on = flag14; break;
        }
        if (!on) continue;
        // Entries per row must match the size InitResources sets: 32 tiles for the 256-pixel map,
        // 16 for the 128-pixel one.
        const u32 stride = minimap_big_map_level() ? 32 : 16;
        const u32 screen = kScreenBase31 - p.layer * 0x800u;
        for (u32 r = 0; r < p.rows; ++r)
            for (u32 c = 0; c < p.cols; ++c) {
                // Entries are 2 bytes. For level 4's patch on layer 3 with a stride of 32, the
                // screen is 0x0620E000 and row 13, column 14 adds 2 x 430 = 0x35C.
                const u32 at = screen + 2 * ((p.row + r) * stride + p.col + c);
                if (at < kSubBgBase || at + 2 > kSubBgBase + 0x20000) continue;
                const u16 tile = static_cast<u16>((p.first + r * 32 + c) & 0x3FF);
                std::memcpy(reinterpret_cast<void*>(std::uintptr_t{at}), &tile, 2);
            }
    }
}

}  // namespace Minimap

// The C entry the castle's objects call once a map-changing event happened.
namespace Minimap {

void InitResources(MinimapProcess* map) {
    // Screen base 31, character base 4 and priority 2. The later writes keep just the priority and
    // mosaic bits through the 0x43 mask and replace the rest.
    io_write(kSubBg3Control, 0x1F12, 2);
    MinimapRecordView v;
    map->refused = 0;
    if (!record(&v)) {
        map->refused = 1;
        hud_words().currentLayer = -1;
        game_display_layer_mask_set(1, static_cast<u8>(game_display_layer_mask(1) & ~0x08));
        return;
    }
    if (v.charFile) LoadFileAndUncompress(v.charFile, reinterpret_cast<void*>(std::uintptr_t{kSubChar4}));
    if (v.paletteFile) {
        // Into extended palette slot 3 through its LCDC view; its first
        // colour is the backdrop.
        GXS::BeginLoadBGExtPltt();
        LoadFileTo(v.paletteFile, reinterpret_cast<void*>(std::uintptr_t{kExtPaletteSlot3}));
        u16 backdrop;
        // Read before EndLoadBGExtPltt, while the palette memory is still mapped for the CPU. The
        // write after it sets entry 0 of the sub engine's standard palette.
        std::memcpy(&backdrop, reinterpret_cast<const void*>(std::uintptr_t{kExtPaletteSlot3}), 2);
        GXS::EndLoadBGExtPltt();
        std::memcpy(reinterpret_cast<void*>(std::uintptr_t{0x05000400}), &backdrop, 2);
    }
    for (u32 k = 0; k < v.layerCount; ++k) {
        const u16 id = le16(v.layerFiles + 2 * k);
        if (!id) continue;
        const u32 screen = kScreenBase31 - k * 0x800u;
        LoadFileAndUncompress(id, reinterpret_cast<void*>(std::uintptr_t{screen}));
    }
    const int course = GetCourseOfLevel(game_level_words().current_level);
    const bool big = minimap_big_map_level();
    // Must run after the screens are loaded, since a later load would overwrite the patched tiles.
    if (!hud_versus()) PatchLevelMap();
    MapObject player{};
    map_followed_object(&player);
    const s32 layer = LayerForHeight(player.area, player.y, -1);
    hud_words().currentLayer = static_cast<s8>(layer);
    const u16 kept = static_cast<u16>(io_read(kSubBg3Control, 2) & 0x43);
    if (layer < 0) {
        game_display_layer_mask_set(1, static_cast<u8>(game_display_layer_mask(1) & ~0x08));
    } else {
        map->mapOrigin[0] = map->mapOrigin[1] = map->mapOrigin[2] = 0;
        if (big) {
            io_write(kSubBg3Control, static_cast<u32>((31 - layer) << 8 | kept | 0x4010), 2);
            map->mapSize = 256;
            map->mapHalf = 128;
            if (course == 4) {
                map->mapOrigin[0] = 600 << 12;
                map->mapOrigin[2] = 100 << 12;
            } else if (course == 29) {
                map->mapOrigin[0] = map->mapOrigin[2] = -700 * 4096;
            }
            map->bigMap = 1;
        } else {
            io_write(kSubBg3Control, static_cast<u32>((31 - layer) << 8 | kept | 0x10), 2);
            map->mapSize = 128;
            map->mapHalf = 64;
            map->bigMap = 2;
        }
        game_display_layer_mask_set(1, static_cast<u8>(game_display_layer_mask(1) | 0x08));
    }
    map->zoomTarget = ZoomOfLayer(layer);
    if (!hud_versus() && !hud_save_bit() && !hud_view().cutsceneRunning) {
        map->rotation = 0;
        // The map opens unturned at twice its target zoom, and Behavior eases it back once
        // zoomBackLatch is set. A target of 2560 starts at 5120 and needs 285 steps of 9.
        map->zoom = 2 * map->zoomTarget;
        map->zoomedOut = 1;
    } else {
        map->zoom = map->zoomTarget;
    }
    hud_words().touchModeSwitch = 0;
    map->bgMatrix[0] = map->bgMatrix[3] = 4096;
    map->bgMatrix[1] = map->bgMatrix[2] = 0;
    map->markerMatrix[0] = map->markerMatrix[3] = 4096;
    map->markerMatrix[1] = map->markerMatrix[2] = 0;
    map->markerScale = 4096;
    std::memset(map->blink, 0, sizeof map->blink);
    if (!map->mapSize) {
        map->mapSize = 128;
        map->mapHalf = 64;
    }
    // Map pixels per world unit in 20.12. A 128-pixel map with a size constant of 64 gives 524288
    // / 64 / 10 = 819, about 0.2; the record check has already ruled out a zero divisor.
    map->worldScale = static_cast<fx32>(static_cast<s64>(map->mapSize) * 4096 / v.sizeConstant / 10);
}

}  // namespace Minimap

s32 minimap_mul12(s32 a, s32 b) { return mul12(a, b); }

// Picks the levels that use the 256-pixel map, which Behavior keeps unturned. A course of -1
// counts as big.
bool minimap_big_map_level() {
    const s8 level = game_level_words().current_level;
    const int course = GetCourseOfLevel(level);
    return course == 4 || (course == 19 && level == 46) || course == -1 ||
           (course == 29 && level != 1 && level != 3 && level != 51);
}
