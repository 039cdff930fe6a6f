// render/twod: the console's two 2D engines and the per-frame screen
// composition: engine A's backgrounds and sprites composed over the 3D picture,
// engine B's sub screen scanned out into a picture of its own, the wide-picture
// HUD placement, and the step that turns both into the final host picture.
// Calls the register layer (qvo/io) and reads the console's palette, video and
// sprite memory directly at their fixed addresses; calls render/picture (the
// geometry), render/raster (the 3D coverage), render/capture (the display
// capture), render/window (the layout), hal/threads (the per-line window
// registers), host/settings, and the game through twod_services.h.
//
// Engine A: once a frame, after the 3D picture is rasterised, the registers,
// OAM, VRAM and palettes are read as the game left them, every 2D layer is
// composed at console resolution into a buffer of cells, and the covered cells
// are written into the host picture as blocks of host pixels, in front of or
// behind the 3D pixels by their priorities.
//
// Start and stop: nothing to start; the cell buffer, the masks and the lift
// buffers are process-wide, allocated on first use and kept. No registers are
// hooked: DISPCNT (bits 8-12, the published layer mask) is the only register
// written. Environment switches are read once and cached.
#pragma once

#include "hosting/types.h"

// One console pixel of engine A's composition.
struct EngineACell {
    u32 colour;   // 0xFFRRGGBB
    u8 set;       // some layer covers the pixel
    u8 layer;     // 0-3 BG0-BG3, 4 a sprite
    u8 priority;  // 0 front .. 3 back
    u8 msgbox;    // a sprite cell of a message-box sprite
};

inline constexpr int kQvWidth = 256;
inline constexpr int kQvHeight = 192;
inline constexpr int kQvCells = kQvWidth * kQvHeight;

// A text background as read from its registers.
struct BgLayer {
    bool enabled = false;
    int priority = 0;
    bool bpp8 = false;
    u32 screen_base = 0;
    u32 char_base = 0;
    int width_tiles = 0;
    int height_tiles = 0;
    int hofs = 0;
    int vofs = 0;
};

// The windows of one engine. The six enable bits are 0-3 BG0-BG3, 4 sprites,
// 5 colour effects.
struct WindowState {
    bool active = false;
    bool enabled[2] = {};
    int x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    u8 inside[2] = {};
    bool objwin_enabled = false;
    u8 objwin_inside = 0;
    u8 outside = 0x3F;
    bool per_line = false;
    u8 line_x1[2][kQvHeight] = {};
    u8 line_x2[2][kQvHeight] = {};
    bool line_carry[2][kQvHeight] = {};
    const u8* objwin_mask = nullptr;  // 256 x 192, or null for none
};

struct BlendParams {
    int mode = 0;       // 1 alpha, 2 brightness up, 3 brightness down
    u32 first = 0;      // targets, bits 0-5
    u32 second = 0;
    int eva = 0, evb = 0;
    bool off = false;   // VORNAX_BLEND_OFF
};

// ---- engine A composition ----

// Composes engine A into the host picture (stride 1368): called once per
// rendered frame after the 3D frame was rasterised into it.
void enga_compose_frame(u32* picture);
// The cells of the last composition (256 x 192, row-major).
const EngineACell* enga_cells();
// Reads background n (0-3) of engine A from the registers.
BgLayer enga_read_bg_layer(int n, u32 dispcnt);
// Reads the windows of engine 0 (A) or 1 (B) from the registers; the OBJ window
// mask is taken as given (null: none).
WindowState read_windows(int engine, u32 dispcnt, bool objwin_allowed, const u8* objwin_mask);
BlendParams read_blend(int engine);
// The window bits of console pixel (x, y).
u8 window_bits(const WindowState& w, int x, int y);
// One row of window bits.
void window_bits_row(const WindowState& w, int y, u8* out);
// A text background's pixel: 0 for transparent, else the host colour. `vram`
// and `palette` are the console addresses of the engine's BG memory views.
u32 enga_sample_bg(const BgLayer& layer, int x, int y);
// Per channel: five bits of each, (top x eva + bottom x evb) >> 4, capped at 31.
// Inline: the sprite and background passes blend pixel by pixel.
inline u32 blend_alpha(u32 top, u32 bottom, int eva, int evb) {
    u32 out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const u32 t = ((top >> shift) & 0xFF) >> 3, b = ((bottom >> shift) & 0xFF) >> 3;
        u32 c = (t * static_cast<u32>(eva) + b * static_cast<u32>(evb)) >> 4;
        if (c > 31) c = 31;
        out |= ((c << 3) | (c >> 2)) << shift;
    }
    return out;
}

