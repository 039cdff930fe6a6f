// Upload, draw and present of a full 1368 x 768 host picture into a window of
// the same size: through the graphics card (OpenGL, on whatever renderer the
// desktop has: Mesa's software renderer on machines without a card) and
// through the software path (the window's own surface). Needs a desktop: run
// it under xvfb-run. Each card iteration waits for the card to finish, so the
// time is what the picture really costs, not what was queued.
#include <SDL.h>
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdlib>
#include <string>
#include <vector>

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
        env_set("VORNAX_PRESENT_BACKEND", "1");
        env_set("VORNAX_VSYNC", "0");
        render_set_scale_and_aspect(16.0 / 9.0, 4);
        void* w = window_create(0, nullptr, "present benchmark", nullptr);
        if (w) SDL_SetWindowSize(static_cast<SDL_Window*>(w), kW, kH);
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
            state.SkipWithError("the card path declined");
            return;
        }
        glFinish();
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(w), &dw, &dh);
    state.SetLabel(std::string(present_adapter_name()) + ", drawable " + std::to_string(dw) + "x" + std::to_string(dh));
}
BENCHMARK(BM_CardPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
}
BENCHMARK(BM_SoftwarePath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
