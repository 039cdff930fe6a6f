/*
 * Executes geometry commands one by one on a single engine state: matrix commands change the
 * current matrices and their stacks, attribute commands set colour, normal, texture and lights,
 * and a vertex command transforms a position and passes it to polygon assembly. Order matters,
 * since a normal is lit with the lights, material and vector matrix in force when it arrives, and
 * a vertex takes whatever colour and texture coordinates were computed last. gx_reset returns the
 * state to defaults at each frame start but carries over the lights, the light mask and, by
 * default, the projection. Counters, the two texture words and the pending swap sit in g_side,
 * which that reset does not replace wholesale.
 */
#include "render/gx/gx_engine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/settings/env_switch.h"
#include "qvo/io/gx_status.h"
#include "qvo/io/io.h"
#include "render/gx/gx.h"
#include "render/gx/gx_intake.h"
#include "render/gx/gx_polygon.h"
#include "render/gx/gx_services.h"
#include "render/texture/texture_cache.h"
#include "render/texture/texture_decode.h"

namespace {

enum Opcode : u32 {
    kMtxMode = 0x10, kMtxPush = 0x11, kMtxPop = 0x12, kMtxStore = 0x13, kMtxRestore = 0x14,
    kMtxIdentity = 0x15, kMtxLoad44 = 0x16, kMtxLoad43 = 0x17, kMtxMult44 = 0x18, kMtxMult43 = 0x19,
    kMtxMult33 = 0x1A, kMtxScale = 0x1B, kMtxTrans = 0x1C,
    kColor = 0x20, kNormal = 0x21, kTexcoord = 0x22, kVtx16 = 0x23, kVtx10 = 0x24, kVtxXY = 0x25,
    kVtxXZ = 0x26, kVtxYZ = 0x27, kVtxDiff = 0x28, kPolygonAttr = 0x29, kTeximageParam = 0x2A,
    kPlttBase = 0x2B, kDifAmb = 0x30, kSpeEmi = 0x31, kLightVector = 0x32, kLightColor = 0x33,
    kBeginVtxs = 0x40, kEndVtxs = 0x41, kSwapBuffers = 0x50, kViewport = 0x60,
};

// The three switches are read from the environment once. The two noted flags limit each stderr
// message to one print until the switches are reloaded.
struct EngineSwitches {
    bool loaded = false;
    bool texstack = true;         // VORNAX_MTX_TEXSTACK unset or not "0"
    bool gxstat_live = true;      // VORNAX_GXSTAT_LIVE unset or not "0"
    bool proj_carry_off = false;  // VORNAX_PROJ_CARRY_OFF non-empty, not starting with "0"
    bool texstack_noted = false;
    bool gxstat_noted = false;
};
EngineSwitches g_switches;

EngineSwitches& switches() {
    if (!g_switches.loaded) {
        g_switches.texstack = switch_default_on("VORNAX_MTX_TEXSTACK");
        g_switches.gxstat_live = switch_default_on("VORNAX_GXSTAT_LIVE");
        g_switches.proj_carry_off = switch_nonzero_on("VORNAX_PROJ_CARRY_OFF");
        g_switches.loaded = true;
    }
    return g_switches;
}

// Kept apart from GxEngineState so that assigning a fresh state in gx_reset leaves the run
// counters alone; the texture words have to be cleared there by hand.
GxEngineSide g_side;

constexpr GxMatrix identity() {
    GxMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// C = P x C: result[i][j] = sum over k of P[i][k] * C[k][j], summed in k order.
void multiply_into(GxMatrix& c, const GxMatrix& p) {
    // The product is built in a temporary because every row of the result reads all four rows of
    // c. Vertices are row vectors here, so P acts on a vertex before whatever c already held.
    GxMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = p.m[i][0] * c.m[0][j];
            sum += p.m[i][1] * c.m[1][j];
            sum += p.m[i][2] * c.m[2][j];
            sum += p.m[i][3] * c.m[3][j];
            r.m[i][j] = sum;
        }
    }
    c = r;
}

// A short or null parameter list reads as zeros, so a truncated command never reads past its
// words.
u32 word_at(const u32* words, int count, int i) { return words && i < count ? words[i] : 0; }

