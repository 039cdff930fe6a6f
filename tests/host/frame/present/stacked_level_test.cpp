// A level frame in the stacked layout, on a real window of a private X server:
// the world render builds the image of both screens, draws the statistics
// overlay and the status toast into it and the window presents that image, not
// the top screen alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/world/world_render.h"
#include "host/startup/startup_state.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_services.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

void pump_window_events() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

u32 dimmed(u32 v) { return (v >> 1) & 0x7F7F7Fu; }

}  // namespace

TEST(StackedLevelFrame, TheWindowShowsBothScreensAndTheOverlays) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "the register layer is up");
        XServer x(1400, 1200);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_PRESENT_FILTER");
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 1);
        c.expect(dual_screen_layout() != 0, "the stacked layout");
        void* w = window_create(dual_screen_layout(), nullptr, "stacked level", nullptr);
        c.expect(w != nullptr, "the window opens");
        if (!w || !c.failures().empty()) return;
        SDL_SetWindowPosition(static_cast<SDL_Window*>(w), 0, 0);
        pump_window_events();
        picture_hand_off_context(w, nullptr);

        io_write(0x05000000, 0x03E0, 2);  // engine A's backdrop, the 3D clear fill here: green
        io_write(0x05000400, 0x7C00, 2);  // engine B's backdrop: blue
        io_write(0x04001000, 0x10000, 4);  // engine B displays its layers
        StartupState state;
        state.window = w;
        state.overlay = true;  // the statistics overlay, a dimmed box at the top left
        status_toast_set("run is now Q");  // a dimmed box at the foot of the top screen
        FramePass pass(state);
        pass.split_tick = true;
        world_render_step(pass);
        pump_window_events();
        picture_hand_off();  // as a repaint would, once the window is mapped
        pump_window_events();

        int image_w = 0, image_h = 0;
        layout_image_size(&image_w, &image_h);
        const ScreenLayout& l = screen_layout_get();
        const PresentRect& r = layout_present_rect();
        c.expect(r.source_width == image_w && r.source_height == image_h,
                 "the stacked image is presented: source " + std::to_string(r.source_width) + "x" +
                     std::to_string(r.source_height) + ", image " + std::to_string(image_w) + "x" +
                     std::to_string(image_h));
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        const std::vector<std::uint32_t> screen = x_window_capture(w, cw, ch);
        c.eq(screen.size(), static_cast<std::size_t>(cw) * ch, "screen read back");
        if (screen.size() != static_cast<std::size_t>(cw) * ch || r.present_width <= 0 || image_w <= 0 ||
            image_h <= 0)
            return;
        // An image pixel's place in the client area (its centre).
        auto at = [&](int ix, int iy) {
            const int px = r.present_x + (2 * ix + 1) * r.present_width / (2 * image_w);
            const int py = r.present_y + (2 * iy + 1) * r.present_height / (2 * image_h);
            return screen[static_cast<std::size_t>(py) * cw + px];
        };
        // Below the statistics box (at most twelve lines) and inside it.
        auto host = [](int hx, int hy) { return host_picture()[static_cast<std::size_t>(hy) * PICTURE_STRIDE + hx] & 0xFFFFFFu; };
        c.eq_hex(host(128, 180), 0x00FF00u, "the top screen's picture");
        c.eq_hex(host(3, 3), 0x00FF00u, "the top screen's picture under the box");
        c.eq_hex(at(l.screen_x + 128, 180), host(128, 180), "the top screen");
        c.eq_hex(at(l.screen_x + 128, l.bottom_y + 100), 0x0000FFu, "the bottom screen");
        c.eq_hex(at(l.screen_x + 3, 3), dimmed(host(3, 3)), "the statistics overlay's box over the top screen");
        // The toast's box: its left edge, on its top row and on its bottom row
        // (the foot of the top screen), and the text in it, lighter than the box.
        c.eq(status_toast_frames(), kToastFrames - 1, "the toast counted its frame");
        const int text_scale = std::clamp((picture_height + 192) / 384, 1, 4);
        const int box_top = picture_height - 6 - 10 * text_scale, box_bottom = box_top + 14 * text_scale - 1;
        c.eq_hex(host(3, box_bottom), 0x00FF00u, "the top screen's picture under the toast");
        c.eq_hex(at(l.screen_x + 3, box_top), dimmed(host(3, box_top)), "the toast's box, top");
        c.eq_hex(at(l.screen_x + 3, box_bottom), dimmed(host(3, box_bottom)), "the toast's box, bottom");
        c.eq_hex(at(l.screen_x + 3, box_bottom + 2), host(3, box_bottom + 2), "below the toast's box");
        int lighter = 0;
        for (int y = box_top; y <= box_bottom; ++y)
            for (int x = 4; x < 60; ++x) lighter += (at(l.screen_x + x, y) & 0xFFu) > 0x40u;
        c.expect(lighter > 10, "the toast's text in its box: " + std::to_string(lighter) + " lighter pixels");
    });
}
