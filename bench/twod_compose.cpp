// Composing both screens into the host picture at render scale 4 (1024 x 768):
// engine A with four text backgrounds and 128 sprites of 32 x 32 (a quarter
// of them affine, a quarter semi-transparent), engine B with four backgrounds
// and 128 sprites, the sub screen placed in the inset panel. The game's layer
// masks enable every background and the sprites of both engines, as a level
// does, so that the composition publishes them into the display registers.
// The game data the composition reads is the demo cartridge's, from the demo
// folder VORNAX_BENCH_DEMO (scripts/demo-folder).
//
//   BM_ComposeBothScreens        the frame loop's path (the sub screen's
//                                unchanged-frame skip hands it back)
//   BM_ComposeBothScreensNoCache every sub-screen pixel drawn again
//   BM_EngineAOnly               engine A's composition alone
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/engb.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod.h"
#include "render/twod/twod_services.h"

namespace {

u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
void w16(u32 address, u32 v) { io_write(address, v & 0xFFFF, 2); }
void w32(u32 address, u32 v) { io_write(address, v, 4); }

std::vector<u32>& picture() {
    static std::vector<u32> p(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF203040u);
    return p;
}

// The demo folder as the game data's root; false when none is named.
bool data_root() {
    static const bool named = [] {
        const char* folder = env_get("VORNAX_BENCH_DEMO");
        return folder && *folder && env_set("VORNAX_ASSET_ROOT", folder);
    }();
    return named;
}

void scene() {
    static bool done = false;
    if (done) return;
    done = true;
    io_init();
    render_set_scale_and_aspect(0.0, 4);
    std::mt19937 rng(1);
    // Maps and tiles: every tile texel opaque or not at random.
    for (u32 a = 0x06000000; a < 0x06080000; a += 4) {
        const u32 v = rng();
        std::memcpy(at(a), &v, 4);
    }
    for (u32 a = 0x06200000; a < 0x06280000; a += 4) {
        const u32 v = rng();
        std::memcpy(at(a), &v, 4);
    }
    for (u32 a = 0x06400000; a < 0x06420000; a += 4) {
        const u32 v = rng() | 0x11111111u;
        std::memcpy(at(a), &v, 4);
    }
    for (u32 a = 0x06600000; a < 0x06620000; a += 4) {
        const u32 v = rng() | 0x11111111u;
        std::memcpy(at(a), &v, 4);
    }
    for (u32 a = 0x05000000; a < 0x05000800; a += 2) w16(a, rng() & 0x7FFF);
    // Map entries within the first 512 tiles, palette bank 0..3.
    for (u32 a = 0x06000000; a < 0x06010000; a += 2) w16(a, (rng() & 0x1FF) | (rng() & 0x3) << 12);
    for (u32 a = 0x06200000; a < 0x06210000; a += 2) w16(a, (rng() & 0x1FF) | (rng() & 0x3) << 12);
    for (int n = 0; n < 4; ++n) {
        const u32 cnt = static_cast<u32>(n) | (n == 2 ? 0x80u : 0u) | 2u << 2 | static_cast<u32>(n * 4) << 8;
        w16(0x04000008 + 2u * static_cast<u32>(n), cnt);
        w16(0x04001008 + 2u * static_cast<u32>(n), cnt);
        w32(0x04000010 + 4u * static_cast<u32>(n), rng() & 0x01FF01FF);
        w32(0x04001010 + 4u * static_cast<u32>(n), rng() & 0x01FF01FF);
    }
    for (int e = 0; e < 2; ++e) {
        const u32 oam = e ? 0x07000400u : 0x07000000u;
        for (int s = 0; s < 128; ++s) {
            const u32 kind = static_cast<u32>(s) % 4;
            const u32 a0 = (rng() % 192) | (kind == 1 ? 0x100u : 0u) | (kind == 2 ? 0x400u : 0u);
            const u32 a1 = (rng() % 256) | 2u << 14 | (kind == 1 ? (rng() % 32) << 9 : 0u);
            const u32 a2 = (rng() % 512) | (rng() % 4) << 10 | (rng() % 16) << 12;
            w16(oam + 8u * static_cast<u32>(s), a0);
            w16(oam + 8u * static_cast<u32>(s) + 2, a1);
            w16(oam + 8u * static_cast<u32>(s) + 4, a2);
        }
        for (int g = 0; g < 32; ++g) {
            w16(oam + 6 + 32u * static_cast<u32>(g), 0xE0);
            w16(oam + 0x0E + 32u * static_cast<u32>(g), 0x40);
            w16(oam + 0x16 + 32u * static_cast<u32>(g), static_cast<u32>(-0x40) & 0xFFFF);
            w16(oam + 0x1E + 32u * static_cast<u32>(g), 0xE0);
        }
    }
    w32(0x04000000, 0x10000 | 0x1F00 | 0x10);
    w32(0x04001000, 0x10000 | 0x1F00 | 0x10);
    w16(0x04000050, 0x3F00 | 0x02);
    w16(0x04000052, 0x0808);
    game_display_layer_mask_set(0, 0x1F);
    game_display_layer_mask_set(1, 0x1F);
    std::memset(raster_coverage_buffer(), 0, static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
}

// The share of engine A's cells some layer covers, as a counter, and a digest
// of the picture's shown rows as the label (a change of the composition's
// speed keeps it).
void covered(benchmark::State& state) {
    int set = 0;
    for (int i = 0; i < kQvCells; ++i) set += enga_cells()[i].set;
    state.counters["engine_a_cells_covered"] = set;
    u32 digest = 2166136261u;
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x)
            digest = (digest ^ picture()[static_cast<std::size_t>(y) * PICTURE_STRIDE + x]) * 16777619u;
    char label[32];
    std::snprintf(label, sizeof label, "picture %08x", digest);
    state.SetLabel(label);
}

void BM_ComposeBothScreens(benchmark::State& state) {
    if (!data_root()) {
        state.SkipWithError("no demo folder (VORNAX_BENCH_DEMO; scripts/demo-folder makes one)");
        return;
    }
    scene();
    for (auto _ : state) {
        enga_compose_frame(picture().data());
        screen_compose_pass(picture().data(), picture_width, picture_height);
        benchmark::DoNotOptimize(picture().data());
    }
    covered(state);
}
BENCHMARK(BM_ComposeBothScreens)->Unit(benchmark::kMicrosecond);

void BM_ComposeBothScreensNoCache(benchmark::State& state) {
    if (!data_root()) {
        state.SkipWithError("no demo folder (VORNAX_BENCH_DEMO; scripts/demo-folder makes one)");
        return;
    }
    scene();
    static std::vector<u32> sub(kQvCells);
    u8 hide[128] = {};
    for (auto _ : state) {
        enga_compose_frame(picture().data());
        engb_render_fast(sub.data(), static_cast<u32>(io_read(0x04001000, 4)), hide);
        sub_picture_blit(sub.data(), picture().data(), picture_width, picture_height, 1024 - 8 - 128, 768 - 8 - 96, 1,
                         2);
        enga_brightness_apply(picture().data(), picture_width, picture_height);
        benchmark::DoNotOptimize(picture().data());
    }
    covered(state);
}
BENCHMARK(BM_ComposeBothScreensNoCache)->Unit(benchmark::kMicrosecond);

void BM_EngineAOnly(benchmark::State& state) {
    if (!data_root()) {
        state.SkipWithError("no demo folder (VORNAX_BENCH_DEMO; scripts/demo-folder makes one)");
        return;
    }
    scene();
    for (auto _ : state) {
        enga_compose_frame(picture().data());
        benchmark::DoNotOptimize(picture().data());
    }
    covered(state);
}
BENCHMARK(BM_EngineAOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
