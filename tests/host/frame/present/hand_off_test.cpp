// The picture hand-off on a real window of a private X server: the software
// path letterboxes the stacked 256 x 384 picture into client areas of several
// sizes, publishes the rectangle and counts the picture; a minimised window
// draws nothing; an alternate picture wins over the current one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "diag/perf/perf_trace.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/stats/frame_stats.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

// Both colours are opaque and differ from each other in red, green and blue, so a swap of the two
// screens or of the red and blue channels shows up in the read-back. Neither is black, so a bar
// can't pass for picture.
constexpr u32 kTop = 0xFFE03010u, kBottom = 0xFF1040D0u;

// A fixed wait of at least 50 ms with the event queue pumped between the delays, so that size
// changes and drawing can take effect before the client size is read or the screen captured. It
// waits for no particular event.
void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

// 256 x 384: the top screen's rows in one colour, the bottom screen's in another.
std::vector<u32> two_screens() {
    std::vector<u32> p(256 * 384);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 256; ++x) p[static_cast<std::size_t>(y) * 256 + x] = y < 192 ? kTop : kBottom;
    return p;
}

// Drops the alpha byte, because the expected values for captured pixels have zero in their top
// eight bits.
u32 rgb(u32 v) { return v & 0x00FFFFFFu; }

// One window size and where the picture must land in it. The rectangle is in client pixels from
// the top left corner, without the bars.
struct Fit {
    int client_w, client_h;
    int x, y, w, h;  // the destination, worked out by hand
};

}  // namespace

TEST(PictureHandOff, TheSoftwarePathLetterboxesTheStackedPictureIntoEachClientSize) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1200);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_PRESENT_FILTER");
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 1);
        void* w = window_create(dual_screen_layout(), nullptr, "hand-off test", nullptr);
        c.expect(w != nullptr, "the window opens");
        if (!w) return;
        // The whole client area stays on the screen for the read-back.
        SDL_SetWindowPosition(static_cast<SDL_Window*>(w), 0, 0);
        picture_hand_off_context(w, nullptr);
        // The window gets only the address of these pixels, with no size, so the vector stays
        // alive and is never resized while the loop hands pictures off.
        std::vector<u32> image = two_screens();
        window_stack_image_set(image.data(), w);

        // The tighter side sets the scale. In 800x600 the height does: 600 / 384 = 1.5625, so the
        // width is 256 * 1.5625 = 400 and each bar (800 - 400) / 2 = 200. In 300x900 the width
        // does: the height is 300 * 384 / 256 = 450 and the bars are 225. In 1000x500 both the
        // width and the left bar are cut to 333, which leaves 334 for the right bar.
        const Fit fits[] = {
            {256, 384, 0, 0, 256, 384},     // the picture's own size
            {512, 768, 0, 0, 512, 768},     // twice
            {800, 600, 200, 0, 400, 600},   // wide: bars left and right
            {640, 480, 160, 0, 320, 480},
            {300, 900, 0, 225, 300, 450},   // tall: bars above and below
            {1000, 500, 333, 0, 333, 500},  // 333.3 wide, centred (667 / 2)
        };
        for (const Fit& f : fits) {
            const std::string size = std::to_string(f.client_w) + "x" + std::to_string(f.client_h);
            present_update_wait();  // the last picture's update has returned before the resize
            SDL_SetWindowSize(static_cast<SDL_Window*>(w), f.client_w, f.client_h);
            settle();
            int cw = 0, ch = 0;
            window_client_size(w, &cw, &ch);
            c.expect(cw == f.client_w && ch == f.client_h,
                     size + ": the client area is " + std::to_string(cw) + "x" + std::to_string(ch));
            // The expected rectangle holds only for the size asked for. If the resize did not
            // take, the failure is already recorded and the other sizes still run.
            if (cw != f.client_w || ch != f.client_h) continue;
            // The arithmetic is checked by itself before anything is drawn, which tells a wrong
            // destination apart from a wrong drawing.
            const PresentTarget t = present_target(f.client_w, f.client_h, 256, 384);
            c.expect(t.x == f.x && t.y == f.y && t.width == f.w && t.height == f.h, size + ": destination");
            const u64 before = frame_stats_pictures();
            picture_hand_off();
            c.eq(frame_stats_pictures(), before + 1, size + ": the picture is counted");
            settle();
            const PresentRect& r = layout_present_rect();
            c.expect(r.present_x == f.x && r.present_y == f.y && r.present_width == f.w && r.present_height == f.h &&
                         r.source_width == 256 && r.source_height == 384,
                     size + ": the rectangle is published");
            const std::vector<std::uint32_t> screen = x_window_capture(w, f.client_w, f.client_h);
            c.eq(screen.size(), static_cast<std::size_t>(f.client_w) * f.client_h, size + ": screen read back");
            // The lookups below index without a bounds check, so a capture of another size must
            // not reach them.
            if (screen.size() != static_cast<std::size_t>(f.client_w) * f.client_h) continue;
            auto at = [&](int px, int py) { return screen[static_cast<std::size_t>(py) * f.client_w + px]; };
            // A quarter and three quarters of the height are the middles of the two screens. For
            // 800x600 that is column 400, rows 150 and 450, with the seam at row 300.
            c.eq_hex(at(f.x + f.w / 2, f.y + f.h / 4), rgb(kTop), size + ": the top screen");
            c.eq_hex(at(f.x + f.w / 2, f.y + 3 * f.h / 4), rgb(kBottom), size + ": the bottom screen");
            c.eq_hex(at(f.x, f.y), rgb(kTop), size + ": the rectangle's first pixel");
            c.eq_hex(at(f.x + f.w - 1, f.y + f.h - 1), rgb(kBottom), size + ": its last pixel");
            // Without side bars, x - 1 would be negative and x + w would fall on the next row.
            // With them, these two pixels touch the rectangle's edges, so a picture one pixel too
            // wide fails.
            if (f.x > 0) {
                c.eq_hex(at(f.x - 1, f.client_h / 2), 0u, size + ": the left bar");
                c.eq_hex(at(f.x + f.w, f.client_h / 2), 0u, size + ": the right bar");
            }
            // The same guard for rows: in 300x900 the pixels tested are rows 224 and 675, just
            // outside the picture's 225 to 674.
            if (f.y > 0) {
                c.eq_hex(at(f.client_w / 2, f.y - 1), 0u, size + ": the top bar");
                c.eq_hex(at(f.client_w / 2, f.y + f.h), 0u, size + ": the bottom bar");
            }
        }
    });
}

