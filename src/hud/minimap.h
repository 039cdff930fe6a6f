// The sub screen's minimap process (actor 335): an affine map of the current
// area on the sub engine's BG3 that turns with the camera, zooms and follows
// the local player, chosen among the area's layers by height, with sprites
// for the players, stars, keys and other markers.
//
// The level's minimap record is level data (outside input): its size
// constant must not be zero (the map is refused with one line), its layer
// screens must all land inside the sub background VRAM (at most 32 layers:
// layer k goes to the screen base - k x 2 KiB), and every list is read inside
// the record.
#pragma once

#include "hosting/types.h"
#include "hosting/units/process_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/fx_math.h"

inline constexpr int kStarMarkers = 12, kSecondMarkers = 9, kThirdMarkers = 8, kMapPlayers = 16;
inline constexpr int kMaxMapLayers = 32;
inline constexpr fx32 kLayerHysteresis = 819200;  // 200.0
inline constexpr fx32 kZoomPastTable = 2560;

// The record as the level hands it (little-endian words, offsets from the
// record's start): char file, palette file, area count, area rows (12 bytes,
// the third word the default layer), size constant, layer count and its file
// ids (16-bit), zoom count and its zooms (16-bit, 1.12), switch lists (one
// word per area: 0 none, else the offset of {count, then {threshold, layer}
// word pairs}).
struct MinimapRecordView {
    u32 charFile = 0, paletteFile = 0;
    u32 areaCount = 0;
    const u8* areaRows = nullptr;
    s32 sizeConstant = 0;
    u32 layerCount = 0;
    const u8* layerFiles = nullptr;
    u32 zoomCount = 0;
    const u8* zooms = nullptr;
    const u8* switchLists = nullptr;  // areaCount words
    const u8* data = nullptr;
    u32 size = 0;
};
// False (one "[minimap]" line) for a damaged record.
bool minimap_record_check(const u8* data, u32 size, MinimapRecordView* out);

struct MinimapProcess : fBase_c {
    fx32 bgMatrix[4];
    s32 bgRefX, bgRefY;
    fx32 starX[kStarMarkers], starZ[kStarMarkers];
    fx32 secondX[kSecondMarkers], secondZ[kSecondMarkers];
    fx32 thirdX[kThirdMarkers], thirdZ[kThirdMarkers];
    fx32 keyX, keyZ;
    s8 starLayer[kStarMarkers];
    s8 secondLayer[kSecondMarkers];
    s8 thirdLayer[kThirdMarkers];
    s8 keyPresent;
    u8 starKind[kStarMarkers];
    u8 secondKind[kSecondMarkers];
    u8 blink[4];
    u8 arrowMode;
    u8 iconHidden;
    u8 keyBlink;
    u8 pad0;
    s32 mapSize, mapHalf;
    fx32 mapOrigin[3];
    fx32 worldScale, mapScale, markerScale;
    s16 markerMatrix[4];
    fx32 zoomTarget, zoom;
    u16 rotation;
    u8 bigMap, zoomedOut;
    u8 refused;
    u8 pad1[3];
};

// The map background's texel at the screen centre is the reference point
// (pixels); `x` and `y` are that point less the screen centre.
// Host-side marker arrays of the 16 player slots (the tag mode reads them).
struct MapPlayerMarkers {
    s32 x[kMapPlayers], z[kMapPlayers];
    s8 layer[kMapPlayers];
};
MapPlayerMarkers& map_player_markers();

namespace Minimap {
// out = the screen centre (128, 96) + (world - origin) x scale, turned about Y
// by -rotation (the inverse of the map background's turn).
void ProjectToMap(const Vec3* world, const Vec3* origin, fx32 scale, u16 rotation, Vec3* out);
void MapToWorldOffset(const Vec3* map, const Vec3* centre, fx32 scale, u16 rotation, Vec3* out);
s32 LayerForHeight(s8 area, fx32 height, s32 current);
fx32 ZoomOfLayer(s32 layer);
void PublishBgAffine(const fx32 matrix[4], s32 ref_x, s32 ref_y, s32 x, s32 y);
void PatchLevelMap();
void InitResources(MinimapProcess* map);
void Behavior(MinimapProcess* map);
void Render(MinimapProcess* map);
s32 RenderHosted(MinimapProcess* map);
}  // namespace Minimap

inline constexpr u16 kMinimapClassId = 335;
// Row 335 ("MINIMAP"): the HUD's table form with the minimap's own slots.
struct Minimap_row : ProcessRow<Minimap_row> {
    using cls = MinimapProcess;
    static constexpr UnitId ids[] = {{kMinimapClassId, "MINIMAP", true}};
    static constexpr bool trap_before = true;
    using own = OwnSlots<OwnAnswering<slot::InitResources, &Minimap::InitResources, 1>,
                         Returns<slot::CleanupResources, 1>, OwnAnswering<slot::Behavior, &Minimap::Behavior, 1>,
                         Own<slot::Render, &Minimap::RenderHosted>, Empty<slot::OnPendingDestroy>,
                         ProcessTrapped<slot::Virtual34>, ProcessTrapped<slot::Virtual38>>;
};

// Whether a marker at map (x, z) is drawn: x + 16 within 0-287, z + 16 within 0-223.
inline bool minimap_marker_shown(s32 x, s32 z) { return x + 16 >= 0 && x + 16 <= 287 && z + 16 >= 0 && z + 16 <= 223; }
// The published affine set of the sub BG3 (for the vertical-blank update).
struct MinimapAffine {
    fx32 matrix[4];
    s32 refX, refY, x, y;
    u32 pending;  // set by a publish, cleared by the update that writes it
};
const MinimapAffine& minimap_published_affine();
// The vertical-blank update: a set published since the last update into the
// sub BG3 registers (nothing once the map stops publishing, so other scenes
// keep their own BG3).
void minimap_vblank_update();
inline constexpr s32 kMapScreenCentreX = 128, kMapScreenCentreY = 96;