// The parameter matrix of a load or multiplication command.
GxMatrix parameter_matrix(u32 opcode, const u32* w, int n) {
    // Starting from identity gives the 4x3 and 3x3 forms their missing cells: the last column
    // stays 0, 0, 0, 1. In the 4x3 form word 3 lands in m[1][0] and words 9 to 11 fill the
    // translation row m[3].
    GxMatrix p = identity();
    switch (opcode) {
    case kMtxLoad44:
    case kMtxMult44:
        for (int i = 0; i < 16; ++i) p.m[i / 4][i % 4] = gx_fx12(word_at(w, n, i));
        break;
    case kMtxLoad43:
    case kMtxMult43:
        for (int i = 0; i < 12; ++i) p.m[i / 3][i % 3] = gx_fx12(word_at(w, n, i));
        break;
    case kMtxMult33:
        for (int i = 0; i < 9; ++i) p.m[i / 3][i % 3] = gx_fx12(word_at(w, n, i));
        break;
    case kMtxScale:
        for (int i = 0; i < 3; ++i) p.m[i][i] = gx_fx12(word_at(w, n, i));
        break;
    case kMtxTrans:
        for (int i = 0; i < 3; ++i) p.m[3][i] = gx_fx12(word_at(w, n, i));
        break;
    default:
        break;
    }
    return p;
}

void publish_stack_levels() {
    // Replayed commands run through the same stack code, but their levels must not reach the
    // status register that the game reads.
    if (smoothmotion_replaying()) return;
    EngineSwitches& sw = switches();
    if (!sw.gxstat_live) {
        if (!sw.gxstat_noted) {
            sw.gxstat_noted = true;
            std::fprintf(stderr,
                         "  [gx] VORNAX_GXSTAT_LIVE=0: GXSTAT's matrix-stack level is a stale snapshot again\n");
        }
        return;
    }
    io_gxstat_sync();
}

// Whether mode-3 stack commands act on the texture stack (else on the position stack).
bool texture_stack_on() {
    EngineSwitches& sw = switches();
    if (sw.texstack) return true;
    if (!sw.texstack_noted) {
        sw.texstack_noted = true;
        std::fprintf(stderr,
                     "  [gx] VORNAX_MTX_TEXSTACK=0: mode-3 matrix brackets move the POSITION stack pointer again\n");
    }
    return false;
}

// The single-slot stacks (projection, and texture while its stack is on).
struct OneSlot {
    GxMatrix* current;
    GxMatrix* slot;
    int* level;
};

// Returns false when the position stack is to be used: in both position modes, and in texture mode
// while its own stack is switched off. The pointers lead into s, so writing through them changes
// the engine state directly.
bool one_slot_stack(GxEngineState& s, OneSlot* out) {
    if (s.matrix_mode == kMtxProjection) {
        *out = {&s.projection, &s.projection_stack[0], &s.projection_level};
        return true;
    }
    if (s.matrix_mode == kMtxTexture && texture_stack_on()) {
        *out = {&s.texture, &s.texture_stack[0], &s.texture_level};
        return true;
    }
    return false;
}

void mtx_push(GxEngineState& s) {
    // Counted before the limit is checked, so refused pushes are included.
    ++g_side.pushes[s.matrix_mode & 3];
    OneSlot one;
    if (one_slot_stack(s, &one)) {
        if (*one.level < 1) {
            *one.slot = *one.current;
            *one.level = 1;
        } else {
            // A second push without a pop keeps the first saved matrix and is only counted as
            // refused.
            ++g_side.stack_refusals;
        }
    } else if (s.position_level < kGxPositionStackSlots - 1) {
        // Position and vector matrices share one level and are saved together in either position
        // mode, so a pop brings back a matching pair.
        s.position_stack[s.position_level] = s.position;
        s.vector_stack[s.position_level] = s.vector;
        ++s.position_level;
    } else {
        ++g_side.stack_refusals;
    }
    publish_stack_levels();
}

void mtx_pop(GxEngineState& s, u32 word) {
    OneSlot one;
    if (one_slot_stack(s, &one)) {
        // A single-slot stack at level 0 has nothing to pop: the command does
        // nothing at all, so it is not counted either.
        if (*one.level > 0) {
            ++g_side.pops[s.matrix_mode & 3];
            *one.level = 0;
            *one.current = *one.slot;
        }
    } else {
        ++g_side.pops[s.matrix_mode & 3];
        // The pop count is a signed six-bit number. At level 5 a count of 2 gives level 3 and
        // loads slot 3, while 0x3F is -1 and moves up to level 6, loading slot 6.
        const int level = s.position_level - gx_signed_bits(word, 0, 6);
        // Popping more than was pushed, such as 3 from level 1, settles at level 0 with the slot 0
        // matrices and counts as a refusal.
        if (level < 0) {
            ++g_side.stack_refusals;
            s.position_level = 0;
            s.position = s.position_stack[0];
            s.vector = s.vector_stack[0];
        } else {
            s.position_level = level;
            // A negative count can lift the level to the last slot or beyond. The level is kept,
            // but the matrices stay as they are and the stack array is not read.
            if (level < kGxPositionStackSlots - 1) {
                s.position = s.position_stack[level];
                s.vector = s.vector_stack[level];
            }
        }
    }
    publish_stack_levels();
}