TEST(PictureHandOff, AnAlternatePictureWinsAndNoWindowDrawsNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Without a window the hand-off counts the picture and draws nothing.
        picture_hand_off_context(nullptr, nullptr);
        const u64 before = frame_stats_pictures();
        picture_hand_off();
        c.eq(frame_stats_pictures(), before + 1, "counted without a window");

        XServer x(1400, 1200);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_DUAL_SCREEN");
        render_set_scale_and_aspect(0.0, 1);
        void* w = window_create(0, nullptr, "alternate", nullptr);
        c.expect(w != nullptr, "the window opens");
        if (!w) return;
        // A square client area tells the two shapes apart: the 64x64 alternate fills it at eight
        // times its size, while a 256x192 picture would be 512x384 with bars of 64 rows.
        SDL_SetWindowSize(static_cast<SDL_Window*>(w), 512, 512);
        settle();
        picture_hand_off_context(w, nullptr);
        std::vector<u32> square(64 * 64, 0xFF30C030u);
        // The alternate points at the vector's pixels and is registered by its own address, so
        // both must live until it is taken out again at the end of the test.
        AlternatePicture alternate{square.data(), 64, 64, 64};
        c.expect(picture_alternate_set(&alternate) == nullptr, "no alternate before");
        picture_hand_off();
        settle();
        const PresentRect& r = layout_present_rect();
        c.expect(r.present_x == 0 && r.present_y == 0 && r.present_width == 512 && r.present_height == 512 &&
                     r.source_width == 64 && r.source_height == 64,
                 "the alternate's own shape is presented");
        const std::vector<std::uint32_t> screen = x_window_capture(w, 512, 512);
        // The centre pixel, without alpha. The emptiness test comes first so that a failed capture
        // is not indexed.
        c.expect(!screen.empty() && screen[256 * 512 + 256] == 0x30C030u, "the alternate is on the screen");
        c.expect(picture_alternate_set(nullptr) == &alternate, "the previous alternate is returned");
    });
}

