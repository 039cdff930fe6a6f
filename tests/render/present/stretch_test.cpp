// The software path's nearest stretch: destination pixel (c, r) is source
// pixel (c x source_w / w, r x source_h / h), at the picture's own size (a
// row copy), at its own width over other heights, and over other widths,
// larger and smaller; a source with a stride wider than its width. And a
// window nothing shows is left as it was.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/present/present.h"
#include "tests/support/fresh_process.h"

namespace {

TEST(SoftwareStretch, EveryPixelIsTheNearestSourcePixel) {
    const struct {
        int sw, sh, w, h;
    } sizes[] = {{256, 192, 256, 192}, {256, 192, 256, 400}, {256, 192, 256, 100}, {256, 192, 512, 384},
                 {256, 192, 341, 250}, {256, 192, 130, 97},  {1, 1, 7, 5},        {7, 3, 7, 3},
                 {37, 9, 37, 9}};
    for (const auto& s : sizes) {
        const int stride = s.sw + 13;
        std::vector<u32> source(static_cast<std::size_t>(stride) * s.sh);
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<u32>(i * 2654435761u);
        std::vector<u32> out(static_cast<std::size_t>(s.w) * s.h, 0xDEADBEEFu);
        ASSERT_TRUE(present_software_stretch(source.data(), stride, s.sw, s.sh, out.data(), s.w, s.h, false));
        std::string first;
        for (int r = 0; r < s.h && first.empty(); ++r)
            for (int c = 0; c < s.w && first.empty(); ++c) {
                const u32 want = source[static_cast<std::size_t>(static_cast<long long>(r) * s.sh / s.h) * stride +
                                        static_cast<std::size_t>(static_cast<long long>(c) * s.sw / s.w)];
                if (out[static_cast<std::size_t>(r) * s.w + c] != want) first = std::to_string(c) + "," + std::to_string(r);
            }
        EXPECT_EQ(first, "") << s.sw << "x" << s.sh << " to " << s.w << "x" << s.h;
    }
}

// On the drivers that stand for no screen, and for a hidden window, the
// picture is not stretched into the window's surface, and the presentation
// still succeeds (the caller publishes its rectangle as for a shown one).
TEST(SoftwareStretch, AWindowNothingShowsIsLeftUntouched) {
    for (const char* driver : {"dummy", "offscreen"}) {
        for (const bool hidden : {false, true}) {
            EXPECT_IN_FRESH_PROCESS([driver, hidden](Checks& c) {
                SDL_setenv("SDL_VIDEODRIVER", driver, 1);
                if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                    c.expect(false, std::string("the video driver ") + driver + " would not start");
                    return;
                }
                SDL_Window* w = SDL_CreateWindow("nothing shows", 0, 0, 64, 48, hidden ? SDL_WINDOW_HIDDEN : 0);
                SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
                c.expect(s != nullptr, "a window with a surface");
                if (!s) return;
                SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x12, 0x34, 0x56));
                const u32 before = static_cast<u32*>(s->pixels)[0];
                std::vector<u32> picture(32 * 24, 0xFFFFFFFFu);
                c.expect(present_software(w, picture.data(), 32, 32, 24, 0, 0, 64, 48, false), "the call succeeds");
                int changed = 0;
                for (int y = 0; y < s->h; ++y)
                    for (int x = 0; x < s->w; ++x)
                        changed += reinterpret_cast<u32*>(static_cast<u8*>(s->pixels) + y * s->pitch)[x] != before;
                c.eq(changed, 0, std::string("surface pixels drawn on ") + driver + (hidden ? ", hidden" : ""));
            });
        }
    }
}

}  // namespace
