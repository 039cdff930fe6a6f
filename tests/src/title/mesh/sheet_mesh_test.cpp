// The rubber sheet's mesh as the 3D engine receives it: two triangles a cell
// split along the lattice's diagonal springs, each corner with its normal,
// texture point and vertex; the material's colours, alpha and texture; the
// position and scale; and nothing drawn for a faded material or no sheet.
// The drawing toy's ribbons likewise: their plain material, the crossbars of
// a stroke, the last point's blend and the scale that fits the coordinates.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/layers.h"
#include "src/title/sheet.h"
#include "src/title/title_screen_services.h"
#include "tests/src/title/title_fixture.h"

namespace {

using namespace title;
using title_fixture::U;

using title_fixture::gx_writes;
using title_fixture::record_gx;
using title_fixture::written_to;

constexpr SheetParams kParams{U, 0x400, 0x80, 0x100, 0x2000, -0x800};
constexpr u32 kColumns = 4, kRows = 3;

struct SheetMeshTest : title_fixture::TitleTest {
    static void SetUpTestSuite() {
        ASSERT_TRUE(io_init());
        ASSERT_TRUE(io_hook_register(0x04000440, 0x04000600, nullptr, record_gx));
    }
    void SetUp() override {
        TitleTest::SetUp();
        gx_writes().clear();
        sheet = Sheet::New(kColumns, kRows, 0x3000, &kParams);
        ASSERT_NE(sheet, nullptr);
        material = make<SheetMaterial>();
        material->colour_a = 0x575c;
        material->colour_b = 0x0178;
        material->alpha = 31;
    }
    void TearDown() override {
        Sheet::Delete(sheet);
        TitleTest::TearDown();
    }
    // The vertex index of each corner drawn, found by its position.
    std::vector<int> corners() const {
        const std::vector<u32> v = written_to(g3reg::VTX_16);
        std::vector<int> out;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            int found = -1;
            for (u32 k = 0; k < kColumns * kRows; ++k) {
                const Vec3& p = sheet->vertices[k];
                if (v[i] == (u32(u16(p.x)) | u32(u16(p.y)) << 16) && v[i + 1] == u32(u16(p.z))) found = int(k);
            }
            out.push_back(found);
        }
        return out;
    }
    Sheet* sheet = nullptr;
    SheetMaterial* material = nullptr;
};

TEST_F(SheetMeshTest, EachCellIsTwoTrianglesSplitAlongItsDiagonalSpring) {
    const Vec3 at{0x1000, -0x2000, 0x200};
    SheetMesh::Draw(sheet, material, &at, 1000, 1);
    EXPECT_EQ(written_to(g3reg::BEGIN_VTXS), std::vector<u32>{0}) << "triangles";
    EXPECT_EQ(written_to(g3reg::END_VTXS).size(), 1u);
    const std::vector<int> c = corners();
    ASSERT_EQ(c.size(), (kColumns - 1) * (kRows - 1) * 6);
    const int n = kColumns;
    auto at_ = [&](int i, int j) { return i * n + j; };
    // Row 0 (even): the cell (0, 0) splits from its upper right corner.
    EXPECT_EQ((std::vector<int>(c.begin(), c.begin() + 6)),
              (std::vector<int>{at_(0, 0), at_(1, 0), at_(0, 1), at_(0, 1), at_(1, 0), at_(1, 1)}));
    // Row 1 (odd): the cell (1, 0) splits from its upper left corner.
    const std::size_t odd = (kColumns - 1) * 6;
    EXPECT_EQ((std::vector<int>(c.begin() + odd, c.begin() + odd + 6)),
              (std::vector<int>{at_(1, 0), at_(2, 0), at_(2, 1), at_(1, 0), at_(2, 1), at_(1, 1)}));
    EXPECT_EQ(written_to(g3reg::NORMAL).size(), c.size()) << "a normal for every corner";
    EXPECT_EQ(written_to(g3reg::TEXCOORD).size(), c.size());
    // The position, then the scale on the three axes, under a pushed matrix.
    EXPECT_EQ(written_to(g3reg::MTX_TRANS), (std::vector<u32>{0x1000, u32(-0x2000), 0x200}));
    EXPECT_EQ(written_to(g3reg::MTX_SCALE), (std::vector<u32>{1000, 1000, 1000}));
    EXPECT_EQ(written_to(g3reg::MTX_PUSH).size(), 1u);
    EXPECT_EQ(written_to(g3reg::MTX_POP).size(), 1u);
    // The material's colours light it, at its alpha, both faces.
    EXPECT_EQ(written_to(g3reg::DIF_AMB), std::vector<u32>{0x575cu | 0x0178u << 16});
    const std::vector<u32> attr = written_to(g3reg::POLYGON_ATTR);
    ASSERT_EQ(attr.size(), 1u);
    EXPECT_EQ((attr[0] >> 16) & 31, 31u);
    EXPECT_EQ(attr[0] & 0xC0, 0xC0u);
    EXPECT_EQ(attr[0] & 1, 1u) << "light 0";
}