// The lifted level-clear lettering of the last lift frame.
bool lift_ready();
const u32* lift_picture();
const u8* lift_mask();
// Marks [x0, x1) x [y0, y1) of the brightness mask when one was built this frame.
void brightness_mask_mark_rect(int x0, int y0, int x1, int y1);
// Applies engine A's brightness effect to the top-left width x height pixels.
void enga_brightness_apply(u32* picture, int width, int height);

// Runs the game's message-box step, then, with VORNAX_DIALOGUE_TRACE, prints
// the message-box state on every tenth call and whenever a key is pressed.
// Called once per Stage frame.
void dialogue_step_traced();

// The reference background pass, pixel by pixel (what VORNAX_TWOD_OLD uses and
// VORNAX_TWOD_VERIFY compares with), into `cells` whose set flags are cleared.
void enga_bg_pass_reference(EngineACell* cells, const BgLayer* layers, u32 layer_mask, const WindowState& w,
                            const BlendParams& b);
// The fast background pass, row by row, with the same result.
void enga_bg_pass_fast(EngineACell* cells, const BgLayer* layers, u32 layer_mask, const WindowState& w,
                       const BlendParams& b);
// The verify counters of VORNAX_TWOD_VERIFY and its exit line.
long enga_verify_mismatches();
void enga_verify_exit_report();

// ---- sprites and the OAM services ----

// The sprite pass into `cells`, entries 127 down to 0.
void enga_obj_pass(EngineACell* cells, u32 dispcnt, const BlendParams& blend, const WindowState& windows,
                   const u32* picture);
// The OBJ window mask (256 x 192 bytes) built from OAM A.
const u8* enga_objwin_mask(u32 dispcnt);
bool enga_msgbox_sprite(u16 a0, u16 a1, u16 a2);
// Redraws the minimap arrows captured by the last sprite pass just above the
// panel rectangle (host pixels, rows of 1368).
void minimap_arrows_draw(u32* picture, int width, int height, int panel_x, int panel_y, int panel_width,
                         int panel_height);

// Sprite geometry shared by both engines.
struct ObjGeometry {
    int w = 0, h = 0;        // the sprite's size
    int box_w = 0, box_h = 0;
    int x = 0, y = 0;        // the box's top-left on the screen
    bool affine = false;
    int pa = 256, pb = 0, pc = 0, pd = 256;
};
// False when the entry is not drawn (disabled, or shape 3). `oam` is the
// engine's OAM (for the affine groups).
bool obj_geometry(const u8* oam, u16 a0, u16 a1, ObjGeometry* g);
// The texel of box pixel (j, i): false when it maps outside the sprite.
inline bool obj_texel(const ObjGeometry& g, u16 a1, int j, int i, int* tx, int* ty) {
    if (g.affine) {
        const int dx = j - g.box_w / 2, dy = i - g.box_h / 2;
        *tx = ((dx * g.pa + dy * g.pb) >> 8) + g.w / 2;
        *ty = ((dy * g.pd + dx * g.pc) >> 8) + g.h / 2;
        return *tx >= 0 && *tx < g.w && *ty >= 0 && *ty < g.h;
    }
    *tx = (a1 & 0x1000) ? g.w - 1 - j : j;
    *ty = (a1 & 0x2000) ? g.h - 1 - i : i;
    return true;
}
// The byte offset, from the engine's sprite-tile base, of the tile row holding
// texel (tx, ty) (the texel's byte is then within it, see obj_tile_index).
u32 obj_tile_address(u32 dispcnt, u16 a0, u16 a2, const ObjGeometry& g, int tx, int ty);
// The colour index of texel (tx, ty) of a tile sprite (0 transparent).
int obj_tile_index(const u8* tiles, u32 dispcnt, u16 a0, u16 a2, const ObjGeometry& g, int tx, int ty);

// The colour indices of row i, columns [j0, j1), of a sprite that is not affine.
void obj_row_indices(const u8* tiles, u32 dispcnt, u16 a0, u16 a1, u16 a2, const ObjGeometry& g, int i, int j0,
                     int j1, int* out);
// The same for an affine sprite (0 where the box pixel maps outside it).
void affine_row_indices(const u8* tiles, u32 dispcnt, u16 a0, u16 a2, const ObjGeometry& g, int i, int j0, int j1,
                        int* out);

// ---- wide-picture HUD placement ----

// Groups the HUD of the current cells into pieces and gives each an offset.
void enga_hud_components(const EngineACell* cells, int left_end, int right_start, int extra);
// The host column of the block of cell (x, y) in a wide picture.
int hud_cell_column(const EngineACell* cells, int x, int y, int r, int extra, bool centred);
u16 hud_label_root(u16 label);
// The bands (VORNAX_HUD_BANDS, default 96 and 160).
void hud_bands(int* left_end, int* right_start);
// Parses "L,R'": true and the bands when they are valid.
bool hud_bands_parse(const char* text, int* left_end, int* right_start);
