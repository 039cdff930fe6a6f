// The geometry engine: matrices and their stacks, vertex attributes, lighting,
// vertex formats, viewport, swaps and the per-frame reset.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

// Feeds command words to the geometry engine through cmd() and reads the result straight from
// gx_state(), while the counters come from gx_side() and the gx_* query functions. Running totals
// are compared as differences from values taken earlier in the test, because they do not start at
// a known number. The engine is one shared object: table tests that need a fresh start call
// SetUp() again for the row, and state that a reset keeps, such as the light mask, is put back by
// hand. Matrices hold their translation in row 3, so the expected numbers follow from multiplying
// row vectors.
class GxEngine : public GxTest {};

// The corner element stays 1, as it does under the scale command: k = 2 gives the diagonal 2, 2,
// 2, 1.
GxMatrix scaled_identity(float k) {
    GxMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = i < 3 ? k : 1.0f;
    return m;
}

// Multiplies the current matrix of the selected mode and does not replace it. A test that expects
// exactly k must start from identity, so 0x15 comes first where something else was loaded.
void load_scale(float k) { cmd(0x1B, {fx(k), fx(k), fx(k)}); }

void expect_matrix(const GxMatrix& got, const GxMatrix& want) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(got.m[i][j], want.m[i][j]) << i << "," << j;
}

TEST_F(GxEngine, ProjectionStackHoldsOneMatrix) {
    GxEngineState& s = gx_state();
    const GxEngineSide before = gx_side();
    cmd(0x10, {0});
    load_scale(2);
    cmd(0x11);  // level 1, slot = scale 2
    EXPECT_EQ(s.projection_level, 1);
    // Clears only the current matrix, not the stack slot. The next scale therefore gives 3 and not
    // 6, which keeps it distinct from the saved 2.
    cmd(0x15);
    load_scale(3);
    cmd(0x11);  // refused: the slot keeps scale 2
    EXPECT_EQ(gx_side().stack_refusals - before.stack_refusals, 1u);
    // Loads the slot back. Finding scale 2 instead of 3 shows that the refused push did not
    // overwrite it.
    cmd(0x12, {1});
    EXPECT_EQ(s.projection_level, 0);
    expect_matrix(s.projection, scaled_identity(2));
    cmd(0x15);
    cmd(0x12, {1});  // at level 0: nothing happens, nothing is counted
    expect_matrix(s.projection, scaled_identity(1));
    EXPECT_EQ(gx_side().stack_refusals - before.stack_refusals, 1u);
    // The refused push is included: pushes counts attempts, and stack_refusals counts separately
    // those that did not take effect.
    EXPECT_EQ(gx_side().pushes[0] - before.pushes[0], 2u);
    EXPECT_EQ(gx_side().pops[0] - before.pops[0], 1u) << "the pop at level 0 counts nothing";
}

TEST_F(GxEngine, APopOfAnEmptySingleSlotStackCountsNothing) {
    // The projection stack (mode 0) and the texture stack (mode 3) alike.
    for (u32 mode : {0u, 3u}) {
        const GxEngineSide before = gx_side();
        cmd(0x10, {mode});
        cmd(0x12, {1});
        // 0x3F is a pop count of -1. On a deeper stack it would raise the level, but here at level
        // 0 it is ignored like the plain pop before it.
        cmd(0x12, {0x3F});
        EXPECT_EQ(gx_side().pops[mode], before.pops[mode]) << "mode " << mode;
        EXPECT_EQ(gx_side().stack_refusals, before.stack_refusals) << "mode " << mode;
        // One accepted push and its pop move both counters by exactly one, which shows that they
        // work for this mode and that the zero differences above mean something.
        cmd(0x11);
        cmd(0x12, {1});
        EXPECT_EQ(gx_side().pops[mode], before.pops[mode] + 1) << "mode " << mode;
        EXPECT_EQ(gx_side().pushes[mode], before.pushes[mode] + 1) << "mode " << mode;
    }
    // Mode 1 is also the mode that a reset selects.
    cmd(0x10, {1});
}

