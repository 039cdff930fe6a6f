// Upload, draw and present of a full 1368 x 768 host picture into a window of
// the same size: through the program's own hand-off, on the path it chooses
// (the window's own surface when OpenGL draws in software, the graphics card
// on a real device), timed in turn with the floor of a flat fill of the
// window's surface shown, with the ratio, and the time until the picture is on
// the screen; through the graphics card alone
// (OpenGL; on a software renderer only with VORNAX_PRESENT_DEVICE=warp, which
// keeps the card path there); and through the software path alone. Needs a
// desktop: run it under xvfb-run. Each card iteration waits for the card to
// finish, so the time is what the picture really costs, not what was queued.
#include <SDL.h>
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame/present/picture_hand_off.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/window.h"

namespace {

constexpr int kW = 1368, kH = 768;

std::vector<u32> picture() {
    std::vector<u32> p(static_cast<std::size_t>(PICTURE_STRIDE) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFF000000u | (x & 255) << 16 | (y & 255) << 8 | ((x ^ y) & 255);
    return p;
}

void* bench_window() {
    static void* window = [] {
        if (!env_get("VORNAX_PRESENT_BACKEND")) env_set("VORNAX_PRESENT_BACKEND", "1");
        env_set("VORNAX_VSYNC", "0");
        render_set_scale_and_aspect(16.0 / 9.0, 4);
        void* w = window_create(0, nullptr, "present benchmark", nullptr);
        if (w) SDL_SetWindowSize(static_cast<SDL_Window*>(w), kW, kH);
        picture_hand_off_context(w, nullptr);
        for (int i = 0; i < 10; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        return w;
    }();
    return window;
}

void BM_CardPath(benchmark::State& state) {
    void* w = bench_window();
    if (!w) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    std::vector<u32> p = picture();
    for (auto _ : state) {
        p[0] ^= 1;  // a new picture every time
        if (!present_picture(w, p.data(), PICTURE_STRIDE, kW, kH, 0, 0, kW, kH, kW, kH, 33.3, 0)) {
            state.SkipWithError(present_device_is_warp()
                                    ? "the card path stands aside on a software renderer (VORNAX_PRESENT_DEVICE=warp keeps it)"
                                    : "the card path declined");
            return;
        }
        glFinish();
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(w), &dw, &dh);
    state.SetLabel(std::string(present_adapter_name()) + ", drawable " + std::to_string(dw) + "x" + std::to_string(dh));
}
// The program's presentation, on the path it chose, and the flat-fill floor
// (the window's surface filled and shown on this thread), frame after frame in
// turn. present_ms is what the presentation costs the game thread (until the
// hand-off returns); to_screen_ms is until the picture is on the server (the
// window's update returned, on the update thread where it runs there).
void BM_Presentation(benchmark::State& state) {
    void* w = bench_window();
    if (!w) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    SDL_Window* window = static_cast<SDL_Window*>(w);
    std::vector<u32> p = picture();
    AlternatePicture source{p.data(), PICTURE_STRIDE, kW, kH};
    void* previous = picture_alternate_set(&source);
    present_picture_now();  // the choice, made once
    double present_ms = 0, screen_ms = 0, floor_ms = 0;
    long long rounds = 0;
    u8 grey = 0;
    for (auto _ : state) {
        p[0] ^= 1;
        u64 start = monotonic_ns();
        present_picture_now();
        if (present_gpu_active()) glFinish();
        const u64 returned = monotonic_ns();
        present_ms += static_cast<double>(returned - start) / 1e6;
        // On the screen once the window's update has returned: on the update
        // thread when the picture was handed to it, else before the call did.
        present_update_wait();
        const PresentUpdateTimes update = present_update_times();
        const u64 shown = update.handed_ns >= start && update.shown_ns > returned ? update.shown_ns : returned;
        screen_ms += static_cast<double>(shown - start) / 1e6;
        start = monotonic_ns();
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (s) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, grey, grey, grey));
            SDL_UpdateWindowSurface(window);
        }
        floor_ms += static_cast<double>(monotonic_ns() - start) / 1e6;
        ++grey;
        ++rounds;
    }
    picture_alternate_set(previous);
    const double n = static_cast<double>(rounds ? rounds : 1);
    state.counters["present_ms"] = present_ms / n;
    state.counters["to_screen_ms"] = screen_ms / n;
    state.counters["flat_fill_ms"] = floor_ms / n;
    // The ratio is until on screen, as the floor is: the game thread's share
    // alone leaves out an update that runs on a thread of its own.
    state.counters["ratio"] = floor_ms > 0 ? screen_ms / floor_ms : 0;
    state.counters["present_ratio"] = floor_ms > 0 ? present_ms / floor_ms : 0;
    const std::string path = present_gpu_active() ? "the graphics card" : "the window's own surface";
    int cw = 0, ch = 0;
    window_client_size(w, &cw, &ch);
    state.SetLabel(path + " at " + std::to_string(cw) + "x" + std::to_string(ch) + "; OpenGL " +
                   (*present_adapter_name() ? present_adapter_name() : "(not started)"));
}
BENCHMARK(BM_Presentation)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

BENCHMARK(BM_CardPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The software path alone, picture after picture: where the update runs on
// its own thread, each picture's copy waits for the last one's update.
void BM_SoftwarePath(benchmark::State& state) {
    void* w = bench_window();
    if (!w) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    std::vector<u32> p = picture();
    for (auto _ : state) {
        p[0] ^= 1;
        if (!present_software(w, p.data(), PICTURE_STRIDE, kW, kH, 0, 0, kW, kH, false)) {
            state.SkipWithError("the window surface would not come");
            return;
        }
    }
    present_update_wait();
}
BENCHMARK(BM_SoftwarePath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
