// Presentation: the picture on the screen of a private X server through the
// card path for each filter and both layouts, the one-way fallback to the
// software path, the device choice, the offscreen check on a headless context,
// the rect check, the GPU timer and the CPU reference of the shaders.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/window.h"
#include "render/window/window_internal.h"
#include "tests/render/present/present_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

// Gives the X server and SDL at least 50 ms to exchange events, so that a resize or a drawn
// picture has arrived before the test goes on.
void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

// Opens the game window on the server and gives its client area this size.
void* open_window(int layout, int cw, int ch) {
    // The size is set after creation, and settle() lets it take effect before a caller hands off a
    // picture. A null window is returned as it is, for the caller to check.
    void* w = window_create(layout, nullptr, "present test", nullptr);
    if (w) SDL_SetWindowSize(static_cast<SDL_Window*>(w), cw, ch);
    settle();
    return w;
}

// The search resumes one character after each match, so overlapping matches count too.
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The parameter is the filter number: 0 nearest, 1 smooth, 2 sharp.
class CardPathFilters : public testing::TestWithParam<int> {};

TEST_P(CardPathFilters, TheScreenShowsTheLetterboxedPicture) {
    const int filter = GetParam();
    // The device is created once and a fallback lasts for the rest of the process, so each of
    // these tests needs a process of its own to start from a clean state.
    EXPECT_IN_FRESH_PROCESS([filter](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "1");
        env_set("VORNAX_PRESENT_DEVICE", "warp");  // the card path on the software renderer, asked by name
        env_set("VORNAX_PRESENT_FILTER_D3D", std::to_string(filter).c_str());
        // An inherited value could otherwise switch on the stacked layout.
        env_unset("VORNAX_DUAL_SCREEN");
        render_set_scale_and_aspect(0.0, 1);  // 256 x 192 in the 1368-wide host picture
        std::vector<u32> picture = synthetic_picture(256, 192, PICTURE_STRIDE, 1);
        // The capture starts before the window opens, so the lines printed during set-up are in
        // it.
        StderrCapture err;
        void* w = open_window(0, 1100, 768);  // 1024 x 768 at x 38: four times the picture
        c.expect(w != nullptr, "the window opens");
        c.eq(hand_off(w, picture.data(), PICTURE_STRIDE, 256, 192), 1, "the card path took the picture");
        settle();
        std::vector<std::uint32_t> screen = x_window_capture(w, 1100, 768);
        std::vector<std::uint32_t> want = expected_screen(picture.data(), PICTURE_STRIDE, 256, 192, 1100, 768, filter);
        // Nearest copies texels and has to match exactly. The other two blend, and the card may
        // round differently from the doubles in expected_screen, so 2 steps per channel are
        // allowed.
        c.eq(compare_screens(screen, want, 1100, 768, filter == 0 ? 0 : 2, "card-filter-" + std::to_string(filter)),
             std::string(), "screen");
        // Indexed by the filter number, so the order matters.
        const char* names[] = {"nearest", "smooth", "sharp"};
        c.contains(err.text(), std::string("Filter ") + names[filter] + ". VSync off.\n", "the set-up line");
        c.contains(err.text(), "(WARP, the software device Windows ships)", "Mesa's software renderer is the WARP device");
        // The bars split the spare width evenly: (1100 - 1024) / 2 = 38. The height fits exactly,
        // hence y 0.
        const PresentRect& r = layout_present_rect();
        c.expect(r.present_x == 38 && r.present_y == 0 && r.present_width == 1024 && r.present_height == 768,
                 "the rectangle is published");
    });
}

INSTANTIATE_TEST_SUITE_P(Filters, CardPathFilters, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "nearest" : i.param == 1 ? "smooth" : "sharp");
                         });