TEST_F(GxEngine, PositionStackRefusesThe32ndPush) {
    GxEngineState& s = gx_state();
    const u32 refusals = gx_side().stack_refusals;
    // 31 pushes take the level from 0 to 31, the highest it reaches. The next push is refused and
    // leaves the level where it is.
    for (int i = 0; i < 31; ++i) cmd(0x11);
    EXPECT_EQ(s.position_level, 31);
    EXPECT_EQ(gx_side().stack_refusals, refusals);
    cmd(0x11);
    EXPECT_EQ(s.position_level, 31);
    EXPECT_EQ(gx_side().stack_refusals, refusals + 1);
    int pos = -1, proj = -1;
    gx_stack_levels(&pos, &proj);
    EXPECT_EQ(pos, 31);
    EXPECT_EQ(proj, 0);
}

TEST_F(GxEngine, PopCountsAreSignedSixBitNumbers) {
    GxEngineState& s = gx_state();
    // The new level is the old level minus n, with n the six-bit word read as signed. 0x3E is 62 -
    // 64 = -2, so 2 + 2 = 4; 0x3F is -1, so 30 + 1 = 31. Popping 5 from level 3 would give -2,
    // which is held at 0 and counted as a refusal.
    const struct { int pushes; u32 word; int level; bool loads_slot; int refusals; } table[] = {
        {3, 1, 2, true, 0},       // plain pop
        {3, 2, 1, true, 0},
        {30, 0x3F, 31, false, 0}, // n = -1: level 31, nothing loaded
        {3, 5, 0, true, 1},       // n beyond the level: slot 0, level 0, a refusal
        {2, 0x3E, 4, true, 0},    // n = -2 raises the level and loads that slot
    };
    for (const auto& row : table) {
        // Brings the level back to 0, since each row states its pushes from there.
        SetUp();
        const u32 refusals = gx_side().stack_refusals;
        for (int i = 0; i < 32; ++i) {  // mark every slot with its index
            s.position_stack[i] = scaled_identity(static_cast<float>(i + 100));
            s.vector_stack[i] = scaled_identity(static_cast<float>(i + 200));
        }
        // Raises the level directly, because real pushes would write the current matrix over the
        // marks in the slots.
        for (int i = 0; i < row.pushes; ++i) s.position_level++;
        // 7 matches no mark (100 and up, 200 and up), so afterwards the matrix tells whether a
        // slot was loaded.
        load_scale(7);
        cmd(0x12, {row.word});
        EXPECT_EQ(s.position_level, row.level) << row.word;
        EXPECT_EQ(gx_side().stack_refusals - refusals, static_cast<u32>(row.refusals)) << row.word;
        if (row.loads_slot) {
            // Position and vector matrices share one level and are loaded together: level 2 gives
            // 102 and 202.
            EXPECT_FLOAT_EQ(s.position.m[0][0], static_cast<float>(row.level + 100)) << row.word;
            EXPECT_FLOAT_EQ(s.vector.m[0][0], static_cast<float>(row.level + 200)) << row.word;
        } else {
            EXPECT_FLOAT_EQ(s.position.m[0][0], 7.0f) << row.word;
        }
    }
}

TEST_F(GxEngine, StoreAndRestoreReachSlot31) {
    GxEngineState& s = gx_state();
    const GxEngineSide before = gx_side();
    // Mode 2 makes the translation reach the vector matrix as well, so both halves of the slot can
    // be checked.
    cmd(0x10, {2});
    cmd(0x1C, {fx(1), fx(2), fx(3)});
    cmd(0x13, {31});
    // Wipes both current matrices, so the translation seen below can only have come from slot 31.
    cmd(0x15);
    cmd(0x14, {0x3F});  // slot index is the low five bits
    EXPECT_FLOAT_EQ(s.position.m[3][2], 3.0f);
    EXPECT_FLOAT_EQ(s.vector.m[3][1], 2.0f);
    // Store and restore name their slot directly and leave the stack level alone.
    EXPECT_EQ(s.position_level, 0);
    EXPECT_EQ(gx_side().stores[2] - before.stores[2], 1u);
    EXPECT_EQ(gx_side().restores[2] - before.restores[2], 1u);
}

