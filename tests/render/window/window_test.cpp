// The game window on a private X server: opening size and placement, the
// placement switch, re-shaping for a layout change, the player's own size,
// full screen and back, and a closed window ending the frame loop.
#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "host/frame/quit_message.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

// Lets the X server and SDL deliver what is waiting.
void settle(int rounds = 5) {
    // The pump comes first, so events SDL has just taken from the X server are dispatched in the
    // same round. The pause gives the server time to answer: the default waits at least 50 ms in
    // all, settle(20) at least 200 ms.
    for (int i = 0; i < rounds; ++i) {
        SDL_PumpEvents();
        window_dispatch_events();
        SDL_Delay(10);
    }
}

// The frame is centred by halving what the work area leaves over: (1600 - 1024) / 2 = 288 and
// (1200 - 768) / 2 = 216. The position is read back from SDL as well as from the printed line, so
// the two must agree.
TEST(GameWindow, OpensTwiceThePictureCentredInTheWorkArea) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        // A placement set in the caller's environment would move the window away from the centre
        // that this case expects.
        env_unset("VORNAX_WINDOW_POS");
        render_set_scale_and_aspect(0.0, 4);  // 1024 x 768, default height 384
        StderrCapture err;
        void* surface = nullptr;
        unsigned long error = 0;
        void* w = window_create(0, &surface, "VORNAX   |   test", &error);
        c.expect(w != nullptr, "the window opens");
        c.expect(surface == w, "the software path draws into the window");
        settle();
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        c.eq(cw, 1024, "client width (2 x 1024 x 384 / 768)");
        c.eq(ch, 768, "client height");
        c.contains(err.text(), "[win] work area 0,0 1600x1200 -> 1024x768 frame centred at 288,216\n", "placement line");
        int px = 0, py = 0;
        SDL_GetWindowPosition(static_cast<SDL_Window*>(w), &px, &py);
        c.eq(px, 288, "left");
        c.eq(py, 216, "top");
        c.eq(std::string(SDL_GetWindowTitle(static_cast<SDL_Window*>(w))), std::string("VORNAX   |   test"), "title");
    });
}

// A frame larger than the work area shrinks to fit it, keeping its aspect, and
// starts at the work area's corner, never at a negative offset.
TEST(GameWindow, AFrameLargerThanTheWorkAreaShrinksToFitItAtItsCorner) {
    // The smaller of the two ratios decides the fit, and fractions are dropped. For 900x500 it is
    // 500 / 768, so the width is 1024 * 500 / 768 = 666.67, cut to 666, and the left edge is (900
    // - 666) / 2 = 117. For 640x900 it is 640 / 1024, so the height is 480 and the top edge (900 -
    // 480) / 2 = 210. At 800x600 both ratios are equal and nothing is left over.
    struct Case {
        int width, height;
        const char* line;
        int cw, ch;
    } const kCases[] = {
        {800, 600, "-> 800x600 frame centred at 0,0\n", 800, 600},
        {900, 500, "-> 666x500 frame centred at 117,0\n", 666, 500},
        {640, 900, "-> 640x480 frame centred at 0,210\n", 640, 480},
    };
    for (const Case& k : kCases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            XServer x(k.width, k.height);
            c.expect(x.ok(), x.error());
            // Scale 0 gives a 512 x 384 picture, which opens at twice its size. That is the
            // 1024x768 request that none of the three work areas can hold.
            render_set_scale_and_aspect(0.0, 0);
            StderrCapture err;
            // Both out pointers are null here: a caller that wants neither the surface nor the
            // error code may leave them out.
            void* w = window_create(0, nullptr, "t", nullptr);
            c.expect(w != nullptr, "the window opens");
            settle();
            c.contains(err.text(), "[win] a 1024x768 window does not fit the work area", "the fit line");
            c.contains(err.text(), k.line, "fits, never at a negative offset");
            int cw = 0, ch = 0;
            window_client_size(w, &cw, &ch);
            c.eq(cw, k.cw, "client width");
            c.eq(ch, k.ch, "client height");
        });
    }
}

// A value with both numbers moves the frame. One with a single number is reported and changes
// nothing, so the frame stays where the centring put it, at 288,216.
TEST(GameWindow, ThePlacementSwitchTakesTwoNumbersOnly) {
    struct Case {
        const char* value;
        std::string line;
        int x, y;
    };
    const Case cases[] = {
        {"100,200", "[win] VORNAX_WINDOW_POS put the frame at 100,200\n", 100, 200},
        {"100", "[win] VORNAX_WINDOW_POS=\"100\" is not x,y; keeping the placement above\n", 288, 216},
    };
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            XServer x(1600, 1200);
            c.expect(x.ok(), x.error());
            // Set ahead of window_create, because the placement is decided, and its line printed,
            // while the window opens.
            env_set("VORNAX_WINDOW_POS", k.value);
            render_set_scale_and_aspect(0.0, 0);
            StderrCapture err;
            void* w = window_create(0, nullptr, "t", nullptr);
            settle();
            c.contains(err.text(), k.line, "line");
            int px = 0, py = 0;
            SDL_GetWindowPosition(static_cast<SDL_Window*>(w), &px, &py);
            c.eq(px, k.x, "left");
            c.eq(py, k.y, "top");
        });
    }
}

