// What the player sees of the ending's two screens, through the real sub
// engine and the game window on a private X server: the scroll screen's two
// frame halves (a synthetic red 8 x 8 sprite) closing in over a black screen
// at fixed frames of its first phase, and the star screen's first star shown
// at the picture's centre once the dance's first steps have run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/save/save_data.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/twod/engb.h"
#include "render/twod/twod.h"
#include "render/window/window.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/ending_star_screen.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/scene_services.h"
#include "src/twod/twod_game.h"
#include "tests/src/cutscene/commands/cutscene_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/x_server.h"

using namespace cutscene_world;

namespace {

u16 bgr(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }
void w16(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }

void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}
// The 256 x 192 sub picture shown twice its size and read back from the screen.
std::vector<std::uint32_t> show(void* window, const u32* pixels) {
    present_software(window, pixels, 256, 256, 192, 0, 0, 512, 384, false);
    settle();
    present_software(window, pixels, 256, 256, 192, 0, 0, 512, 384, false);
    settle();
    return x_window_capture(window, 512, 384);
}
u32 on_screen(const std::vector<std::uint32_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(2 * y + 1) * 512 + 2 * x + 1] & 0xFFFFFFu;
}

struct EndingPicture : World {
    TestGameData data;
    void SetUp() override {
        World::SetUp();
        bind_ending_sprites(data);
    }
};

TEST_F(EndingPicture, TheScrollScreensFrameClosesIn) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        XServer x(800, 600);
        c.expect(x.ok(), x.error());
        // The sub engine: sprites on, 1D tiles of 32 bytes; sprite tile 1 all
        // colour 1 (red), a black backdrop.
        io_write(0x04001000, 0x10000 | 0x1000 | 0x10, 4);
        io_write(0x04000304, io_read(0x04000304, 2) | 0x8000, 2);  // list 1 is the sub screen's
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06600000}), 0, 0x4000);
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06600020}), 0x11, 32);
        const u16 red = bgr(31, 0, 0), black = bgr(0, 0, 0);
        w16(0x05000400, black);
        w16(0x05000600 + 2, red);
        Script s;
        s.command(47, 0, 0, 22).command(47, 0, 100, 13, {0});
        start(s.place());
        FaderOps::SetToStart(static_cast<Fader*>(game_current_fader()));
        env_unset("VORNAX_DUAL_SCREEN");
        env_set("VORNAX_PRESENT_BACKEND", "0");
        void* window = window_create(0, nullptr, "ending picture", nullptr);
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        SDL_SetWindowSize(static_cast<SDL_Window*>(window), 512, 384);
        settle();
        const u32 r = qv_color_to_host(red) & 0xFFFFFF, k = qv_color_to_host(black) & 0xFFFFFF;
        // At frame n the upper half's top row is -8 + n and the lower half's
        // 200 - n (it shows once it reaches the screen's last row).
        for (int n : {4, 12, 16}) {
            while (static_cast<int>(tarko_state().frame) <= n) {
                OAM::HideAll();
                oam_list(1).count = 0;
                frames(1);
            }
            OAM::Flush();
            std::vector<u32> sub(kQvCells, 0);
            ppu_scanout_sub(sub.data());
            const std::vector<std::uint32_t> screen = show(window, sub.data());
            c.expect(!screen.empty(), "the screen is read back");
            if (screen.empty()) return;
            const int top = -8 + n, bottom = 200 - n;
            for (int y = 0; y < 192; ++y)
                for (int qx : {0, 127, 128, 135, 136, 255}) {
                    const bool upper = y >= top && y < top + 8, lower = y >= bottom && y < bottom + 8;
                    const bool lit = qx >= 128 && qx < 136 && (upper || lower);
                    c.eq_hex(on_screen(screen, qx, y), lit ? r : k,
                             "frame " + std::to_string(n) + " at (" + std::to_string(qx) + ", " + std::to_string(y) + ")");
                }
            if (!c.failures().empty() || env_get("ENDING_PPM"))
                write_ppm("ending_scroll_" + std::to_string(n) + ".ppm", screen, 512, 384);
        }
    });
}

TEST_F(EndingPicture, TheStarScreensFirstStarAppearsAtTheCentre) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        XServer x(800, 600);
        c.expect(x.ok(), x.error());
        io_write(0x04001000, 0x10000 | 0x1000 | 0x10, 4);
        io_write(0x04000304, io_read(0x04000304, 2) | 0x8000, 2);
        const u16 red = bgr(31, 0, 0), black = bgr(0, 0, 0);
        // One character unlocked; screen 0 (no window, no text), the dance's
        // first two steps.
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = 0x1;
        Script s;
        s.command(46, 0, 0, 20, {0}).command(46, 1, 1, 21, {0}).command(46, 2, 2, 21, {1}).command(46, 0, 400, 13, {0});
        start(s.place());
        CutsceneObject* o = cast(46);
        c.expect(o && o->ending.get(), "the controller");
        if (!o || !o->ending.get()) return;
        EndingController* ctl = o->ending.get();
        int guard = 0;
        while (!ctl->stars[0].visible && guard++ < 300) {
            OAM::HideAll();
            oam_list(1).count = 0;
            frames(1);
        }
        c.expect(ctl->stars[0].visible, "star 0 shows");
        // The screen's start loaded its (absent) graphics: the sprite and the
        // colours are put in after it.
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06600000}), 0, 0x4000);
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06600020}), 0x11, 32);
        w16(0x05000400, black);
        w16(0x05000600 + 2, red);
        io_write(0x04001000, 0x10000 | 0x1000 | 0x10, 4);
        OAM::Flush();
        std::vector<u32> sub(kQvCells, 0);
        ppu_scanout_sub(sub.data());
        env_unset("VORNAX_DUAL_SCREEN");
        env_set("VORNAX_PRESENT_BACKEND", "0");
        void* window = window_create(0, nullptr, "ending picture", nullptr);
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        SDL_SetWindowSize(static_cast<SDL_Window*>(window), 512, 384);
        settle();
        const std::vector<std::uint32_t> screen = show(window, sub.data());
        c.expect(!screen.empty(), "the screen is read back");
        if (screen.empty()) return;
        const u32 r = qv_color_to_host(red) & 0xFFFFFF, k = qv_color_to_host(black) & 0xFFFFFF;
        for (int y = 0; y < 192; ++y)
            for (int qx : {0, 127, 128, 135, 136, 255}) {
                const bool lit = qx >= 128 && qx < 136 && y >= 96 && y < 104;
                c.eq_hex(on_screen(screen, qx, y), lit ? r : k, "at (" + std::to_string(qx) + ", " + std::to_string(y) + ")");
            }
        if (!c.failures().empty() || env_get("ENDING_PPM")) write_ppm("ending_star.ppm", screen, 512, 384);
    });
}

}  // namespace