void mtx_store(GxEngineState& s, u32 word, bool restore) {
    (restore ? g_side.restores : g_side.stores)[s.matrix_mode & 3]++;
    OneSlot one;
    if (one_slot_stack(s, &one)) {
        // With one slot there is nothing to choose, so the command's slot number is ignored.
        if (restore) *one.current = *one.slot;
        else *one.slot = *one.current;
        return;
    }
    // The slot is absolute, 0 to 31, and independent of the current level. Store and restore leave
    // the level alone, which is why nothing is published here.
    const u32 slot = word & 0x1F;
    if (restore) {
        s.position = s.position_stack[slot];
        s.vector = s.vector_stack[slot];
    } else {
        s.position_stack[slot] = s.position;
        s.vector_stack[slot] = s.vector;
    }
}

// Loads, multiplications, identity, scale and translation on the mode's matrices.
void mtx_apply(GxEngineState& s, u32 opcode, const u32* w, int n) {
    const bool load = opcode == kMtxIdentity || opcode == kMtxLoad44 || opcode == kMtxLoad43;
    const GxMatrix p = opcode == kMtxIdentity ? identity() : parameter_matrix(opcode, w, n);
    // Loads and identity replace the matrix; the other commands multiply into it. One parameter
    // matrix serves both targets of the position-vector mode.
    auto change = [&](GxMatrix& m) {
        if (load) m = p;
        else multiply_into(m, p);
    };
    switch (s.matrix_mode) {
    case kMtxProjection: change(s.projection); break;
    case kMtxPosition: change(s.position); break;
    case kMtxPositionVector:
        change(s.position);
        // Scaling skips the vector matrix because an uneven scale would tilt the normals. A
        // translation may go through: it only alters row 3, which set_normal does not read.
        if (opcode != kMtxScale) change(s.vector);
        break;
    // Loads and products in texture mode act on the texture matrix even when its stack is switched
    // off; only push, pop, store and restore are redirected.
    default: change(s.texture); break;
    }
}

float channel(u32 bits, int shift) { return static_cast<float>((bits >> shift) & 31) / 31.0f; }

// Rounds to the nearest byte and clamps: 16/31 gives 132. Lit sums can exceed 1, and without the
// clamp the excess would spill into the neighbouring colour channel.
u32 channel_byte(float c) {
    float v = c * 255.0f + 0.5f;
    int b = static_cast<int>(v);  // truncation
    return static_cast<u32>(b < 0 ? 0 : b > 255 ? 255 : b);
}

// The top two bits of the texture word in force: 1 makes set_texcoord apply the texture matrix, 2
// makes set_normal do so. The texture word must therefore arrive before the coordinates or normals
// it governs.
u32 texgen_source() { return g_side.teximage_param >> 30; }

void set_texcoord(GxEngineState& s, u32 word) {
    // Coordinates are signed sixteenths of a texel, so 0x0018 is 1.5. The untransformed pair stays
    // in s0 and t0 because normal-based generation adds it as an offset later.
    s.s0 = static_cast<float>(static_cast<s16>(word & 0xFFFF)) / 16.0f;
    s.t0 = static_cast<float>(static_cast<s16>(word >> 16)) / 16.0f;
    if (texgen_source() == 1) {
        const auto& t = s.texture.m;
        // The input acts as the row (s, t, 1/16, 1/16), so matrix offsets count in sixteenths of a
        // texel: 32.0 in t[3][0] shifts s by 2 texels.
        s.s = s.s0 * t[0][0] + s.t0 * t[1][0] + (t[2][0] + t[3][0]) / 16.0f;
        s.t = s.s0 * t[0][1] + s.t0 * t[1][1] + (t[2][1] + t[3][1]) / 16.0f;
    } else {
        s.s = s.s0;
        s.t = s.t0;
    }
}

