// Engine B's unchanged-frame skip: a frame whose registers, hide flags,
// per-line windows and every byte of memory it reads equal those of the frame
// a slot holds is handed back from that slot instead of being drawn again.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "render/twod/engb.h"
#include "render/twod/twod.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

// A frame collects at most 143 ranges before merging: one for the palettes, one for OAM, three for
// each of four backgrounds, one for each of 128 sprites and one for the sprites' extended palette.
// A new kind of range has to fit below this limit, or its frames go uncached.
constexpr int kMaxRanges = 192;

struct Range {
    u32 start, end;
};

// Compared as raw bytes, so the fields must leave no padding between them, and `lines` has to stay
// zero while per_line is 0.
struct Key {
    u32 d;
    u32 per_line;
    u8 regs[0x70];
    u8 hide[128];
    u32 lines[kQvHeight];
    bool operator==(const Key& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// `bytes` holds the contents of the ranges end to end, without addresses, so it means something
// only together with the `ranges` and range_count stored beside it.
struct Slot {
    const u32* output = nullptr;
    bool valid = false;
    Key key{};
    int range_count = 0;
    Range ranges[kMaxRanges];
    std::vector<u8> bytes;
    u32 picture[kQvCells];
};

struct Cache {
    Slot* slots[2] = {};
    int next = 0;
    long handed_back = 0, drawn = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

void add(std::vector<Range>& r, u32 start, u32 size) { r.push_back({start, start + size}); }

// These ranges must cover what engb_sample_bg reads for the same type, or a change in memory goes
// unnoticed and a stale picture is handed back. A 64 x 64 text map is 2 * 2 blocks of 0x800 bytes,
// 0x2000 in total; its tile data is taken as 1024 tiles of 64 or 32 bytes.
void bg_ranges(std::vector<Range>& r, const EngBLayer& l) {
    switch (l.type) {
    case 1: add(r, l.screen_base, static_cast<u32>((l.width / 32) * (l.height / 32)) * 0x800);
        add(r, l.char_base, l.bpp8 ? 0x10000 : 0x8000);
        break;
    case 2: add(r, l.screen_base, static_cast<u32>((l.width / 8) * (l.height / 8)));
        add(r, l.char_base, l.bpp8 ? 0x4000 : 0x2000);
        break;
    case 3: add(r, l.screen_base, static_cast<u32>((l.width / 8) * (l.height / 8)) * 2);
        add(r, l.char_base, 0x10000);
        break;
    case 4: add(r, l.screen_base, static_cast<u32>(l.width * l.height)); break;
    case 5: add(r, l.screen_base, static_cast<u32>(l.width * l.height) * 2); break;
    default: return;
    }
    // 16 palettes of 256 two-byte colours.
    if (l.extpal) add(r, l.extpal, 0x2000);
}

void obj_ranges(std::vector<Range>& r, u32 d, const u8* hide) {
    const u8* oam = mem(0x07000400);
    bool ext = false;
    for (int slot = 0; slot < 128; ++slot) {
        // Slots skipped here need no range: the hide flags are part of the key and OAM is a range
        // itself, so a slot that comes back changes one of the two.
        if (hide[slot]) continue;
        u16 a0, a1, a2;
        std::memcpy(&a0, oam + slot * 8, 2);
        std::memcpy(&a1, oam + slot * 8 + 2, 2);
        std::memcpy(&a2, oam + slot * 8 + 4, 2);
        ObjGeometry g;
        if (!obj_geometry(oam, a0, a1, &g)) continue;
        const u32 tile = a2 & 0x3FF;
        const int mode = (a0 >> 10) & 3;
        if (mode == 3) {
            // Bitmap sprites: the whole object memory they can address.
            add(r, 0x06600000, 0x20000);
            continue;
        }
        const bool c256 = a0 & 0x2000;
        const u32 tiles = static_cast<u32>((g.w / 8) * (g.h / 8));
        const u32 boundary = (d >> 20) & 3;
        const u32 start = 0x06600000 + tile * (32u << boundary);
        if (d & 0x10) {
            add(r, start, tiles * 32 * (c256 ? 2 : 1));
        } else {
            // Tile rows lie 32 tiles of 32 bytes apart here. A 16 x 16 sprite with 16 colours has
            // two rows of 64 bytes and spans 1024 + 64 = 1088 bytes.
            const u32 rows = static_cast<u32>(g.h / 8);
            const u32 row_bytes = static_cast<u32>(g.w / 8) * 32 * (c256 ? 2 : 1);
            add(r, start, (rows - 1) * 32 * 32 + row_bytes);
        }
        if (c256 && (d & 0x80000000u)) ext = true;
    }
    if (ext) add(r, 0x068A0000, 0x2000);
}

// The merged ranges of the frame; false when there are too many to cache.
bool frame_ranges(u32 d, const u8* hide, Range* out, int* count) {
    std::vector<Range> r;
    r.reserve(64);
    add(r, 0x05000400, 0x400);
    if (d & 0x1000) add(r, 0x07000400, 0x400);
    for (int n = 0; n < 4; ++n) bg_ranges(r, engb_read_bg_layer(n, d));
    if (d & 0x1000) obj_ranges(r, d, hide);
    // Sorting brings overlapping and touching ranges together, so one pass can merge them:
    // 0x06600000..0x06600020 and 0x06600020..0x06600040 become one. It also fixes the order, which
    // lets two frames' lists be compared with memcmp.
    std::sort(r.begin(), r.end(), [](const Range& a, const Range& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    int n = 0;
    for (const Range& x : r) {
        if (n && x.start <= out[n - 1].end) {
            out[n - 1].end = std::max(out[n - 1].end, x.end);
            continue;
        }
        if (n == kMaxRanges) return false;
        out[n++] = x;
    }
    *count = n;
    return true;
}

}  // namespace

void engb_cache_counts(long* handed_back, long* drawn) {
    if (handed_back) *handed_back = cache().handed_back;
    if (drawn) *drawn = cache().drawn;
}

void engb_render_cached(u32* picture, u32 d, const u8* hide) {
    Cache& c = cache();
    Slot* slot = nullptr;
    for (Slot* s : c.slots)
        if (s && s->output == picture) slot = s;
    // A slot belongs to one output buffer. A buffer without a slot takes over the two in turn, and
    // the taken slot loses its validity because its frame was drawn for another buffer.
    if (!slot) {
        const int i = c.next;
        c.next = (c.next + 1) % 2;
        if (!c.slots[i]) c.slots[i] = new (std::nothrow) Slot();
        slot = c.slots[i];
        if (!slot) {
            ++c.drawn;
            engb_render_fast(picture, d, hide);
            return;
        }
        slot->output = picture;
        slot->valid = false;
    }
    Key key{};
    key.d = d;
    u32 lines[kQvHeight] = {};
    key.per_line = hblank_window_lines(1, lines) ? 1 : 0;
    if (key.per_line) std::memcpy(key.lines, lines, sizeof lines);
    std::memcpy(key.regs, mem(0x04001000), sizeof key.regs);
    std::memcpy(key.hide, hide, sizeof key.hide);
    static Range ranges[kMaxRanges];
    int count = 0;
    const bool cacheable = frame_ranges(d, hide, ranges, &count);
    // The ranges have to match before the bytes are looked at: the running offset `at` finds a
    // range's saved bytes only if the lengths before it are the same.
    if (cacheable && slot->valid && slot->key == key && slot->range_count == count &&
        std::memcmp(slot->ranges, ranges, sizeof(Range) * static_cast<std::size_t>(count)) == 0) {
        std::size_t at = 0;
        bool same = true;
        for (int i = 0; i < count && same; ++i) {
            const std::size_t len = ranges[i].end - ranges[i].start;
            same = std::memcmp(slot->bytes.data() + at, mem(ranges[i].start), len) == 0;
            at += len;
        }
        if (same) {
            ++c.handed_back;
            std::memcpy(picture, slot->picture, sizeof slot->picture);
            return;
        }
    }
    ++c.drawn;
    engb_render_fast(picture, d, hide);
    // The slot stays invalid until its parts are replaced together. If the resize fails, the
    // picture is already drawn and the slot is just not used next time.
    slot->valid = false;
    if (!cacheable) return;
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += ranges[i].end - ranges[i].start;
    try {
        slot->bytes.resize(total);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t len = ranges[i].end - ranges[i].start;
        std::memcpy(slot->bytes.data() + at, mem(ranges[i].start), len);
        at += len;
    }
    slot->key = key;
    slot->range_count = count;
    std::memcpy(slot->ranges, ranges, sizeof(Range) * static_cast<std::size_t>(count));
    std::memcpy(slot->picture, picture, sizeof slot->picture);
    slot->valid = true;
}