TEST_F(SheetMeshTest, TheFlatSheetsNormalsFaceTheViewerAndTheTextureSpansTheSheet) {
    Texture* t = make<Texture>();
    t->format = 3;
    t->width_shift = 2;  // 32 texels
    t->height_shift = 1;  // 16 texels
    t->texel_offset = 0x400;
    t->palette_offset = 0x40;
    material->texture = t;
    SheetMesh::Draw(sheet, material, nullptr, 4096, 1);
    const std::vector<u32> image = written_to(g3reg::TEXIMAGE_PARAM);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0] & 0xFFFF, 0x400u >> 3);
    EXPECT_EQ((image[0] >> 20) & 7, 2u);
    EXPECT_EQ((image[0] >> 23) & 7, 1u);
    EXPECT_EQ((image[0] >> 26) & 7, 3u);
    EXPECT_EQ(written_to(g3reg::PLTT_BASE), std::vector<u32>{0x40 >> 4});
    // A flat sheet's vertex normals are (0, 0, 4095): z in the top ten bits.
    for (u32 n : written_to(g3reg::NORMAL)) EXPECT_EQ(n, 0x1FFu << 20);
    // The corners' texture points: the last column and row reach the size.
    const std::vector<u32> st = written_to(g3reg::TEXCOORD);
    const std::vector<int> c = corners();
    for (std::size_t i = 0; i < c.size(); ++i) {
        const s32 column = c[i] % int(kColumns), row = c[i] / int(kColumns);
        EXPECT_EQ(st[i], (u32(u16(column * 32 / 3 << 4)) | u32(u16(row * 16 / 2 << 4)) << 16)) << i;
    }
}

TEST_F(SheetMeshTest, AFadedMaterialOrNoSheetDrawsNothing) {
    material->alpha = 0;
    SheetMesh::Draw(sheet, material, nullptr, 4096, 1);
    EXPECT_TRUE(gx_writes().empty());
    material->alpha = 31;
    SheetMesh::Draw(nullptr, material, nullptr, 4096, 1);
    SheetMesh::Draw(sheet, nullptr, nullptr, 4096, 1);
    EXPECT_TRUE(gx_writes().empty());
}

TEST_F(SheetMeshTest, AVertexBeyondTheCommandsRangeIsHeldAtItsEdge) {
    sheet->vertices[kColumns + 1].z = 0x12345;
    SheetMesh::Draw(sheet, material, nullptr, 4096, 1);
    const std::vector<u32> v = written_to(g3reg::VTX_16);
    bool seen = false;
    for (std::size_t i = 1; i < v.size(); i += 2) seen = seen || v[i] == 0x7FFFu;
    EXPECT_TRUE(seen);
}

}  // namespace

namespace {

u32 xy(s32 x, s32 y) { return u32(u16(x)) | u32(u16(y)) << 16; }

TEST_F(SheetMeshTest, TheRibbonsMaterialIsPlainColourWithBothFacesAndPolygonId6) {
    Ribbon::SetMaterial(0x8123, 20);
    EXPECT_EQ(gx_writes(), (std::vector<std::pair<u32, u32>>{
                               {g3reg::TEXIMAGE_PARAM, 0}, {g3reg::COLOR, 0x0123}, {g3reg::POLYGON_ATTR, 0x061400C0}}));
    gx_writes().clear();
    Ribbon::SetMaterial(0x7FFF, 40);
    EXPECT_EQ(written_to(g3reg::POLYGON_ATTR), std::vector<u32>{0x061F00C0}) << "the alpha is at most 31";
}

TEST_F(SheetMeshTest, ARibbonIsAQuadStripOfCrossbarsSquareToTheStroke) {
    // A stroke along x, 10.0 long, 4.0 wide: the largest coordinate (10.0)
    // needs one halving to fit, under a scale of 2.0.
    const Vec3 points[2] = {{0, 0, 3 * U}, {10 * U, 0, 3 * U}};
    Ribbon::Draw(2, points, 4 * U, 4096);
    EXPECT_EQ(written_to(g3reg::BEGIN_VTXS), std::vector<u32>{3});
    EXPECT_EQ(written_to(g3reg::MTX_SCALE), (std::vector<u32>{2 * U, 2 * U, 2 * U}));
    EXPECT_EQ(written_to(g3reg::VTX_16),
              (std::vector<u32>{xy(0, U), u32(3 * U / 2), xy(0, -U), u32(3 * U / 2), xy(5 * U, U), u32(3 * U / 2),
                                xy(5 * U, -U), u32(3 * U / 2)}));
    EXPECT_EQ(written_to(g3reg::MTX_POP), std::vector<u32>{1});
    // Half blended, the last point stands half way; a stroke along y turns
    // the crossbars along x.
    gx_writes().clear();
    const Vec3 up[3] = {{0, 0, 0}, {0, 2 * U, 0}, {0, 6 * U, 0}};
    Ribbon::Draw(3, up, 2 * U, 2048);
    EXPECT_EQ(written_to(g3reg::MTX_SCALE), (std::vector<u32>{U, U, U})) << "everything fits as it is";
    EXPECT_EQ(written_to(g3reg::VTX_16), (std::vector<u32>{xy(-U, 0), 0, xy(U, 0), 0, xy(-U, 2 * U), 0, xy(U, 2 * U),
                                                           0, xy(-U, 4 * U), 0, xy(U, 4 * U), 0}));
}

TEST_F(SheetMeshTest, ARibbonOfFewerThanTwoPointsDrawsNothing) {
    const Vec3 one{U, U, 0};
    Ribbon::Draw(1, &one, U, 4096);
    Ribbon::Draw(2, nullptr, U, 4096);
    EXPECT_TRUE(gx_writes().empty());
}

}  // namespace