void set_normal(GxEngineState& s, u32 word) {
    // Each component is a signed ten-bit fraction: 0x200 is -1.0 and 0x1FF is 511/512, just under
    // 1.
    const float nx = static_cast<float>(gx_signed_bits(word, 0, 10)) / 512.0f;
    const float ny = static_cast<float>(gx_signed_bits(word, 10, 10)) / 512.0f;
    const float nz = static_cast<float>(gx_signed_bits(word, 20, 10)) / 512.0f;
    if (texgen_source() == 2) {
        const auto& t = s.texture.m;
        s.s = (t[0][0] * nx + t[1][0] * ny + t[2][0] * nz) / 16.0f + s.s0;
        s.t = (t[0][1] * nx + t[1][1] * ny + t[2][1] * nz) / 16.0f + s.t0;
    }
    const auto& v = s.vector.m;
    float e[3];
    for (int j = 0; j < 3; ++j) e[j] = nx * v[0][j] + ny * v[1][j] + nz * v[2][j];
    const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // The vector matrix may change lengths, so the normal is made unit length again before
    // lighting. A vanishing one becomes (0, 0, 1) instead of causing a division by zero.
    if (length > 1e-6f) {
        for (float& c : e) c = c / length;
    } else {
        e[0] = 0;
        e[1] = 0;
        e[2] = 1;
    }
    if (smooth_get_mode() > 0) {
        // The epoch is brought up to date before it is stamped on the normal, so emit_vertex can
        // record the normal's epoch beside the vertex's own.
        smooth_epoch_update(s);
        s.smooth_normal_word = word & 0x3FFFFFFF;
        s.smooth_normal_epoch = s.smooth_epoch;
    }
    // A light counts if either the polygon attributes or the host's mask enables it. Both are read
    // now, so later changes do not affect a colour already computed.
    const u32 enabled = (s.polygon_attr & 0xF) | s.light_mask;
    u32 rgb = 0;
    for (int ch = 0; ch < 3; ++ch) {
        float c = s.emission[ch];
        for (int i = 0; i < 4; ++i) {
            if (!(enabled & (1u << i))) continue;
            const GxLight& light = s.lights[i];
            // Light directions point away from the light, hence the minus: direction (0, 0, -1) on
            // normal (0, 0, 1) gives d = 1. Surfaces facing away are held at 0 and receive only
            // the ambient term.
            float d = -(e[0] * light.direction[0] + e[1] * light.direction[1] + e[2] * light.direction[2]);
            if (d < 0.0f) d = 0.0f;
            c += s.diffuse[ch] * light.colour[ch] * d + s.ambient[ch] * light.colour[ch];
        }
        rgb |= channel_byte(c) << (16 - 8 * ch);
    }
    s.vertex_colour = 0xFF000000u | rgb;
    s.eye_normal[0] = e[0];
    s.eye_normal[1] = e[1];
    s.eye_normal[2] = e[2];
    // Marks eye_normal as belonging to the current colour. Setting a colour directly clears it,
    // and vertices then carry a zero normal.
    s.lit = true;
}

