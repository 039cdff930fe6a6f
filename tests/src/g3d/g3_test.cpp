// The 3D set-up and model-draw helpers as the words they write: every store to
// the geometry ports and 3D registers is recorded here in place of the 3D
// engine, the display-list sends are seen through the geometry-FIFO handler of
// the DMA-style copy, the DMA requests are recorded in place of the register
// layer's channels, and the camera's fields come from a record of this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "hal/boot/boot_services.h"
#include "hal/boot/cartridge_main.h"
#include "hal/display/display_services.h"
#include "hosting/seats/course_cast_entries.h"
#include "qvo/io/io.h"
#include "render/gx/gx_intake.h"
#include "src/camera/camera.h"
#include "src/camera/camera_helpers.h"
#include "src/g3d/g3.h"
#include "src/framework/actor_services.h"
#include "src/g3d/model_draw.h"
#include "src/g3d/primitive_draw.h"
#include "src/models/model.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

// The glyph shapes are drawn by the actors' shape drawer: noted here, with
// the glyph's x and image index at the time of the draw, on the way to it.
struct GlyphDraw {
    const GlyphShape* shape;
    fx32 x;
    u16 image;
    u32 alpha;
    bool operator==(const GlyphDraw&) const = default;
};
std::vector<GlyphDraw> g_glyph_draws;
extern "C" void REAL_G3_DrawShapeGlyph(GlyphObject*, GlyphShape*, u32, u32,
                                                                              u32, void*);
extern "C" void WRAP_G3_DrawShapeGlyph(GlyphObject* object, GlyphShape* shape,
                                                                              u32 polygon_id, u32 alpha, u32 flags,
                                                                              void* out) {
    g_glyph_draws.push_back({shape, shape->x, shape->image, alpha});
    REAL_G3_DrawShapeGlyph(object, shape, polygon_id, alpha, flags, out);
}
// Digit d is 4 + d wide, under the glyph widths' key.
namespace {
struct GlyphWidths {
    u8 widths[150] = {};
    TestGameData data;
    GlyphWidths() {
        for (u32 d = 0; d < 10; ++d) widths[kDigitWidthBase + d] = u8(4 + d);
        data.bind("g3d.glyph_widths", widths);
    }
} g_glyph_widths;
}  // namespace

namespace {

// The camera the screen projection reads, a block of the game's own Camera
// layout: its field of view and view matrix.
alignas(8) u8 g_camera_bytes[sizeof(Camera)];
Camera& camera() { return *reinterpret_cast<Camera*>(g_camera_bytes); }
void camera_reset() {
    std::memset(g_camera_bytes, 0, sizeof g_camera_bytes);
    camera().mFov = 0x0E39;
}

}  // namespace

namespace {

using namespace g3reg;
using Write = std::pair<u32, u32>;

std::vector<Write>& writes() {
    static std::vector<Write> w;
    return w;
}
void record(u32 address, u64 value, unsigned) { writes().push_back({address, u32(value)}); }

class G3Writes : public testing::Test {
protected:
    // Once for the program: the suites that derive from this one share the hooks.
    static void SetUpTestSuite() {
        static bool hooked = false;
        if (hooked) return;
        ASSERT_TRUE(io_init());
        ASSERT_TRUE(io_hook_register(0x04000330, 0x04000600, nullptr, record));
        ASSERT_TRUE(io_hook_register(0x04000060, 0x04000064, nullptr, record));
        hooked = true;
    }
    void SetUp() override { writes().clear(); }
    // The words written to one address, in order.
    std::vector<u32> to(u32 address) const {
        std::vector<u32> out;
        for (const Write& w : writes())
            if (w.first == address) out.push_back(w.second);
        return out;
    }
};

TEST_F(G3Writes, ThePerspectiveMatrixOfTheDefaultState) {
    fx32 out[16];
    for (fx32& w : out) w = 0x55555555;
    G3::Perspective(1401, 3849, 5461, 4096, 4096000, 4096, true, out);
    const fx32 g = FxDiv(3849, 1401);
    EXPECT_EQ(g, 11253);
    const fx32 h = FxDiv(g, 5461);
    ASSERT_EQ(to(MTX_MODE), std::vector<u32>{0});
    const std::vector<u32> m = to(MTX_LOAD_4x4);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(s32(m[0]), h);
    EXPECT_EQ(s32(m[5]), g);
    EXPECT_EQ(s32(m[11]), -4096) << "row 2, column 3";
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[size_t(i)], 0u) << "word " << i;
    // Against the projection's own formulas, in floating point.
    const double n = 1.0, f = 1000.0;
    EXPECT_NEAR(s32(m[10]), (n + f) / (n - f) * 4096, 1.0);
    EXPECT_NEAR(s32(m[14]), 2 * n * f / (n - f) * 4096, 1.0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(u32(out[i]), m[size_t(i)]) << "the copy, word " << i;
    // Without load nothing is written.
    writes().clear();
    G3::Perspective(1401, 3849, 5461, 4096, 4096000, 8192, false, out);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(out[5], 2 * g) << "scaleW doubles the cotangent";
    EXPECT_EQ(out[11], -8192);
}

// A draw that loads its own position matrix puts the last loaded projection
// back first, then leaves the engine in position mode for its load.
TEST_F(G3Writes, TheProjectionSetUpLoadsTheLastProjectionAgainThenPositionMode) {
    G3::Perspective(1401, 3849, 5461, 4096, 4096000, 4096, true, nullptr);
    const std::vector<u32> loaded = to(MTX_LOAD_4x4);
    ASSERT_EQ(loaded.size(), 16u);
    G3::Perspective(1401, 3849, 5461, 4096, 4096000, 8192, false, nullptr);  // not loaded: not current
    writes().clear();
    g3_load_projection_setup();
    EXPECT_EQ(to(MTX_LOAD_4x4), loaded);
    EXPECT_EQ(to(MTX_MODE), (std::vector<u32>{0, 1}));
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back(), Write(MTX_MODE, 1u)) << "the position load that follows goes to the position matrix";
}

