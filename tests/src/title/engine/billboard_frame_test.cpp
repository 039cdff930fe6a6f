// The title's billboards in the 3D scene: sized and placed for the item camera
// and drawn, each is a quad over exactly its pixel rectangle in its colour,
// alpha and polygon id (turned, scaled, with its shadow quad); then a synthetic
// layer shifted through its map window with holes in it, over one billboard,
// rasterised and composed by engine A from the console ranges, matches the
// reference worked out from the map and the billboard's rectangle; the numbers
// under the file buttons stand in their run of digit widths. Compiled
// apart from the other title tests (the 2D engines have a BgLayer of their own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/texture/texture_cache.h"
#include "src/g3d/g3.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/layers.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/src/title/engine/engine_fixture.h"
#include "tests/src/title/title_block.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u32 kHeap = 1u << 20;
constexpr u16 kGreen = 0x03E0;

struct BillboardFrame : twodtest::TwodTest {
    title::TitleCamera* camera = nullptr;

    void SetUp() override {
        TwodTest::SetUp();
        title_block::make_current();
        ASSERT_NE(game_heap::install(game_heap::region<kHeap>(), kHeap), nullptr);
        title::Engine::ResetHooks();
        camera = title::TitleCamera::New();
        ASSERT_NE(camera, nullptr);
        title::title_engine_camera(1) = camera;
        gx_reset();
        G3::InitDefaultState(31);
        title::TitleCamera::Project(1);
    }
    void TearDown() override {
        title::TitleCamera::Delete(camera);
        game_heap::uninstall();
        title_block::clear();
        TwodTest::TearDown();
    }
    // A billboard over the pixel rectangle centred on (cx, cy), w x h, 2 units
    // in front of the camera.
    title::Billboard* place(s32 cx, s32 cy, u16 w, u16 h) {
        title::Billboard* b = title::Billboard::New(1);
        b->x = cx << 12;
        b->y = cy << 12;
        b->width = w;
        b->height = h;
        b->depth = -8192;
        b->Size(camera);
        b->Project(camera);
        return b;
    }
};

std::vector<FrameTriangle> triangles() {
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    return std::vector<FrameTriangle>(t, t + n);
}

struct Box {
    float x0, y0, x1, y1;
};
Box box_of(const FrameTriangle* t, int count) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < count; ++i)
        for (const FrameVertex& v : t[i].v) {
            b.x0 = std::min(b.x0, v.x);
            b.y0 = std::min(b.y0, v.y);
            b.x1 = std::max(b.x1, v.x);
            b.y1 = std::max(b.y1, v.y);
        }
    return b;
}

TEST_F(BillboardFrame, EachBillboardIsAQuadOverItsPixelRectangle) {
    struct Case {
        const char* what;
        fx32 scale_x;
        u16 turn;
        fx32 alpha;
        u32 flags;
        int triangles;
        Box box;  // pixels
        u8 alpha31;
    };
    const Case cases[] = {
        {"plain", 4096, 0, 0x1f000, 0, 2, {96, 80, 160, 112}, 31},
        {"half as wide", 2048, 0, 0x1f000, 0, 2, {112, 80, 144, 112}, 31},
        {"a quarter turn", 4096, 0x4000, 0x1f000, 0, 2, {112, 64, 144, 128}, 31},
        {"alpha 12", 4096, 0, 0xC000, 0, 2, {96, 80, 160, 112}, 12},
        {"faded out", 4096, 0, 0x800, 0, 0, {}, 0},
        {"with its shadow", 4096, 0, 0x1f000, 4, 4, {96, 80, 160, 112}, 31},
    };
    for (const Case& c : cases) {
        gx_reset();
        G3::InitDefaultState(31);
        title::TitleCamera::Project(1);
        title::Billboard* b = place(128, 96, 64, 32);
        b->scale_x = c.scale_x;
        b->turn = c.turn;
        b->alpha = c.alpha;
        b->flags = c.flags;
        b->colour = kGreen;
        b->polygon_id = 27;
        b->shadow_scale_x = b->shadow_scale_y = 2048;
        b->shadow_alpha_reduction = 20;
        b->shadow_polygon_id = 36;
        title::Billboard::Draw(b);
        const std::vector<FrameTriangle> t = triangles();
        ASSERT_EQ(static_cast<int>(t.size()), c.triangles) << c.what;
        if (c.triangles == 0) continue;
        const Box got = box_of(t.data(), 2);
        EXPECT_NEAR(got.x0, c.box.x0, 0.6) << c.what;
        EXPECT_NEAR(got.y0, c.box.y0, 0.6) << c.what;
        EXPECT_NEAR(got.x1, c.box.x1, 0.6) << c.what;
        EXPECT_NEAR(got.y1, c.box.y1, 0.6) << c.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(t[i].poly_id, 27) << c.what;
            EXPECT_EQ(t[i].alpha, c.alpha31) << c.what;
            EXPECT_EQ(t[i].v[0].colour & 0xFFFFFFu, qv_color_to_host(kGreen) & 0xFFFFFFu) << c.what;
            EXPECT_EQ(t[i].pixels.get(), nullptr) << c.what << ": untextured";
        }
        if (c.triangles == 4) {
            // The shadow: black, half the size on the same centre, alpha 31 - 20.
            const Box s = box_of(t.data() + 2, 2);
            EXPECT_NEAR(s.x0, 112, 0.6);
            EXPECT_NEAR(s.y0, 88, 0.6);
            EXPECT_NEAR(s.x1, 144, 0.6);
            EXPECT_NEAR(s.y1, 104, 0.6);
            for (int i = 2; i < 4; ++i) {
                EXPECT_EQ(t[i].poly_id, 36);
                EXPECT_EQ(t[i].alpha, 11);
                EXPECT_EQ(t[i].v[0].colour & 0xFFFFFFu, 0u);
            }
        }
        title::Billboard::Delete(b);
    }
}