// Transforms the vertex into clip space and hands it to the assembly.
void emit_vertex(GxEngineState& s) {
    GxSmoothRecord record{};
    const bool smoothing = smooth_get_mode() > 0;
    if (smoothing) {
        smooth_epoch_update(s);
        // The record keeps the position as the untransformed integers, together with the raw
        // normal word and both epochs.
        record = GxSmoothRecord{s.last_x, s.last_y, s.last_z, 0, s.smooth_normal_word,
                                s.smooth_epoch, s.smooth_normal_epoch, 1};
    }
    // Positions carry twelve fraction bits, so 4096 is 1.0 and the 16-bit range covers -8 to just
    // under 8.
    const float in[4] = {static_cast<float>(s.last_x) / 4096.0f, static_cast<float>(s.last_y) / 4096.0f,
                         static_cast<float>(s.last_z) / 4096.0f, 1.0f};
    float eye[4], clip[4];
    const auto& m = s.position.m;
    for (int j = 0; j < 4; ++j) eye[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
    const auto& p = s.projection.m;
    for (int j = 0; j < 4; ++j) clip[j] = eye[0] * p[0][j] + eye[1] * p[1][j] + eye[2] * p[2][j] + eye[3] * p[3][j];
    if (gx_is_perspective(s.projection)) {
        // The horizontal field of view follows the host picture's aspect.
        const float w = static_cast<float>(ppu_3d_width());
        const float h = static_cast<float>(ppu_3d_height());
        // Narrows x on pictures wider than 4:3 so they show more at the sides instead of
        // stretching. At 1280x720 the factor is 720/1280 * 4/3 = 0.75; at 1024x768 it is 1. Other
        // projections keep filling the whole width.
        if (w > 0.0f) clip[0] *= h / w * 4.0f / 3.0f;
    }
    GxVertex v;
    v.x = clip[0];
    v.y = clip[1];
    v.z = clip[2];
    v.w = clip[3];
    v.s = s.s;
    v.t = s.t;
    v.colour = s.vertex_colour;
    v.ex = eye[0];
    v.ey = eye[1];
    v.ez = eye[2];
    v.ew = eye[3];
    v.nx = s.lit ? s.eye_normal[0] : 0.0f;
    v.ny = s.lit ? s.eye_normal[1] : 0.0f;
    v.nz = s.lit ? s.eye_normal[2] : 0.0f;
    gx_probe_vertex(v, s.last_x, s.last_y, s.last_z);
    gx_primitive_add(v, smoothing ? &record : nullptr);
}

void vertex_command(GxEngineState& s, u32 opcode, const u32* w, int n) {
    const u32 w0 = word_at(w, n, 0);
    auto lo = [](u32 v) { return static_cast<s16>(v & 0xFFFF); };
    auto hi = [](u32 v) { return static_cast<s16>(v >> 16); };
    switch (opcode) {
    case kVtx16:
        s.last_x = lo(w0);
        s.last_y = hi(w0);
        s.last_z = lo(word_at(w, n, 1));
        break;
    case kVtx10:
        // Ten-bit coordinates have six fraction bits; multiplying by 64 brings them to the common
        // twelve, so 64 becomes 4096, which is 1.0.
        s.last_x = static_cast<s16>(gx_signed_bits(w0, 0, 10) * 64);
        s.last_y = static_cast<s16>(gx_signed_bits(w0, 10, 10) * 64);
        s.last_z = static_cast<s16>(gx_signed_bits(w0, 20, 10) * 64);
        break;
    case kVtxXY:
        // The short forms give two coordinates and keep the third from the previous vertex, so
        // last_x, last_y and last_z must persist between commands.
        s.last_x = lo(w0);
        s.last_y = hi(w0);
        break;
    case kVtxXZ:
        s.last_x = lo(w0);
        s.last_z = hi(w0);
        break;
    case kVtxYZ:
        s.last_y = lo(w0);
        s.last_z = hi(w0);
        break;
    default:  // VTX_DIFF: wraps to 16 bits
        // Differences are in units of 1/4096, from -512 to 511, so one step moves a coordinate by
        // at most 1/8.
        s.last_x = static_cast<s16>(s.last_x + gx_signed_bits(w0, 0, 10));
        s.last_y = static_cast<s16>(s.last_y + gx_signed_bits(w0, 10, 10));
        s.last_z = static_cast<s16>(s.last_z + gx_signed_bits(w0, 20, 10));
        break;
    }
    // Outside a vertex list the position is still remembered, so a later short or difference
    // command builds on it, but nothing is emitted.
    if (s.primitive == kPrimNone) return;
    emit_vertex(s);
}

void set_viewport(GxEngineState& s, u32 word) {
    const int x1 = word & 0xFF, y1 = (word >> 8) & 0xFF, x2 = (word >> 16) & 0xFF, y2 = word >> 24;
    const int W = ppu_3d_width(), H = ppu_3d_height(), X0 = ppu_3d_left();
    // The corners are inclusive on a 256x192 screen, hence the + 1 in the sizes: 0..255 by 0..191
    // covers the whole picture. Multiplying before the integer division keeps the precision: x1 =
    // 64 at width 1280 gives 320 plus the left edge.
    s.viewport_x = x1 * W / 256 + X0;
    s.viewport_y = y1 * H / 192;
    s.viewport_width = W * (x2 - x1 + 1) / 256;
    s.viewport_height = H * (y2 - y1 + 1) / 192;
    ++s.viewport_changes;
}

void bind_texture() {
    // bind_depth is above zero exactly while texbind runs from here. The recorder is called
    // afterwards, once the new binding is in place.
    ++g_side.bind_depth;
    texbind();
    --g_side.bind_depth;
    if (smoothmotion_recorder_on()) smoothmotion_log_texture();
}

void default_viewport(GxEngineState& s) {
    s.viewport_x = ppu_3d_left();
    s.viewport_y = 0;
    s.viewport_width = ppu_3d_width();
    s.viewport_height = ppu_3d_height();
    s.viewport_changes = 0;
}

}  // namespace