// The window of a 512 x 384 picture in the stacked layout, shown and settled.
void* open_stacked_window() {
    // Cleared so that the starting layout comes from the request below and not from the caller's
    // environment.
    env_unset("VORNAX_DUAL_SCREEN");
    render_set_scale_and_aspect(0.0, 0);  // 512 x 384
    // The request has to precede window_create, whose first argument is the layout that
    // dual_screen_layout() reports at that moment.
    dual_screen_request(true);
    void* w = window_create(dual_screen_layout(), nullptr, "t", nullptr);
    settle();
    return w;
}

// The case walks one window through three states: stacked at 512x768 (two 512x384 screens, one
// above the other), inset at 1024x768, and then a size chosen from outside. Once that last state
// is reached, a layout change still prints its line but no longer touches the size.
TEST(GameWindow, ALayoutChangeReshapesUntilThePlayerSizedTheWindow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        void* w = open_stacked_window();
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        c.eq(cw, 512, "stacked client width");
        c.eq(ch, 768, "stacked client height");
        // The capture starts after the window is open, so the lines printed on opening take no
        // part in the checks below.
        StderrCapture err;
        // The flag picks the layout to follow: false is the corner inset, true the stacked one.
        // The text only names the cause in the printed line.
        window_follow_layout(w, false, "the adventure");
        settle();
        window_client_size(w, &cw, &ch);
        c.contains(err.text(), "[present] the adventure shows the corner inset panel; the window client area follows (1024x768)\n",
                   "follow line");
        c.eq(cw, 1024, "inset client width");
        c.eq(ch, 768, "inset client height");
        c.expect(!window_is_player_sized(), "the window's own resize is not the player's");
        // Asking for the layout already shown must not resize again; it takes the "nothing to
        // re-shape" branch.
        window_follow_layout(w, false, "the adventure");
        c.contains(err.text(), "[present] the adventure shows the corner inset panel; nothing to re-shape\n", "no change");

        // The size matches neither layout, so a window that wrongly followed the next change could
        // not pass for one that kept its size. The longer settle leaves time for the resize to
        // travel through the X server and come back as events.
        x_window_resize_from_outside(w, 900, 700);
        settle(20);
        c.expect(window_is_player_sized(), "a resize from outside is the player's");
        window_follow_layout(w, true, "a minigame");
        settle();
        c.contains(err.text(), "[present] a minigame shows STACKED, both QV screens full size; the window keeps the size it has (the player chose it)\n",
                   "keeps the size");
        window_client_size(w, &cw, &ch);
        c.eq(cw, 900, "width kept");
        c.eq(ch, 700, "height kept");
    });
}

// A band that makes the stacked image taller grows the window's client by the
// rows it adds, until the player has sized the window.
TEST(GameWindow, AStackedImageThatGrowsGrowsTheWindowUntilThePlayerSizedIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        void* w = open_stacked_window();
        // The image holds 2048 x 2048 pixels of four bytes, 16 MiB in all, so it lives on the
        // heap. It has room to spare for the 512 x 768 stack and for the rows the band adds.
        std::vector<u32> image(2048u * 2048u);
        window_stack_image_set(image.data(), w);  // the first image: nothing grew
        StderrCapture err;
        ScreenLayoutBand band;
        band.gap_rows = 32;
        screen_layout_set_band(band);
        // Setting the band alone does not resize the window. The next image handed over is what
        // compares the stack's new height with the 768 rows of the image before it.
        window_stack_image_set(image.data(), w);
        settle();
        std::smatch m;
        // The matches in m point into this string, so it needs a name and must outlive them; the
        // result of err.text() could not be searched directly with a match object.
        const std::string text = err.text();
        // The first group is the image's new height, the second the client height. The test
        // demands that they agree and exceed 768 but leaves the exact number of added rows to the
        // layout.
        const bool grew = std::regex_search(
            text, m, std::regex(R"(\[gap\] the stacked image grew 768 -> (\d+) rows; the window client area follows \(512x(\d+)\)\n)"));
        c.expect(grew, "the follow line in:\n" + text);
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        // The check of grew comes first because std::stoi throws on the empty text of a group that
        // did not match.
        c.expect(grew && m[1] == m[2] && std::stoi(m[1]) > 768, "the client takes the image's new height");
        // Without a follow line the expected text is "?", which no height can equal, so the check
        // fails instead of reading an unmatched group.
        c.eq(std::to_string(ch), grew ? m[2].str() : std::string("?"), "the client height");
        x_window_resize_from_outside(w, 900, 700);
        settle(20);
        // The gap has to grow once more, from 32 to 48 rows. With an unchanged height there would
        // be no growth to report and so no keep line to look for.
        band.gap_rows = 48;
        screen_layout_set_band(band);
        window_stack_image_set(image.data(), w);
        c.expect(std::regex_search(err.text(), std::regex(R"(\[gap\] the stacked image grew \d+ -> \d+ rows; the window keeps the size it has \(the player chose it\)\n)")),
                 "the keep line in:\n" + err.text());
        screen_layout_set_band(ScreenLayoutBand{});
    });
}

