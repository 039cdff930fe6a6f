// Composing both screens into the host picture at render scale 4 (1024 x 768):
// each engine with four text backgrounds and 128 sprites of 32 x 32 (a
// quarter of them affine, a quarter semi-transparent), the sub screen placed
// in the inset panel. The tiles, maps and palettes are the demo cartridge's
// files, loaded as the game loads them (the HUD's characters on three text
// layers, the star select's backdrop on the fourth, the HUD's and the lower
// screen's sprite characters), from the demo folder VORNAX_BENCH_DEMO
// (scripts/demo-folder). The game's layer masks enable every background and
// the sprites of both engines, as a level does.
//
// The scene moves every frame, as a level's does: every background scrolls,
// every sprite moves, the affine sprites turn and a line of text changes on
// both screens, so the sub screen is drawn again each frame.
//
//   BM_ComposeBothScreens        the frame loop's path
//   BM_ComposeBothScreensNoCache the sub screen drawn straight, without the
//                                unchanged-frame skip's look
//   BM_EngineAOnly               engine A's composition alone
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "hal/cartridge/card.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/twod/engb.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod.h"
#include "render/twod/twod_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"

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

int g_missing = 0;  // files the demo folder did not give

void load(u32 file, u32 address, u32 room = 0) {
    if (!LoadFileAndUncompress(file, at(address), room ? room : console_room(at(address)))) ++g_missing;
}

constexpr u32 kMain = 0x06000000, kSub = 0x06200000;
constexpr int kSprites = 128;
constexpr u32 kTextTiles = 256;  // the HUD file's characters
u32 g_frame = 0;
struct Placed {
    u16 x, y;
};
Placed g_placed[2][kSprites];

// Background n's map (32 x 32 entries) at screen base 4n; text layers use the
// HUD's characters at character base 2, the backdrop layer (2) its own at
// base 6.
u32 map_of(u32 engine_base, int n) { return engine_base + 0x2000u * static_cast<u32>(n); }

void text_maps(u32 base) {
    for (int n : {0, 1, 3})
        for (u32 cell = 0; cell < 32 * 32; ++cell) {
            // Lines of tiles with gaps, in runs, palette 0..3.
            const u32 row = cell / 32, column = cell % 32;
            const bool gap = (row + static_cast<u32>(n)) % 3 == 2 || (column * 7 + row * 3) % 11 == 0;
            const u32 tile = gap ? 0 : 1 + (cell * 13 + static_cast<u32>(n) * 101) % (kTextTiles - 1);
            w16(map_of(base, n) + 2 * cell, tile | (static_cast<u32>(n) + row) % 4 << 12);
        }
}

// The scene's set-up, on a low stack as the game's loads run; false when a
// file is missing.
int set_up(void*);
bool scene() {
    static bool done = false;
    if (!done) {
        done = true;
        run_on_low_stack(256 * 1024, set_up, nullptr);
    }
    return g_missing == 0;
}