TEST_F(GxEngine, MultiplicationsPremultiplyTheCurrentMatrix) {
    GxEngineState& s = gx_state();
    // Translate then scale: S x T keeps the translation as it was.
    cmd(0x1C, {fx(1), fx(2), fx(3)});
    // The operand goes on the left. Row 3 of a scale is (0, 0, 0, 1), so row 3 of the product is
    // the old translation, unscaled.
    load_scale(2);
    EXPECT_FLOAT_EQ(s.position.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(s.position.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(s.position.m[3][2], 3.0f);
    // Scale then translate: T x S scales the translation.
    cmd(0x15);
    // Now the translation is the left operand: (1, 2, 3, 1) times the diagonal 2, 2, 2, 1 gives
    // (2, 4, 6, 1).
    load_scale(2);
    cmd(0x1C, {fx(1), fx(2), fx(3)});
    EXPECT_FLOAT_EQ(s.position.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(s.position.m[3][2], 6.0f);
    // 4x4 multiplication by a swap of x and y.
    cmd(0x15);
    cmd(0x1C, {fx(1), fx(2), fx(3)});
    // The words fill the matrix row by row. Row 0 is (0, 1, 0, 0) and so picks row 1 of the
    // current matrix, while the last row keeps the translation.
    cmd(0x18, {0, fx(1), 0, 0, fx(1), 0, 0, 0, 0, 0, fx(1), 0, 0, 0, 0, fx(1)});
    EXPECT_FLOAT_EQ(s.position.m[0][1], 1.0f);
    EXPECT_FLOAT_EQ(s.position.m[0][0], 0.0f);
    EXPECT_FLOAT_EQ(s.position.m[3][0], 1.0f);
    // 3x3 multiplication keeps row 3 and column 3.
    cmd(0x1A, {fx(2), 0, 0, 0, fx(2), 0, 0, 0, fx(2)});
    EXPECT_FLOAT_EQ(s.position.m[0][1], 2.0f);
    EXPECT_FLOAT_EQ(s.position.m[3][2], 3.0f);
    EXPECT_FLOAT_EQ(s.position.m[3][3], 1.0f);
}

TEST_F(GxEngine, ModeDecidesWhichMatricesChange) {
    GxEngineState& s = gx_state();
    cmd(0x10, {2});
    load_scale(2);
    EXPECT_FLOAT_EQ(s.position.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(s.vector.m[0][0], 1.0f);  // scale leaves the vector matrix alone
    cmd(0x1C, {fx(1), 0, 0});  // translation changes both (through the scale for position)
    // The new offset passes through the scale already in place: 1 x 2 = 2. The vector matrix has
    // no scale and takes it as 1.
    EXPECT_FLOAT_EQ(s.position.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(s.vector.m[3][0], 1.0f);
    cmd(0x10, {1});
    cmd(0x1C, {fx(1), 0, 0});  // position only
    // 1 x 2 is added to the 2 already there, while in mode 1 the vector matrix stays at 1.
    EXPECT_FLOAT_EQ(s.position.m[3][0], 4.0f);
    EXPECT_FLOAT_EQ(s.vector.m[3][0], 1.0f);
    cmd(0x10, {3});
    load_scale(4);
    EXPECT_FLOAT_EQ(s.texture.m[1][1], 4.0f);
    cmd(0x11);
    EXPECT_EQ(s.texture_level, 1);
    EXPECT_EQ(s.position_level, 0);
    cmd(0x10, {0x10 | 1});  // only the low two bits count
    EXPECT_EQ(s.matrix_mode, 1);
}

TEST_F(GxEngine, TextureStackSwitchMovesMode3ToThePositionStack) {
    ScopedSwitch off("VORNAX_MTX_TEXSTACK", "0");
    GxEngineState& s = gx_state();
    // One capture spans both pushes, so the exact comparison below also shows that the notice is
    // printed once and not for each push.
    testing::internal::CaptureStderr();
    cmd(0x10, {3});
    cmd(0x11);
    cmd(0x11);
    const std::string err = testing::internal::GetCapturedStderr();
    // Two accepted pushes: the single-slot texture stack would have refused the second.
    EXPECT_EQ(s.position_level, 2);
    EXPECT_EQ(s.texture_level, 0);
    EXPECT_EQ(err, "  [gx] VORNAX_MTX_TEXSTACK=0: mode-3 matrix brackets move the POSITION stack pointer again\n");
}

TEST_F(GxEngine, ColourWidensFiveBitChannels) {
    // Red sits in the low five bits and the result is 0xAARRGGBB. A channel c widens to c << 3 | c
    // >> 2: 16 gives 128 + 4 = 0x84, 1 gives 8, and 31 gives 255. Bit 15 has no effect, so 0xFFFF
    // equals 0x7FFF.
    const struct { u32 word; u32 colour; } table[] = {
        {0x7FFF, 0xFFFFFFFF}, {0x0010, 0xFF840000}, {0x0000, 0xFF000000}, {0xFFFF, 0xFFFFFFFF},
        {0x03E0, 0xFF00FF00}, {0x0421, 0xFF080808},
    };
    for (const auto& row : table) {
        cmd(0x20, {row.word});
        EXPECT_EQ(gx_state().vertex_colour, row.colour) << std::hex << row.word;
        // A colour given directly marks the vertex as unlit.
        EXPECT_FALSE(gx_state().lit);
    }
}

TEST_F(GxEngine, TexcoordFollowsTheCoordinateSource) {
    GxEngineState& s = gx_state();
    // Coordinates are in sixteenths: 16 / 16 = 1 and -24 / 16 = -1.5.
    cmd(0x22, {lo_hi(16, -24)});
    EXPECT_FLOAT_EQ(s.s, 1.0f);
    EXPECT_FLOAT_EQ(s.t, -1.5f);
    // Source 1: the texture matrix transforms (s, t) with its translation / 16.
    cmd(0x10, {3});
    load_scale(2);
    // Applied through the scale, this leaves (32, 64) in row 3 of the texture matrix.
    cmd(0x1C, {fx(16), fx(32), 0});
    cmd(0x2A, {1u << 30});  // format 0: nothing to bind
    cmd(0x22, {lo_hi(16, 32)});
    // s0 and t0 keep the coordinates as given, while s and t hold the transformed ones: s = 2 + 32
    // / 16 = 4 and t = 4 + 64 / 16 = 8.
    EXPECT_FLOAT_EQ(s.s0, 1.0f);
    EXPECT_FLOAT_EQ(s.t0, 2.0f);
    EXPECT_FLOAT_EQ(s.s, 1.0f * 2 + 2.0f * 0 + (0 + 32.0f) / 16);
    EXPECT_FLOAT_EQ(s.t, 2.0f * 2 + (0 + 64.0f) / 16);
    // Source 2: the normal moves the coordinates.
    cmd(0x10, {3});
    cmd(0x15);
    cmd(0x2A, {2u << 30});
    cmd(0x22, {lo_hi(16, 16)});
    cmd(0x21, {ten(256, 0, 0)});  // n = (0.5, 0, 0)
    // The normal's contribution is divided by 16 and added to the given coordinate: 0.5 / 16 + 1 =
    // 1.03125. With n.y at 0, t stays 1.
    EXPECT_FLOAT_EQ(s.s, 0.5f / 16 + 1.0f);
    EXPECT_FLOAT_EQ(s.t, 1.0f);
}

// One lighting setup and the colour expected from it. The top two bits of light_vector and
// light_colour select the light; attr and mask are two separate ways to switch it on.
struct LightCase {
    const char* name;
    u32 dif_amb, spe_emi, attr, mask;
    u32 light_vector, light_colour;
    u32 normal;
    u32 colour;
};

TEST_F(GxEngine, NormalLightsTheVertexColour) {
    const u32 z_minus_one = ten(0, 0, -512);
    // 511 is the largest positive ten-bit value, 511 / 512. As a normal it is normalised to
    // exactly 1, so a facing light gives full brightness.
    const u32 z_plus = ten(0, 0, 511);
    // Light counts when its vector opposes the normal. In the first row no light is on, so only
    // the emission 0x401F remains: red 31 and blue 16, which widen to FF and 84.
    const LightCase table[] = {
        {"lights off: emission only", 0x7FFF7FFF, 0x401F0000, 0, 0, z_minus_one, 0x7FFF, z_plus, 0xFFFF0084},
        {"facing light, diffuse 1", 0x00007FFF, 0, 1, 0, z_minus_one, 0x7FFF, z_plus, 0xFFFFFFFF},
        {"diffuse and ambient saturate", 0x7FFF7FFF, 0, 1, 0, z_minus_one, 0x7FFF, z_plus, 0xFFFFFFFF},
        {"facing away: ambient only", 0x001F7FFF, 0, 1, 0, z_plus, 0x7FFF, z_plus, 0xFFFF0000},
        {"light colour scales", 0x00007FFF, 0, 1, 0, z_minus_one, 0x0010, z_plus, 0xFF840000},
        {"mask switches the light on", 0x00007FFF, 0, 0, 1, z_minus_one, 0x7FFF, z_plus, 0xFFFFFFFF},
        {"light 1 only, its bit off", 0x00007FFF, 0, 1, 0, z_minus_one | 1u << 30, 0x7FFF | 1u << 30, z_plus,
         0xFF000000},
        {"zero normal faces +z", 0x00007FFF, 0, 1, 0, z_minus_one, 0x7FFF, 0, 0xFFFFFFFF},
    };
    for (const auto& row : table) {
        SetUp();
        // Lights survive the reset, so a row that wrote light 0 or light 1 would otherwise affect
        // the next one.
        gx_state().lights[0] = GxLight{};
        gx_state().lights[1] = GxLight{};
        cmd(0x30, {row.dif_amb});
        cmd(0x31, {row.spe_emi});
        cmd(0x29, {row.attr | 0x80});
        gx_set_light_mask(row.mask);
        cmd(0x32, {row.light_vector});
        cmd(0x33, {row.light_colour});
        // The normal must come last: its arrival computes the colour from the material,
        // attributes, mask and lights as they stand at that moment.
        cmd(0x21, {row.normal});
        EXPECT_EQ(gx_state().vertex_colour, row.colour) << row.name;
        EXPECT_TRUE(gx_state().lit) << row.name;
    }
    // The mask outlives a reset, so leaving a bit set would light vertices in later tests.
    gx_set_light_mask(0);
}

TEST_F(GxEngine, NormalIsTurnedByTheVectorMatrixAndNormalised) {
    GxEngineState& s = gx_state();
    // Normals go through the vector matrix, which mode 2 changes together with the position
    // matrix.
    cmd(0x10, {2});
    cmd(0x1A, {0, fx(2), 0, fx(-2), 0, 0, 0, 0, fx(2)});  // x -> 2y, y -> -2x
    // 256 / 512 = 0.5 along x, which the matrix turns into 0.5 x 2 = 1 along y.
    cmd(0x21, {ten(256, 0, 0)});
    EXPECT_NEAR(s.eye_normal[0], 0.0f, 1e-6);
    EXPECT_NEAR(s.eye_normal[1], 1.0f, 1e-6);
    EXPECT_NEAR(s.eye_normal[2], 0.0f, 1e-6);
    // A zero normal has no length to divide by, so the engine falls back to +z.
    cmd(0x21, {0});
    EXPECT_FLOAT_EQ(s.eye_normal[2], 1.0f);
}

TEST_F(GxEngine, MaterialAndLightWords) {
    GxEngineState& s = gx_state();
    // Bit 15 also copies the diffuse colour into the vertex colour, which then counts as given
    // directly and not as lit.
    cmd(0x30, {0x8000 | 0x001F | (0x03E0u << 16)});  // diffuse red, ambient green, set the colour
    EXPECT_FLOAT_EQ(s.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(s.diffuse[1], 0.0f);
    EXPECT_FLOAT_EQ(s.ambient[1], 1.0f);
    EXPECT_EQ(s.vertex_colour, 0xFFFF0000u);
    EXPECT_FALSE(s.lit);
    // The top two bits select light 3, and the ten-bit parts are divided by 512: -512 gives -1 and
    // 256 gives 0.5.
    cmd(0x32, {ten(-512, 256, 100) | 3u << 30});
    EXPECT_FLOAT_EQ(s.lights[3].direction[0], -1.0f);
    EXPECT_FLOAT_EQ(s.lights[3].direction[1], 0.5f);  // kept as given, not normalised
    EXPECT_FLOAT_EQ(s.lights[3].direction[2], 100.0f / 512);
    cmd(0x33, {0x7C00 | 2u << 30});
    EXPECT_FLOAT_EQ(s.lights[2].colour[2], 1.0f);
    EXPECT_FLOAT_EQ(s.lights[2].colour[0], 0.0f);
    gx_set_host_light(0, -0.4f, -0.6f, -0.7f, 0x7FFF);
    const float* d = s.lights[0].direction;
    // Unlike a light set by command, a host light is brought to unit length. The y to x ratio of
    // -0.6 / -0.4 = 1.5 shows that its direction is kept.
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-6);
    EXPECT_NEAR(d[1] / d[0], 1.5, 1e-5);
    // Only indices 0 to 3 name a light, so light 0 must still hold the direction set above.
    gx_set_host_light(4, 1, 0, 0, 0);  // ignored
    EXPECT_NEAR(s.lights[0].direction[1] / s.lights[0].direction[0], 1.5, 1e-5);
}

TEST_F(GxEngine, VertexFormatsSetTheLastVertex) {
    GxEngineState& s = gx_state();
    // The row order matters, because short formats keep the axes they lack from the vertex before:
    // VTX_XZ still has y = 5 from VTX_XY. VTX_10 parts are multiplied by 64, so -512 becomes
    // -32768. VTX_DIFF adds raw steps, 9 + 511 = 520, and wraps at 16 bits, 32767 + 1 = -32768.
    const struct { const char* name; u32 opcode; u32 w0, w1; s16 x, y, z; } table[] = {
        {"VTX_16", 0x23, lo_hi(0x1000, -1), 0x2000, 0x1000, -1, 0x2000},
        {"VTX_10", 0x24, ten(-1, 1, -512), 0, -64, 64, -32768},
        {"VTX_XY", 0x25, lo_hi(4, 5), 0, 4, 5, -32768},
        {"VTX_XZ", 0x26, lo_hi(6, 7), 0, 6, 5, 7},
        {"VTX_YZ", 0x27, lo_hi(8, 9), 0, 6, 8, 9},
        {"VTX_DIFF", 0x28, ten(1, -1, 511), 0, 7, 7, 520},
        {"VTX_16 edge", 0x23, lo_hi(32767, 0), 0x8000, 32767, 0, -32768},
        {"VTX_DIFF wraps", 0x28, ten(1, -1, -1), 0, -32768, -1, 32767},
    };
    for (const auto& row : table) {
        const u32 words[2] = {row.w0, row.w1};
        // The parameter count comes from the opcode, so w1 counts only for the two-word VTX_16.
        gx_geometry_command(row.opcode, words, gx_param_count(row.opcode));
        EXPECT_EQ(s.last_x, row.x) << row.name;
        EXPECT_EQ(s.last_y, row.y) << row.name;
        EXPECT_EQ(s.last_z, row.z) << row.name;
    }
    EXPECT_TRUE(s.vertices.empty());  // no list open: nothing appended
    EXPECT_TRUE(s.triangles.empty());
}

TEST_F(GxEngine, VerticesAreTransformedIntoClipSpace) {
    GxEngineState& s = gx_state();
    cmd(0x1C, {fx(1), fx(2), fx(3)});
    cmd(0x22, {lo_hi(32, 48)});
    cmd(0x20, {0x001F});
    cmd(0x40, {0});
    // The translation gives (0.5 + 1, 0.25 + 2, -1 + 3) = (1.5, 2.25, 2).
    vtx(0.5, 0.25, -1);
    ASSERT_EQ(s.vertices.size(), 1u);
    const GxVertex& v = s.vertices[0];
    EXPECT_FLOAT_EQ(v.ex, 1.5f);
    EXPECT_FLOAT_EQ(v.ey, 2.25f);
    EXPECT_FLOAT_EQ(v.ez, 2.0f);
    EXPECT_FLOAT_EQ(v.ew, 1.0f);
    EXPECT_FLOAT_EQ(v.x, 1.5f);  // identity projection: orthographic, no aspect factor
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    EXPECT_FLOAT_EQ(v.s, 2.0f);
    EXPECT_FLOAT_EQ(v.t, 3.0f);
    EXPECT_EQ(v.colour, 0xFFFF0000u);
    EXPECT_EQ(v.nx, 0.0f);  // unlit: no normal
    // A perspective projection widens clip x by the picture's aspect against 4:3.
    cmd(0x10, {0});
    // The -1 at the end of row 2 makes clip w equal to -z, here -2. The zero in the last corner
    // sets this matrix apart from the orthographic identity.
    cmd(0x16, {fx(1), 0, 0, 0, 0, fx(1), 0, 0, 0, 0, fx(1), fx(-1), 0, 0, 0, 0});
    cmd(0x10, {1});
    // A normal marks what follows as lit, so the next vertex carries an eye normal where the first
    // had none.
    cmd(0x21, {ten(0, 0, 511)});
    vtx(0.5, 0.25, -1);
    const GxVertex& p = s.vertices[1];
    // The factor is 1 for a 4:3 picture and 0.75 for a 16:9 one.
    const float factor = static_cast<float>(ppu_3d_height()) / static_cast<float>(ppu_3d_width()) * 4.0f / 3.0f;
    EXPECT_FLOAT_EQ(p.x, 1.5f * factor);
    EXPECT_FLOAT_EQ(p.w, -2.0f);
    EXPECT_FLOAT_EQ(p.nz, 1.0f);
}

TEST_F(GxEngine, ViewportScalesConsolePixelsToThePicture) {
    const int W = ppu_3d_width(), H = ppu_3d_height(), X0 = ppu_3d_left();
    int x, y, w, h, changes;
    gx_get_viewport(&x, &y, &w, &h, &changes);
    EXPECT_EQ(x, X0);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_EQ(changes, 0);
    // From the lowest byte up the word holds x1, y1, x2 and y2: 0, 0, 255 and 191, the full
    // console screen.
    cmd(0x60, {0xBFFF0000});
    gx_get_viewport(&x, &y, &w, &h, &changes);
    EXPECT_EQ(x, X0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_EQ(changes, 1);
    cmd(0x60, {0x5F000A40});  // x1 64, y1 10, x2 0, y2 95
    cmd(0x60, {0x5F400A40});  // x2 = 64
    gx_get_viewport(&x, &y, &w, &h, &changes);
    EXPECT_EQ(x, 64 * W / 256 + X0);
    EXPECT_EQ(y, 10 * H / 192);
    // Both edges are included, so the width is 64 - 64 + 1 = 1 console pixel and the height is 95
    // - 10 + 1 = 86. At W = 512 that one pixel becomes 2.
    EXPECT_EQ(w, W * 1 / 256);
    EXPECT_EQ(h, H * 86 / 192);
    // Each viewport command counts as a change, including the one with x2 below x1.
    EXPECT_EQ(changes, 3);
}

TEST_F(GxEngine, SwapsArePendingUntilConsumedOrRetired) {
    u32 executed, applied, retired, pending, parameter;
    gx_swap_counts(&executed, &applied, &retired, &pending, &parameter);
    cmd(0x50, {3});
    u32 e2, a2, r2, p2, param2;
    gx_swap_counts(&e2, &a2, &r2, &p2, &param2);
    EXPECT_EQ(e2, executed + 1);
    EXPECT_EQ(p2, 1u);
    EXPECT_EQ(param2, 3u);
    gx_swap_consume();
    // With nothing pending any more, the second call must not count another applied swap.
    gx_swap_consume();
    gx_swap_counts(&e2, &a2, &r2, &p2, nullptr);
    EXPECT_EQ(a2, applied + 1);
    EXPECT_EQ(p2, 0u);
    cmd(0x50, {1});
    // A swap still pending at the reset is counted as retired, not applied, and is dropped.
    gx_reset();
    gx_swap_counts(&e2, &a2, &r2, &p2, nullptr);
    EXPECT_EQ(r2, retired + 1);
    EXPECT_EQ(p2, 0u);
}

TEST_F(GxEngine, ResetRestoresDefaultsButKeepsLightsAndProjection) {
    GxEngineState& s = gx_state();
    cmd(0x10, {0});
    load_scale(2);
    cmd(0x10, {2});
    cmd(0x1C, {fx(1), 0, 0});
    cmd(0x11);
    cmd(0x20, {0});
    cmd(0x29, {0x1F1F00C3});
    cmd(0x30, {0});
    cmd(0x31, {0x7FFF0000});
    cmd(0x33, {0x7FFF});
    cmd(0x40, {2});
    vtx(0, 0, 0);
    cmd(0x60, {0x10101010});
    gx_set_light_mask(5);
    // Set by hand to show that the reset also clears this value, which lives outside the engine
    // state.
    gx_side().teximage_param = 0x12345678;

    gx_reset();
    EXPECT_EQ(s.matrix_mode, 1);
    expect_matrix(s.position, scaled_identity(1));
    expect_matrix(s.vector, scaled_identity(1));
    expect_matrix(s.projection, scaled_identity(2));  // carried over
    EXPECT_EQ(s.position_level, 0);
    EXPECT_EQ(s.vertex_colour, 0xFFFFFFFFu);
    EXPECT_EQ(s.polygon_attr, 0x80u);
    EXPECT_EQ(s.primitive, -1);
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_EQ(s.tex_pixels, nullptr);
    EXPECT_EQ(s.tex_wrap, 3);
    EXPECT_EQ(s.tex_scale, 1);
    EXPECT_EQ(s.viewport_width, ppu_3d_width());
    EXPECT_EQ(s.viewport_changes, 0);
    EXPECT_FLOAT_EQ(s.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(s.emission[0], 0.0f);
    EXPECT_FLOAT_EQ(s.lights[0].colour[0], 1.0f);  // lights survive
    EXPECT_EQ(s.light_mask, 5u);
    EXPECT_EQ(gx_side().teximage_param, 0u);
    // The reset has just been shown to keep the mask, so it is cleared here for the tests that
    // follow.
    gx_set_light_mask(0);

    ScopedSwitch off("VORNAX_PROJ_CARRY_OFF", "1");
    // The reset went back to mode 1, so the projection has to be selected again before it is
    // scaled.
    cmd(0x10, {0});
    load_scale(2);
    gx_reset();
    expect_matrix(s.projection, scaled_identity(1));
}

TEST_F(GxEngine, CensusCountsAndClears) {
    cmd(0x15);
    cmd(0x15);
    // One packed word holds four opcodes: 0x11 in the low byte and three zero bytes, which are
    // counted as opcode 0. It is the only FIFO word, since cmd() does not add to that count.
    gx_write_fifo(0x11);
    u32 counts[256];
    // Starting at 9 lets the zeros checked below prove that the call really wrote them.
    u32 ports = 9, words = 9, swap = 9, resets = 9;
    // The final 1 clears the census after it is reported, so the next call reads zeros.
    gx_command_census(counts, &ports, &words, &swap, &resets, 1);
    EXPECT_EQ(counts[0x15], 2u);
    EXPECT_EQ(counts[0x11], 1u);
    EXPECT_EQ(counts[0x00], 3u);
    EXPECT_EQ(words, 1u);
    EXPECT_EQ(ports, 0u);
    gx_command_census(counts, &ports, &words, nullptr, &resets, 0);
    EXPECT_EQ(counts[0x15], 0u);
    EXPECT_EQ(words, 0u);
    EXPECT_EQ(resets, 0u);
}

TEST_F(GxEngine, TheRunCountersCountCommandsSwapsAndResets) {
    // Null outputs are accepted. This call only clears the census, so that the run line can be
    // expected to show exact command and reset counts.
    gx_command_census(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    u32 executed, applied, retired, pending;
    // The swap totals are not cleared by the census, hence the starting values.
    gx_swap_counts(&executed, &applied, &retired, &pending, nullptr);
    cmd(0x15);
    cmd(0x40, {0});
    cmd(0x50, {0});
    gx_swap_consume();
    gx_reset();
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    gx_run_counters(out);
    // The stream must be closed before text and size are read, since only a flush or close updates
    // them. The buffer then belongs to the caller and is freed below.
    std::fclose(out);
    const std::string line(text, size);
    std::free(text);
    char want[200];
    // The three commands are 0x15, 0x40 and 0x50, with 0x40 as the one vertex list. The swap was
    // consumed before the reset, so retired stays as it was.
    std::snprintf(want, sizeof want, "[gx] run: 3 command(s) executed (1 vertex list(s)), swaps executed %u applied %u retired %u, 1 reset(s),",
                  executed + 1, applied + 1, retired);
    // Finding want at position 0 is a prefix test, so whatever follows the last comma may vary.
    EXPECT_EQ(line.rfind(want, 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');
}

}  // namespace
