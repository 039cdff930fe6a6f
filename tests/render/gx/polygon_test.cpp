// Polygon assembly: primitive types, near-plane clipping, screen mapping and the
// fields of the FrameTriangle records.
#include <array>
#include <cmath>

#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

class GxPolygon : public GxTest {
protected:
    // Vertex i of a list sits at x = i / 8 (orthographic, w = 1); the index is
    // read back from the screen x.
    void numbered_vertex(int i) { vtx(i / 8.0, (i % 2) * 0.5, 0); }
    // Inverts the viewport mapping. With a width of 256 and a left edge of 0, x = 176 gives 176 /
    // 128 - 1 = 0.375, and times 8 that is index 3. Rounding absorbs the float error of the
    // forward mapping.
    int index_of(const FrameVertex& v) {
        const double clip_x = (v.x - ppu_3d_left()) / (0.5 * ppu_3d_width()) - 1.0;
        return static_cast<int>(std::lround(clip_x * 8));
    }
    std::vector<std::array<int, 3>> emitted() {
        std::vector<std::array<int, 3>> out;
        for (const FrameTriangle& t : triangles()) out.push_back({index_of(t.v[0]), index_of(t.v[1]), index_of(t.v[2])});
        return out;
    }
    // Leaves the list open: END_VTXS would empty the vertex list that callers inspect, and some
    // tests add more vertices to it.
    void list(int type, int vertices) {
        cmd(0x40, {static_cast<u32>(type)});
        for (int i = 0; i < vertices; ++i) numbered_vertex(i);
    }
};

using Tris = std::vector<std::array<int, 3>>;

TEST_F(GxPolygon, PrimitiveTypesCutTheListIntoTriangles) {
    // The left column is the number of vertices still held. Separate triangles and quads consume
    // theirs, leaving an incomplete remainder; strips keep the whole list because later vertices
    // refer back. Odd strip triangles swap their first two vertices, as in (2, 1, 3), to keep the
    // winding. A quad strip visits 0, 1, 3, 2 and splits that outline from its first corner.
    const struct { const char* name; int type, vertices; Tris want; size_t left; } table[] = {
        {"triangles", 0, 7, {{0, 1, 2}, {3, 4, 5}}, 1},
        {"quads", 1, 4, {{0, 1, 2}, {0, 2, 3}}, 0},
        {"quads, fifth vertex alone", 1, 5, {{0, 1, 2}, {0, 2, 3}}, 1},
        {"triangle strip", 2, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, 5},
        {"quad strip", 3, 6, {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}, 6},
        {"quad strip, odd vertex", 3, 5, {{0, 1, 3}, {0, 3, 2}}, 5},
    };
    for (const auto& row : table) {
        // Starts each row with an empty frame list; otherwise the triangles of earlier rows would
        // be counted again.
        SetUp();
        list(row.type, row.vertices);
        EXPECT_EQ(emitted(), row.want) << row.name;
        EXPECT_EQ(gx_state().vertices.size(), row.left) << row.name;
    }
}

