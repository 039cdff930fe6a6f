// The banner the frame loop draws over the picture (the versus match's end
// text, a hidden scene run's notice): one centred line of the menu font over a
// dimmed box, nothing else touched; an empty text draws nothing.
#include <gtest/gtest.h>

#include <vector>

#include "host/frame/world/world_render_services.h"
#include "render/picture/picture_geometry.h"

namespace {

TEST(Banner, ACentredLineOverADimmedBoxAndNothingElse) {
    const int w = picture_width, h = picture_height;
    constexpr u32 kGrey = 0xFF808080u, kDimmed = 0xFF404040u;
    for (const int stride : {1368, w + 40}) {
        SCOPED_TRACE(stride);
        std::vector<u32> picture(static_cast<std::size_t>(stride) * h, kGrey);
        banner_draw(picture.data(), stride, "PLAYER 1 WINS");
        auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y) * stride + x]; };
        EXPECT_EQ(at(0, 0), kGrey);
        EXPECT_EQ(at(w - 1, h - 1), kGrey);
        EXPECT_EQ(at(w / 2, 2), kGrey) << "above the box";
        int dimmed = 0, lettered = 0, left = w, right = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const u32 p = at(x, y);
                if (p == kGrey) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                (p == kDimmed ? dimmed : lettered) += 1;
            }
        EXPECT_GT(dimmed, 100) << "the box";
        EXPECT_GT(lettered, 20) << "the letters";
        EXPECT_LE(std::abs((left + right) / 2 - w / 2), 2) << "centred: " << left << ".." << right;
        if (stride > w)
            for (int y = 0; y < h; ++y) EXPECT_EQ(at(w + 5, y), kGrey) << "past the picture's width, row " << y;
    }
    std::vector<u32> picture(static_cast<std::size_t>(1368) * h, kGrey);
    banner_draw(picture.data(), 1368, "");
    banner_draw(nullptr, 1368, "TEXT");
    EXPECT_EQ(picture, std::vector<u32>(picture.size(), kGrey));
}

}  // namespace
