/*
 * Turns the texture parameters of the current draw state into decoded 32-bit pictures and keeps
 * them for reuse. texbind builds a key from the parameters, a few sampled words and the
 * player-colour style; on a miss it decodes, lets a replacement picture take over, recolours and
 * stores the entry, then publishes its pixels in the engine state. The pixel address identifies a
 * picture afterwards, for card ids and for level selection. A flush only retires entries, because
 * triangles already queued may still point at their words; texcache_frame_begin frees them, so it
 * must run once those triangles are drawn.
 */
#include "render/texture/texture_cache.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "host/settings/env_switch.h"
#include "platform/low_arena.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_services.h"

namespace {

// Id 0 marks a record that was just created; real ids start at 1.
struct CardRecord {
    s32 width = 0, height = 0;
    u32 id = 0;
};

// `entries` and `retired` own the pictures, while the two index maps hold plain pointers into
// them. Whatever frees an entry must also remove its address from the indexes and from `card_ids`,
// since a later allocation may get the same address.
struct TexCache {
    std::map<TexCacheKey, std::unique_ptr<TexCacheEntry>> entries;
    std::unordered_map<const u32*, TexCacheEntry*> pixel_index;
    std::unordered_map<const u32*, CardRecord> card_ids;
    std::set<u32> no_texture_logged;
    // Flushed entries the frame being built may still point at.
    std::vector<std::unique_ptr<TexCacheEntry>> retired;
    std::unordered_map<const u32*, TexCacheEntry*> retired_index;
    u32 next_card_id = 1;
    u32 generation = 1;
    u32 decode_count = 0;
    bool card_ids_on = false;
};

TexCache& cache() {
    static TexCache c;
    return c;
}

struct BindSwitches {
    bool loaded = false;
    bool log = false;      // VORNAX_TEX_LOG
    bool nocache = false;  // VORNAX_TEX_NOCACHE
    bool color_probe = false;  // VORNAX_COLOR_PROBE
};
BindSwitches g_switches;
int g_texture_filter = 0;

// The environment is looked up on the first call and then remembered until
// texcache_reload_switches clears `loaded`.
const BindSwitches& switches() {
    if (!g_switches.loaded) {
        g_switches.log = switch_present("VORNAX_TEX_LOG");
        g_switches.nocache = switch_present("VORNAX_TEX_NOCACHE");
        g_switches.color_probe = switch_present("VORNAX_COLOR_PROBE");
        g_switches.loaded = true;
    }
    return g_switches;
}

const u8* image_window() { return reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(kTexImageWindow)); }
const u8* palette_window() { return reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(kTexPaletteWindow)); }

// The top byte is widened before the shift, because shifting a byte of 0x80 or more by 24 as an
// int would run into the sign bit. Reading bytes also puts no alignment demand on the address.
u32 read_le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

u32 texel_offset_of(u32 teximage_param) { return (teximage_param & 0xFFFF) * 8; }

// Palette offset in bytes (format 2 counts in 8-byte units, the others in 16).
u64 palette_offset_of(u32 teximage_param, u32 pltt_base) {
    const u32 fmt = (teximage_param >> 26) & 7;
    // Base 0x10 lies at byte 0x80 for format 2 and at 0x100 for the others. The 64-bit product
    // cannot wrap, so the range check in texbind_decode_request sees the true offset.
    return u64{pltt_base} * (fmt == kTexPal4 ? 8 : 16);
}

// The texture as a binary PPM; texels with alpha below 128 become a cyan and
// black checkerboard. A file that cannot be opened is skipped.
void dump_ppm(u32 teximage_param, u32 pltt_base, u32 fmt, s32 width, s32 height, const std::vector<u32>& words) {
    char name[96];
    std::snprintf(name, sizeof name, "tex_%08x_p%04x_f%d_%dx%d.ppm", teximage_param, pltt_base,
                  static_cast<int>(fmt), width, height);
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::string row;
    row.reserve(static_cast<std::size_t>(width) * 3);
    for (u64 i = 0; i < words.size(); ++i) {
        const u32 c = words[i];
        u8 rgb[3];
        if ((c >> 24) < 128) {
            // Cells are four texels square. At width 8, texels 0-3 are black and 4-7 cyan; texel
            // 32 opens the next row of cells with 8 + 1 = 9, which is odd, so it starts with cyan.
            const bool odd = ((i / (4 * static_cast<u64>(width)) + i / 4) & 1) != 0;
            rgb[0] = 0;
            rgb[1] = rgb[2] = odd ? 255 : 0;
        } else {
            rgb[0] = static_cast<u8>(c >> 16);
            rgb[1] = static_cast<u8>(c >> 8);
            rgb[2] = static_cast<u8>(c);
        }
        row.append(reinterpret_cast<const char*>(rgb), 3);
        if (row.size() >= static_cast<std::size_t>(width) * 3) {
            std::fwrite(row.data(), 1, row.size(), f);
            row.clear();
        }
    }
    if (!row.empty()) std::fwrite(row.data(), 1, row.size(), f);
    std::fclose(f);
}

