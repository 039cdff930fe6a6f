// Background layer nodes, map windows, the loaders by target, colour tables,
// textures and texture memory, and the digit split.
#include "src/title/layers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hal/display/display_helpers.h"
#include "hal/display/texture_upload.h"
#include "hal/memory/memory_helpers.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/framework/fx_math.h"
#include "src/g3d/g3.h"
#include "src/title/engine.h"
#include "src/twod/twod_game.h"

namespace title {

namespace {

constexpr u32 kMainBgVram = 0x06000000, kMainBgVramBytes = 0x80000;
constexpr u32 kSubBgVram = 0x06200000, kSubBgVramBytes = 0x20000;
constexpr u32 kMainObjVram = 0x06400000, kMainObjVramBytes = 0x40000;
constexpr u32 kSubObjVram = 0x06600000, kSubObjVramBytes = 0x20000;
constexpr u32 kPaletteBytes = 0x200;
constexpr u32 kMainObjPalette = 0x05000200;  // the main BG palette goes through GX::CopyBgPalette
constexpr u32 kSubBgPalette = 0x05000400, kSubObjPalette = 0x05000600;

u32 reg16(u32 address) { return static_cast<u32>(io_read(address, 2)); }
u32 dispcnt(bool sub) { return static_cast<u32>(io_read(sub ? 0x04001000 : 0x04000000, 4)); }
u32 bgcnt(bool sub, u32 bg) { return reg16((sub ? 0x04001008 : 0x04000008) + 2 * bg); }

// A background's screen (map) and character bases as its control register and
// the main engine's display control set them.
u32 screen_base(bool sub, u32 bg) {
    // The main engine adds a 64 KB step from display control bits 27-29; the sub engine has no
    // such field. Main step 1 with map block 2 gives 0x06000000 + 0x10000 + 0x1000 = 0x06011000.
    const u32 base = sub ? kSubBgVram : kMainBgVram + ((dispcnt(false) >> 27) & 7) * 0x10000;
    return base + ((bgcnt(sub, bg) >> 8) & 0x1F) * 0x800;
}
u32 char_base(bool sub, u32 bg) {
    // Character blocks are 16 KB and the main engine's coarse step is in bits 24-26, so block 3
    // with step 0 lies at 0x0600C000.
    const u32 base = sub ? kSubBgVram : kMainBgVram + ((dispcnt(false) >> 24) & 7) * 0x10000;
    return base + ((bgcnt(sub, bg) >> 2) & 0xF) * 0x4000;
}

void report_once(const char* what, u32 a, u32 b) {
    // One counter serves all the callers, so a layer refused on each frame cannot flood the log:
    // eight lines in total.
    static u32 reported = 0;
    if (reported++ < 8) std::fprintf(stderr, "[title] %s (0x%x, 0x%x bytes): refused\n", what, a, b);
}

// Copies into a region [begin, begin + size) of video or palette memory, by
// the configured copy channel when one is set; false (nothing written) when
// the destination leaves the region.
bool copy_into(const void* source, u32 destination, u32 bytes, u32 begin, u32 size, const char* what) {
    // The ends are compared in 64 bits so that a large size cannot wrap past the check. A copy
    // ending exactly at the region's end is accepted.
    if (destination < begin || static_cast<u64>(destination) + bytes > static_cast<u64>(begin) + size) {
        report_once(what, destination, bytes);
        return false;
    }
    if (bytes == 0) return true;
    void* to = reinterpret_cast<void*>(std::uintptr_t{destination});
    const s32 channel = twod_game_state().bgCopyChannel;
    // The channel copies whole words, so the source, destination and size must all be multiples of
    // 4. A map with an odd number of entries takes the plain copy instead.
    if (channel >= 0 && channel <= 3 && destination % 4 == 0 && bytes % 4 == 0 &&
        reinterpret_cast<std::uintptr_t>(source) % 4 == 0) {
        Dma::Copy32(static_cast<u32>(channel), source, to, bytes);
    } else {
        Memory::Copy(source, to, bytes);
    }
    return true;
}

}  // namespace

// ---- Layer nodes ----

BgLayer* BgLayer::New(u16* map, s32 background, s32 priority, u16 width, u16 height) {
    auto* n = static_cast<BgLayer*>(Engine::AllocZeroed(sizeof(BgLayer)));
    if (!n) return nullptr;
    n->background = background;
    n->priority = priority;
    n->visible = 1;
    n->dirty = 1;
    n->map = map;
    n->width = width;
    n->height = height;
    return n;
}

void BgLayer::Upload(BgLayer* n, u32 screens) {
    // Without a map neither the upload nor the scroll happens, and dirty stays set for a later
    // call.
    if (!n->map || n->background < 0 || n->background > 3) return;
    const u32 bg = static_cast<u32>(n->background);
    for (int engine = 0; engine < 2; ++engine) {
        if (!(screens & (1u << engine))) continue;
        const bool sub = engine == 1;
        if (n->dirty) {
            const u32 bytes = static_cast<u32>(n->width) * n->height * 2;
            copy_into(n->map.get(), screen_base(sub, bg) + n->screen_offset, bytes, sub ? kSubBgVram : kMainBgVram,
                      sub ? kSubBgVramBytes : kMainBgVramBytes, "background map upload outside video memory");
        }
        // The sum is 20.12 pixels and wraps at 512: a fine_x of -20480 (-5 pixels) with no scroll
        // gives 507, which moves the picture 5 pixels to the right.
        const u32 x = (static_cast<u32>(n->scroll_x + n->fine_x) >> 12) & 0x1ff;
        const u32 y = (static_cast<u32>(n->scroll_y + n->fine_y) >> 12) & 0x1ff;
        const u32 reg = (sub ? 0x04001010 : 0x04000010) + 4 * bg;
        io_write(reg, x, 2);
        io_write(reg + 2, y, 2);
    }
    // Cleared only after the loop, because with both screen bits set the second engine needs the
    // same upload.
    n->dirty = 0;
}

void BgLayer::ShiftWindow(BgLayer* w, s32 dx, s32 dy, u16 fill) {
    if (!w->map) return;
    const s32 width = w->width, height = w->height;
    u16* dest = w->map;
    for (s32 i = 0; i < width * height; ++i) dest[i] = fill;
    // Rounding down to a multiple of 8 leaves 0 to 7 pixels to the right for the scroll. For dx =
    // 13 the tiles move by 8 and fine_x is -5 pixels; for dx = -3 they move by -8 and fine_x is
    // again -5.
    w->fine_x = ((dx & ~7) - dx) * 4096;
    w->fine_y = ((dy & ~7) - dy) * 4096;
    // (first destination, first source, count) along one axis.
    auto span = [](s32 d, s32 size, s32* to, s32* from, s32* count) {
        // The shift rounds down, matching the fine offsets. With size 32, d = 13 gives to 1, from
        // 0, count 31, and d = -3 gives to 0, from 1, count 31.
        const s32 t = d >> 3;
        if (d < 0) {
            *to = 0, *from = -t, *count = size + t;
        } else if (d < 8) {
            *to = 0, *from = 0, *count = size;
        } else {
            *to = t, *from = 0, *count = size - t;
        }
    };
    s32 cx, sx, nx, cy, sy, ny;
    span(dx, width, &cx, &sx, &nx);
    span(dy, height, &cy, &sy, &ny);
    const u16* src = w->source;
    // A shift of the whole window or more makes a count zero or negative; the map then stays all
    // fill, as it does without a source.
    if (src && nx > 0 && ny > 0) {
        for (s32 r = 0; r < ny; ++r)
            std::memcpy(dest + (cy + r) * width + cx, src + (sy + r) * width + sx, static_cast<size_t>(nx) * 2);
    }
    w->dirty = 1;
}

BgLayerList* BgLayerList::New(u32 screens, u32 mask) {
    auto* l = static_cast<BgLayerList*>(Engine::AllocZeroed(sizeof(BgLayerList)));
    if (!l) return nullptr;
    l->screens = screens;
    l->mask = mask;
    return l;
}

// Adding at the tail makes the order of the calls the order of preference in Apply. A node must
// not be in a list already, since both its links are overwritten.
void BgLayerList::Append(BgLayer* n) {
    n->next = nullptr;
    n->previous = last;
    if (last) {
        last->next = n;
    } else {
        first = n;
    }
    last = n;
}

void BgLayerList::Apply() {
    u32 applied = 0;
    u32 guard = 0;
    // The guard ends the walk after 1024 nodes, even if the links form a loop.
    for (BgLayer* n = first; n && guard < 1024; n = n->next, ++guard) {
        // The unsigned casts turn negative numbers into large ones, so one test covers both ends
        // of 0..3.
        if (static_cast<u32>(n->background) > 3 || static_cast<u32>(n->priority) > 3) continue;
        const u32 bit = 1u << n->background;
        // A hidden node does not claim its background, so a later visible node for the same one
        // can still apply.
        if ((applied & bit) || !n->visible || !(mask & bit)) continue;
        BgLayer::Upload(n, screens);
        for (int engine = 0; engine < 2; ++engine) {
            if (!(screens & (1u << engine))) continue;
            const u32 reg = (engine ? 0x04001008 : 0x04000008) + 2 * static_cast<u32>(n->background);
            // Only the two priority bits change; the rest of the register holds the map and
            // character bases that screen_base and char_base read.
            io_write(reg, (reg16(reg) & ~3u) | static_cast<u32>(n->priority), 2);
        }
        applied |= bit;
    }
}

// ---- Maps and sprite buffers ----

namespace Map {
void SetPalette(u16* e, u32 count, u32 palette) {
    // The palette number sits in bits 12-15 and the tile and flip bits are kept: entry 0x1005 with
    // palette 3 becomes 0x3005.
    for (u32 i = 0; i < count; ++i) e[i] = static_cast<u16>((e[i] & 0x0FFF) | (palette << 12));
}
void Fill(u16* e, u32 tiles, u16 value) {
    // The count is in groups of 32 entries, one row of a 32-wide map, so 24 fills 768 entries.
    for (u32 i = 0; i < tiles * 32; ++i) e[i] = value;
}
void Linear(u16* e, u32 tiles, u32 palette) {
    // Up to 32 groups the index stays within the ten tile-number bits; beyond that it would run
    // into the flip bits.
    for (u32 i = 0; i < tiles * 32; ++i) e[i] = static_cast<u16>(palette << 12 | i);
}
}  // namespace Map

namespace SpriteBuffer {
void Clear(void* buffer, u32 count) { std::memset(buffer, 0, static_cast<size_t>(count) * 8); }
}  // namespace SpriteBuffer

// ---- Loaders ----

CharsRecord* CharsRecord::New() { return static_cast<CharsRecord*>(Engine::AllocZeroed(sizeof(CharsRecord))); }
PaletteRecord* PaletteRecord::New() { return static_cast<PaletteRecord*>(Engine::AllocZeroed(sizeof(PaletteRecord))); }

u32 CharsRecord::Bytes() const { return (eight_bit ? 64u : 32u) * width * height; }

void CharsRecord::Load(const CharsRecord* r, u32 target, u32 offset) {
    if (!r->data || target > 9) return;
    const bool sub = target >= 5;
    // Target 7 gives sub and local 2, so BG1 of the sub engine. The bounds are the whole video
    // region, so an offset may pass the background's own character block.
    const u32 local = target % 5;
    const u32 region = sub ? (local ? kSubBgVram : kSubObjVram) : (local ? kMainBgVram : kMainObjVram);
    const u32 size = sub ? (local ? kSubBgVramBytes : kSubObjVramBytes) : (local ? kMainBgVramBytes : kMainObjVramBytes);
    const u32 base = local ? char_base(sub, local - 1) : region;
    copy_into(r->data.get(), base + offset, r->Bytes(), region, size, "character upload outside video memory");
}

void PaletteRecord::Load(const PaletteRecord* r, u32 target, u32 slot, u32 offset) {
    if (!r->data || target > 3) return;
    const u32 bytes = static_cast<u32>(r->colours) * 2;
    // A slot is 16 colours, 32 bytes, so slot 2 with offset 0 starts at byte 64. The check comes
    // before the branch below because the main BG path does not go through copy_into.
    const u64 at = static_cast<u64>(slot) * 32 + offset;
    if (at + bytes > kPaletteBytes) {
        report_once("palette upload outside palette memory", static_cast<u32>(at), bytes);
        return;
    }
    if (target == 1) {
        GX::CopyBgPalette(r->data.get(), static_cast<u32>(at), bytes);
        return;
    }
    const u32 base = target == 0 ? kMainObjPalette : target == 2 ? kSubObjPalette : kSubBgPalette;
    copy_into(r->data.get(), base + static_cast<u32>(at), bytes, base, kPaletteBytes, "palette upload");
}

ColourTable* ColourTable::New(const u16* source) {
    auto* t = static_cast<ColourTable*>(Engine::AllocZeroed(sizeof(ColourTable)));
    if (t) t->source = source;
    return t;
}
void ColourTable::Load() {
    // Without a source the table becomes all zero, which is black.
    for (int i = 0; i < 32; ++i) colours[i] = source ? source.get()[i] : 0;
}
void ColourTable::Blend(s32 t, const ColourTable* from, const ColourTable* to, ColourTable* out) {
    // Each entry is written only after both inputs are read, so out may be the same table as from
    // or to.
    for (int i = 0; i < 32; ++i) out->colours[i] = ColorLerp555(t, from->colours[i], to->colours[i]);
}
void ColourTable::ToToon() const { G3::LoadToonTable(colours); }

// ---- Textures ----

Texture* Texture::New(u32 format, const u8* texels, u32 width_shift, u32 height_shift, const u8* palette, u32 colours) {
    auto* t = static_cast<Texture*>(Engine::AllocZeroed(sizeof(Texture)));
    if (!t) return nullptr;
    t->format = format;
    t->texels = texels;
    t->palette = palette;
    t->width_shift = width_shift;
    t->height_shift = height_shift;
    t->colours = colours;
    t->flags = (texels ? 1u : 0u) | (palette ? 2u : 0u);
    // Masking the shifts keeps each side between 8 and 1024; a shift of 3 gives 64.
    t->Sizes(format, 8u << (width_shift & 7), 8u << (height_shift & 7), colours);
    return t;
}

void Texture::Sizes(u32 format, u32 width, u32 height, u32 colours) {
    const u32 pixels = width * height;
    // A 64 x 64 texture has 4096 pixels: 1024 bytes in format 2, 2048 in format 3, 4096 in formats
    // 1, 4 and 6. Formats 0, 5 and 7 count as empty, and a number above 7 leaves both sizes as
    // they were.
    switch (format) {
    case 0: case 5: case 7:
        texel_bytes = 0;
        palette_bytes = 0;
        return;
    case 1: case 4: case 6: texel_bytes = pixels; break;
    case 2: texel_bytes = pixels / 4; break;
    case 3: texel_bytes = pixels / 2; break;
    default: return;
    }
    palette_bytes = colours * 2;
}

void Texture::Upload() {
    if (!(flags & 1)) return;
    TexMemoryState& m = tex_memory();
    // Reset or Begin must have set the limit first. An exact fit passes, and anything larger stops
    // the program.
    if (static_cast<u64>(m.texel_limit) < static_cast<u64>(m.next_texel) + texel_bytes) Crash();
    texture_upload_logged(texels.get(), m.next_texel, texel_bytes);
    texcache_flush_thunk();
    texel_offset = m.next_texel;
    // Memory is only handed out, never returned: uploading the same texture again takes new space
    // and changes its offset.
    m.next_texel += texel_bytes;
}

void Texture::UploadAll() {
    Upload();
    // A texture without texels still gets its palette loaded, since Upload just returns for it.
    if (!(flags & 2)) return;
    TexMemoryState& m = tex_memory();
    if (static_cast<u64>(m.palette_limit) < static_cast<u64>(m.next_palette) + palette_bytes) Crash();
    GX::LoadTexPalette(palette.get(), m.next_palette, palette_bytes);
    texcache_flush_thunk();
    palette_offset = m.next_palette;
    m.next_palette += palette_bytes;
}

// The texture memory cursors, kept in the image so that a savestate carries them.
VX_IMAGE_BAND_OBJECT(TexMemoryState, vornax_band_tex_memory, 16);

TexMemoryState& tex_memory() { return vornax_band_tex_memory; }

namespace TexMemory {
u32 TexelLimit(u32 banks) {
    // Each of the four low bits adds 0x20000, so mask 5, two banks, gives 0x40000. Any other mask
    // gives 0, and then no texture with texels fits.
    switch (banks) {
    case 1: case 2: case 4: case 8: return 0x20000;
    case 3: case 5: case 6: case 9: case 10: case 12: return 0x40000;
    case 7: case 11: case 13: case 14: return 0x60000;
    case 15: return 0x80000;
    default: return 0;
    }
}
u32 PaletteLimit(u32 banks) {
    // Bank 16 counts 0x10000 and banks 32 and 64 count 0x4000 each, so 48 gives 0x14000. Mask 80,
    // which skips bank 32, is not listed and gives 0.
    switch (banks) {
    case 16: return 0x10000;
    case 32: case 64: return 0x4000;
    case 48: return 0x14000;
    case 96: return 0x8000;
    case 112: return 0x18000;
    default: return 0;
    }
}
// Call it after the banks are assigned, as the limits are read here. Only the cursors rewind:
// later uploads overwrite textures that still hold their old offsets.
void Reset() {
    TexMemoryState& m = tex_memory();
    m.next_texel = 0;
    m.next_palette = 0;
    m.texel_limit = TexelLimit(GX::GetTexImageBanks());
    m.palette_limit = PaletteLimit(GX::GetTexPlttBanks());
}
void Begin(u32 texel_start, u32 palette_start) {
    // Reset zeroes the cursors, so the starts must be set after it.
    Reset();
    tex_memory().next_texel = texel_start;
    tex_memory().next_palette = palette_start;
}
u32 NextTexel() { return tex_memory().next_texel; }
u32 NextPalette() { return tex_memory().next_palette; }
}  // namespace TexMemory

// ---- Digits ----

namespace Digits {
u32 Split(u32 value, u32 length, u8* out, u32 base) {
    if (length == 0) return 0;
    u32 significant = 0;
    // 305 in base 10 with length 5 writes 5, 0, 3, blank, blank and returns 3; the inner 0 is kept
    // because value is still 3 when tested. Digits beyond the length are lost: 1234 with length 2
    // writes 4, 3 and returns 2.
    for (u32 i = 0; i < length; ++i) {
        // This keeps a base of 0 away from the division below.
        if (base < 2) {
            out[i] = i == 0 ? 0 : kBlank;
            continue;
        }
        const u32 digit = value % base;
        if (i == 0 || value != 0) {
            out[i] = static_cast<u8>(digit);
        } else {
            out[i] = kBlank;
        }
        if (value != 0 && digit != 0) significant = i + 1;
        value /= base;
    }
    return significant;
}
}  // namespace Digits

}  // namespace title
