// The HUD in a wide picture: pieces are moved to the left edge, the right edge
// or the centre as wholes; the message box and the console-aspect field stay
// centred; the bands switch's parser.
#include <array>

#include "tests/render/twod/compose_fixture.h"

namespace {

using namespace twodtest;

std::vector<EngineACell> cells_with(std::initializer_list<std::array<int, 4>> spans, u8 layer = 1) {
    // spans: x0, x1 (inclusive), y0, y1
    std::vector<EngineACell> cells(kQvCells, EngineACell{0, 0, 0, 0, 0});
    for (const auto& s : spans)
        for (int y = s[2]; y <= s[3]; ++y)
            for (int x = s[0]; x <= s[1]; ++x) cells[y * kQvWidth + x] = EngineACell{0xFFFFFFFFu, 1, layer, 0, 0};
    return cells;
}

TEST(HudPlacement, PiecesGoToTheirSide) {
    // 682 x 384: R = 2, extra = 170.
    const int r = 2, extra = 170;
    auto cells = cells_with({{8, 40, 10, 20}, {200, 250, 10, 20}, {100, 150, 100, 110}, {90, 110, 160, 170}});
    enga_hud_components(cells.data(), 96, 160, extra);
    EXPECT_EQ(hud_cell_column(cells.data(), 8, 10, r, extra, false), 16);
    EXPECT_EQ(hud_cell_column(cells.data(), 40, 20, r, extra, false), 80);
    EXPECT_EQ(hud_cell_column(cells.data(), 200, 15, r, extra, false), 570);
    EXPECT_EQ(hud_cell_column(cells.data(), 100, 105, r, extra, false), 285);
    EXPECT_EQ(hud_cell_column(cells.data(), 90, 165, r, extra, false), 180 + 85) << "centre 100 is in the middle band";
    EXPECT_EQ(hud_cell_column(cells.data(), 8, 10, r, extra, true), 16 + 85) << "the console-aspect field centres all";
}

TEST(HudPlacement, NearbyPiecesMoveTogether) {
    const int extra = 170;
    // 20 columns apart: the dilation joins them into one piece whose centre
    // (0 + 70) / 2 = 35 is on the left.
    auto joined = cells_with({{0, 30, 50, 52}, {51, 70, 50, 52}});
    enga_hud_components(joined.data(), 96, 160, extra);
    EXPECT_EQ(hud_cell_column(joined.data(), 60, 50, 2, extra, false), 120);
    // 40 columns apart they are separate: 60..120 has centre 90 (left), 161..200 is right.
    auto apart = cells_with({{60, 120, 50, 52}, {161, 200, 50, 52}});
    enga_hud_components(apart.data(), 96, 160, extra);
    EXPECT_EQ(hud_cell_column(apart.data(), 60, 50, 2, extra, false), 120);
    EXPECT_EQ(hud_cell_column(apart.data(), 161, 50, 2, extra, false), 322 + 170);
    // Rows 17 apart are joined by the vertical dilation (8 up and 8 down): the
    // lower piece alone (centre 100) would be centred, joined (centre 90) it
    // stays on the left.
    auto stacked = cells_with({{0, 10, 10, 10}, {20, 180, 27, 27}});
    enga_hud_components(stacked.data(), 96, 160, extra);
    EXPECT_EQ(hud_cell_column(stacked.data(), 150, 27, 2, extra, false), 300);
    auto alone = cells_with({{20, 180, 27, 27}});
    enga_hud_components(alone.data(), 96, 160, extra);
    EXPECT_EQ(hud_cell_column(alone.data(), 150, 27, 2, extra, false), 300 + 85);
}

TEST(HudPlacement, MessageBoxAndItsSpritesStayCentred) {
    const int extra = 170;
    auto cells = cells_with({{0, 20, 10, 20}}, 3);  // BG3
    cells[100 * kQvWidth + 5] = EngineACell{1, 1, 4, 0, 1};  // a message-box sprite cell
    cells[120 * kQvWidth + 5] = EngineACell{1, 1, 4, 0, 0};  // an ordinary sprite cell
    enga_hud_components(cells.data(), 96, 160, extra);
    EXPECT_EQ(hud_cell_column(cells.data(), 0, 10, 2, extra, false), 85);
    EXPECT_EQ(hud_cell_column(cells.data(), 5, 100, 2, extra, false), 10 + 85);
    EXPECT_EQ(hud_cell_column(cells.data(), 5, 120, 2, extra, false), 10);
}

TEST(HudPlacement, OppositeCornersGoToOppositeEdges) {
    auto cells = cells_with({{0, 0, 0, 0}, {255, 255, 191, 191}});
    enga_hud_components(cells.data(), 96, 160, 170);
    EXPECT_EQ(hud_cell_column(cells.data(), 0, 0, 2, 170, false), 0);
    EXPECT_EQ(hud_cell_column(cells.data(), 255, 191, 2, 170, false), 510 + 170);
    EXPECT_NE(hud_label_root(1), hud_label_root(2));
}

TEST(HudPlacement, BandsParser) {
    struct Case {
        const char* text;
        bool ok;
        int l, r;
    };
    const Case cases[] = {{"96,160", true, 96, 160}, {"120,100", false, 0, 0}, {"0,256", true, 0, 256},
                          {"-1,50", false, 0, 0},    {"10,257", false, 0, 0},  {"50", false, 0, 0},
                          {"", false, 0, 0},         {"7,7", false, 0, 0}};
    for (const Case& c : cases) {
        int l = -5, r = -5;
        EXPECT_EQ(hud_bands_parse(c.text, &l, &r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(l, c.l);
            EXPECT_EQ(r, c.r);
        } else {
            EXPECT_EQ(l, -5) << "the defaults stay";
        }
    }
}

class WideHud : public ComposeTest {};

TEST_F(WideHud, ComposedCountersLandAtTheEdges) {
    render_set_scale_and_aspect(16.0 / 9.0, 2);  // 682 x 384
    ASSERT_EQ(picture_width, 682);
    w16(0x0400000A, 1 | 1u << 2 | 2u << 8);
    tile4(0x06004000, 1, [](int, int) { return 1; });
    w16(0x05000002, bgr(31, 0, 0));
    w16(0x06001000 + 2 * (32 * 2 + 1), 1);   // tile column 1: console columns 8..15
    w16(0x06001000 + 2 * (32 * 2 + 28), 1);  // tile column 28: 224..231
    w32(0x04000000, 0x10000 | 0x8 | 0x100 | 0x200);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(16, 32), 0xFFFF0000u);
    EXPECT_EQ(at(31, 32), 0xFFFF0000u);
    EXPECT_EQ(at(448 + 170, 32), 0xFFFF0000u);
    EXPECT_EQ(at(463 + 170, 32), 0xFFFF0000u);
    EXPECT_EQ(at(448 + 85, 32), kSentinel);
    // Without the 3D layer shown everything is centred.
    w32(0x04000000, 0x10000 | 0x200);
    std::fill(picture.begin(), picture.end(), kSentinel);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(16, 32), kSentinel);
    EXPECT_EQ(at(16 + 85, 32), 0xFFFF0000u);
}

}  // namespace
