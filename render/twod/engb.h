// Engine B, the sub screen: rendered whole, once a frame, into a 256 x 192
// picture of its own (0xFFRRGGBB, stride 256): four backgrounds of every BG
// mode, extended palettes, tile and bitmap sprites, the windows, blending and
// both brightness effects. Three renderers give the same picture: the fast one,
// the cached one that hands back an unchanged frame (the default), and the
// per-pixel reference that checks them.
//
// Start and stop: nothing to start; the cache slots, the verify buffers and the
// counters live for the process. No registers are hooked; the engine B
// registers (0x04001000..0x0400106F), palettes B, OAM B and the engine B views
// of video memory are read as the game left them.
#pragma once

#include "hosting/types.h"

struct WindowState;
struct BlendParams;

// One background of engine B. Types: 0 off, 1 text, 2 affine, 3 extended
// (affine with 16-bit entries), 4 256-colour bitmap, 5 direct-colour bitmap.
struct EngBLayer {
    int type = 0;
    int priority = 0;
    bool bpp8 = false;
    u32 screen_base = 0;
    u32 char_base = 0;
    int width = 0, height = 0;  // tiles for text, pixels otherwise
    int hofs = 0, vofs = 0;
    bool wrap = false;
    s32 pa = 256, pb = 0, pc = 0, pd = 256;
    s32 x = 0, y = 0;
    u32 extpal = 0;  // extended palette slot address, 0 for none
};

// A sprite item of engine B's sprite pass.
struct SubSprItem {
    u32 colour;
    u8 set, priority, semi, pad;
};

EngBLayer engb_read_bg_layer(int n, u32 dispcnt);
// One pixel of a background: 0 transparent, else the host colour.
u32 engb_sample_bg(const EngBLayer& layer, int x, int y);
// The sprite pass into 256 x 192 items and the OBJ window mask (both cleared).
void engb_obj_pass(u32 dispcnt, const u8* hide, SubSprItem* items, u8* objwin_mask);
// The hide flags of the 128 OAM B slots.
void sub_obj_hide_flags(u32 dispcnt, u8* hide);
// How many slots the classifier has hidden since the start.
long sub_obj_hidden_count();
// Which computation of the hide flags VORNAX_MINIMAP_TRACE dumps (-1: none).
long minimap_trace_frame();

// Renders engine B into the 256 x 192 picture.
void ppu_scanout_sub(u32* sub_picture);
// The three renderers, for the frame `dispcnt` (after suppression) and hide flags.
void engb_render_reference(u32* picture, u32 dispcnt, const u8* hide);
void engb_render_fast(u32* picture, u32 dispcnt, const u8* hide);
void engb_render_cached(u32* picture, u32 dispcnt, const u8* hide);
// Frames the cached renderer handed back and drew.
void engb_cache_counts(long* handed_back, long* drawn);

// DISPCNT_B bits cleared before each scan-out.
void sub_layer_suppress_set(u32 bits);
// The sprite classifier: asked with attribute 2, bit 0 marks, bit 1 hides.
using SubObjClassifier = u32 (*)(u16 a2);
void sub_obj_classifier_set(SubObjClassifier fn);
// Whether sub_picture_blit draws a black frame around the sub screen.
void sub_picture_frame_set(bool on);
// Places the sub picture at (x, y) scaled by num / den (rows of 1368 pixels).
void sub_picture_blit(const u32* sub_picture, u32* picture, int picture_width, int picture_height, int x, int y,
                      int num, int den);
// The exit line of VORNAX_TWOD_VERIFY.
void engb_verify_exit_report();
long engb_verify_mismatches();