GxEngineState::GxEngineState() {
    const GxMatrix id = identity();
    projection = position = vector = texture = id;
    projection_stack[0] = texture_stack[0] = id;
    // Every slot starts as identity, so restoring one that was never stored gives a usable matrix
    // instead of zeros.
    for (int i = 0; i < kGxPositionStackSlots; ++i) position_stack[i] = vector_stack[i] = id;
}

GxEngineState& gx_state() {
    // Built on the first call, so the picture size is not asked for before then. gx_reset assigns
    // into this same object, so references to it stay valid across frames.
    static GxEngineState* state = [] {
        static GxEngineState s;
        default_viewport(s);
        return &s;
    }();
    return *state;
}

GxEngineSide& gx_side() { return g_side; }

void gx_geometry_command(u32 opcode, const u32* w, int n) {
    // Keeps the op_count index within 0 to 255.
    opcode &= 0xFF;
    if (smoothmotion_recorder_on()) smoothmotion_log_command(0, static_cast<int>(opcode), n, w);
    const u32 w0 = word_at(w, n, 0);
    // Replayed commands stay out of the census, which therefore shows only those issued outside a
    // replay.
    if (!smoothmotion_replaying()) {
        ++g_side.op_count[opcode];
        if (opcode == kSwapBuffers) g_side.last_swap_param = w0;
    }
    GxEngineState& s = gx_state();
    switch (opcode) {
    case kMtxMode: s.matrix_mode = static_cast<int>(w0 & 3); break;
    case kMtxPush: mtx_push(s); break;
    case kMtxPop: mtx_pop(s, w0); break;
    case kMtxStore: mtx_store(s, w0, false); break;
    case kMtxRestore: mtx_store(s, w0, true); break;
    case kMtxIdentity:
    case kMtxLoad44:
    case kMtxLoad43:
    case kMtxMult44:
    case kMtxMult43:
    case kMtxMult33:
    case kMtxScale:
    case kMtxTrans: mtx_apply(s, opcode, w, n); break;
    case kColor:
        s.vertex_colour = rgb555_to_argb(w0);
        s.lit = false;
        break;
    case kNormal: set_normal(s, w0); break;
    case kTexcoord: set_texcoord(s, w0); break;
    case kVtx16:
    case kVtx10:
    case kVtxXY:
    case kVtxXZ:
    case kVtxYZ:
    case kVtxDiff: vertex_command(s, opcode, w, n); break;
    case kPolygonAttr: s.polygon_attr = w0; break;
    case kTeximageParam:
        // The word is stored before binding, and a palette change binds again too, since either
        // word can change the decoded picture.
        g_side.teximage_param = w0;
        bind_texture();
        break;
    case kPlttBase:
        g_side.pltt_base = w0;
        bind_texture();
        break;
    case kDifAmb:
        for (int ch = 0; ch < 3; ++ch) {
            s.diffuse[ch] = channel(w0, 5 * ch);
            s.ambient[ch] = channel(w0, 16 + 5 * ch);
        }
        // Bit 15 makes the diffuse colour the vertex colour at once, without waiting for a normal.
        if (w0 & 0x8000) {
            s.vertex_colour = 0xFF000000u | channel_byte(s.diffuse[0]) << 16 | channel_byte(s.diffuse[1]) << 8 |
                              channel_byte(s.diffuse[2]);
            s.lit = false;
        }
        break;
    case kSpeEmi:
        for (int ch = 0; ch < 3; ++ch) s.emission[ch] = channel(w0, 16 + 5 * ch);
        break;
    case kLightVector: {
        GxLight& light = s.lights[w0 >> 30];
        // The direction is used as given, without the normalising that gx_set_host_light does, so
        // its length scales the diffuse light.
        for (int i = 0; i < 3; ++i) light.direction[i] = static_cast<float>(gx_signed_bits(w0, 10 * i, 10)) / 512.0f;
        break;
    }
    case kLightColor: {
        GxLight& light = s.lights[w0 >> 30];
        for (int ch = 0; ch < 3; ++ch) light.colour[ch] = channel(w0, 5 * ch);
        break;
    }
    case kBeginVtxs:
        s.primitive = static_cast<int>(w0 & 3);
        s.vertices.clear();
        // Records are cleared with the vertices so the two lists stay in step.
        s.smooth_records.clear();
        break;
    case kEndVtxs:
        s.primitive = kPrimNone;
        s.vertices.clear();
        s.smooth_records.clear();
        break;
    case kSwapBuffers:
        ++g_side.swaps_executed;
        // The swap is only noted here; gx_swap_consume applies it or the next gx_reset retires it.
        // Several swaps before either call leave one pending, so the executed count can exceed
        // applied plus retired.
        g_side.swap_pending = true;
        g_side.last_swap_param = w0;
        break;
    case kViewport: set_viewport(s, w0); break;
    default: break;  // no operation, the specular table and the tests change nothing
    }
    gx_probe_command(opcode, w, n);
}