TEST_F(G3Writes, TheDefaultStateEndsWithViewportProjectionStoreAndSwap) {
    G3::InitDefaultState(31);
    EXPECT_EQ(to(VIEWPORT), std::vector<u32>{0xBFFF0000u});
    EXPECT_EQ(to(SWAP_BUFFERS), std::vector<u32>{3});
    EXPECT_EQ(to(MTX_STORE), std::vector<u32>{0});
    EXPECT_EQ(to(CLEAR_COLOR), std::vector<u32>{(31u | 63u << 8) << 16});
    EXPECT_EQ(to(CLEAR_DEPTH), std::vector<u32>{0x7FFF});
    EXPECT_EQ(to(SHININESS).size(), 32u);
    const u32 disp = u32(io_read(DISP3DCNT, 2));
    EXPECT_EQ(disp & 0x3E, 0x18u) << "toon shading, no alpha test, alpha blending, anti-aliasing, no edge marking";
    // The last words: the projection's 16, its store, then the swap.
    const std::vector<Write>& w = writes();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 1].first, SWAP_BUFFERS);
    EXPECT_EQ(w[w.size() - 2].first, MTX_STORE);
}

// The game boot's 3D defaults are the default state with the clear colour's
// alpha 0.
TEST_F(G3Writes, TheBootsDefaultStateClearsTransparent) {
    g3_default_state();
    EXPECT_EQ(to(VIEWPORT), std::vector<u32>{0xBFFF0000u});
    EXPECT_EQ(to(SWAP_BUFFERS), std::vector<u32>{3});
    EXPECT_EQ(to(CLEAR_COLOR), std::vector<u32>{63u << 24}) << "alpha 0, polygon id 63";
    EXPECT_EQ(to(CLEAR_DEPTH), std::vector<u32>{0x7FFF});
}

// The display control's three switches land in their bits and leave the
// others (edge marking, fog, the write-one acknowledge bits) alone; the swap
// mode goes out with the swap command.
TEST_F(G3Writes, TheDisplayControlSetsItsBitsAndSendsTheSwapMode) {
    struct Row {
        bool aa, blend, toon;
        u32 mode;
        u32 bits;  // bits 1, 3 and 4 afterwards
    };
    const Row rows[] = {{true, true, true, 2, 0x18}, {false, false, false, 1, 0x02}, {true, false, true, 3, 0x10},
                        {false, true, false, 0, 0x0A}, {true, true, true, 6, 0x18}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        writes().clear();
        io_write(DISP3DCNT, 0x00A5, 2);  // edge marking, fog and bits 0, 2, 7 set
        G3::SetDisplayControl(r.aa, r.blend, r.toon, r.mode);
        const u32 disp = u32(io_read(DISP3DCNT, 2));
        EXPECT_EQ(disp & 0x1A, r.bits);
        EXPECT_EQ(disp & ~0x1Au & 0xFFFF, 0x00A5u & ~0x1Au);
        EXPECT_EQ(to(SWAP_BUFFERS), std::vector<u32>{r.mode & 3});
    }
}

std::vector<u32>& chunks() {
    static std::vector<u32> c;
    return c;
}

TEST_F(G3Writes, DisplayListsGoInChunksOfAtMost472Bytes) {
    gx_register_gxfifo_handler([](u32, const void*, void*, u32 control) { chunks().push_back(control); });
    const u32 ie = u32(io_read(0x04000210, 4));
    io_write(0x04000210, ie | (1u << 21), 4);
    static u32 list[250] = {};
    chunks().clear();
    G3::SendDisplayList(3, list, 1000);
    ASSERT_EQ(chunks().size(), 3u);
    EXPECT_EQ(chunks()[0], 118u | 0x84400000u);
    EXPECT_EQ(chunks()[1], 118u | 0x84400000u);
    EXPECT_EQ(chunks()[2], 14u | 0x84400000u);
    chunks().clear();
    G3::SendDisplayList(3, list, 0);
    EXPECT_TRUE(chunks().empty());
    io_write(0x04000210, ie, 4);
    gx_register_gxfifo_handler(nullptr);
}

