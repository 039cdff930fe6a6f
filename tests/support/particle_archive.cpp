// Synthetic particle archives.
#include "tests/support/particle_archive.h"

namespace particle_fixture {

// Lays out the fixed 56-byte record, then appends the blocks as given. The axis fills bytes 12, 14
// and 16, so the colour follows at 18. Bytes 34 to 39 and 44 to 47 have no field and stay zero.
std::vector<u8> effect_bytes(const EffectSpec& e) {
    std::vector<u8> v(56, 0);
    put(v, 0, e.flags);
    put(v, 4, e.rate);
    put(v, 8, e.radius);
    for (int i = 0; i < 3; ++i) put(v, 12 + 2 * i, e.axis[i]);
    put(v, 18, e.colour);
    put(v, 20, e.speed_away);
    put(v, 24, e.speed_along);
    put(v, 28, e.scale);
    put(v, 32, e.aspect);
    put(v, 40, e.emitter_life);
    put(v, 42, e.particle_life);
    v[48] = e.interval;
    v[49] = e.alpha;
    v[50] = e.air;
    v[51] = e.texture;
    put(v, 52, e.misc);
    v.insert(v.end(), e.blocks.begin(), e.blocks.end());
    return v;
}

// The size word covers header and image: 32 + 8 * 8 * 2 = 160.
std::vector<u8> texture_block() {
    std::vector<u8> v(32 + 128, 0);
    put<u32>(v, 4, 7u);      // format 7, 8 x 8
    put<u32>(v, 8, 128u);    // image bytes
    put<u32>(v, 28, 160u);   // block size
    for (int i = 0; i < 64; ++i) put<u16>(v, 32 + 2 * i, 0x801F);
    return v;
}

// Effects follow the 32-byte header back to back, then the textures, with no offset table. Two
// effects without blocks and one texture give 32 + 2 * 56 + 160 = 304 bytes.
std::vector<u8> archive(const std::vector<EffectSpec>& effects, int textures) {
    std::vector<u8> v(32, 0);
    put<u16>(v, 8, static_cast<u16>(effects.size()));
    put<u16>(v, 10, static_cast<u16>(textures));
    for (const EffectSpec& e : effects) {
        const std::vector<u8> b = effect_bytes(e);
        v.insert(v.end(), b.begin(), b.end());
    }
    for (int i = 0; i < textures; ++i) {
        const std::vector<u8> t = texture_block();
        v.insert(v.end(), t.begin(), t.end());
    }
    return v;
}

// The first effect carries 12 + 12 + 8 + 12 + 20 + 60 = 124 bytes of blocks, so it takes 180 and
// the second starts at 32 + 180 = 212. The second has none and ends at 268, where the two textures
// begin.
std::vector<u8> rich_archive() {
    EffectSpec a;
    a.flags = 2u | (1u << 4) | (1u << 6) | 0x0F00u | (1u << 12) | (1u << 13) | (1u << 16) | 0x3F000000u;
    a.speed_away = 300;
    a.speed_along = 200;
    a.radius = 2048;
    std::vector<u8> blocks;
    const u8 scale[12] = {0x00, 0x08, 0x00, 0x10, 0x00, 0x04, 40, 200, 1, 0, 0, 0};
    const u8 colour[12] = {0x1F, 0x00, 0xE0, 0x03, 30, 120, 220, 0, 6, 0, 0, 0};
    const u8 alpha[8] = {0xFF, 0x7F, 30, 1, 50, 200, 0, 0};
    const u8 texture[12] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 20, 2, 0};
    const u8 child[20] = {0x47, 0x00, 64, 0, 0, 0x08, 6, 0, 128, 63, 0xFF, 0x7F, 2, 100, 1, 0, 5, 0, 0, 0};
    // Six entries of 8, 8, 16, 4, 8 and 16 bytes make up the 60. Values are little-endian:
    // gravity's 0xC0, 0xFF is -64 as an s16.
    const u8 behaviours[60] = {0, 0, 0xC0, 0xFF, 0, 0, 0, 0,   // gravity
                               16, 0, 16, 0, 16, 0, 2, 0,       // jitter
                               0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0,  // magnet
                               0, 4, 1, 0,                      // spin about y
                               0, 0xF0, 0xFF, 0xFF, 0, 8, 1, 0, // bounce plane
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0};  // converge
    // Nothing written between the blocks marks where one starts, so the order of these inserts is
    // the layout itself.
    for (const auto* part : {&scale, &colour}) blocks.insert(blocks.end(), *part, *part + 12);
    blocks.insert(blocks.end(), alpha, alpha + 8);
    blocks.insert(blocks.end(), texture, texture + 12);
    blocks.insert(blocks.end(), child, child + 20);
    blocks.insert(blocks.end(), behaviours, behaviours + 60);
    a.blocks = blocks;
    EffectSpec b;
    b.flags = 5u | (2u << 4) | (3u << 6) | (1u << 17) | (1u << 19) | (1u << 14);
    b.radius = 1024;
    b.emitter_life = 10;
    b.rate = 0x2800;
    return archive({a, b}, 2);
}

}  // namespace particle_fixture