void forget_entry_tables(TexCache& c, const u32* pixels) {
    c.pixel_index.erase(pixels);
    c.card_ids.erase(pixels);
}

// The index goes first, since it points into the entries that the second line frees.
void release_retired(TexCache& c) {
    c.retired_index.clear();
    c.retired.clear();
}

}  // namespace

// A strict order over the same fields that texbind_key fills. A field added to the key must be
// compared here too, or the map will treat two different textures as one.
bool operator<(const TexCacheKey& a, const TexCacheKey& b) {
    if (a.style != b.style) return a.style < b.style;
    const u64 wa = u64{a.pltt_base} << 32 | a.teximage_param;
    const u64 wb = u64{b.pltt_base} << 32 | b.teximage_param;
    if (wa != wb) return wa < wb;
    if (a.first_texel != b.first_texel) return a.first_texel < b.first_texel;
    if (a.sample_texel != b.sample_texel) return a.sample_texel < b.sample_texel;
    return a.first_palette < b.first_palette;
}

// The texels are copied, so `words` may go away afterwards. An empty picture still asks for one
// word, so the allocation is never of size zero.
TexCacheEntry::TexCacheEntry(const TexCacheKey& k, const std::vector<u32>& words, s32 w, s32 h, u8 s)
    : key(k), width(w), height(h), scale(s) {
    const std::size_t bytes = (words.empty() ? 1 : words.size()) * sizeof(u32);
    pixels = static_cast<u32*>(low_alloc(bytes, 64, "decoded texels"));
    if (!words.empty()) std::memcpy(pixels, words.data(), words.size() * sizeof(u32));
}

TexCacheEntry::~TexCacheEntry() { low_free(pixels); }

// Unpacks the parameter word into sizes, pointers and readable lengths; nothing is decoded here.
// The side fields count in powers of two from 8, so 3 gives 64 and 7 gives 1024.
TexDecodeRequest texbind_decode_request(u32 teximage_param, u32 pltt_base) {
    TexDecodeRequest r;
    const u32 texoff = texel_offset_of(teximage_param);
    r.format = static_cast<int>((teximage_param >> 26) & 7);
    r.width = 8 << ((teximage_param >> 20) & 7);
    r.height = 8 << ((teximage_param >> 23) & 7);
    r.colour0_transparent = (teximage_param >> 29) & 1;
    r.texels = image_window() + texoff;
    // The length runs to the end of the window, not to the end of the texture, so it bounds the
    // reading but says nothing about the picture's size.
    r.texel_length = static_cast<s32>(kTexImageWindowSize - texoff);
    if (r.format == kTexCompressed) {
        // Index data lies 0x20000 past the window start plus half the texel offset;
        // for texel offsets past 0x40000 nothing of it is readable.
        r.index = image_window() + 0x20000 + texoff / 2;
        r.index_length = static_cast<s32>(0x20000) - static_cast<s32>(texoff / 2);
    }
    const u64 paloff = palette_offset_of(teximage_param, pltt_base);
    if (paloff < kTexPaletteDecodeSize) {
        r.palette = palette_window() + paloff;
        r.palette_length = static_cast<u32>(kTexPaletteDecodeSize - paloff);
    } else {
        // A palette base beyond the palette memory reads as an empty palette.
        r.palette = palette_window();
        r.palette_length = 0;
    }
    return r;
}

// Texture contents enter the key through three sampled words, which keeps a cache hit cheap. Data
// that changes elsewhere but leaves these words equal finds the existing entry until
// texcache_flush drops it. A word that lies beyond the readable length keeps the key's default
// value.
TexCacheKey texbind_key(u32 teximage_param, u32 pltt_base, const TexDecodeRequest& r, u64 style) {
    TexCacheKey k;
    k.teximage_param = teximage_param;
    k.pltt_base = pltt_base;
    k.style = style;
    const s64 length = r.texel_length > 0 ? r.texel_length : 0;
    if (length >= 4) k.first_texel = read_le32(r.texels);
    const s64 quarter = static_cast<s64>(r.width) * r.height / 4;
    const s64 end = quarter < length ? quarter : length;
    // The sample ends width x height / 4 bytes into the texels, or at the readable end if that
    // comes sooner. For 64x64 it is bytes 1020 to 1023.
    if (end >= 4) k.sample_texel = read_le32(r.texels + end - 4);
    if (r.palette_length >= 4) k.first_palette = read_le32(r.palette);
    return k;
}