TEST_F(G3Writes, AMaterialWithoutATextureTransformWritesItsFiveWords) {
    static MaterialRecord materials[1] = {};
    MaterialRecord& m = materials[0];
    m.polygon_attr = 0x001F00C0;
    m.dif_amb = 0x80007FFF;
    m.spe_emi = 0x1234;
    m.pltt_base = 0x20;
    for (u32 mode : {0u, 3u}) {
        m.teximage_param = mode << 30 | 0x1C000040;
        static ModelData data{};
        data.materials = materials;
        writes().clear();
        G3::SetMaterial(&data, 0);
        const std::vector<Write> want = {{POLYGON_ATTR, m.polygon_attr},
                                         {DIF_AMB, m.dif_amb},
                                         {SPE_EMI, m.spe_emi},
                                         {PLTT_BASE, m.pltt_base},
                                         {TEXIMAGE_PARAM, m.teximage_param}};
        EXPECT_EQ(writes(), want) << "mode " << mode;
    }
}

TEST_F(G3Writes, StripsOfNoneAndOnePoint) {
    G3::DrawStrip(0, nullptr, 4096, 4096);
    EXPECT_EQ(writes(), (std::vector<Write>{{BEGIN_VTXS, 3}, {END_VTXS, 0}}));
    writes().clear();
    static const Vec3 point{0x1000, 0x2000, 0x3000};
    G3::DrawStrip(1, &point, 0x100, 4096);
    const u32 w = 0x100, mw = 0xFF00;
    const std::vector<Write> want = {{BEGIN_VTXS, 3},     {MTX_PUSH, 0},          {MTX_TRANS, 0x1000},
                                     {MTX_TRANS, 0x2000}, {MTX_TRANS, 0x3000},    {VTX_16, w << 16 | mw},
                                     {VTX_16, 0},         {VTX_XY, mw << 16 | mw}, {VTX_16, w << 16 | w},
                                     {VTX_16, 0},         {VTX_XY, mw << 16 | w}, {MTX_POP, 1},
                                     {END_VTXS, 0}};
    EXPECT_EQ(writes(), want);
}

TEST_F(G3Writes, LookAtLoadsTheCameraMatrix) {
    const Vec3 eye{0, 0, 10 * 4096}, up{0, 4096, 0}, target{0, 0, 0};
    Matrix4x3 out;
    Mtx43::LookAt(&eye, &up, &target, true, &out);
    EXPECT_EQ(to(MTX_MODE), std::vector<u32>{2});
    const std::vector<u32> m = to(MTX_LOAD_4x3);
    const std::vector<u32> want = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, u32(-10 * 4096)};
    EXPECT_EQ(m, want);
    EXPECT_EQ(std::memcmp(&out, want.data(), 48), 0);
}

TEST(Clipper, TheSphereTestRemembersTheRejectingPlane) {
    static Frustum f;
    // A 20-degree half angle: 16 * 4096 * 20 / 360 = 0x0E38.
    Clipper::SetPerspective(&f, 5461, 0x0E38, 4096, 100 * 4096);
    const double half = 0x0E38 / 65536.0 * 2 * std::acos(-1.0);
    // The top plane's normal leans up by the half angle: (0, cos, sin).
    EXPECT_NEAR(f.top.y, std::cos(half) * 4096, 8);
    EXPECT_NEAR(f.top.z, std::sin(half) * 4096, 8);
    EXPECT_NEAR(f.left.x, -f.right.x, 1);
    const Vec3 ahead{0, 0, -10 * 4096}, left{-100 * 4096, 0, -10 * 4096}, above{0, 100 * 4096, -10 * 4096};
    const Vec3 near{0, 0, -2048}, far{0, 0, -200 * 4096};
    EXPECT_EQ(Clipper_TestSphere(&f, &ahead, 4096, nullptr), 10 * 4096);
    EXPECT_EQ(Clipper_TestSphere(&f, &near, 1024, nullptr), 0x7FFFFFFF);
    EXPECT_EQ(Clipper_TestSphere(&f, &near, 4096, nullptr), 2048) << "the radius reaches past the near plane";
    EXPECT_EQ(Clipper_TestSphere(&f, &far, 4096, nullptr), 0x7FFFFFFF);
    u8 memory = 2;
    EXPECT_EQ(Clipper_TestSphere(&f, &left, 4096, &memory), 0x7FFFFFFF);
    EXPECT_EQ(memory, 0) << "the left plane rejected it";
    EXPECT_EQ(Clipper_TestSphere(&f, &left, 4096, &memory), 0x7FFFFFFF);
    EXPECT_EQ(memory, 0) << "a rejection by the remembered plane leaves it";
    EXPECT_EQ(Clipper_TestSphere(&f, &above, 4096, &memory), 0x7FFFFFFF);
    EXPECT_EQ(memory, 1) << "the top plane";
    EXPECT_EQ(Clipper_TestSphere(&f, &ahead, 4096, &memory), 10 * 4096);
    EXPECT_EQ(memory, 1) << "a sphere inside changes nothing";
}