// VORNAX_STACK_BMP=path,frame: the first image handed over at or after that
// call writes the presented stacked image once, as a bitmap of the layout's
// size; a call without an image writes nothing and a later one nothing more.
TEST(GameWindow, TheStackDumpWritesThePresentedImageOnceAtItsFrame) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        // The process id in the name keeps test runs that go on at the same time from sharing a
        // file. A leftover of that name is removed first, since the case checks that nothing
        // exists before the chosen frame.
        const std::string path = "/tmp/vornax-stack-" + std::to_string(::getpid()) + ".bmp";
        std::remove(path.c_str());
        // The switch is set before the first image is handed over; the calls are counted from 0,
        // so ",1" lets call 0 pass.
        env_set("VORNAX_STACK_BMP", (path + ",1").c_str());
        void* w = open_stacked_window();
        std::vector<u32> image(2048u * 2048u, 0xFF336699u);
        StderrCapture err;
        window_stack_image_set(image.data(), w);  // call 0: before its frame
        c.expect(access(path.c_str(), F_OK) != 0, "nothing written before the frame");
        // A call without an image still advances the count. That is why the dump asked for at
        // frame 1 is made by the next call and reported as frame 2.
        window_stack_image_set(nullptr, w);  // call 1: no image to write
        window_stack_image_set(image.data(), w);  // call 2: written
        window_stack_image_set(image.data(), w);  // call 3: not again
        const std::string text = err.text();
        c.contains(text, "  [stack] wrote " + path + " at frame 2, ", "the line of the dump");
        // The second search starts one character after the first hit, so it finds only a further
        // dump line. The first hit is checked before it is used, as npos is no position.
        std::size_t first = text.find("[stack]");
        c.expect(first != std::string::npos && text.find("[stack]", first + 1) == std::string::npos, "one dump:\n" + text);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        c.expect(f != nullptr, "the bitmap is written");
        if (f) {
            char magic[2] = {0, 0};
            c.expect(std::fread(magic, 1, 2, f) == 2 && magic[0] == 'B' && magic[1] == 'M', "a bitmap file");
            std::fseek(f, 0, SEEK_END);
            // One 512 x 384 screen at four bytes a pixel is 786432 bytes. The stack is twice as
            // high, so it exceeds this bound even at three bytes a pixel (1179648), while a file
            // with a single screen's pixels barely passes it.
            c.expect(std::ftell(f) > 512L * 384L * 4L, "the whole stacked image");
            std::fclose(f);
        }
        std::remove(path.c_str());
    });
}

TEST(GameWindow, FullScreenAndBackRestoresPlacementScaleAndAspect) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        // A corner of 40,50 is not where centring would put the window, so finding it again after
        // full screen shows that the old placement was restored.
        env_set("VORNAX_WINDOW_POS", "40,50");
        env_set("VORNAX_ASPECT", "0");
        // Starting at scale 1 makes the change visible: full screen moves to scale 2, and leaving
        // it must bring 1 back.
        render_set_scale_and_aspect(0.0, 1);  // 256 x 192
        void* w = window_create(0, nullptr, "t", nullptr);
        settle();
        int cw0 = 0, ch0 = 0;
        window_client_size(w, &cw0, &ch0);
        window_toggle_fullscreen(w);
        settle();
        c.expect(window_is_fullscreen(), "full screen");
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        c.eq(cw, 1600, "covers the screen's width");
        c.eq(ch, 1200, "and its height");
        c.eq(ppu_get_render_scale(), 2, "render scale 2 outside the front-end menu");
        c.eq(picture_height, 384, "picture height at scale 2");
        // The width follows from the screen's shape: 384 * 1600 / 1200 = 512.
        c.eq(picture_width, 512, "the screen's 4:3 shape");
        window_toggle_fullscreen(w);
        settle();
        c.expect(!window_is_fullscreen(), "normal again");
        window_client_size(w, &cw, &ch);
        c.eq(cw, cw0, "width back");
        c.eq(ch, ch0, "height back");
        int px = 0, py = 0;
        SDL_GetWindowPosition(static_cast<SDL_Window*>(w), &px, &py);
        c.eq(px, 40, "left back");
        c.eq(py, 50, "top back");
        c.eq(ppu_get_render_scale(), 1, "the scale before full screen back");
        c.expect(!window_is_player_sized(), "full screen is not the player's own size");
    });
}

