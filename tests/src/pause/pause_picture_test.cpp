// What the player sees of the pause menu and the message window, through the
// real 2D engines and the game window on a private X server: the castle page
// with the cursor's row lit, and the message window half open over the top
// screen (the box's text and the darkening only inside window 0).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/raster/raster.h"
#include "render/twod/engb.h"
#include "render/twod/twod.h"
#include "render/window/window.h"
#include "src/message/text_services.h"
#include "platform/env.h"
#include "tests/src/pause/pause_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"
#include "src/stage/stage_words.h"

namespace {

using namespace pausetest;

inline u8* vram(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
void w16(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }
u16 bgr(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }
void solid_tile(u32 chars, u32 tile, u8 index) { std::memset(vram(chars + tile * 32), index * 0x11, 32); }

void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

// The 256 x 192 picture shown twice its size in a 512 x 384 client area, and
// read back from the screen.
std::vector<std::uint32_t> show(void* window, const u32* pixels, int stride) {
    present_software(window, pixels, stride, 256, 192, 0, 0, 512, 384, false);
    settle();
    present_software(window, pixels, stride, 256, 192, 0, 0, 512, 384, false);
    settle();
    return x_window_capture(window, 512, 384);
}
u32 rgb(u32 host) { return host & 0xFFFFFFu; }
u32 on_screen(const std::vector<std::uint32_t>& screen, int qv_x, int qv_y) {
    return screen[static_cast<std::size_t>(2 * qv_y + 1) * 512 + 2 * qv_x + 1] & 0xFFFFFFu;
}

void* open_window() {
    env_unset("VORNAX_DUAL_SCREEN");
    env_set("VORNAX_PRESENT_BACKEND", "0");
    void* w = window_create(0, nullptr, "pause picture", nullptr);
    if (w) SDL_SetWindowSize(static_cast<SDL_Window*>(w), 512, 384);
    settle();
    return w;
}

TEST(PausePicture, TheCastlePageWithTheCursorRowLit) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(800, 600);
        c.expect(x.ok(), x.error());
        reset_world(1);
        // Engine B: BG1 the page graphic (tile 1 everywhere, colour index 1),
        // its map where the castle page's control puts it (screen base 13).
        std::memset(vram(0x06200000), 0, 0x10000);
        solid_tile(0x06200000, 1, 1);
        for (u32 i = 0; i < 1024; ++i) w16(0x06206800 + 2 * i, 1);
        const u16 grey = bgr(12, 12, 12), blue = bgr(0, 0, 24), yellow = bgr(31, 31, 0);
        w16(0x05000400 + 2 * 1, grey);
        w16(0x05000400 + 32 + 2 * 1, blue);
        w16(0x05000400 + 64 + 2 * 1, yellow);
        w16(0x05000400, bgr(0, 0, 0));
        io_write(0x04001000, 0x10000 | 0x200, 4);  // BG1 on
        World& w = world();
        // The pause opens in the castle; the stylus picks row 2.
        stage_pause_state() = 1;
        Pause_Open();
        Pause_Step();
        for (int i = 0; i < 16; ++i) {
            if (stage_pause_cooldown()) --stage_pause_cooldown();
            Pause_Step();
        }
        c.eq(int(pause_words().page), 1, "the castle page");
        touch(128, 120);
        Pause_Step();
        c.eq(int(pause_words().cursor), 2, "the cursor on row 2");
        c.eq_hex(io_read(0x0400100A, 2), 0x0D00, "the page's BG1 control");
        std::vector<u32> sub(kQvCells, 0);
        ppu_scanout_sub(sub.data());
        void* window = open_window();
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        const std::vector<std::uint32_t> screen = show(window, sub.data(), 256);
        c.expect(!screen.empty(), "the screen is read back");
        if (screen.empty()) return;
        struct Spot {
            int y;
            u16 colour;
            const char* what;
        } spots[] = {{10, grey, "above the rows"},  {40, blue, "row 0"},   {90, blue, "row 1"},
                     {112, yellow, "row 2's top"},  {130, yellow, "row 2"}, {143, yellow, "row 2's bottom"},
                     {150, grey, "between"},        {170, blue, "row 3"},   {188, grey, "below"}};
        for (const Spot& s : spots)
            for (int qx : {0, 128, 255})
                c.eq_hex(on_screen(screen, qx, s.y), rgb(qv_color_to_host(s.colour)),
                         std::string(s.what) + " at x " + std::to_string(qx));
        if (!c.failures().empty() || env_get("PAUSE_PPM")) write_ppm("pause_castle_page.ppm", screen, 512, 384);
    });
}