// The stacked image is 256 wide with a stride of 256, unlike the single picture with its
// PICTURE_STRIDE. Mixing up the two shears the picture, and the exact comparison catches it.
TEST(CardPath, TheStackedImageIsPresentedWithItsOwnStride) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "1");
        env_set("VORNAX_PRESENT_DEVICE", "warp");  // the card path on the software renderer, asked by name
        env_set("VORNAX_PRESENT_FILTER_D3D", "0");
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 1);  // 256 x 192: the stacked image is 256 x 384
        // The window opens at twice the stacked image, 512 x 768, without a size being asked for.
        void* w = window_create(dual_screen_layout(), nullptr, "t", nullptr);
        settle();
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        c.eq(cw, 512, "stacked client width");
        c.eq(ch, 768, "stacked client height");
        std::vector<u32> image = synthetic_picture(256, 384, 256, 7);
        // The source returned below points at this same memory, so the vector has to outlive the
        // hand-off.
        window_stack_image_set(image.data(), w);
        PresentSource source = window_present_source();
        c.expect(source.stacked && source.pixels == image.data(), "the stacked image is the source");
        c.eq(source.stride, 256, "its stride");
        // Widening the client to 600 leaves the scale at 2 and puts bars of (600 - 512) / 2 = 44
        // on both sides, so the offset is not zero in the checks that follow.
        SDL_SetWindowSize(static_cast<SDL_Window*>(w), 600, 768);
        settle();
        c.eq(hand_off(w, source.pixels, source.stride, source.width, source.height), 1, "the card path");
        settle();
        std::vector<std::uint32_t> screen = x_window_capture(w, 600, 768);
        c.eq(compare_screens(screen, expected_screen(image.data(), 256, 256, 384, 600, 768, 0), 600, 768, 0, "stacked"),
             std::string(), "screen");
        // This relies on the rectangle that hand_off published. 44 is its left edge, and 384 is
        // image row 192 at scale 2, where the lower screen begins.
        int tx = 0, ty = 0;
        c.expect(layout_client_to_touch(44, 384, &tx, &ty) && tx == 0 && ty == 0,
                 "the bottom screen's first client pixel is touch 0,0");
    });
}

TEST(Fallback, AfterNPicturesTheSoftwarePathDrawsEveryLaterOne) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "1");
        env_set("VORNAX_PRESENT_DEVICE", "warp");
        // The card path gives up after two pictures, so the third of the five is the first one to
        // be drawn by the software path.
        env_set("VORNAX_PRESENT_FAIL_AFTER", "2");
        // An inherited filter setting could change the picture, and the comparison at the end
        // expects exact nearest pixels.
        env_unset("VORNAX_PRESENT_FILTER");
        env_unset("VORNAX_DUAL_SCREEN");
        render_set_scale_and_aspect(0.0, 1);
        StderrCapture err;
        void* w = open_window(0, 1100, 768);
        int paths[5] = {};
        std::vector<u32> picture;
        for (int i = 0; i < 5; ++i) {
            // A new seed for each round: `picture` ends as the one with seed 14, and a screen
            // still showing an earlier one would fail.
            picture = synthetic_picture(256, 192, PICTURE_STRIDE, static_cast<u32>(10 + i));
            paths[i] = hand_off(w, picture.data(), PICTURE_STRIDE, 256, 192);
        }
        c.expect(paths[0] == 1 && paths[1] == 1, "two pictures through the card");
        c.expect(paths[2] == 2 && paths[3] == 2 && paths[4] == 2, "the rest through the software path");
        c.expect(!present_gpu_active(), "the card path stays off");
        std::string text = err.text();
        // Three pictures are drawn after the switch, so a message repeated for each picture would
        // be counted more than once here.
        c.eq(count(text, "[present] VORNAX_PRESENT_FAIL_AFTER=2 reached after 2 picture(s); forcing the fallback on purpose\n"),
             1, "the fail-after line, once");
        c.eq(count(text, "[present] the graphics card path is not available (a test asked for it). This run uses the ordinary Windows one; nothing else changes.\n"),
             1, "the fallback line, once");
        settle();
        std::vector<std::uint32_t> screen = x_window_capture(w, 1100, 768);
        c.eq(compare_screens(screen, expected_screen(picture.data(), PICTURE_STRIDE, 256, 192, 1100, 768, 0), 1100, 768, 0,
                             "software-after-fallback"),
             std::string(), "the last picture is on the screen");
    });
}