// Publishes a picture with wrap 3 and scale 1. A caller that needs other values must set them
// after this call, as texbind does.
void texcache_set_current(const u32* pixels, s32 width, s32 height) {
    GxEngineState& s = gx_state();
    s.tex_pixels = pixels;
    s.tex_width = width;
    s.tex_height = height;
    s.tex_wrap = 3;
    s.tex_scale = 1;
    TexCache& c = cache();
    if (c.card_ids_on) {
        if (!pixels || width <= 0 || height <= 0) {
            s.tex_card_id = 0;
        } else {
            // Looking up an unknown address creates a record with id 0, which the next test turns
            // into a fresh id. A known address with a new size also gets a new id, so one id never
            // stands for two sizes.
            CardRecord& rec = c.card_ids[pixels];
            if (rec.id == 0 || rec.width != width || rec.height != height) {
                rec.width = width;
                rec.height = height;
                rec.id = c.next_card_id++;
            }
            s.tex_card_id = rec.id;
        }
    }
    if (smoothmotion_recorder_on() && gx_side().bind_depth == 0) smoothmotion_log_texture();
}

// Runs in a fixed order on a miss: decode, dump, replacement, recolouring, store. Recolouring
// comes after the replacement so that it also reaches replaced pictures, and the style in the key
// gives each palette its own entry. A hit skips all of this and only publishes the stored picture.
void texbind() {
    TexCache& c = cache();
    const GxEngineSide& side = gx_side();
    const u32 tp = side.teximage_param, pb = side.pltt_base;
    const u32 fmt = (tp >> 26) & 7;
    if (fmt == kTexNone) {
        // The insert succeeds only the first time, so each parameter word is reported once until a
        // flush empties the set.
        if (switches().log && c.no_texture_logged.insert(tp).second) {
            std::printf("[texbind] tex=%08x pltt=%04x fmt=0 NO-TEXTURE\n", tp, pb);
        }
        texcache_set_current(nullptr, 0, 0);
        return;
    }
    const TexDecodeRequest req = texbind_decode_request(tp, pb);
    const u32 texoff = texel_offset_of(tp);
    const char* name = nullptr;
    u64 style = player_color_style_for(texoff, &name);
    // Style and name are used together or not at all. Style 0 is the key of the uncoloured
    // picture, which textures outside the target list share.
    if (style == 0 || !name) {
        style = 0;
        name = nullptr;
    }
    const TexCacheKey key = texbind_key(tp, pb, req, style);

    TexCacheEntry* entry = nullptr;
    auto found = c.entries.find(key);
    if (found != c.entries.end()) {
        entry = found->second.get();
    } else {
        std::vector<u32> words;
        const bool ok = tex_decode(req, words);
        ++c.decode_count;
        if (switches().log) {
            const u32 idxoff = fmt == kTexCompressed ? texoff / 2 + 0x20000 : 0;
            std::printf("[texbind] tex=%08x pltt=%04x fmt=%u %dx%d texoff=%05x idxoff=%05x paloff=%05x %s\n", tp,
                        pb, fmt, req.width, req.height, texoff, idxoff,
                        static_cast<u32>(palette_offset_of(tp, pb)), ok ? "ok" : "DECODE-FAILED");
        }
        // A failed decode is not stored, so the next bind of the same texture decodes and counts
        // again.
        if (!ok) {
            texcache_set_current(nullptr, 0, 0);
            return;
        }
        if (switch_present("VORNAX_TEX_DUMP")) dump_ppm(tp, pb, fmt, req.width, req.height, words);
        s32 width = req.width, height = req.height;
        u8 scale = 1;
        if (hdtex_active()) {
            const u64 hd_key = hdtex_texture_key(tp, pb);
            // Dumped before the replacement is loaded, so the dump holds the decoded picture and
            // not one from a pack.
            hdtex_dump(hd_key, width, height, words.data());
            std::vector<u32> hd;
            const int hd_scale = hdtex_load(hd_key, width, height, &hd);
            const u64 hd_words = static_cast<u64>(width) * hd_scale * height * hd_scale;
            // The replacement is taken only if its word count fits the claimed scale: 64x32 at
            // scale 4 must bring 256 x 128 = 32768 words. Otherwise the decoded words, the size
            // and scale 1 all stay in force.
            if (hd_scale >= 1 && hd_scale <= 8 && hd.size() == hd_words) {
                words.swap(hd);
                width *= hd_scale;
                height *= hd_scale;
                scale = static_cast<u8>(hd_scale);
            }
        }
        if (name) {
            // Width and height already include the replacement's scale here, as they must match
            // the length of `words`.
            player_color_recolour_bound(words.data(), width, height, name);
            if (switches().color_probe) {
                int slot = -1, character = 0;
                player_color_active(&slot, &character);
                std::fprintf(stderr, "[player-color] slot=%d character=%d texture=%s style=%llx\n", slot, character,
                             name, static_cast<unsigned long long>(style));
            }
        }
        auto made = std::make_unique<TexCacheEntry>(key, words, width, height, scale);
        entry = made.get();
        // Moving the unique_ptr does not move the entry itself, so `entry` stays valid after this
        // line.
        c.entries.emplace(key, std::move(made));
        // Levels are built here only for entries made while the filter mode is 2. One made under
        // another mode keeps an empty chain, and texcache_select_level then returns its default
        // choice.
        if (raster_texture_filter() == 2 && entry->levels.empty()) texcache_build_levels(*entry);
        c.pixel_index[entry->pixels] = entry;
    }
    texcache_set_current(entry->pixels, entry->width, entry->height);
    GxEngineState& s = gx_state();
    // Must follow texcache_set_current, which has just reset both values.
    s.tex_wrap = static_cast<u8>((tp >> 16) & 0xF);
    s.tex_scale = entry->scale;
}