TEST_F(G3Writes, TheToonCycleTurnsByOnePairAndBlends) {
    u16* t = ToonCycle::table();
    for (int i = 0; i < 32; ++i) t[i] = u16(i);
    ToonCycle::Rotate();
    for (int i = 0; i < 30; ++i) EXPECT_EQ(t[i], i + 2);
    EXPECT_EQ(t[30], 0);
    EXPECT_EQ(t[31], 1);
    u16 record[64];
    for (int i = 0; i < 64; ++i) record[i] = u16(0x7C00 | i);
    ToonCycle::BlendAndLoad(record, 0);
    std::vector<u32> loaded;
    for (u32 a = TOON_TABLE; a < TOON_TABLE + 64; a += 2) loaded.push_back(u32(io_read(a, 2)));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(loaded[size_t(i)], record[i]) << "t 0 sends the base colours";
    ToonCycle::BlendAndLoad(record, 4096);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(u32(io_read(TOON_TABLE + u32(i) * 2, 2)), t[i]) << "t 4096: the cycle";
}


TEST_F(G3Writes, ATexturedGridGoesOutAsStripsOfTwoNeighbouringColumns) {
    static const Matrix4x3 placement{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {4096, 2 * 4096, 3 * 4096}}};
    s32* camera = game_camera_matrix();
    const s32 identity[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
    std::memcpy(camera, identity, sizeof identity);
    // Three rows of three columns, laid out as the lineup's picture is: vertex
    // (r, c) at (c, r) units, rows upward, z = r + c.
    static GridVertex vertices[9];
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            vertices[r * 3 + c] = {s32(c) * 4096, s32(r) * 4096, s32(r + c) * 4096, 0x100u + r * 3 + c,
                                   0x200u + r * 3 + c};
    struct Case {
        u32 format, palette_shift;
    };
    for (const Case k : {Case{2, 3}, Case{3, 4}}) {
        writes().clear();
        static TexturedGrid grid;
        grid = {&placement, 0x12345678, 0x0BADF00D, 0x8000, k.format << 26 | 0x00B00000u | 0xC00FFFFFu, 0x400, 3, 3,
                vertices};
        G3::DrawTexturedGrid(&grid);
        EXPECT_EQ(to(TEXIMAGE_PARAM), std::vector<u32>{0x1000u | k.format << 26 | 0x00B00000u})
            << "the image address and the format word's bits 20-29";
        EXPECT_EQ(to(PLTT_BASE), std::vector<u32>{0x400u >> k.palette_shift});
    }
    EXPECT_EQ(to(LIGHT_VECTOR), std::vector<u32>{0xE0000000u});
    EXPECT_EQ(to(LIGHT_COLOR), std::vector<u32>{0xC0007FFFu});
    EXPECT_EQ(to(DIF_AMB), std::vector<u32>{0x12345678u});
    EXPECT_EQ(to(SPE_EMI), std::vector<u32>{0x0BADF00Du});
    EXPECT_EQ(to(POLYGON_ATTR), std::vector<u32>{0x011F0088u}) << "light 3, front faces, alpha 31, polygon id 1";
    EXPECT_EQ(to(MTX_MODE), (std::vector<u32>{2, 1}));
    EXPECT_EQ(to(MTX_SCALE), (std::vector<u32>{0x10000, 0x10000, 0x10000}));
    EXPECT_EQ(to(MTX_PUSH).size(), 1u);
    EXPECT_EQ(to(MTX_POP), std::vector<u32>{1});
    // The grid's matrix times the camera's, loaded into both stacks.
    const std::vector<u32> fifo = to(GXFIFO);
    ASSERT_EQ(fifo.size(), 26u);
    for (int load = 0; load < 2; ++load) {
        EXPECT_EQ(fifo[size_t(load * 13)], 0x17u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(s32(fifo[size_t(load * 13 + 1 + i)]), (&placement.m[0][0])[i]) << load << " " << i;
    }
    EXPECT_EQ(to(BEGIN_VTXS), (std::vector<u32>{2, 2}));
    EXPECT_EQ(to(END_VTXS).size(), 2u);
    // Each strip takes a column's vertex, then the one beside it, row by row.
    std::vector<u32> want_vtx, want_normal, want_tex;
    for (u32 c = 0; c < 2; ++c)
        for (u32 r = 0; r < 3; ++r)
            for (u32 cc : {c, c + 1}) {
                const GridVertex& v = vertices[r * 3 + cc];
                want_vtx.push_back(u32(v.y >> 7) << 16 | (u32(v.x >> 7) & 0xFFFF));
                want_vtx.push_back(u32(v.z >> 7) & 0xFFFF);
                want_normal.push_back(v.normal);
                want_tex.push_back(v.texcoord);
            }
    EXPECT_EQ(to(VTX_16), want_vtx);
    EXPECT_EQ(to(NORMAL), want_normal);
    EXPECT_EQ(to(TEXCOORD), want_tex);
    // Seen from +z, where the normals of such a picture point, the first
    // triangle of each strip runs counter-clockwise: its front faces the viewer.
    const std::vector<u32> sent = to(VTX_16);
    ASSERT_EQ(sent.size(), 2u * 2 * 3 * 2);
    for (size_t strip = 0; strip < 2; ++strip) {
        double x[3], y[3];
        for (size_t k = 0; k < 3; ++k) {
            const u32 xy = sent[(strip * 6 + k) * 2];
            x[k] = s16(xy & 0xFFFF);
            y[k] = s16(xy >> 16);
        }
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        EXPECT_GT(area, 0) << "strip " << strip;
    }
    // Each vertex's words go texture coordinate, normal, position.
    std::vector<u32> order;
    for (const Write& w : writes())
        if (w.first == TEXCOORD || w.first == NORMAL || w.first == VTX_16) order.push_back(w.first);
    for (size_t i = 0; i + 3 < order.size(); i += 4) {
        EXPECT_EQ(order[i], TEXCOORD);
        EXPECT_EQ(order[i + 1], NORMAL);
        EXPECT_EQ(order[i + 2], VTX_16);
        EXPECT_EQ(order[i + 3], VTX_16);
    }
}

// ---- The procedural drawers ----

TEST_F(G3Writes, ACellFieldGoesOutAsQuadsRowByRowOrAsOneMappedField) {
    G3::DrawQuadGrid(7, 16, nullptr);
    EXPECT_TRUE(writes().empty()) << "narrower than one cell";
    G3::DrawQuadGrid(16, 16, nullptr);
    EXPECT_EQ(to(BEGIN_VTXS), (std::vector<u32>{1, 1})) << "one primitive per row";
    const std::vector<u32> tex = to(TEXCOORD);
    ASSERT_EQ(tex.size(), 16u);
    // Cell (0, 0): corners counter-clockwise from the top left, steps of 2048.
    EXPECT_EQ(tex[0], 0u);
    EXPECT_EQ(tex[1], 2048u << 16);
    EXPECT_EQ(tex[2], 2048u << 16 | 2048u);
    EXPECT_EQ(tex[3], 2048u);
    EXPECT_EQ(tex[8], 2048u << 16) << "the second row starts one step down";
    const std::vector<u32> vtx = to(VTX_16);
    ASSERT_EQ(vtx.size(), 32u);
    EXPECT_EQ(vtx[2 * 2], 8u << 16 | 8u) << "cell (0, 0)'s bottom right corner";

    writes().clear();
    static const u16 cells[4] = {0, 0xFFFF, 5, 3};
    const QuadGridMap map{cells, 2};
    G3::DrawQuadGrid(16, 16, &map);
    EXPECT_EQ(to(BEGIN_VTXS), std::vector<u32>{1}) << "a mapped field is one primitive";
    const std::vector<u32> mapped = to(TEXCOORD);
    ASSERT_EQ(mapped.size(), 12u) << "the empty cell is left out";
    EXPECT_EQ(mapped[4], 4096u << 16 | 2048u) << "tile 5 of two per row: column 1, row 2";
    EXPECT_EQ(mapped[8], 2048u << 16 | 2048u) << "tile 3: column 1, row 1";
    writes().clear();
    const QuadGridMap no_tiles{cells, 0};
    G3::DrawQuadGrid(16, 16, &no_tiles);
    EXPECT_TRUE(writes().empty()) << "a map without tiles per row names no tile";
}

TEST_F(G3Writes, AMeshGoesOutAsTrianglesOrAsAlternatingStrips) {
    static const Vec3 positions[6] = {{0, 0, 0}, {64, 0, 0}, {128, 0, 0}, {0, 64, 0}, {64, 64, 0}, {128, 64, 64}};
    static const Vec3 normals[6] = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {8, 16, 24}, {0, 0, -4096}, {0, 0, 0}};
    static const u32 texcoords[6] = {10, 11, 12, 13, 14, 15};
    const CellMesh mesh{3, 2, positions, normals, texcoords};
    const MeshMaterial flat{3, 31, 1, 0, 0x1234, 0x0567, nullptr, 0x11111111, 0x22222222};
    const Vec3 at{4096, 8192, 12288};
    G3::DrawMesh(&mesh, &flat, &at, 2048, false);
    EXPECT_EQ(to(POLYGON_ATTR), std::vector<u32>{3u << 24 | 31u << 16 | 1u << 4 | 0x8C1u});
    EXPECT_EQ(to(DIF_AMB), std::vector<u32>{0x1234u | 0x8000u | 0x0567u << 16});
    EXPECT_EQ(to(TEXIMAGE_PARAM), std::vector<u32>{0x40000000u}) << "untextured";
    EXPECT_EQ(to(PLTT_BASE), std::vector<u32>{0});
    EXPECT_EQ(to(MTX_TRANS), (std::vector<u32>{4096, 8192, 12288}));
    EXPECT_EQ(to(MTX_SCALE), (std::vector<u32>{4096, 4096, 2048, 0x40000, 0x40000, 0x40000}));
    EXPECT_EQ(to(MTX_PUSH).size(), 2u);
    EXPECT_EQ(to(MTX_POP), std::vector<u32>{2});
    EXPECT_EQ(to(BEGIN_VTXS), std::vector<u32>{0});
    const std::vector<u32> n = to(NORMAL);
    ASSERT_EQ(n.size(), 12u) << "two cells of two triangles";
    // The first triangle: the vertex, the one below it, the one to its right.
    EXPECT_EQ(n[0], 511u) << "a component of 4096 is clamped to 4095";
    EXPECT_EQ(n[1], 1u | 2u << 10 | 3u << 20) << "components >> 3";
    EXPECT_EQ(n[2], 511u << 10);
    EXPECT_TRUE(to(TEXCOORD).empty());
    EXPECT_EQ(to(VTX_16)[0], 0u);

    writes().clear();
    const MeshMaterial textured{0, 0, 0, 0, 0, 0, positions, 0x11111111, 0x22222222};
    G3::DrawMesh(&mesh, &textured, &at, 4096, true);
    EXPECT_EQ(to(TEXIMAGE_PARAM), std::vector<u32>{0x11111111u});
    EXPECT_EQ(to(PLTT_BASE), std::vector<u32>{0x22222222u});
    EXPECT_EQ(to(BEGIN_VTXS), std::vector<u32>{2});
    EXPECT_EQ(to(TEXCOORD), (std::vector<u32>{10, 13, 11, 14, 12, 15})) << "each column's vertex, then the one below";
    EXPECT_EQ(to(NORMAL)[0], 512u) << "smooth normals are not clamped: 4096 >> 3 in ten bits";
    EXPECT_EQ(to(VTX_16).back(), 1u) << "z 64 / 64";
}

