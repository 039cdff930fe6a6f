// The title engine's 2D services: background layer nodes that upload a tile
// map and scroll one background of one or both 2D engines (a background's
// first visible node in a list applies), the map window that shifts a map by
// whole tiles, the character and palette loaders by target number, colour
// tables, the texture records with the two bump allocators of texture and
// texture-palette memory, and the digit split of the number draws.
//
// Uploads stay inside the engine's video and palette memory: a copy that would
// leave it is refused with one line and nothing is written.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

namespace title {

struct BgLayer {
    s32 background;  // 0..3
    s32 priority;    // 0..3
    u32 visible;
    u32 dirty;  // upload the map on the next apply
    P32<u16> map;
    P32<const u16> source;  // the map window's source tiles (width x height)
    u32 screen_offset;
    u16 width, height;  // tiles
    s32 fine_x, fine_y;  // 20.12 pixels
    s32 scroll_x, scroll_y;
    P32<BgLayer> next;
    P32<BgLayer> previous;

    static BgLayer* New(u16* map, s32 background, s32 priority, u16 width, u16 height);
    static void Upload(BgLayer* node, u32 screens);
    // Shifts the source by (dx, dy) pixels into the map: whole tiles copied,
    // the rest kept as fine offsets, the uncovered entries `fill`.
    static void ShiftWindow(BgLayer* window, s32 dx, s32 dy, u16 fill);
};
static_assert(sizeof(BgLayer) == 56);

struct BgLayerList {
    u32 screens;  // bit 0 main engine, bit 1 sub engine
    u32 mask;     // bit n: background n may apply
    P32<BgLayer> first;
    P32<BgLayer> last;

    static BgLayerList* New(u32 screens, u32 mask);
    void Append(BgLayer* node);
    void Apply();
};
static_assert(sizeof(BgLayerList) == 16);

namespace Map {
void SetPalette(u16* entries, u32 count, u32 palette);
void Fill(u16* entries, u32 tiles, u16 value);
void Linear(u16* entries, u32 tiles, u32 palette);
}  // namespace Map
namespace SpriteBuffer {
void Clear(void* buffer, u32 count);
}

struct CharsRecord {
    P32<const u8> data;
    u32 eight_bit;
    u8 width, height;  // tiles
    u16 zero;

    static CharsRecord* New();
    // Targets: 0 main OBJ, 1-4 main BG0-3, 5 sub OBJ, 6-9 sub BG0-3.
    static void Load(const CharsRecord* record, u32 target, u32 offset);
    u32 Bytes() const;
};
static_assert(sizeof(CharsRecord) == 12);

struct PaletteRecord {
    P32<const u16> data;
    u16 colours;
    u16 zero;

    static PaletteRecord* New();
    // Targets: 0 main OBJ, 1 main BG, 2 sub OBJ, 3 sub BG.
    static void Load(const PaletteRecord* record, u32 target, u32 slot, u32 offset);
};
static_assert(sizeof(PaletteRecord) == 8);

struct ColourTable {
    P32<const u16> source;
    u16 colours[32];

    static ColourTable* New(const u16* source);
    void Load();
    static void Blend(s32 t, const ColourTable* from, const ColourTable* to, ColourTable* out);
    void ToToon() const;
};
static_assert(sizeof(ColourTable) == 68);

struct Texture {
    u32 flags;  // bit 0 texels, bit 1 palette
    u32 format;
    P32<const u8> texels;
    u32 texel_bytes;
    u32 texel_offset;
    u32 width_shift, height_shift;  // size = 8 << shift
    P32<const u8> palette;
    u32 palette_bytes;
    u32 palette_offset;
    u32 colours;

    static Texture* New(u32 format, const u8* texels, u32 width_shift, u32 height_shift, const u8* palette,
                        u32 colours);
    void Sizes(u32 format, u32 width, u32 height, u32 colours);
    void Upload();
    void UploadAll();
};
static_assert(sizeof(Texture) == 44);

struct TexMemoryState {
    u32 next_texel;
    u32 texel_limit;
    u32 next_palette;
    u32 palette_limit;
};
TexMemoryState& tex_memory();
namespace TexMemory {
void Reset();
void Begin(u32 texel_start, u32 palette_start);
u32 NextTexel();
u32 NextPalette();
// The limits of a bank mask of the texture and the texture-palette role.
u32 TexelLimit(u32 banks);
u32 PaletteLimit(u32 banks);
}  // namespace TexMemory

namespace Digits {
inline constexpr u8 kBlank = 255;
// Writes the digits of value in base into out[length - 1] (most significant)
// .. out[0]; leading zeros blank except out[0]. Returns 1 + the index of the
// most significant non-zero digit, 0 for the value 0 (and for a base below 2,
// which writes blanks and a 0 digit).
u32 Split(u32 value, u32 length, u8* out, u32 base);
}  // namespace Digits

}  // namespace title