// Unlike the fallback, which tries the card first, this run must not create a device or print
// about presentation. The client of 700 x 500 gives an uneven scale of about 2.6, so the nearest
// pick is tested with blocks of unequal size.
TEST(Fallback, WithTheCardPathOffNothingIsCreatedAndTheSoftwarePathDraws) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        render_set_scale_and_aspect(0.0, 1);
        StderrCapture err;
        void* w = open_window(0, 700, 500);
        std::vector<u32> picture = synthetic_picture(256, 192, PICTURE_STRIDE, 3);
        c.eq(hand_off(w, picture.data(), PICTURE_STRIDE, 256, 192), 2, "the software path");
        c.expect(!present_device_get(), "no device");
        // The captured text is part of the message, so a failure shows which line was printed.
        c.expect(err.text().find("[present]") == std::string::npos, "no presentation line:\n" + err.text());
        settle();
        std::vector<std::uint32_t> screen = x_window_capture(w, 700, 500);
        c.eq(compare_screens(screen, expected_screen(picture.data(), PICTURE_STRIDE, 256, 192, 700, 500, 0), 700, 500, 0,
                             "software-only"),
             std::string(), "screen");
    });
}

// The software path hands the window's update to its own thread on X11: every
// picture is the one the screen shows once its update has returned, the
// next picture waits for the last update, and a resize while an update is in
// flight waits for it (an update of the old surface at the new size is an
// X error that ends the program) and ends with the next picture whole at the
// new size.
TEST(SoftwareUpdate, EachPictureHandedOffTheGameThreadIsTheOneOnTheScreen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        render_set_scale_and_aspect(0.0, 1);
        void* w = open_window(0, 700, 500);
        // Three rounds at one size test pictures that follow each other directly; the last two
        // grow and then shrink the window while an update may still be running.
        const struct {
            int width, height;
            bool resize_in_flight;
        } rounds[] = {{700, 500, false}, {700, 500, false}, {700, 500, false}, {900, 600, true}, {640, 480, true}};
        // Counted up for each picture made, so no two rounds share one and a stale screen is
        // noticed.
        u32 seed = 40;
        for (const auto& r : rounds) {
            const std::string at = std::to_string(r.width) + "x" + std::to_string(r.height) + " seed " +
                                   std::to_string(seed);
            if (r.resize_in_flight) {
                // A picture handed, then the window resized by the program
                // and its events read, with nothing waited for in between.
                std::vector<u32> before = synthetic_picture(256, 192, PICTURE_STRIDE, seed++);
                // The result is not checked: this picture is there to have an update under way
                // when the resize comes.
                hand_off(w, before.data(), PICTURE_STRIDE, 256, 192);
                window_set_client_size(static_cast<SDL_Window*>(w), r.width, r.height);
                // Drawing goes on while the resize events come in, so pictures are handed off both
                // before and after the new size is known. The loop lasts at least 50 ms.
                for (int i = 0; i < 5; ++i) {
                    hand_off(w, before.data(), PICTURE_STRIDE, 256, 192);
                    window_dispatch_events();
                    SDL_Delay(10);
                }
            }
            std::vector<u32> picture = synthetic_picture(256, 192, PICTURE_STRIDE, seed++);
            c.eq(hand_off(w, picture.data(), PICTURE_STRIDE, 256, 192), 2, "the software path, " + at);
            // Read before and after the capture. An equal handed_ns means that no other picture
            // came in between, and shown_ns not before it means that this picture's update had
            // finished by the second read. There is no settle() here, so the capture itself has to
            // find the finished picture.
            const u64 handed = present_update_times().handed_ns;
            std::vector<std::uint32_t> screen = x_window_capture(w, r.width, r.height);
            const PresentUpdateTimes t = present_update_times();
            c.expect(handed != 0 && t.handed_ns == handed && t.shown_ns >= t.handed_ns && t.ok,
                     "handed to the update thread and shown, " + at);
            c.eq(compare_screens(screen, expected_screen(picture.data(), PICTURE_STRIDE, 256, 192, r.width, r.height, 0),
                                 r.width, r.height, 0, "software-update"),
                 std::string(), "the picture just handed is on the screen, " + at);
        }
    });
}