TEST(PausePicture, TheMessageWindowHalfOpenOverTheTopScreen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(800, 600);
        c.expect(x.ok(), x.error());
        reset_world(12);
        render_set_scale_and_aspect(0.0, 1);  // a 256 x 192 host picture
        std::memset(vram(0x06000000), 0, 0x20000);
        // BG1: a green field behind everything (chars 0x06004000, map 0x06001000).
        w16(0x0400000A, 3 | 1u << 2 | 2u << 8);
        solid_tile(0x06004000, 1, 1);
        for (u32 i = 0; i < 1024; ++i) w16(0x06001000 + 2 * i, 1);
        // BG3: the window's text (chars 0x06008000, map 0x06001800).
        w16(0x0400000E, 0 | 2u << 2 | 3u << 8);
        const u16 green = bgr(0, 20, 0), white = bgr(31, 31, 31);
        w16(0x05000000 + 2 * 1, green);
        w16(0x05000000 + 0, bgr(0, 0, 0));
        World& w = world();
        set_layer_mask(0, 0x02);  // BG1
        io_write(0x04000000, 0x10000 | 0x200, 4);
        // The printed text: the box's tiles get index 2 (white) in every even
        // column; the odd columns are clear and show the field behind.
        w.printer.count = 20;
        w.printer.entries[19] = {160, 2};
        publish_printer();
        MsgWindow_Open(19);
        std::memset(vram(0x06008000 + 0x4000), 0x02, 2 * 2 * 20 * 32);
        w16(0x05000000 + 2 * 2, white);
        for (int i = 0; i < 4; ++i) MsgWindow_Step();
        // The 2D layer's scroll update from the offset cache (the vertical blank's).
        const BgOffsetPair b = bg_offset_cache()[1];
        w16(0x0400001C, static_cast<u16>(b.x));
        w16(0x0400001E, static_cast<u16>(b.y));
        c.eq_hex(io_read(0x04000040, 2), 83u << 8 | 172, "WIN0H half open");
        c.eq_hex(io_read(0x04000044, 2), 89u << 8 | 110, "WIN0V half open");
        std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF000000u);
        std::memset(raster_coverage_buffer(), 0, static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
        enga_compose_frame(picture.data());
        enga_brightness_apply(picture.data(), 256, 192);
        void* window = open_window();
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        const std::vector<std::uint32_t> screen = show(window, picture.data(), PICTURE_STRIDE);
        c.expect(!screen.empty(), "the screen is read back");
        if (screen.empty()) return;
        const u32 field = rgb(qv_color_to_host(green));
        const u32 text = rgb(qv_color_to_host(white));
        const auto g = [](u32 p) { return static_cast<int>((p >> 8) & 0xFF); };
        c.eq_hex(on_screen(screen, 20, 20), field, "outside the window: the field, not darkened");
        c.eq_hex(on_screen(screen, 60, 95), field, "the box's text outside the half-open window is hidden");
        c.eq_hex(on_screen(screen, 61, 95), field, "and the field there is not darkened");
        c.eq_hex(on_screen(screen, 128, 100), text, "the text inside the window, not darkened");
        const u32 behind = on_screen(screen, 129, 100);
        c.expect(g(behind) < g(field) && g(behind) > 0, "the field between the letters is darkened inside the window");
        c.eq_hex(on_screen(screen, 128, 88), field, "just above the window");
        c.eq_hex(on_screen(screen, 84, 105), text, "the window's left edge");
        c.eq_hex(on_screen(screen, 82, 105), field, "just left of it");
        c.eq_hex(on_screen(screen, 172, 105), field, "its right edge, mirrored");
        if (!c.failures().empty() || env_get("PAUSE_PPM")) write_ppm("pause_message_window.ppm", screen, 512, 384);
    });
}

}  // namespace
