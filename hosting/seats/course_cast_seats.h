// The seats of the course casts (the clock-tower "CLK_" objects and the cave
// cast), the painting and the run-time spawns (fireball, shockwaves, bubble,
// egg), with the casts' one-time module preparation, the painting's host
// bodies (its init report, its guarded Behavior, its render probe, its
// surface draw and its texture-cache reset) and the spawn and egg probes.
//
// Each seat is the seat builder of the class's hosting row (hosting/units, the
// rows in src/framework/course_cast_rows.h, home LevelCommon, over the game's
// own table but for the shockwaves'): the level-common set with slot 12
// empty, the family's traps in 13 and 14, then the class's own words.
//
// Start: the registry install at the first level bring-up runs each seat once
// per row that names it. Stop: the tables live for the process. Hooks no
// register; the surface draw writes the geometry command registers
// (0x04000440-0x04000504) through the I/O layer. State: the preparation
// flags, the painting's refusal count, the render counters and the switches
// (VORNAX_PAINT_TEX, VORNAX_RS_PROBE, VORNAX_EGG_TRIS, each read once) are
// host statics on the game thread.
#pragma once

#include "hosting/seats/slots.h"

// The profile ids each seat serves, as the registry rows name them.
inline constexpr int kClkRotatingCube = 108, kClkPendulum = 110, kClkConveyor = 111, kClkMovingBar = 113,
                     kClkRotatingGear = 114, kClkMovingCube = 116, kClkMovingBeam = 118, kPlesko = 168,
                     kPleskoCap = 169, kRollingRock = 221, kShutterCav = 67, kMasklet = 236, kDuskflap = 237,
                     kWorkElevator = 68, kPaintingId = 307, kFireballId = 254, kBubble = 291, kDinnetEgg = 9;

// How often the preparation ran: the ov065/ov021 part and the CLK part.
int course_cast_cav_preparations();
int course_cast_clk_preparations();

// The painting's texture cache cleared for overlay 80 (nothing for another).
void painting_texture_cache_clear(int overlay);
// The painting's Behavior refusals so far.
u32 painting_refusals();
// The 64-bit texel sum of the painting's texture probe.
u64 painting_texel_sum(const u32* texels, u32 count);

// The painting's state-5 surface draw: its vertex grid through the geometry
// command registers.
struct PaintingSurface {
    const s32* model_matrix;  // 4x3, 20.12
    const s32* view_matrix;   // 4x3, 20.12
    u32 diffuse, specular;    // the material's words
    u32 tex_param, tex_addr, pal_addr;
    u32 flags;                // mode in bits 8-12
    const u8* vertices;       // 24-byte records
    u32 count;                // records in the buffer
    int rows, columns;
};
void painting_surface_draw(const PaintingSurface& surface);