void gx_reset() {
    ++g_side.reset_count;
    smooth_frame_step();
    // A swap still pending now was never taken up by the frame that ended, so it counts as
    // retired, not applied.
    if (g_side.swap_pending) {
        ++g_side.swaps_retired;
        g_side.swap_pending = false;
    }
    texcache_frame_begin();
    gx_probe_frame_reset();

    GxEngineState& s = gx_state();
    // The three lists are moved out before the state is replaced and put back emptied, so their
    // storage is reused rather than allocated again each frame.
    std::vector<GxVertex> vertices = std::move(s.vertices);
    std::vector<GxSmoothRecord> records = std::move(s.smooth_records);
    std::vector<FrameTriangle> triangles = std::move(s.triangles);
    GxLight lights[4];
    std::memcpy(lights, s.lights, sizeof lights);
    const u32 light_mask = s.light_mask;
    const GxMatrix projection = s.projection;

    s = GxEngineState();
    default_viewport(s);
    vertices.clear();
    records.clear();
    triangles.clear();
    s.vertices = std::move(vertices);
    s.smooth_records = std::move(records);
    s.triangles = std::move(triangles);
    std::memcpy(s.lights, lights, sizeof lights);
    s.light_mask = light_mask;
    // Only the current projection is carried over; its stack slot and level start afresh.
    if (!switches().proj_carry_off) s.projection = projection;
    // Until the next texture command, texgen_source now gives 0 and coordinates pass through
    // unchanged.
    g_side.teximage_param = 0;
    g_side.pltt_base = 0;

    gx_intake_clear();
    // Has to follow the state reset, or the levels of the finished frame would be published.
    publish_stack_levels();
    smoothmotion_frame_start();
}

void gx_set_host_light(int index, float x, float y, float z, u32 rgb555) {
    if (smoothmotion_recorder_on()) {
        u32 words[5] = {static_cast<u32>(index), 0, 0, 0, rgb555};
        // The floats are copied bit for bit into the logged words, so no precision is lost.
        // Logging comes before the range check, so rejected indices are recorded too.
        std::memcpy(&words[1], &x, 4);
        std::memcpy(&words[2], &y, 4);
        std::memcpy(&words[3], &z, 4);
        smoothmotion_log_command(2, 0, 5, words);
    }
    if (index < 0 || index > 3) return;
    GxLight& light = gx_state().lights[index];
    const float length = std::sqrt(x * x + y * y + z * z);
    // (0, 0, -2) becomes (0, 0, -1). A zero vector is left as it is; such a light adds ambient
    // light but no diffuse.
    if (length > 1e-6f) {
        x = x / length;
        y = y / length;
        z = z / length;
    }
    light.direction[0] = x;
    light.direction[1] = y;
    light.direction[2] = z;
    for (int ch = 0; ch < 3; ++ch) light.colour[ch] = channel(rgb555, 5 * ch);
}

void gx_set_light_mask(u32 mask) {
    if (smoothmotion_recorder_on()) smoothmotion_log_command(3, 0, 1, &mask);
    // Takes effect at the next normal command, where it is combined with the polygon's own light
    // bits.
    gx_state().light_mask = mask & 0xF;
}

void gx_swap_consume() {
    // Without a pending swap this does nothing, so a repeated call does not count the same swap
    // twice.
    if (!g_side.swap_pending) return;
    ++g_side.swaps_applied;
    g_side.swap_pending = false;
}

void gx_swap_counts(u32* executed, u32* applied, u32* retired, u32* pending, u32* parameter) {
    if (executed) *executed = g_side.swaps_executed;
    if (applied) *applied = g_side.swaps_applied;
    if (retired) *retired = g_side.swaps_retired;
    if (pending) *pending = g_side.swap_pending ? 1 : 0;
    if (parameter) *parameter = g_side.last_swap_param;
}