TEST_F(BillboardFrame, AShiftedLayerWithHolesOverABillboardComposesAsTheReference) {
    using twodtest::bgr;
    constexpr u16 kWidth = 32, kHeight = 24;
    const u16 colours[3] = {0, bgr(31, 0, 0), bgr(0, 0, 31)};
    // BG1 tiles 1 and 2 solid; tile 0 is a hole the 3D scene shows through.
    for (u32 t = 1; t <= 2; ++t) twodtest::tile4(0x06004000, t, [t](int, int) { return static_cast<int>(t); });
    for (u32 i = 1; i < 3; ++i) twodtest::w16(0x05000000 + 2 * i, colours[i]);
    twodtest::w16(0x05000000, bgr(4, 4, 4));       // the backdrop
    twodtest::w16(0x0400000A, 1u << 2 | 2u << 8);  // BG1: priority 0, char block 1, screen block 2
    twodtest::w16(0x04000008, 1);                  // BG0 (the 3D scene): priority 1, behind BG1

    auto* source = static_cast<u16*>(title::Engine::AllocZeroed(2u * kWidth * kHeight));
    auto src = [](u32 c, u32 r) { return static_cast<u16>((c + r) % 3 == 0 ? 0 : 1 + (c / 5 + r) % 2); };
    for (u32 r = 0; r < kHeight; ++r)
        for (u32 c = 0; c < kWidth; ++c) source[r * kWidth + c] = src(c, r);
    auto* map = static_cast<u16*>(title::Engine::AllocZeroed(2u * kWidth * kHeight));
    title::BgLayer* layer = title::BgLayer::New(map, 1, 0, kWidth, kHeight);
    ASSERT_NE(layer, nullptr);
    layer->source = source;
    title::BgLayer::ShiftWindow(layer, -19, 5, 0);  // three tiles left, then 5 pixels of fine offset
    title::BgLayerList* list = title::BgLayerList::New(1, 0xF);
    list->Append(layer);
    list->Apply();
    twodtest::w32(0x04000000, 0x10000 | 0x300 | 0x8);  // BG0 as the 3D scene, BG0 and BG1 on

    title::Billboard* b = place(100, 90, 80, 48);
    b->colour = kGreen;
    title::Billboard::Draw(b);
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(0);
    raster_clear_picture(picture.data());
    raster_render_frame(picture.data());
    enga_compose_frame(picture.data());
    EXPECT_EQ(graph_block_tail_result(), 0) << "the title's display slot answered the frame's gate";

    const u32 outside = at(250, 2);
    int wrong = 0, shown = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const u32 mx = static_cast<u32>(x - 5) & 255, my = static_cast<u32>(y - 5) & 255;
            const u32 c = mx / 8, r = my / 8;
            const u16 tile = r < kHeight && c + 3 < kWidth ? src(c + 3, r) : 0;
            const bool in_quad = x >= 60 && x < 140 && y >= 66 && y < 114;
            u32 want = outside;
            if (tile)
                want = qv_color_to_host(colours[tile]);
            else if (in_quad)
                want = qv_color_to_host(kGreen);
            shown += !tile && in_quad;
            if (at(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << at(x, y) << ", want " << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(shown, 500) << "the billboard shows through the layer's holes";
    EXPECT_NE(outside, qv_color_to_host(kGreen));
    title::Billboard::Delete(b);
}

}  // namespace

// The numbers under the file buttons, on the running engine: its item camera,
// a file button's billboard and three sheet markers of its own; the digits'
// quads stand in a run of the game data's widths centred 10 pixels right of
// marker 0, which stands at the run's start; a negative value shows marker 1.
namespace number_test {
const u8 kWidths[10] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
}  // namespace number_test

namespace {

struct NumberRun : engine_fixture::EngineRun {
    void SetUp() override {
        EngineRun::SetUp();
        widths.bind("title.digit_widths", number_test::kWidths);
    }
    TestGameData widths;
    // The screen centres of the quads drawn (two triangles each), in order.
    static std::vector<std::pair<float, u8>> quads() {
        std::vector<std::pair<float, u8>> out;
        const std::vector<FrameTriangle> t = triangles();
        for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
            const Box b = box_of(t.data() + i, 2);
            out.push_back({(b.x0 + b.x1) / 2, t[i].poly_id});
        }
        return out;
    }
};

TEST_F(NumberRun, DigitsStandInARunOfTheirWidthsAfterTheLabel) {
    start();
    ASSERT_NE(e, nullptr);
    render_set_scale_and_aspect(0.0, 1);
    title::TouchItem* item = e->items[14];
    ASSERT_NE(item, nullptr);
    title::Billboard* parent = item->billboard;
    parent->x = 100 << 12;
    parent->y = 96 << 12;
    parent->depth = -8192;
    parent->turn = parent->tilt1 = parent->tilt2 = 0;
    parent->scale_x = parent->scale_y = 4096;
    parent->sway_x = parent->sway_y = parent->sway_z = 0;
    title::TitleCamera* camera = title::title_engine_camera(1);
    ASSERT_NE(camera, nullptr);
    parent->Project(camera);
    const u16 ids[3] = {40, 41, 42};
    for (u32 n = 0; n < 3; ++n) {
        title::Billboard* m = title::Billboard::New(1);
        m->width = m->height = 8;
        m->depth = 0;
        m->polygon_id = ids[n];
        m->x = n == 0 ? (-30 << 12) : 0;
        m->cell_offset = 0x00050000u | 16;
        m->Size(camera);
        e->sheet_markers[n] = m;
    }
    struct Case {
        s32 value;
        std::vector<u8> poly_ids;
        std::vector<float> centres;  // screen x of each quad
    };
    // Run start = label x + 10 - run / 2, label x = 100 - 30 = 70 pixels.
    const Case cases[] = {
        {-1, {41}, {100}},
        {7, {42, 40}, {80 - 15 / 2.0f, 80 - 15 / 2.0f}},
        {123, {42, 42, 42, 40}, {80 - 15.0f, 80 - 15.0f + 9, 80 - 15.0f + 9 + 10, 80 - 15.0f}},
        {0, {42, 40}, {80 - 4.0f, 80 - 4.0f}},
    };
    for (const Case& c : cases) {
        gx_reset();
        G3::InitDefaultState(31);
        title::TitleCamera::Project(1);
        title::Billboard::DrawNumber(item, c.value);
        const auto got = quads();
        ASSERT_EQ(got.size(), c.poly_ids.size()) << c.value;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].second, c.poly_ids[i]) << c.value << " quad " << i;
            EXPECT_NEAR(got[i].first, c.centres[i], 0.6) << c.value << " quad " << i;
        }
        EXPECT_EQ(e->sheet_markers[2]->x, 0) << "the digit marker's place is kept";
        EXPECT_EQ(e->sheet_markers[2]->cell_offset, 0x00050000u | 16) << "and its cell";
        EXPECT_EQ(e->sheet_markers[0]->x, -30 << 12);
    }
    render_set_scale_and_aspect(0.0, 0);
}

}  // namespace