TEST_F(G3Writes, AGlyphObjectDrawsItsSecondShapeAtTheSecondScaleAndALowerAlpha) {
    static GlyphShape first{0, 1, 0}, second{0, 2, 0};
    static GlyphObject o{};
    o.position = {4096, 0, 0};
    o.offset = {0, 8192, 0};
    o.sx = 0x2000;
    o.sy = 0x3000;
    o.sx2 = 0x800;
    o.sy2 = 0x900;
    o.shape = &first;
    o.shape2 = &second;
    o.alpha = 20 << 12;
    o.alphaStep = 25;
    o.flags = 4;
    g_glyph_draws.clear();
    G3::DrawObjectGlyph(&o);
    EXPECT_EQ(g_glyph_draws, (std::vector<GlyphDraw>{{&first, 0, 1, 20}, {&second, 0, 2, 0}}))
        << "the second alpha stops at 0";
    EXPECT_EQ(to(MTX_SCALE), (std::vector<u32>{0x2000, 0x3000, 4096, 0x800, 0x900, 4096}));
    // The transform: the rotation (none) with the translation position + offset.
    const std::vector<u32> fifo = to(GXFIFO);
    ASSERT_EQ(fifo.size(), 13u);
    EXPECT_EQ(fifo[0], 0x19u);
    EXPECT_EQ(fifo[1], 4096u);
    EXPECT_EQ(fifo[10], 4096u);
    EXPECT_EQ(fifo[11], 8192u);
    EXPECT_EQ(to(MTX_POP), std::vector<u32>{1});
    o.flags = 0;
    g_glyph_draws.clear();
    G3::DrawObjectGlyph(&o);
    EXPECT_EQ(g_glyph_draws.size(), 1u) << "without flag bit 2 only the first shape";
}

