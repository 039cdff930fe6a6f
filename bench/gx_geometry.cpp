// Geometry side: FIFO words to triangles, and the cost of a texture bind that
// hits the cache.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_intake.h"
#include "render/texture/texture_cache.h"

namespace {

u32 fx(double v) { return static_cast<u32>(static_cast<s32>(v * 4096.0)); }

void texture_memory() {
    static bool ready = [] {
        io_init();
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite);
        return true;
    }();
    (void)ready;
}

// A lit, textured triangle strip of 64 vertices per frame, fed as packed FIFO words.
void BM_FifoStrip(benchmark::State& state) {
    texture_memory();
    std::memset(reinterpret_cast<void*>(std::uintptr_t{kTexImageWindow}), 0x11, 256);
    gx_set_light_mask(1);
    for (auto _ : state) {
        gx_reset();
        gx_write_fifo(0x2A2A1510);  // MTX_MODE, MTX_IDENTITY, TEXIMAGE_PARAM twice
        gx_write_fifo(1);
        gx_write_fifo(0x0C900000);  // 16 x 16, 16 colours
        gx_write_fifo(0x0C900000);
        gx_write_fifo(0x40);
        gx_write_fifo(2);
        for (int i = 0; i < 64; ++i) {
            gx_write_fifo(0x00232221);  // NORMAL, TEXCOORD, VTX_16
            gx_write_fifo(0x1FF00000);
            gx_write_fifo(static_cast<u32>(i * 16));
            gx_write_fifo((fx(i / 64.0) & 0xFFFF) | (fx((i & 1) * 0.5) << 16));
            gx_write_fifo(0);
        }
        gx_write_fifo(0x41);
        int count = 0;
        benchmark::DoNotOptimize(raster_frame_triangles(&count));
    }
    state.SetItemsProcessed(state.iterations() * 62);  // triangles
    gx_set_light_mask(0);
}
BENCHMARK(BM_FifoStrip);

void BM_TexbindHit(benchmark::State& state) {
    texture_memory();
    gx_reset();
    const u32 words[2] = {0x0C900000, 0x10000040};
    gx_geometry_command(0x2A, &words[0], 1);
    gx_geometry_command(0x2A, &words[1], 1);
    int i = 0;
    for (auto _ : state) {
        gx_geometry_command(0x2A, &words[i], 1);
        i ^= 1;
        benchmark::DoNotOptimize(gx_state().tex_pixels);
    }
}
BENCHMARK(BM_TexbindHit);

}  // namespace
