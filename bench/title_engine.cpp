// Cost of one title engine frame on the file select's main page: the step
// (keys, touch, the items' hit tests, the message window, the screen machine,
// the items, page sprites and widgets, the sheet screen) and the render's
// command stream (the 3D commands are only queued; nothing is rasterised).
// The engine stands on a bump pool, with synthetic touch item tables mounted
// as the game data's and a front end whose system commands answer 0.
#include <benchmark/benchmark.h>

#include "hosting/romdata/game_data.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "src/title/touch_items.h"

using namespace title;

namespace {

constexpr u32 kPoolBytes = 4u << 20;
alignas(16) u8 g_pool[kPoolBytes];
u32 g_used = 0;

void* pool_alloc(u32 size) {
    size = (size + 7) & ~7u;
    if (g_used + size > kPoolBytes) return nullptr;
    void* p = g_pool + g_used;
    g_used += size;
    return p;
}
void pool_free(void*) {}
u32 pool_left() { return kPoolBytes - g_used; }
void* no_file(u32) { return nullptr; }
void no_unload(void*) {}
u8 command(u8) { return 0; }

struct Tables {
    ItemLayoutRow layouts[24];
    ItemTableRow items[24];
    ItemGraphic graphics[1];
    fx32 depths[1];
};
Tables g_tables;

void make_tables() {
    for (u32 k = 0; k < 24; ++k) {
        const u16 type = k <= 2 ? 0 : k <= 6 ? 2 : k == 7 ? 6 : k <= 13 ? 7 : k <= 21 ? 3 : 5;
        g_tables.layouts[k] = {type, static_cast<s16>(20 + (k % 6) * 40), static_cast<s16>(20 + (k / 6) * 40), 0, -100};
        g_tables.items[k] = {0, 0, 1, 0, 0};
    }
    g_tables.graphics[0] = {20, 20, 0, 0, {-10, -10, 10, 10}};
    g_tables.depths[0] = -4096 * 64;
    // The game data's item tables.
    static const DataBindingRow rows[] = {
        {"title.items.layouts", nullptr, reinterpret_cast<u8*>(g_tables.layouts), sizeof g_tables.layouts},
        {"title.items.rows", nullptr, reinterpret_cast<u8*>(g_tables.items), sizeof g_tables.items},
        {"title.items.graphics", nullptr, reinterpret_cast<u8*>(g_tables.graphics), sizeof g_tables.graphics},
        {"title.items.depths", nullptr, reinterpret_cast<u8*>(g_tables.depths), sizeof g_tables.depths},
    };
    static const GameDataSet set{nullptr, 0, rows, 4};
    game_data_mount(&set);
}

u32 g_resume[64];

void file_select_frame(benchmark::State& state) {
    make_tables();
    g_used = 0;
    static TitleServiceTable services;
    services = {pool_alloc, pool_free, pool_left, no_file, no_unload, command};
    TitleEngine::Init(&services, &g_resume[1]);
    TitleEngine::Step(0, 0, 0, 0, 0);
    TitleEngineRecord* e = title_engine();
    e->screen->requested = 5;
    for (int i = 0; i < 120; ++i) {
        TitleEngine::Step(0, 0, 0, 0, 0);
        TitleEngine::Render();
        TitleEngine::DrawHook();
    }
    u32 frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TitleEngine::Step(static_cast<s32>(frame % 256), 96, 0, 0, 0));
        TitleEngine::Render();
        ++frame;
    }
    state.counters["screen"] = static_cast<double>(e->screen->current);
    TitleEngine::Teardown();
}
BENCHMARK(file_select_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
