// render/gx: the 3D engine's geometry side, the host's replacement for the
// console's geometry hardware: command intake, engine state and commands, polygon
// assembly and the per-frame triangle list. Called by the register layer and the
// game; calls the texture cache (render/texture), hosting, host/settings and,
// through gx_services.h, motion smoothing, HD textures and probes.
//
// The 3D engine's geometry intake, as the register layer and the game reach it.
// The whole geometry side is declared in render/gx/gx_intake.h, gx_engine.h,
// gx_polygon.h, frame_triangle.h and texture_cache.h; the register layer reads
// the matrix stack levels through qvo/io/gx_status.h.
#pragma once

#include "hosting/types.h"

// One 32-bit word written to the geometry command FIFO (0x04000400).
void gx_fifo_write(u32 word);
// A write to a direct geometry-command port (0x04000440 to 0x040005FF).
void gx_port_write(u32 port_address, u32 value);
// Empties the texture cache so every texture is decoded again from video memory
// and palettes (after the game changes them, and after a hardware-image restore).
void texcache_flush();

// ---- the frame loop's 3D frame (render/gx/gx_engine.cpp) ----

// Begins a 3D frame: the geometry engine's per-frame reset (empty triangle
// list, default state, textures flushed during the last frame released).
void gx_frame_begin();
// Sets a light's direction and 15-bit colour on the engine.
void gx_default_light(int index, float x, float y, float z, int colour);
// Switches the lights of `flag` (a 4-bit mask) on for every lit vertex.
void gx_enable(int flag);
// Ends the 3D frame: a pending buffer swap is taken up.
void gx_frame_end();
