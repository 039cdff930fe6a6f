// render/band: the band between the stacked screens in minigames with a gap:
// the sprites that reach past the screens' inner edges (this header), the
// band's fill and layers (gap_band.h). Reads the 2D engines' registers, OAM,
// OBJ VRAM and palettes at their console addresses; calls render/picture and
// render/window.
//
// The band sprite renderer: every OAM entry of one 2D engine rasterised into a
// buffer of band rows, and the continuity layer that redraws, from the OAM
// attributes it last saw, the objects of two minigames while they are in the
// gap and neither engine draws them.
//
// Start and stop: nothing to start; the continuity source is installed by
// gap_continuity_select on every recomputation of the screen layout. State:
// process-wide statics of band_sprites.cpp, main thread only. No registers
// are hooked (they are only read).
#pragma once

#include "hosting/types.h"

struct BandCell {
    u32 colour;  // 0xAARRGGBB
    u8 priority;  // 0 highest .. 3
    u8 filled;
    u8 engine;
    u8 pad;
};

struct BandEngine {
    u32 dispcnt_address;
    u32 oam_address;
    u32 obj_vram_address;
    u32 obj_palette_address;
    u32 ext_palette_address;  // 0: none
    int row_offset;           // added to a sprite's y to give a buffer row
    int engine_index;
    const char* name;
};

// The two engines' descriptions with a row offset of 0.
BandEngine band_engine_a();
BandEngine band_engine_b();

struct BandSprite {
    int width, height;          // the sprite's own size
    int box_width, box_height;  // doubled for a double-size affine sprite
    bool affine, double_size;
    int x, y;
};
struct BandSpriteSetup {
    u32 tile_base;
    bool one_d;
    bool colours256;
    u32 ext_palette;  // 0: none
    u32 obj_palette;
    int palette;
    int priority;
    bool hflip, vflip;
    int pa, pb, pc, pd;
};

// False for an entry that is not drawn (parked, hidden, window or bitmap mode,
// shape 3).
bool gappeek_decode_attrs(u16 a0, u16 a1, u16 a2, BandSprite* out);
bool gappeek_sprite_setup(const BandEngine& engine, u16 a0, u16 a1, u16 a2, const BandSprite& s, BandSpriteSetup* out);
// The host colour of box texel (i, j), or 0 when it is transparent.
u32 gappeek_sprite_texel(const BandSpriteSetup& setup, const BandSprite& s, int i, int j);
// Rasterises one sprite with its box's top-left at (left, top) into rows
// first .. end - 1 of the buffer; gives the pixels drawn.
int gappeek_draw_sprite(BandCell* buffer, int rows, const BandEngine& engine, u16 a0, u16 a1, u16 a2,
                        const BandSprite& s, int top, int left, bool only_empty, int first, int end);
// Renders every OAM entry of an engine (127 down to 0) into rows first .. end - 1.
void gappeek_draw_engine(BandCell* buffer, int rows, const BandEngine& engine, const char* name, int first, int end);

struct ContinuityBox {
    s32 slot, x, y, width, height;
};
// Fills up to `max` boxes for the current minigame scene; gives how many.
using ContinuitySource = int (*)(ContinuityBox* out, int max, int rows);

// Picks the continuity source of a minigame scene and empties the slots.
void gap_continuity_select(int scene_id);
// Draws the objects in the dead zone after both engines were rendered.
void gap_continuity_layer(BandCell* buffer, int rows, const BandEngine& a, const BandEngine& b);
// The peek pass count the continuity trace lines are numbered with.
void gap_peek_pass_count_set(unsigned count);