TEST_F(GxPolygon, EndOfListEmptiesItAndLaterVerticesAddNothing) {
    // Two strip vertices are one short of a triangle. If END_VTXS kept them, the next vertex would
    // complete one.
    list(2, 2);
    cmd(0x41);
    EXPECT_TRUE(gx_state().vertices.empty());
    numbered_vertex(0);
    numbered_vertex(1);
    numbered_vertex(2);
    EXPECT_TRUE(triangles().empty());
    // Starts at -1 to show that the call writes the count itself, even when it returns null for an
    // empty list.
    int count = -1;
    EXPECT_EQ(raster_frame_triangles(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(GxPolygon, TriangleInFrontIsMappedIntoTheViewport) {
    const float W = static_cast<float>(ppu_3d_width()), H = static_cast<float>(ppu_3d_height());
    const float X0 = static_cast<float>(ppu_3d_left());
    cmd(0x22, {lo_hi(16, 32)});
    cmd(0x20, {0x001F});
    cmd(0x40, {0});
    vtx(-0.5, 0.5, 0.25);
    vtx(0.5, 0.5, 0);
    vtx(0, -1, -0.5);
    const auto t = triangles();
    ASSERT_EQ(t.size(), 1u);
    // Clip x from -1 to 1 spans the width: (-0.5 + 1) / 2 = 0.25. The y axis is flipped, so 0.5
    // lands a quarter down and -1 at the bottom edge. Depth is (z + 1) / 2, so 0.25 becomes 0.625.
    EXPECT_FLOAT_EQ(t[0].v[0].x, 0.25f * W + X0);
    EXPECT_FLOAT_EQ(t[0].v[0].y, 0.25f * H);
    EXPECT_FLOAT_EQ(t[0].v[0].depth, 0.625f);
    EXPECT_FLOAT_EQ(t[0].v[1].x, 0.75f * W + X0);
    EXPECT_FLOAT_EQ(t[0].v[2].y, H);
    EXPECT_FLOAT_EQ(t[0].v[2].depth, 0.25f);
    EXPECT_FLOAT_EQ(t[0].v[0].w, 1.0f);
    EXPECT_FLOAT_EQ(t[0].v[0].s, 1.0f);
    EXPECT_FLOAT_EQ(t[0].v[0].t, 2.0f);
    EXPECT_EQ(t[0].v[2].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(t[0].v[0].ex, -0.5f);
    EXPECT_FLOAT_EQ(t[0].v[0].ez, 0.25f);

    // A viewport change moves later triangles only.
    cmd(0x60, {0xBF7F0000});  // left half
    // The frame list keeps growing across lists, so the new triangle is the second record. Its x
    // uses half the former width, which puts the same vertex at an eighth of the full width from
    // the left edge.
    cmd(0x40, {0});
    vtx(-0.5, 0.5, 0.25);
    vtx(0.5, 0.5, 0);
    vtx(0, -1, -0.5);
    const auto u = triangles();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_FLOAT_EQ(u[1].v[0].x, 0.25f * static_cast<float>(ppu_3d_width() * 128 / 256) + X0);
}

TEST_F(GxPolygon, DegenerateWMapsToTheViewportCentre) {
    GxVertex v{};
    v.x = 5;
    v.y = -3;
    v.z = 7;
    // Small enough to count as zero. Dividing would throw the point millions of units off screen;
    // instead x, y and depth come out as if all three quotients were 0, whatever the coordinates
    // are.
    v.w = 1e-7f;
    const FrameVertex o = gx_screen_map(v);
    EXPECT_FLOAT_EQ(o.x, 0.5f * ppu_3d_width() + ppu_3d_left());
    EXPECT_FLOAT_EQ(o.y, 0.5f * ppu_3d_height());
    EXPECT_FLOAT_EQ(o.depth, 0.5f);
}

class GxNearClip : public GxPolygon {
protected:
    void SetUp() override {
        GxPolygon::SetUp();
        // clip z = -ez - 2, clip w = -ez: the near plane lies at eye z = -1.
        cmd(0x10, {0});
        // Rows are sent in order and vertices multiply from the left. The third row puts -ez into
        // both z and w, and the fourth adds -2 to z. The plane z = -w then gives -ez - 2 = ez, so
        // ez = -1.
        cmd(0x16, {fx(1), 0, 0, 0, 0, fx(1), 0, 0, 0, 0, fx(-1), fx(-1), 0, 0, fx(-2), 0});
        // Back to the position matrix, so that later matrix commands do not alter the projection.
        // The list opened next stays open, and tests can send vertices straight away.
        cmd(0x10, {1});
        cmd(0x40, {0});
    }
};

TEST_F(GxNearClip, VerticesBehindTheNearPlaneCutTheTriangle) {
    // Cutting off one vertex leaves a four-sided outline, drawn as two triangles. Cutting off two
    // leaves one smaller triangle, and with all three behind nothing is recorded.
    const struct { bool behind[3]; size_t records; } table[] = {
        {{false, false, false}, 1}, {{false, true, false}, 2}, {{true, false, false}, 2},
        {{true, true, false}, 1},   {{false, true, true}, 1},  {{true, true, true}, 0},
    };
    for (const auto& row : table) {
        SetUp();
        // Eye z = -2 gives clip z = 0, w = 2, in front. Eye z = -0.5 gives z = -1.5, w = 0.5,
        // where z < -w, so the vertex is behind.
        for (int i = 0; i < 3; ++i) vtx(i - 1.0, i == 1 ? 1.0 : 0.0, row.behind[i] ? -0.5 : -2.0);
        EXPECT_EQ(triangles().size(), row.records)
            << row.behind[0] << row.behind[1] << row.behind[2];
    }
}

TEST_F(GxNearClip, CrossingVerticesInterpolateEveryField) {
    cmd(0x20, {0x001F});  // red, in front
    vtx(-1, 0, -2);
    cmd(0x20, {0x0000});  // black, behind
    // At eye z = 0 the clip z is -2 and w is 0, so z + w = -2. The vertices in front have z + w =
    // 2, which puts both crossings exactly halfway along their edges.
    vtx(0, 1, 0);
    cmd(0x20, {0x7C00});  // blue, in front
    vtx(1, 0, -2);
    const auto t = triangles();
    ASSERT_EQ(t.size(), 2u);
    // The fan (v0, c01, c12), (v0, c12, v2).
    EXPECT_EQ(t[0].v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(t[0].v[1].colour, 0xFF7F0000u);  // trunc(255 / 2)
    // The second crossing lies between black and blue, so only the blue channel is halved, and it
    // is truncated from 127.5 to 0x7F.
    EXPECT_EQ(t[0].v[2].colour, 0xFF00007Fu);
    EXPECT_EQ(t[1].v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(t[1].v[1].colour, 0xFF00007Fu);
    EXPECT_EQ(t[1].v[2].colour, 0xFF0000FFu);
    // Crossings lie on the near plane: z / w = -1, depth 0, eye z halfway.
    EXPECT_FLOAT_EQ(t[0].v[1].depth, 0.0f);
    // Halfway between w = 2 in front and w = 0 behind.
    EXPECT_FLOAT_EQ(t[0].v[1].w, 1.0f);
    EXPECT_FLOAT_EQ(t[0].v[1].ez, -1.0f);
    EXPECT_FLOAT_EQ(t[0].v[1].ey, 0.5f);
    EXPECT_FLOAT_EQ(t[0].v[0].depth, 0.5f);
}

TEST_F(GxNearClip, VerticesOutsideTheFiniteNumbersDropTheTriangle) {
    // Seven scales by the largest word overflow the projection to infinity: a
    // vertex at 0 then has w = 0 * inf = NaN (behind the near plane, as NaN
    // compares), one elsewhere infinite coordinates (in front). The crossing
    // between them had a NaN factor and a NaN colour, which was converted to
    // an integer; such triangles are dropped.
    const struct { const char* name; double at[3][3]; } table[] = {
        {"a vertex at the origin", {{0, 0, 0}, {1, 1, -2}, {2, 1, -3}}},
        {"every coordinate away from 0", {{1, 1, -2}, {2, 1, -2}, {1, 2, -3}}},
    };
    for (const auto& row : table) {
        SetUp();
        cmd(0x10, {0});
        // The word 0x7FFFFFFF is just under 2^19 with 12 fraction bits. Seven factors reach about
        // 2^133, beyond the float limit near 2^128; six would stay finite at about 2^114.
        for (int i = 0; i < 7; ++i) cmd(0x1B, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
        cmd(0x10, {1});
        for (const auto& p : row.at) vtx(p[0], p[1], p[2]);
        EXPECT_TRUE(triangles().empty()) << row.name;
    }
    // A finite matrix again draws as before.
    SetUp();
    for (int i = 0; i < 3; ++i) vtx(i - 1.0, i == 1 ? 1.0 : 0.0, -2.0);
    EXPECT_EQ(triangles().size(), 1u);
}

TEST_F(GxPolygon, OrthographicNearPlaneSitsAtWOneThousandth) {
    // The word is w in units of 1/4096: 4 gives 0.00098, just below the 0.001 limit, and 5 gives
    // 0.00122, just above it. All vertices have z = 0, so w alone decides.
    const struct { u32 w_word; size_t records; } table[] = {{4096, 1}, {2, 0}, {4, 0}, {5, 1}};
    for (const auto& row : table) {
        SetUp();
        cmd(0x16, {fx(1), 0, 0, 0, 0, fx(1), 0, 0, 0, 0, fx(1), 0, 0, 0, 0, row.w_word});
        list(0, 3);
        EXPECT_EQ(triangles().size(), row.records) << row.w_word;
    }
}

TEST_F(GxPolygon, TranslucencyClassification) {
    // Alpha 1 to 30 means translucent, while 0 and 31 do not by themselves. Mode 3 is translucent
    // even with those alphas. Formats 1 and 6 count only when a texture is in use, hence the two
    // format 6 rows with different results.
    const struct { u32 alpha, mode, format; bool textured; u8 want; } table[] = {
        {31, 0, 3, true, 0}, {0, 0, 3, true, 0},  {16, 0, 3, true, 1},  {1, 0, 0, false, 1},
        {30, 2, 0, false, 1}, {31, 3, 0, false, 1}, {0, 3, 7, true, 1},  {31, 0, 1, true, 1},
        {31, 0, 6, true, 1}, {31, 0, 6, false, 0}, {31, 1, 5, true, 0}, {31, 0, 7, true, 0},
    };
    for (const auto& row : table) {
        const u32 attr = row.alpha << 16 | row.mode << 4 | 0xC0;
        EXPECT_EQ(gx_translucent(attr, row.format << 26, row.textured), row.want)
            << row.alpha << " " << row.mode << " " << row.format << " " << row.textured;
    }
}

TEST_F(GxPolygon, RecordsCarryThePolygonAttributesInForce) {
    // Polygon id from bit 24, alpha from bit 16, faces in bits 6 and 7, mode in bits 4 and 5, and
    // light 0 enabled in the lowest bit.
    cmd(0x29, {45u << 24 | 20u << 16 | 3u << 6 | 2u << 4 | 0x1});
    list(0, 3);
    // Takes effect without a new BEGIN_VTXS: the first triangle has consumed its vertices, so the
    // next three form a second one that reads these attributes. The first record keeps the values
    // it was made with.
    cmd(0x29, {0x1F0000 | 0x40});  // inside the list too
    numbered_vertex(3);
    numbered_vertex(4);
    numbered_vertex(5);
    const auto t = triangles();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].face, 3);
    EXPECT_EQ(t[0].alpha, 20);
    EXPECT_EQ(t[0].mode, 2);
    EXPECT_EQ(t[0].poly_id, 45);
    EXPECT_EQ(t[0].translucent, 1);
    EXPECT_EQ(t[1].face, 1);
    EXPECT_EQ(t[1].alpha, 31);
    EXPECT_EQ(t[1].mode, 0);
    EXPECT_EQ(t[1].poly_id, 0);
    EXPECT_EQ(t[1].translucent, 0);
}

TEST_F(GxPolygon, UntexturedTriangleAfterReset) {
    list(0, 3);
    const auto t = triangles();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].pixels.get(), nullptr);
    EXPECT_EQ(t[0].tex_width, 0);
    EXPECT_EQ(t[0].tex_height, 0);
    EXPECT_EQ(t[0].texel_scale, 1);
    // An untextured record carries wrap 3 although the wrap bits of its texture parameter are 0.
    EXPECT_EQ(t[0].wrap, 3);
    EXPECT_EQ(t[0].card_id, 0u);
    EXPECT_EQ(t[0].teximage_param, 0u);
    EXPECT_EQ(t[0].face, 2);  // POLYGON_ATTR 0x80: front faces
    EXPECT_EQ(t[0].translucent, 0);
    gx_reset();
    EXPECT_TRUE(triangles().empty());
    // The reset empties the list but does not release its memory, so the next frame can fill it
    // without allocating from scratch.
    EXPECT_GE(gx_state().triangles.capacity(), 1u);  // storage kept
}

}  // namespace
