// The geometry engine: the host's replacement for the console's 3D geometry
// hardware. One state record, the command executor and the per-frame reset.
//
// Command parameters are the console's fixed-point words; everything is computed
// in single precision. Matrices are row-major and vectors are rows multiplied
// from the left (v' = v x M), so row 3 holds the translation. Game thread only.
#pragma once

#include <cstdio>

#include <vector>

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"

struct GxMatrix {
    float m[4][4];
};

// The curved-surface smoothing's record of one vertex, kept beside the vertex
// list while smoothing is on: the position and normal words as the vertex and
// normal commands gave them, and the matrix epochs they were given under.
struct GxSmoothRecord {
    s16 x, y, z;
    u16 pad;
    u32 normal;           // bits 0-29 of the NORMAL word in force
    u32 position_epoch;
    u32 normal_epoch;
    u32 valid;
};

struct GxLight {
    float direction[3];
    float colour[3];      // 0..1 per channel
};

enum GxMatrixMode : int { kMtxProjection = 0, kMtxPosition = 1, kMtxPositionVector = 2, kMtxTexture = 3 };
enum GxPrimitive : int { kPrimNone = -1, kPrimTriangles = 0, kPrimQuads = 1, kPrimTriStrip = 2, kPrimQuadStrip = 3 };

inline constexpr int kGxPositionStackSlots = 32;

// The engine's whole state. Plain fields: copyable and movable as a whole, lists
// included (motion blending saves it, replays on a copy and puts it back).
struct GxEngineState {
    int matrix_mode = kMtxPosition;
    GxMatrix projection, position, vector, texture;
    GxMatrix projection_stack[1];
    GxMatrix position_stack[kGxPositionStackSlots];
    GxMatrix vector_stack[kGxPositionStackSlots];
    GxMatrix texture_stack[1];
    int projection_level = 0;
    int position_level = 0;
    int texture_level = 0;

    u32 vertex_colour = 0xFFFFFFFFu;
    float s = 0, t = 0;     // current texture coordinates, texels
    float s0 = 0, t0 = 0;   // raw TEXCOORD values, texels

    // Current texture; written only by the texture binding.
    const u32* tex_pixels = nullptr;
    s32 tex_width = 0, tex_height = 0;
    u8 tex_wrap = 3;        // repeat s, repeat t, flip s, flip t
    u8 tex_scale = 1;
    u32 tex_card_id = 0;

    int primitive = kPrimNone;
    u32 polygon_attr = 0x00000080u;
    s16 last_x = 0, last_y = 0, last_z = 0;
    std::vector<GxVertex> vertices;
    std::vector<GxSmoothRecord> smooth_records;

    float eye_normal[3] = {0, 0, 0};
    bool lit = false;

    // Kept for the curved-surface smoothing: the last NORMAL word (bits 0-29),
    // the current matrix epoch and the epoch the normal was given under.
    u32 smooth_normal_word = 0;
    u32 smooth_epoch = 0;
    u32 smooth_normal_epoch = 0;

    int viewport_x = 0, viewport_y = 0, viewport_width = 0, viewport_height = 0;
    int viewport_changes = 0;

    float diffuse[3] = {1, 1, 1};
    float ambient[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    GxLight lights[4] = {};
    u32 light_mask = 0;     // lights on for every lit vertex beside the polygon's own

    std::vector<FrameTriangle> triangles;

    GxEngineState();
};

// The words and counters kept beside the state (not part of a saved state).
struct GxEngineSide {
    u32 teximage_param = 0;   // current TEXIMAGE_PARAM (0 after gx_reset)
    u32 pltt_base = 0;        // current PLTT_BASE (0 after gx_reset)
    u32 op_count[256] = {};   // executions per opcode
    u32 pushes[4] = {}, pops[4] = {}, stores[4] = {}, restores[4] = {};  // by mode
    u32 stack_refusals = 0;
    u32 swaps_executed = 0, swaps_applied = 0, swaps_retired = 0;
    bool swap_pending = false;
    u32 last_swap_param = 0;
    u32 reset_count = 0;
    int bind_depth = 0;       // raised while a texture command binds
};

// The engine's one state and its side record.
GxEngineState& gx_state();
GxEngineSide& gx_side();

// Executes one complete command: `words` holds `count` parameter words (null and
// 0 for a parameterless command from the FIFO). Missing words read as 0.
void gx_geometry_command(u32 opcode, const u32* words, int count);

// The per-frame reset, once per frame before the game's geometry: the default
// state (lights, light mask and, unless VORNAX_PROJ_CARRY_OFF, the projection
// matrix are kept), empty lists with their storage kept, cleared intake.
void gx_reset();

// Host-side light setting: index above 3 is ignored; the direction is normalised
// when longer than 1e-6; the colour is RGB555 / 31 per channel.
void gx_set_host_light(int index, float x, float y, float z, u32 rgb555);
void gx_set_light_mask(u32 mask);

// A pending SWAP_BUFFERS is counted as applied at the frame's foot.
void gx_swap_consume();
void gx_swap_counts(u32* executed, u32* applied, u32* retired, u32* pending, u32* parameter);

// Copies of the matrices as 16 floats, row-major; any out pointer may be null.
void gx_get_matrices(int* mode, float* position, float* projection);
void gx_get_projection(float* destination);
void gx_get_viewport(int* x, int* y, int* width, int* height, int* changes);
// Position level clamped to 0..31, projection level clamped to 0..1.
void gx_stack_levels(int* position_level, int* projection_level);

// Copies the 256 per-opcode counters (destination may be null) and reports the
// intake counters, the last SWAP_BUFFERS parameter and the reset count; a
// non-zero `clear` zeroes the opcode counters, the intake counters and the
// reset count.
void gx_command_census(u32* destination, u32* port_writes, u32* fifo_words, u32* last_swap,
                       u32* reset_count, int clear);

// The engine's end-of-run counters, one "[gx]" line to `out`: the geometry
// commands and vertex lists executed, the swaps executed, applied and retired,
// the per-frame resets, the matrix-stack refusals and the intake's port writes
// and FIFO words.
void gx_run_counters(std::FILE* out);

// Re-reads the engine's environment switches (they are otherwise read once).
void gx_engine_reload_switches();

// Fixed-point parameter helpers shared with the assembly.
inline float gx_fx12(u32 word) { return static_cast<float>(static_cast<s32>(word)) / 4096.0f; }
inline s32 gx_signed_bits(u32 value, int shift, int bits) {
    return static_cast<s32>(value << (32 - shift - bits)) >> (32 - bits);
}
// Whether a projection matrix is a perspective one (any of [0][3], [1][3], [2][3] non-zero).
inline bool gx_is_perspective(const GxMatrix& p) {
    return p.m[0][3] != 0.0f || p.m[1][3] != 0.0f || p.m[2][3] != 0.0f;
}
