// render/texture: texture decoding and the texture cache. Calls the geometry
// engine's state (render/gx), the platform layer's low arena, hosting and
// host/settings.
//
// Texture binding and the texture cache.
//
// A TEXIMAGE_PARAM or PLTT_BASE command binds the texture the two words name:
// the texture is decoded from the console's texture memory once per key and
// kept until the cache is flushed; the engine's current texture (GxEngineState
// tex_* fields) then points at the entry's colour words, which triangles copy.
//
// For the drawing paths: an entry's colour words keep their address while the
// entry lives, and an entry flushed in the middle of a frame stays alive (and
// findable through texcache_find) until the next 3D frame begins, so the
// triangles of the frame being built never point at freed words. Flushing and
// binding run on the game thread and never while a frame is being drawn.
#pragma once

#include <cstddef>
#include <vector>

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"
#include "render/texture/texture_decode.h"

// The console's texture memory as the engine reads it.
inline constexpr u32 kTexImageWindow = 0x06800000;    // texel data, 512 KiB
inline constexpr u32 kTexImageWindowSize = 0x80000;
inline constexpr u32 kTexPaletteWindow = 0x06880000;  // palettes
inline constexpr u32 kTexPaletteDecodeSize = 0x18000;  // the part decoding reads

// What a cache entry is found by. The key samples texture memory instead of
// hashing it: a texture whose bytes change elsewhere keeps its entry until a
// flush (the game's texture and palette loaders flush).
struct TexCacheKey {
    u32 teximage_param = 0;
    u32 pltt_base = 0;
    u32 first_texel = 0;     // first 4 texel bytes, 0 when fewer remain in the window
    u32 sample_texel = 0;    // the 4 bytes ending at min(w*h/4, texel length), 0 below 4
    u32 first_palette = 0;   // first 4 palette bytes, 0 when fewer remain
    u64 style = 0;           // player-colour style of a recolour target, else 0
};
// Precedence: style, then PLTT_BASE:TEXIMAGE_PARAM as one 64-bit value, then the
// three sample words.
bool operator<(const TexCacheKey& a, const TexCacheKey& b);

// One reduced level of a mip chain.
struct TexLevel {
    s32 width = 0, height = 0;
    std::vector<u32> words;
};

struct TexCacheEntry {
    TexCacheKey key;
    u32* pixels = nullptr;         // colour words in low memory (FrameTriangle keeps 32-bit pointers)
    s32 width = 0, height = 0;     // after HD scaling
    u8 scale = 1;                  // 1..8
    std::vector<TexLevel> levels;  // reduced levels, empty unless trilinear filtering

    TexCacheEntry(const TexCacheKey& k, const std::vector<u32>& words, s32 w, s32 h, u8 s);
    ~TexCacheEntry();
    TexCacheEntry(const TexCacheEntry&) = delete;
    TexCacheEntry& operator=(const TexCacheEntry&) = delete;
};

// Binds the texture named by the engine's current TEXIMAGE_PARAM and PLTT_BASE.
void texbind();
// Makes the given colour words the current texture (wrap 3, scale 1) and, while
// graphics-card ids are on, gives it its card texture id.
void texcache_set_current(const u32* pixels, s32 width, s32 height);
// Builds the entry's reduced levels (alpha-weighted 2x2 box filter) when empty.
void texcache_build_levels(TexCacheEntry& entry);

// The trilinear level of one triangle: chain null for "top level only".
struct TexLevelChoice {
    const std::vector<TexLevel>* chain = nullptr;
    int level = 0;
    float fraction = 0;
};
// `screen_area` is twice the triangle's signed screen area.
TexLevelChoice texcache_select_level(const FrameTriangle& triangle, float screen_area);

// The entry whose colour words start at `pixels` (live, or flushed during the
// frame being built), or null.
const TexCacheEntry* texcache_find(const u32* pixels);

// The decode request and key of a TEXIMAGE_PARAM / PLTT_BASE pair as binding
// builds them from texture memory (addresses outside the windows read nothing).
TexDecodeRequest texbind_decode_request(u32 teximage_param, u32 pltt_base);
TexCacheKey texbind_key(u32 teximage_param, u32 pltt_base, const TexDecodeRequest& request, u64 style);

// Generation: starts at 1, +1 at every flush. Decode count: +1 per decode attempt.
u32 texcache_generation();
u32 texcache_decode_count();
void texcache_clear_decode_count();
std::size_t texcache_entry_count();
// Calls `visit` for every live entry.
void texcache_visit(void (*visit)(const TexCacheEntry& entry, void* context), void* context);

// The process-wide texture filter: 0 nearest, 1 bilinear, 2 trilinear (values
// outside are clamped). Set once at start-up from the TextureFilter setting; the
// samplers read it, and binding builds reduced levels only under 2.
void raster_set_texture_filter(int mode);
int raster_texture_filter();

// The graphics-card path switches card ids on while its frame hook is installed.
void texcache_card_ids_enable(bool on);

// Start of a 3D frame (gx_reset): releases entries flushed during the previous
// frame, which has been drawn by now, and with VORNAX_TEX_NOCACHE empties the cache.
void texcache_frame_begin();

// Re-reads the binding's environment switches (otherwise read once).
void texcache_reload_switches();