// With no device named, the program decides by the renderer. The device does get created, since
// its renderer name is needed for the decision, but it is left unused.
TEST(Choice, OnASoftwareRendererTheWindowsOwnSurfaceShowsThePicture) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "1");
        env_unset("VORNAX_PRESENT_DEVICE");
        env_unset("VORNAX_DUAL_SCREEN");
        render_set_scale_and_aspect(0.0, 1);
        StderrCapture err;
        void* w = open_window(0, 800, 600);
        std::vector<u32> picture;
        // The first picture already has to take the software path; none may go through the card
        // before the decision.
        int paths[3] = {};
        for (int i = 0; i < 3; ++i) {
            picture = synthetic_picture(256, 192, PICTURE_STRIDE, static_cast<u32>(20 + i));
            paths[i] = hand_off(w, picture.data(), PICTURE_STRIDE, 256, 192);
        }
        c.expect(paths[0] == 2 && paths[1] == 2 && paths[2] == 2, "every picture through the software path");
        c.expect(present_device_get() && present_device_is_warp(), "the device is there, drawing in software");
        c.expect(!present_gpu_active(), "the card path stays aside");
        const std::string text = err.text();
        // Counted over three pictures, so this also shows that the decision is not announced again
        // for each one.
        c.eq(count(text, "[present] the graphics card path is not available (OpenGL here is \""), 1, "the choice, said once");
        c.contains(text, "\", a renderer that draws in software, slower at this than the window's own surface; VORNAX_PRESENT_DEVICE=warp keeps this path on it). This run uses the ordinary Windows one; nothing else changes.\n",
                   "and why");
        c.contains(text, "llvmpipe", "the renderer by name");
        c.expect(text.find("[present] Direct3D 11 on") == std::string::npos, "no set-up line for a path that is not used");
        settle();
        std::vector<std::uint32_t> screen = x_window_capture(w, 800, 600);
        c.eq(compare_screens(screen, expected_screen(picture.data(), PICTURE_STRIDE, 256, 192, 800, 600, 0), 800, 600, 0,
                             "software-chosen"),
             std::string(), "the last picture is on the screen");
    });
}

TEST(Choice, RendererNamesThatDrawInSoftware) {
    // The name is matched without regard to case and also inside a wrapper such as zink. The AMD
    // entry contains "LLVM" and is still hardware, so that word alone must not decide. An empty or
    // null name counts as hardware.
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) HD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"zink (Lavapipe)", true},
        {"LLVMPIPE", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"D3D12 (NVIDIA GeForce GTX 1070)", false},
        {"Software Rasterizer", true},
        {"", false},
        {nullptr, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(present_renderer_is_software(k.name), k.software) << (k.name ? k.name : "(none)");
}

// Naming "hw" rules out the software renderer, which is all this server offers. The creation
// fails, and the picture still reaches the window through the software path.
TEST(Device, HardwareOnlyFindsNoDeviceOnASoftwareRenderer) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "1");
        env_set("VORNAX_PRESENT_DEVICE", "hw");
        render_set_scale_and_aspect(0.0, 1);
        StderrCapture err;
        void* w = open_window(0, 512, 384);
        std::vector<u32> picture = synthetic_picture(256, 192, PICTURE_STRIDE, 4);
        c.eq(hand_off(w, picture.data(), PICTURE_STRIDE, 256, 192), 2, "the software path draws");
        c.contains(err.text(), "[present] the graphics card path is not available (no Direct3D device would start). This run uses the ordinary Windows one; nothing else changes.\n",
                   "fallback line");
        // The failure is remembered, so later pictures do not pay for another attempt at creating
        // a device.
        c.expect(present_device_failed(), "the creation failed and is not retried");
        c.expect(!present_get_device(-1), "a later call answers the first result");
    });
}

