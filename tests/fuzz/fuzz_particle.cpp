// The particle archive: the bounded loader, then every effect emitted, stepped
// and drawn for a few frames.
#include <cstdint>
#include <cstring>

#include "render/gx/gx_engine.h"
#include "src/particle/particle_engine.h"
#include "src/twod/twod_game.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

alignas(16) u8 g_pool[1 << 18];
u32 g_used = 0;
// Bump allocator over g_pool: sizes round up to whole words (5 takes 8), and a request that does
// not fit returns null without moving g_used. Blocks are not freed singly; resetting g_used drops
// them together.
void* pool_alloc(u32 size) {
    size = (size + 3) & ~3u;
    if (g_used + size > sizeof g_pool) return nullptr;
    void* p = g_pool + g_used;
    g_used += size;
    return p;
}
u32 g_cursor = 0;
// Hands out offsets, not pointers, wrapping at 256 KiB: with the cursor at 0x40010 the next block
// starts at 0x10.
u32 cursor_alloc(u32 size, u32) {
    const u32 at = g_cursor % 0x40000;
    g_cursor += size;
    return at;
}
alignas(16) u8 g_archive[1 << 16];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > sizeof g_archive) return 0;
    fuzz_console_up();
    std::memcpy(g_archive, data, size);
    fuzz_run_low([&] {
        // A new 3D frame: the triangles the last input drew go.
        gx_reset();
        // The engine lives in the pool, so this discards the last input's engine and must come
        // before Create.
        g_used = 0;
        g_cursor = 0;
        twod_game_state().bgCopyChannel = -1;
        twod_game_state().tex = {0x06800000, 0x40000, 0, 0x06880000};
        ParticleEngine* e = ParticleEngine::Create(&pool_alloc, 8, 256, 0, 63);
        if (!ParticleEngine::LoadArchive(e, g_archive, static_cast<u32>(size))) return;
        // Texture images and palettes land inside the 256 KiB window.
        for (u32 n = 0; n < e->textureCount; ++n) {
            u32 image, palette;
            std::memcpy(&image, e->textures.get()[n].block.get() + 8, 4);
            std::memcpy(&palette, e->textures.get()[n].block.get() + 16, 4);
            // The return leaves only the lambda, before any texture or palette is loaded.
            if (image > 0x20000 || palette > 0x10000) return;
        }
        ParticleEngine::LoadTextures(e, &cursor_alloc);
        // Palettes are placed from offset 0 again, not after the textures.
        g_cursor = 0;
        ParticleEngine::LoadPalettes(e, &cursor_alloc);
        static const Vec3 at{0, 0, 0};
        for (u32 n = 0; n < e->effectCount && n < 8; ++n) ParticleEngine::CreateEmitter(e, n, &at);
        static Matrix4x3 view{};
        // 4096 is 1.0 in 20.12 fixed point, giving an identity rotation with no translation.
        view.m[0][0] = view.m[1][1] = view.m[2][2] = 4096;
        for (int f = 0; f < 6; ++f) {
            ParticleEngine::UpdateAll(e);
            ParticleEngine::DrawAll(e, &view);
        }
        // A particle returned to the free list twice could push the count past the capacity.
        if (e->freeParticles.count > e->particleCapacity) fuzz_finding("more free particles than the pool holds");
    });
    return 0;
}
