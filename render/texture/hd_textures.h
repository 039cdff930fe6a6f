// HD texture packs: replacement pictures for the game's textures, found by a
// 64-bit content key over the texture's parameters and its bytes in texture
// memory; the dump of decoded textures under the same key (with an optional
// index table) and texture capture for a new pack; the load statistics.
//
// Start: hdtex_init once at start-up (indexes the pack folder), then one
// hdtex_register_replacement per resource-pack texture. Stop: the summary line
// at exit when VORNAX_HD_TEXTURES_LOG is set. State: process-wide statics of
// render/texture/hd_textures.cpp, game thread only. No registers are hooked;
// texture binding (render/texture/texture_cache.cpp) calls the key, dump and
// load on every cache miss while hdtex_active().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hosting/types.h"

// One texture replacement a resource pack offers.
struct TextureReplacement {
    unsigned long long key = 0;  // XXH64 of the texture's data
    unsigned width = 0, height = 0;
    std::string file;
};

void hdtex_init(int enabled, const char* folder);
void hdtex_register_replacement(const TextureReplacement& replacement);
// Registers a picture for a key (an empty path is ignored; a later one wins).
void hdtex_register_replacement(u64 key, const char* path);
bool hdtex_active();
u64 hdtex_texture_key(u32 teximage_param, u32 pltt_base);
u64 hdtex_alt_name(u32 teximage_param, u32 pltt_base);
void hdtex_dump(u64 key, int width, int height, const u32* words);
int hdtex_load(u64 key, int width, int height, std::vector<u32>* words);
void hdtex_set_capture(const char* folder, bool on);
// XXH64 over `length` bytes from `offset` of a circular window of `size` bytes
// (a power of two), piecewise where the range wraps, each piece seeded with the
// hash of the one before.
u64 hdtex_hash_window(const u8* base, u32 size, u32 offset, u32 length, u64 seed);

// The key and alternate name over given windows (texture image 0x80000 bytes,
// palette 0x20000 bytes) instead of the console's texture memory.
u64 hdtex_texture_key_in(const u8* image, const u8* palette, u32 teximage_param, u32 pltt_base);
u64 hdtex_alt_name_in(const u8* image, const u8* palette, u32 teximage_param, u32 pltt_base);

// The largest picture side a replacement may have: the largest texture side
// (1024) times the largest scale (8). Larger pictures are refused before they
// are decoded.
inline constexpr int kHdMaxPictureSide = 1024 * 8;
// The largest replacement file read: a picture of the largest side held
// uncompressed.
inline constexpr std::size_t kHdMaxPictureFile = std::size_t{kHdMaxPictureSide} * kHdMaxPictureSide * 4;

struct HdTexStats {
    u64 hashed = 0, replaced = 0, missing = 0, load_failed = 0, dumped = 0;
    double worst_ms = 0, total_ms = 0;
    u64 worst_key = 0;
    int worst_w = 0, worst_h = 0;
    u64 held_bytes = 0;
    std::size_t indexed = 0;
};
HdTexStats hdtex_stats();
// Forgets every setting, index, registration and count (tests).
void hdtex_reset_for_test();