struct OffscreenCase {
    // Used as the test's name and in the BMP's file name, so it has to be unique and made of
    // letters, digits and underscores.
    const char* name;
    int filter;
    // Width x height as text: it goes into the environment as it is and is parsed again for the
    // check of the file size.
    const char* size;
    // Pasted into a regular expression, so brackets in it need a backslash.
    const char* comparison;
};

// GoogleTest finds this function by its name and signature and uses it to print the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const OffscreenCase& k, std::ostream* os) { *os << k.name << " into " << k.size; }

class Offscreen : public testing::TestWithParam<OffscreenCase> {};

// No X server: the device is a headless context.
TEST_P(Offscreen, EveryCheckedPictureMatchesTheCpuReference) {
    const OffscreenCase k = GetParam();
    std::filesystem::path bmp = std::filesystem::temp_directory_path() / (std::string("vornax-offscreen-") + k.name + ".bmp");
    // The pattern fixes the order of the output: the first check, the line printed by the test
    // body, then the summary and verdict from the exit hooks. (.|\n)* skips over whole lines in
    // between.
    std::string want = std::string("offscreen first check: 256x192 source into a ") + k.size + " target, filter " +
                       std::to_string(k.filter) + ", " + k.comparison +
                       " comparison(.|\n)*test: ok=1 timer=1 measured=[1-9][0-9]* bmp=1(.|\n)*offscreen summary: 3 frame\\(s\\) drawn, 3 checked, 0 over tolerance(.|\n)*VERDICT=PASS";
    auto body = [&] {
            // The exit hooks print the summary; the system's graphics library
            // keeps a few blocks to the end, which the leak report would count.
            std::atexit([] { std::_Exit(0); });
            env_unset("DISPLAY");
            env_set("VORNAX_PRESENT_BACKEND", "1");
            env_set("VORNAX_PRESENT_OFFSCREEN", "1");
            // With 1, all three pictures are compared, as "3 checked" in the pattern demands.
            env_set("VORNAX_PRESENT_OFFSCREEN_EVERY", "1");
            env_set("VORNAX_PRESENT_OFFSCREEN_SIZE", k.size);
            env_set("VORNAX_PRESENT_OFFSCREEN_BMP", bmp.c_str());
            env_set("VORNAX_PRESENT_FILTER_D3D", std::to_string(k.filter).c_str());
            env_set("VORNAX_PRESENT_RECTCHECK", "1");
            std::vector<u32> picture = synthetic_picture(256, 192, PICTURE_STRIDE, 5);
            bool ok = present_offscreen_active();
            for (int i = 0; i < 3; ++i) {
                gpu_timer_collect();
                // The call stands left of &&, so a picture is drawn even after an earlier one has
                // failed and the count of three frames holds.
                ok = present_offscreen(picture.data(), PICTURE_STRIDE, 256, 192) && ok;
            }
            // Timer results arrive some time after the drawing, so collecting goes on after the
            // last picture; the pattern needs at least one measured frame.
            for (int i = 0; i < 50; ++i) gpu_timer_collect();
            u64 measured = 0;
            double span1 = 0;
            bool running = gpu_timer_totals(nullptr, nullptr, &span1, &measured, nullptr);
            std::error_code e;
            // The form with an error code does not throw when the file is missing; bmp=0 is
            // printed instead and the pattern fails.
            auto size = std::filesystem::file_size(bmp, e);
            int w = 0, h = 0;
            std::sscanf(k.size, "%dx%d", &w, &h);
            // A complete BMP has 54 bytes of headers and four bytes per pixel: 512 x 384 gives
            // 786432 + 54 = 786486.
            std::fprintf(stderr, "test: ok=%d timer=%d measured=%llu bmp=%d\n", ok ? 1 : 0, running ? 1 : 0,
                         static_cast<unsigned long long>(measured),
                         !e && size == static_cast<std::uintmax_t>(w) * h * 4 + 54 ? 1 : 0);
            std::exit(0);
    };
    // In this style the child starts the test program anew and runs this test up to the death
    // statement, instead of going on from a fork. This suits libraries that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(body(), testing::ExitedWithCode(0),
        want);
    // Runs in the parent, after the child has written the file and checked its size.
    std::filesystem::remove(bmp);
}