// Halves each side until both are 1, each level being made from the one before. The full-size
// picture is not part of the chain: 64x16 gives six levels, 32x8 down to 1x1. A second call on the
// same entry does nothing.
void texcache_build_levels(TexCacheEntry& entry) {
    if (!entry.levels.empty()) return;
    const u32* src = entry.pixels;
    s32 w = entry.width, h = entry.height;
    while (w > 1 || h > 1) {
        const s32 nw = w > 1 ? w / 2 : 1;
        const s32 nh = h > 1 ? h / 2 : 1;
        TexLevel level;
        level.width = nw;
        level.height = nh;
        level.words.assign(static_cast<std::size_t>(nw) * nh, 0);
        for (s32 y = 0; y < nh; ++y) {
            const s32 y0 = h < 2 ? 0 : 2 * y;
            // At a side of 1, or at the edge, the same row is read twice instead of one past the
            // picture; the columns below do likewise.
            const s32 y1 = y0 + 1 >= h ? y0 : y0 + 1;
            for (s32 x = 0; x < nw; ++x) {
                const s32 x0 = w < 2 ? 0 : 2 * x;
                const s32 x1 = x0 + 1 >= w ? x0 : x0 + 1;
                const u32 t[4] = {src[static_cast<std::size_t>(y0) * w + x0], src[static_cast<std::size_t>(y0) * w + x1],
                                  src[static_cast<std::size_t>(y1) * w + x0], src[static_cast<std::size_t>(y1) * w + x1]};
                u32 sum_a = 0, sum_r = 0, sum_g = 0, sum_b = 0;
                for (u32 texel : t) {
                    const u32 a = texel >> 24;
                    sum_a += a;
                    // Colours are weighted by alpha so that transparent neighbours do not darken
                    // an edge. One opaque red texel beside three clear ones gives red (127 +
                    // 65025) / 255 = 255 and alpha 257 / 4 = 64.
                    sum_r += ((texel >> 16) & 0xFF) * a;
                    sum_g += ((texel >> 8) & 0xFF) * a;
                    sum_b += (texel & 0xFF) * a;
                }
                u32 out = 0;
                // Four clear texels leave the word 0, which also avoids dividing by zero.
                if (sum_a != 0) {
                    const u32 half = sum_a / 2;
                    out = ((sum_a + 2) / 4) << 24 | ((half + sum_r) / sum_a) << 16 | ((half + sum_g) / sum_a) << 8 |
                          (half + sum_b) / sum_a;
                }
                level.words[static_cast<std::size_t>(y) * nw + x] = out;
            }
        }
        entry.levels.push_back(std::move(level));
        // Taken from the stored level, because `level` has given up its words in the move.
        src = entry.levels.back().words.data();
        w = nw;
        h = nh;
    }
}