TEST_F(G3Writes, DigitsAreCentredOnThePlateWithoutLeadingZeros) {
    static GlyphShape glyph{0, 77, 0}, plate{100 << 12, 9, 0};
    static GlyphObject o{};
    o.shape = &glyph;
    o.plate = &plate;
    o.imageBase = 30;
    o.imageStep = 2;
    o.alpha = 31 << 12;
    g_glyph_draws.clear();
    G3::DrawDigits(&o, 305);
    // Widths 7, 4 and 9: W = 20, x0 = 90.0; the glyph starts 10.0 right of it.
    const fx32 x0 = 90 << 12, start = x0 + 40960;
    EXPECT_EQ(g_glyph_draws, (std::vector<GlyphDraw>{{&glyph, start + 3 * 4096, 36, 31},
                                                     {&glyph, start + 7 * 4096 + 2 * 4096, 30, 31},
                                                     {&glyph, start + 11 * 4096 + 4 * 4096, 40, 31},
                                                     {&plate, x0, 9, 31}}));
    EXPECT_EQ(plate.x, 100 << 12) << "the plate keeps its own x";
    EXPECT_EQ(glyph.image, 77) << "the glyph's image index is restored";
    struct Case {
        s32 value;
        size_t draws;
    };
    for (const Case c : {Case{42, 3}, Case{7, 2}, Case{0, 2}, Case{5000, 4}, Case{-1, 1}}) {
        g_glyph_draws.clear();
        G3::DrawDigits(&o, c.value);
        EXPECT_EQ(g_glyph_draws.size(), c.draws) << c.value;
    }
    EXPECT_EQ(g_glyph_draws[0].shape, &glyph) << "a negative value draws the single glyph";
}