// 512x384 is a whole-number scale of 2 and 768x576 one of 3. 600x450 is uneven at about 2.34, so
// its blocks differ in size, and 700x500 does not have the picture's 4:3 shape.
INSTANTIATE_TEST_SUITE_P(Filters, Offscreen,
                         testing::Values(OffscreenCase{"nearest", 0, "512x384", "exact \\(byte for byte, whole-number blocks\\)"},
                                         OffscreenCase{"nearest_uneven", 0, "600x450", "exact \\(byte for byte, against the CPU reference's own nearest pick\\)"},
                                         OffscreenCase{"smooth", 1, "700x500", "against the CPU reference"},
                                         OffscreenCase{"sharp", 2, "768x576", "against the CPU reference"}),
                         [](const testing::TestParamInfo<OffscreenCase>& i) { return std::string(i.param.name); });

TEST(RectCheck, TheDefaultSizesSurviveClipSpace) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_PRESENT_RECTCHECK", "1");
        StderrCapture err;
        // For 1920x1080 the width limits the scale: 768 * 1920 / 1368 = 1077.9, cut to 1077 rows,
        // and half of the 3 spare rows gives y 1.
        present_rect_check(1368, 768);
        std::string text = err.text();
        c.contains(text, "[present] rect client 1920x1080 source 1368x768: the present path's 0,1 1920x1077 -- the graphics card's 0,1 1920x1077 -- IDENTICAL\n",
                   "one size");
        c.contains(text, "[present] rect check: 3 size(s), 0 different VERDICT=PASS\n", "verdict");
        // Neither word is a size, so nothing is compared and the verdict is still PASS. "0
        // size(s)" cannot come from the first call, which counted 3.
        env_set("VORNAX_PRESENT_RECTCHECK", "wide,tall");
        present_rect_check(1368, 768);
        c.contains(err.text(), "[present] rect check: 0 size(s), 0 different VERDICT=PASS\n", "no valid size");
    });
}

// The CPU reference is itself tested here on rows small enough to work out by hand, since the
// offscreen comparison relies on it.
TEST(Reference, SharpKeepsTexelsFlatAndBlendsOnlyAtTheirEdges) {
    // Two texels, black and white.
    const u32 src[2] = {0xFF000000u, 0xFFFFFFFFu};
    auto row = [&](int width, int filter) {
        std::vector<u32> r;
        // The source is black and white, so the lowest byte stands for all three colours. For
        // smooth over 4 pixels the positions are -0.25, 0.25, 0.75 and 1.25: the outer two are
        // held at the edge texels, the inner two give 63.75 and 191.25, rounded to 0x40 and 0xBF.
        for (int x = 0; x < width; ++x) r.push_back(present_reference_sample(src, 2, 2, 1, x, 0, width, 1, filter) & 0xFFu);
        return r;
    };
    // At a whole-number scale every pixel centre lies on a flat part.
    EXPECT_EQ(row(6, 2), (std::vector<u32>{0, 0, 0, 0xFF, 0xFF, 0xFF}));
    // At 2.5 times the blend band (one pixel wide) holds the pixel on the edge.
    EXPECT_EQ(row(5, 2), (std::vector<u32>{0, 0, 0x80, 0xFF, 0xFF}));
    // Smooth blends across the whole texel; nearest picks.
    EXPECT_EQ(row(4, 1), (std::vector<u32>{0, 0x40, 0xBF, 0xFF}));
    // The centre of pixel 2 falls exactly on the border, 2.5 / 5 * 2 = 1.0, and counts for the
    // second texel.
    EXPECT_EQ(row(5, 0), (std::vector<u32>{0, 0, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