TEST(PresentBench, BothModesAreTimedOverTheWindowSizeAndWritten) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The benchmark writes its pictures to the current folder, so the test moves into one of
        // its own. The process id keeps runs side by side from sharing it.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vornax-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        XServer x(1400, 1200);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_DUAL_SCREEN");
        render_set_scale_and_aspect(0.0, 1);  // 256 x 192
        void* w = window_create(0, nullptr, "bench", nullptr);
        c.expect(w != nullptr, "the window opens");
        if (!w) return;
        SDL_SetWindowSize(static_cast<SDL_Window*>(w), 512, 384);
        settle();
        picture_hand_off_context(w, nullptr);
        // Rows lie PICTURE_STRIDE pixels apart, so the buffer is sized by the stride and not by
        // the 256 visible pixels.
        std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * 192, 0xFF336699u);

        StderrCapture err;
        present_bench(picture.data());
        c.expect(err.text().empty(), "nothing without the switch");
        // Setting the switch is what turns the benchmark on, even with the value 0. As a count 0
        // is below 1, so 60 blits are timed.
        env_set("VORNAX_PRESENT_BENCH", "0");
        present_bench(picture.data());
        const std::string text = err.text();
        // The measured time changes from run to run, so each line is matched in pieces around it.
        c.contains(text, "[present-bench] COLORONCOLOR 256x192 -> 512x384  ", "nearest line");
        c.contains(text, " ms per blit over 60  ambrel_present_coloroncolor.bmp\n", "a count below 1 gives 60");
        c.contains(text, "[present-bench] HALFTONE     256x192 -> 512x384  ", "smooth line");
        c.contains(text, "ambrel_present_halftone.bmp\n", "smooth file");
        for (const char* name : {"ambrel_present_coloroncolor.bmp", "ambrel_present_halftone.bmp"}) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(folder / name, ec);
            // Three bytes a pixel make 589824 bytes, and the file must be larger because it has a
            // header too. A 256x192 picture would stay below that even at four bytes a pixel. The
            // error code turns a missing file into a named failure instead of an exception.
            c.expect(!ec && size > 512u * 384u * 3u, std::string(name) + " holds the window-sized picture");
        }
        // Leaves the folder before deleting it, so the process does not stay in a directory that
        // is gone.
        std::filesystem::current_path("/");
        std::filesystem::remove_all(folder);
    });
}

TEST(PictureHandOff, TheFirstLevelAndSceneMilestonesAreReportedOnceEach) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vornax-milestone-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);  // anything the trace writes stays here
        // The switch and the capture are both in place before the trace is armed, so its output
        // from the start is in the text checked.
        env_set("VORNAX_PERF_TRACE", "1");
        StderrCapture err;
        perf_trace_arm();
        picture_hand_off_context(nullptr, nullptr);
        picture_hand_off();  // the kind of run is not known yet
        c.expect(err.text().find("first") == std::string::npos, "nothing before the kind is known");
        picture_hand_off_run_kind(0);
        // Three pictures of each kind, so a milestone printed for every picture would be counted
        // three times. The text is read only after both kinds have run, so a repeat caused by the
        // change of kind counts too.
        for (int i = 0; i < 3; ++i) picture_hand_off();
        picture_hand_off_run_kind(1);
        for (int i = 0; i < 3; ++i) picture_hand_off();
        const std::string text = err.text();
        auto count = [&](const std::string& part) {
            int n = 0;
            for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
            return n;
        };
        c.eq(count("first level picture"), 1, "level milestone");
        c.eq(count("first scene picture"), 1, "scene milestone");
        c.contains(text, "[perf] ms ", "through the trace's milestone");
        std::filesystem::current_path("/");
        std::filesystem::remove_all(folder);
    });
}