// No class of this build gives a glyph shape's own words: the shape drawer
// sends nothing to the geometry engine.
TEST_F(G3Writes, AGlyphShapeSendsNothingWhileNoClassGivesItsWords) {
    static GlyphShape glyph{5 << 12, 3, 0};
    static GlyphObject o{};
    o.shape = &glyph;
    G3::DrawShapeGlyph(&o, &glyph, 6, 31, 0, nullptr);
    EXPECT_TRUE(writes().empty());
}

// ---- The scene set-ups, the camera's projection and the screen projection ----

class SceneSetup : public G3Writes {
protected:
    void SetUp() override {
        G3Writes::SetUp();
        camera_reset();
        game_default_dma_channel() = -1;
    }
};

TEST_F(SceneSetup, TheSceneViewSetsItsViewportAndLoadsAndCopiesItsProjection) {
    SceneView scene{};
    scene.viewport[0] = 8;    // x1
    scene.viewport[1] = 200;  // x2
    scene.viewport[2] = 16;   // y1
    scene.viewport[3] = 180;  // y2
    scene.half_angle = 0x0E39;
    scene.aspect = s64(5461) << 20 | 0xFFFFF;  // the fraction bits past 12 are dropped
    scene.near = 2048;
    scene.far = 409600;
    G3::SetupSceneView(&scene);
    EXPECT_EQ(to(VIEWPORT), std::vector<u32>{8u | 16u << 8 | 200u << 16 | 180u << 24});
    fx32 want[16];
    G3::Perspective(sin_of(0x0E39), cos_of(0x0E39), 5461, 2048, 409600, 4096, false, want);
    const std::vector<u32> loaded = to(MTX_LOAD_4x4);
    ASSERT_EQ(loaded.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(scene.projection[i], want[i]) << "copy, word " << i;
        EXPECT_EQ(s32(loaded[size_t(i)]), want[i]) << "load, word " << i;
    }
    EXPECT_EQ(to(MTX_STORE), std::vector<u32>{0});
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back().first, MTX_STORE) << "the store comes last";
}

TEST_F(SceneSetup, TheDisplaySetUpTurnsOnAlphaTestAndBlendingWithTextureMemory) {
    twod_game_state().roles.mask[kRoleTexImage] = kBankA;
    twod_game_state().roles.mask[kRoleTexPltt] = kBankE;
    io_write(DISP3DCNT, 0x3002, 2);
    writes().clear();
    G3::SetupSceneDisplay3D();
    const std::vector<u32> disp = to(DISP3DCNT);
    ASSERT_EQ(disp.size(), 2u);
    EXPECT_EQ(disp[0], 0x0006u) << "alpha test on, the acknowledge bits masked out";
    EXPECT_EQ(disp[1], 0x000Eu) << "then alpha blending";
    EXPECT_EQ(to(ALPHA_TEST_REF), std::vector<u32>{0});
    EXPECT_EQ(to(CLEAR_COLOR), std::vector<u32>{0});
    EXPECT_EQ(to(CLEAR_DEPTH), std::vector<u32>{0x7FFF});
}

TEST_F(SceneSetup, TheDisplaySetUpStopsTheGameWithoutTextureMemory) {
    struct Case {
        u16 images, palettes;
    };
    for (const Case c : {Case{0, kBankE}, Case{kBankA, 0}, Case{0, 0}}) {
        twod_game_state().roles.mask[kRoleTexImage] = c.images;
        twod_game_state().roles.mask[kRoleTexPltt] = c.palettes;
        EXPECT_DEATH(G3::SetupSceneDisplay3D(), "FATAL: game Crash\\(\\) reached") << c.images << " " << c.palettes;
    }
}

// The 3D start's readiness words are the power bits of the two 3D engines
// (POWCNT1 bit 2 rendering, bit 3 geometry): 0 while that engine is off.
TEST_F(SceneSetup, TheThreeDStartsReadinessWordsAreTheThreeDEnginesPower) {
    constexpr u32 kPowcnt1 = 0x04000304;
    const u32 before = u32(io_read(kPowcnt1, 2));
    struct Case {
        u32 power;
        bool rendering, geometry;
    };
    for (const Case c : {Case{0x820F, true, true}, Case{0x8203, false, false}, Case{0x0004, true, false},
                         Case{0x0008, false, true}, Case{0x0000, false, false}}) {
        io_write(kPowcnt1, c.power, 2);
        EXPECT_EQ(g3_readiness_word(0) != 0, c.rendering) << std::hex << c.power;
        EXPECT_EQ(g3_readiness_word(1) != 0, c.geometry) << std::hex << c.power;
        EXPECT_EQ(g3_readiness_word(2), 0u) << "there are two words";
    }
    io_write(kPowcnt1, before, 2);
}

// The boot's 3D start stops the game when a 3D engine is not powered.
TEST_F(SceneSetup, TheBootsThreeDStartStopsTheGameWithAThreeDEngineOff) {
    constexpr u32 kPowcnt1 = 0x04000304;
    const u32 before = u32(io_read(kPowcnt1, 2));
    for (const u32 power : {0x8207u, 0x820Bu}) {
        io_write(kPowcnt1, power, 2);
        EXPECT_DEATH(game_init_3d_defaults(), "FATAL: game Crash\\(\\) reached") << std::hex << power;
    }
    io_write(kPowcnt1, before, 2);
}

