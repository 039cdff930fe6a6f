// The title engine's sprite set: the sprite attribute buffers (128 entries,
// main and sub engine), the sprite lists and background layer lists of both 2D
// engines, and the arrays of shared graphics records (characters, palettes,
// cell banks, the eight layer nodes and the page sprites' nodes), copied
// into the engines' sprite memory and applied from the draw hook.
//
// Start: SpriteSet::New at the engine's init. Stop: SpriteSet::Delete frees
// every array entry, used or not, and both buffers. Game thread.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/title/sprite_tree.h"

namespace title {

struct BgLayer;
struct CellBank;
struct BgLayerList;
struct CharsRecord;
struct PaletteRecord;

struct SpriteSet {
    P32<SpriteEntry> buffers[2];  // main, sub
    P32<SpriteList> sprite_lists[2];
    P32<BgLayerList> layer_lists[2];
    P32<P32<CharsRecord>> chars;
    u32 char_count;
    P32<P32<PaletteRecord>> palettes;
    u32 palette_count;
    P32<P32<CellBank>> anims;  // the six cell banks
    u32 anim_count;
    P32<P32<BgLayer>> layers;
    u32 layer_count;
    P32<P32<SpriteNode>> nodes;
    u32 node_count;
    u32 main_layers, sub_layers;

    static SpriteSet* New(u32 main_layers, u32 sub_layers);
    static void Delete(SpriteSet* set);
    bool SetCharsAndPalettes(u32 chars, u32 palettes);
    bool SetCellAnims(u32 anims);
    bool SetLayerNodes(u32 layers);
    // Fills the arrays from the cartridge's file tables and makes the nine
    // page sprites, the eight layer nodes and their widgets into the engine
    // record; false, with one line, without the tables.
    static bool Build(SpriteSet* set);
    // Copies both buffers into the engines' sprite memory and applies both
    // layer lists.
    static void Upload(SpriteSet* set);
};
static_assert(sizeof(SpriteSet) == 72);

}  // namespace title