// Any pointer may be null. Each matrix is copied whole, row by row, so its destination needs room
// for 16 floats.
void gx_get_matrices(int* mode, float* position, float* projection) {
    const GxEngineState& s = gx_state();
    if (mode) *mode = s.matrix_mode;
    if (position) std::memcpy(position, s.position.m, sizeof s.position.m);
    if (projection) std::memcpy(projection, s.projection.m, sizeof s.projection.m);
}

void gx_get_projection(float* destination) { gx_get_matrices(nullptr, nullptr, destination); }

void gx_get_viewport(int* x, int* y, int* width, int* height, int* changes) {
    const GxEngineState& s = gx_state();
    if (x) *x = s.viewport_x;
    if (y) *y = s.viewport_y;
    if (width) *width = s.viewport_width;
    if (height) *height = s.viewport_height;
    if (changes) *changes = s.viewport_changes;
}

void gx_stack_levels(int* position_level, int* projection_level) {
    const GxEngineState& s = gx_state();
    const int pos = s.position_level, proj = s.projection_level;
    // The stored level can pass 31 through negative pop counts, so readers get it limited to
    // 0..31: a level of 33 is reported as 31.
    if (position_level) *position_level = pos < 0 ? 0 : pos > 31 ? 31 : pos;
    if (projection_level) *projection_level = proj < 0 ? 0 : proj > 1 ? 1 : proj;
}

void gx_matrix_stack_levels(int* position_level, int* projection_level) {
    gx_stack_levels(position_level, projection_level);
}

void gx_command_census(u32* destination, u32* port_writes, u32* fifo_words, u32* last_swap, u32* reset_count,
                       int clear) {
    GxIntakeCounters& intake = gx_intake_counters();
    if (destination) std::memcpy(destination, g_side.op_count, sizeof g_side.op_count);
    if (port_writes) *port_writes = intake.port_writes;
    if (fifo_words) *fifo_words = intake.fifo_words;
    if (last_swap) *last_swap = g_side.last_swap_param;
    if (reset_count) *reset_count = g_side.reset_count;
    // Clearing comes after the copies, so the caller still receives the old totals. The swap and
    // stack counters are not cleared.
    if (clear) {
        std::memset(g_side.op_count, 0, sizeof g_side.op_count);
        intake.port_writes = 0;
        intake.fifo_words = 0;
        g_side.reset_count = 0;
    }
}

void gx_run_counters(std::FILE* out) {
    u64 commands = 0;
    // Commands, resets and intake words are totals since the last census clear, while the swap and
    // stack figures cover the whole run.
    for (u32 n : g_side.op_count) commands += n;
    const GxIntakeCounters& intake = gx_intake_counters();
    u32 stack_ops = 0;
    for (int m = 0; m < 4; ++m) stack_ops += g_side.pushes[m] + g_side.pops[m] + g_side.stores[m] + g_side.restores[m];
    std::fprintf(out,
                 "[gx] run: %llu command(s) executed (%u vertex list(s)), swaps executed %u applied %u retired %u%s, "
                 "%u reset(s), %u stack operation(s) with %u refused, %u port write(s), %u fifo word(s)\n",
                 static_cast<unsigned long long>(commands), g_side.op_count[0x40], g_side.swaps_executed,
                 g_side.swaps_applied, g_side.swaps_retired, g_side.swap_pending ? " (one pending)" : "",
                 g_side.reset_count, stack_ops, g_side.stack_refusals, intake.port_writes, intake.fifo_words);
}

void gx_engine_reload_switches() {
    // The next call to switches() reads the environment again, and the one-time messages may be
    // printed once more.
    g_switches = EngineSwitches{};
    texcache_reload_switches();
}

// The 3D frame as the frame loop drives it: the start of a frame resets the geometry engine (empty
// triangle list, per-frame defaults, flushed textures released), the default light and the light
// mask are set on the engine, and the foot of the frame takes up a pending buffer swap.
void gx_frame_begin() { gx_reset(); }

void gx_default_light(int index, float x, float y, float z, int colour) {
    gx_set_host_light(index, x, y, z, static_cast<u32>(colour) & 0x7FFF);
}

// The flag switches the default light on for every lit vertex: it is the
// engine's light mask (lights and mask survive the per-frame reset).
void gx_enable(int flag) { gx_set_light_mask(static_cast<u32>(flag)); }

void gx_frame_end() { gx_swap_consume(); }