TEST(GameWindow, ClosingTheWindowPostsTheQuitMessage) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        void* w = window_create(0, nullptr, "t", nullptr);
        settle();
        // The pump must report no quit yet, so that the true it returns below can only come from
        // the close event.
        c.expect(!message_pump(), "no quit before the close");
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        // The event carries the id of this window, as a close sent by the window system would.
        // SDL_PushEvent copies the event into its queue, so the local may go out of scope
        // afterwards.
        e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(w));
        SDL_PushEvent(&e);
        c.expect(message_pump(), "the close ends the frame loop");
        // The window's flags can still be read after the close, so closing hides the window and
        // leaves its handle valid at this point.
        c.expect(!(SDL_GetWindowFlags(static_cast<SDL_Window*>(w)) & SDL_WINDOW_SHOWN), "the window is gone from the screen");
    });
}

// Sizes are measured against 384 rows. The x2 extent of 100 is 100 * 2 * 384 / 384 = 200 at the
// default height and 100 * 2 * 384 / 768 = 100 at twice that. The zoom is 768 over the rows: 2, 1
// and 4. A 256 x 192 picture therefore opens at four times its size, 1024 x 768.
TEST(WindowSizes, ExtentsZoomAndTextScaleFollowThePictureHeight) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        render_set_scale_and_aspect(0.0, 0);  // 512 x 384, default 384
        c.eq(window_client_extent_x2(100), 200, "x2 at the default height");
        c.eq(window_zoom(), 2, "zoom at the default height");
        render_set_scale_and_aspect(0.0, 4);  // 1024 x 768
        c.eq(window_client_extent_x2(100), 100, "x2 at twice the height");
        c.eq(window_client_extent(100), 50, "extent");
        c.eq(window_zoom(), 1, "zoom");
        c.eq(overlay_text_scale(), 2, "text scale at 768 rows");
        render_set_scale_and_aspect(0.0, 1);
        c.eq(overlay_text_scale(), 1, "text scale at 192 rows");
        c.eq(window_zoom(), 4, "zoom at half the height");
        int w = 0, h = 0;
        window_size_for_picture(256, 192, &w, &h);
        c.eq(w, 1024, "opening width");
        c.eq(h, 768, "opening height");
    });
}

// The sub screen's scale: 2 while the render picture is one console screen of
// the layout high, else twice its height over a screen's, at least 1.
TEST(WindowSizes, TheSubScreenScaleFollowsThePictureHeight) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The last column is worked out from the two before it. Equal heights give 2; 384 over 192
        // gives 2 * 384 / 192 = 4; over 576 it gives 768 / 576, cut down to 1; over 768 it gives
        // exactly 1.
        const struct {
            int render_scale;
            int picture_rows;
            int screen_rows;
            int scale;
        } cases[] = {{0, 384, 384, 2}, {1, 384, 192, 4}, {2, 384, 384, 2}, {3, 384, 576, 1}, {4, 384, 768, 1}};
        for (const auto& k : cases) {
            render_set_scale_and_aspect(0.0, k.render_scale);
            c.eq(render_picture_height(), k.picture_rows, "picture rows");
            c.eq(screen_layout_get().screen_height, k.screen_rows, "screen rows");
            c.eq(picture_scale_factor(), k.scale, "sub screen scale");
        }
    });
}

TEST(WindowSizes, DimmingHalvesOnlyThePixelsInsideThePicture) {
    u32 picture[4 * 3];
    for (u32& p : picture) p = 0x80FF8042u;
    // The rows are 4 pixels apart, but the picture is only 3 wide, so column 3 is padding that
    // must stay as it was. The rectangle starts at 2,-1 and is 5 by 2: clipped to the picture, a
    // single pixel remains, at 2,0.
    picture_dim_rect(picture, 4, 3, 3, 2, -1, 5, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            bool inside = x >= 2 && x < 3 && y < 1;
            // Each colour byte is halved with the remainder dropped, FF to 7F, 80 to 40 and 42 to
            // 21, while the top byte becomes FF whatever it was before.
            EXPECT_EQ(picture[y * 4 + x], inside ? 0xFF7F4021u : 0x80FF8042u) << x << "," << y;
        }
}

}  // namespace