// Compares the triangle's area in texels with its area on screen. Each level quarters the texel
// count, hence half the base-2 logarithm: 16 texels per pixel give level 2. The whole part becomes
// the level and the rest the fraction towards the next one.
TexLevelChoice texcache_select_level(const FrameTriangle& tri, float screen_area) {
    TexLevelChoice choice;
    const TexCacheEntry* entry = texcache_find(tri.pixels.get());
    if (!entry || entry->levels.empty()) return choice;
    choice.chain = &entry->levels;
    const float c = tri.texel_scale ? static_cast<float>(tri.texel_scale) : 1.0f;
    const FrameVertex& a = tri.v[0];
    const FrameVertex& b = tri.v[1];
    const FrameVertex& d = tri.v[2];
    // The coordinates are multiplied by the texel scale on both axes, so the area grows with its
    // square. Scale 4 makes it 16 times larger and adds two levels.
    const float texel_area = std::fabs((b.s - a.s) * (d.t - a.t) - (d.s - a.s) * (b.t - a.t)) * (c * c);
    const float screen = std::fabs(screen_area);
    // Written as negated comparisons so that a NaN also ends here, with the default level.
    if (!(texel_area > 0.0f) || !(screen > 1e-6f)) return choice;
    const float level = 0.5f * std::log2(texel_area / screen);
    if (!(level > 0.0f)) return choice;
    const int levels = static_cast<int>(entry->levels.size());
    // Beyond the smallest picture there is nothing to blend towards, so the last level is used
    // with the default fraction. Level 0 means the entry's own words, which is why the highest
    // level equals the chain's length.
    if (level >= static_cast<float>(levels)) {
        choice.level = levels;
        return choice;
    }
    choice.level = static_cast<int>(level);
    choice.fraction = level - static_cast<float>(choice.level);
    return choice;
}

// Looks among the live entries first and then among the flushed ones, so triangles queued before a
// flush still find their picture. The result is valid only while its entry is held.
const TexCacheEntry* texcache_find(const u32* pixels) {
    if (!pixels) return nullptr;
    TexCache& c = cache();
    auto live = c.pixel_index.find(pixels);
    if (live != c.pixel_index.end()) return live->second;
    auto old = c.retired_index.find(pixels);
    return old != c.retired_index.end() ? old->second : nullptr;
}

void texcache_flush() {
    TexCache& c = cache();
    // Triangles of the frame being built may point at these words: keep the
    // entries until the next frame begins.
    for (auto& [key, entry] : c.entries) {
        // The index must be written before the move on the next line, which leaves `entry` empty.
        c.retired_index[entry->pixels] = entry.get();
        c.retired.push_back(std::move(entry));
    }
    c.entries.clear();
    c.pixel_index.clear();
    // The records go but next_card_id runs on, so a picture decoded after the flush is not given
    // the id of an earlier one.
    c.card_ids.clear();
    c.no_texture_logged.clear();
    ++c.generation;
}

void texcache_frame_begin() {
    TexCache& c = cache();
    release_retired(c);
    if (switches().nocache) {
        // The frame just drawn was the last user of these entries. Their index and
        // card records go with them so that no record names freed words.
        for (auto& [key, entry] : c.entries) forget_entry_tables(c, entry->pixels);
        c.entries.clear();
    }
}

u32 texcache_generation() { return cache().generation; }
u32 texcache_decode_count() { return cache().decode_count; }
void texcache_clear_decode_count() { cache().decode_count = 0; }
std::size_t texcache_entry_count() { return cache().entries.size(); }

// Visits the live entries in key order; flushed ones are left out. The callback must not call
// texcache_flush, which would empty the map during the walk.
void texcache_visit(void (*visit)(const TexCacheEntry& entry, void* context), void* context) {
    for (const auto& [key, entry] : cache().entries) visit(*entry, context);
}

// Out-of-range modes are clamped to 0..2. Changing the mode does not touch entries already cached.
void raster_set_texture_filter(int mode) { g_texture_filter = mode < 0 ? 0 : mode > 2 ? 2 : mode; }
int raster_texture_filter() { return g_texture_filter; }

// Takes effect at the next texcache_set_current. While off, that function leaves the engine's card
// id as it was.
void texcache_card_ids_enable(bool on) { cache().card_ids_on = on; }

void texcache_reload_switches() { g_switches.loaded = false; }