int set_up(void*) {
    io_init();
    card_rom_init();
    orvelfs_boot();
    render_set_scale_and_aspect(0.0, 4);
    std::memset(at(kMain), 0, 0x80000);
    std::memset(at(kSub), 0, 0x20000);
    std::memset(at(0x06400000), 0, 0x40000);
    std::memset(at(0x06600000), 0, 0x20000);
    for (int n = 0; n < 4; ++n) {
        const u32 chars = n == 2 ? 6u : 2u;
        const u32 cnt = static_cast<u32>(n) | chars << 2 | static_cast<u32>(n * 4) << 8;
        w16(0x04000008 + 2u * static_cast<u32>(n), cnt);
        w16(0x04001008 + 2u * static_cast<u32>(n), cnt);
    }
    w32(0x04000000, 0x10000 | 0x1F00 | 0x10);
    w32(0x04001000, 0x10000 | 0x1F00 | 0x10);
    // The HUD's characters at the text layers' (base 2), the backdrop's at
    // base 6 with its map on BG2, the backdrop's palette for the backgrounds.
    load(617, kMain + 2 * 0x4000);
    load(586, kMain + 6 * 0x4000);
    load(588, map_of(kMain, 2));
    load(587, 0x05000000, 416);
    text_maps(kMain);
    // The lower screen's backgrounds: the same characters and maps.
    std::memcpy(at(kSub), at(kMain), 0x20000);
    std::memcpy(at(0x05000400), at(0x05000000), 416);
    // Sprites: the HUD's characters and the lower screen's, their palettes.
    load(617, 0x06400000);
    load(553, 0x06402000);
    load(590, 0x05000200, 512);
    load(589, 0x06600000);
    load(553, 0x06602000);
    load(590, 0x05000600, 512);
    std::mt19937 rng(1);
    for (int e = 0; e < 2; ++e) {
        const u32 oam = e ? 0x07000400u : 0x07000000u;
        for (int s = 0; s < kSprites; ++s) {
            const u32 kind = static_cast<u32>(s) % 4;
            g_placed[e][s] = {static_cast<u16>(rng() % 512), static_cast<u16>(rng() % 256)};
            const u32 a0 = g_placed[e][s].y % 192 | (kind == 1 ? 0x100u : 0u) | (kind == 2 ? 0x400u : 0u);
            const u32 a1 = g_placed[e][s].x | 2u << 14 | (kind == 1 ? (rng() % 32) << 9 : 0u);
            const u32 a2 = (static_cast<u32>(s) * 16) % 512 | (rng() % 4) << 10 | (rng() % 16) << 12;
            w16(oam + 8u * static_cast<u32>(s), a0);
            w16(oam + 8u * static_cast<u32>(s) + 2, a1);
            w16(oam + 8u * static_cast<u32>(s) + 4, a2);
        }
    }
    w16(0x04000050, 0x3F00 | 0x02);
    w16(0x04000052, 0x0808);
    game_display_layer_mask_set(0, 0x1F);
    game_display_layer_mask_set(1, 0x1F);
    std::memset(raster_coverage_buffer(), 0, static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    return 0;
}

// The scene's next frame on both engines: the backgrounds scrolled (the
// game's scroll cache, which the composition publishes), the sprites moved,
// the affine ones turned, and the first text line's glyphs changed.
void next_frame() {
    const u32 f = ++g_frame;
    BgScrollVars& scroll = bg_scroll_vars();
    for (int i = 0; i < 8; ++i) {
        const u32 h = (f * static_cast<u32>(1 + i % 4)) & 0x1FF, v = (f * static_cast<u32>(i / 4 + 1) / 2) & 0x1FF;
        scroll.x[i] = static_cast<s16>(h);
        scroll.y[i] = static_cast<s16>(v);
        // The registers as the composition's flush publishes them, so that
        // engine A alone draws the frame's scroll as well.
        w32((i < 4 ? 0x04000010u : 0x04001010u) + 4u * static_cast<u32>(i % 4), v << 16 | h);
    }
    const double turn = f * 0.05;
    const s32 c = static_cast<s32>(std::lround(std::cos(turn) * 256)), sn = static_cast<s32>(std::lround(std::sin(turn) * 256));
    for (int e = 0; e < 2; ++e) {
        const u32 oam = e ? 0x07000400u : 0x07000000u;
        for (int s = 0; s < kSprites; ++s) {
            const u32 x = (g_placed[e][s].x + f * (1 + static_cast<u32>(s) % 3)) % 512;
            const u32 y = (g_placed[e][s].y + f * (static_cast<u32>(s) % 2)) % 256;
            const u32 a0 = io_read(oam + 8u * static_cast<u32>(s), 2), a1 = io_read(oam + 8u * static_cast<u32>(s) + 2, 2);
            w16(oam + 8u * static_cast<u32>(s), (a0 & ~0xFFu) | y);
            w16(oam + 8u * static_cast<u32>(s) + 2, (a1 & ~0x1FFu) | x);
        }
        for (int g = 0; g < 32; ++g) {
            w16(oam + 6 + 32u * static_cast<u32>(g), static_cast<u32>(c) & 0xFFFF);
            w16(oam + 0x0E + 32u * static_cast<u32>(g), static_cast<u32>(sn) & 0xFFFF);
            w16(oam + 0x16 + 32u * static_cast<u32>(g), static_cast<u32>(-sn) & 0xFFFF);
            w16(oam + 0x1E + 32u * static_cast<u32>(g), static_cast<u32>(c) & 0xFFFF);
        }
        for (u32 column = 0; column < 12; ++column)
            w16(map_of(e ? kSub : kMain, 0) + 2 * column, 1 + (f + column * 17) % (kTextTiles - 1));
    }
}

// The share of engine A's cells some layer covers, as a counter, and a digest
// of the picture's shown rows as the label (a change of the composition's
// speed keeps it), both of the scene's frame 1000 composed by `compose` after frame 999.
template <class Compose> void covered(benchmark::State& state, Compose compose) {
    g_frame = 998;
    for (int i = 0; i < 2; ++i) {
        // The 3D picture beneath, as the raster leaves it cleared.
        std::fill(picture().begin(), picture().end(), 0xFF203040u);
        next_frame();
        compose();
    }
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
    if (!scene()) {
        state.SkipWithError("the demo folder lacks a file the scene loads");
        return;
    }
    auto compose = [] {
        enga_compose_frame(picture().data());
        screen_compose_pass(picture().data(), picture_width, picture_height);
    };
    long handed_before = 0, drawn_before = 0, handed = 0, drawn = 0;
    engb_cache_counts(&handed_before, &drawn_before);
    for (auto _ : state) {
        next_frame();
        compose();
        benchmark::DoNotOptimize(picture().data());
    }
    engb_cache_counts(&handed, &drawn);
    // The frames whose sub screen was drawn, of those composed.
    state.counters["sub_drawn"] = static_cast<double>(drawn - drawn_before) /
                                  static_cast<double>(std::max<long>(1, drawn - drawn_before + handed - handed_before));
    covered(state, compose);
}
BENCHMARK(BM_ComposeBothScreens)->Unit(benchmark::kMicrosecond);

void BM_ComposeBothScreensNoCache(benchmark::State& state) {
    if (!data_root()) {
        state.SkipWithError("no demo folder (VORNAX_BENCH_DEMO; scripts/demo-folder makes one)");
        return;
    }
    if (!scene()) {
        state.SkipWithError("the demo folder lacks a file the scene loads");
        return;
    }
    static std::vector<u32> sub(kQvCells);
    u8 hide[128] = {};
    auto compose = [&] {
        enga_compose_frame(picture().data());
        engb_render_fast(sub.data(), static_cast<u32>(io_read(0x04001000, 4)), hide);
        sub_picture_blit(sub.data(), picture().data(), picture_width, picture_height, 1024 - 8 - 128, 768 - 8 - 96, 1,
                         2);
        enga_brightness_apply(picture().data(), picture_width, picture_height);
    };
    for (auto _ : state) {
        next_frame();
        compose();
        benchmark::DoNotOptimize(picture().data());
    }
    covered(state, compose);
}
BENCHMARK(BM_ComposeBothScreensNoCache)->Unit(benchmark::kMicrosecond);

void BM_EngineAOnly(benchmark::State& state) {
    if (!data_root()) {
        state.SkipWithError("no demo folder (VORNAX_BENCH_DEMO; scripts/demo-folder makes one)");
        return;
    }
    if (!scene()) {
        state.SkipWithError("the demo folder lacks a file the scene loads");
        return;
    }
    auto compose = [] { enga_compose_frame(picture().data()); };
    for (auto _ : state) {
        next_frame();
        compose();
        benchmark::DoNotOptimize(picture().data());
    }
    covered(state, compose);
}
BENCHMARK(BM_EngineAOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