TEST_F(SceneSetup, TheCameraProjectionSetsItsReciprocalsAndTheGlobalFrustum) {
    // The camera's own record (its fields, not its constructor).
    alignas(Camera) static u8 storage[sizeof(Camera)];
    auto* camera = reinterpret_cast<Camera*>(storage);
    camera->mAspect = 6000;
    camera->mNear = 8192;
    camera->mFar = 200000;
    const u16 angle = 0x1000;  // 22.5 degrees
    camera->SetProjection(angle);
    const double a = angle * 2 * M_PI / 65536;
    EXPECT_NEAR(camera->mInvSinFov, 4096.0 / std::sin(a), 4096.0 / std::sin(a) * 0.002);
    EXPECT_NEAR(camera->mInvCosFov, 4096.0 / std::cos(a), 4096.0 / std::cos(a) * 0.002);
    const Frustum& f = global_frustum();
    EXPECT_EQ(f.aspect, 6000);
    EXPECT_EQ(f.near, 8192);
    EXPECT_EQ(f.far, 200000);
    EXPECT_EQ(f.angle, angle);
    // A point on the view axis is inside; one well off to the right is not.
    const Vec3 ahead{0, 0, -40960}, right{40960, 0, -40960};
    EXPECT_EQ(Clipper_TestSphere(&f, &ahead, 0, nullptr), 40960);
    EXPECT_EQ(Clipper_TestSphere(&f, &right, 0, nullptr), 0x7FFFFFFF);
}

TEST_F(SceneSetup, PointsProjectOntoTheScreenThroughTheViewMatrix) {
    // The camera 10 units along +z from the origin, looking down -z.
    camera().mViewMatrix = Matrix4x3{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, -40960}}};
    camera().mFov = 0x0E39;  // 20 degrees
    const double t = std::tan(0x0E39 * 2 * M_PI / 65536);
    struct Case {
        Vec3 point;
        double x, y;  // in units of the half-height of the view at the point's depth
    };
    const Case cases[] = {{{0, 0, 0}, 0, 0}, {{s32(10 * t * 4096), 0, 0}, 1, 0},
                          {{0, s32(-5 * t * 4096), 0}, 0, -0.5}, {{s32(-2.5 * t * 4096), s32(2.5 * t * 4096), 20480}, -0.5, 0.5}};
    for (const Case& c : cases) {
        s32 x = -1, y = -1;
        G3::ProjectToScreen(&camera(), &c.point, &x, &y);
        EXPECT_NEAR(x, 128 + 96 * c.x, 1.0) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_NEAR(y, 96 - 96 * c.y, 1.0) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
}

TEST_F(SceneSetup, TheEdgeAndFogTablesAreClearedOnTheConfiguredChannelOrByTheCpu) {
    // Channel 2 fills both tables from its fill word: its registers keep the
    // second fill, the fog table's, with the enable bit clear once done.
    const u32 fill = 0x040000E0 + 4 * 2;
    const u32 channel_registers = 0x040000B0 + 12 * 2;
    auto table_words = [&] {
        u32 n = 0;
        for (const auto& w : writes())
            if (w.first >= EDGE_TABLE && w.first < FOG_TABLE + 80) {
                ++n;
                EXPECT_EQ(w.second, 0u) << std::hex << w.first;
            }
        return n;
    };
    for (u32 a = EDGE_TABLE; a < FOG_TABLE + 80; a += 4) io_write(a, 0xFFFFFFFFu, 4);
    writes().clear();
    game_default_dma_channel() = 2;
    G3::ClearEdgeFogTables();
    EXPECT_EQ(u32(io_read(channel_registers, 4)), fill);
    EXPECT_EQ(u32(io_read(channel_registers + 4, 4)), FOG_TABLE);
    EXPECT_EQ(u32(io_read(channel_registers + 8, 4)), 0x05000000u | 20u);
    EXPECT_EQ(table_words(), 4u + 20u);
    EXPECT_EQ(u32(io_read(EDGE_TABLE, 4)), 0u);
    EXPECT_EQ(u32(io_read(FOG_TABLE + 76, 4)), 0u);
    EXPECT_EQ(to(SHININESS).size(), 32u);

    // Without a channel the CPU clears them and no channel is started.
    io_write(channel_registers, 0x12345678u, 4);
    for (u32 a = EDGE_TABLE; a < FOG_TABLE + 80; a += 4) io_write(a, 0xFFFFFFFFu, 4);
    writes().clear();
    game_default_dma_channel() = -1;
    G3::ClearEdgeFogTables();
    EXPECT_EQ(u32(io_read(channel_registers, 4)), 0x12345678u);
    EXPECT_EQ(table_words(), 4u + 20u);
    EXPECT_EQ(u32(io_read(FOG_TABLE + 76, 4)), 0u);
    EXPECT_EQ(to(SHININESS).size(), 32u);
}

}  // namespace
