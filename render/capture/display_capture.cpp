// The display capture from the host picture and the bank follow.

#include "render/capture/display_capture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"

namespace {

// Copies engine A's finished picture into a VRAM block when the game arms a capture, and carries
// that copy along when the game maps the bank elsewhere. display_capture checks the request's
// source, bank and range, samples the picture at QV resolution and writes 16-bit colours at the
// block's LCDC address, noting the span in its Block. capture_bank_follow watches the captured
// banks and copies the span to a new address. It has to run once between a bank's first capture
// and its remap, because its first look only records the address.
constexpr u32 kDispCapCnt = 0x04000064;
constexpr u32 kVramCnt = 0x04000240;
constexpr u32 kLcdcBase = 0x06800000;
constexpr u32 kBlockBytes = 0x20000;
// Width and height in pixels, indexed by bits 20-21 of the capture register.
constexpr int kSize[4][2] = {{128, 128}, {256, 64}, {256, 128}, {256, 192}};

// offset and bytes describe the last captured span. address is where capture_bank_follow last
// found the bank, 0 for a mapping it does not handle, and means nothing until seen is set.
struct Block {
    bool captured = false;
    u32 offset = 0, bytes = 0;
    bool seen = false;
    u32 address = 0;
};

// The told flags limit their messages to one per process. The hash in the counters runs on across
// captures and is not restarted here.
struct Capture {
    Block blocks[4];
    CaptureCounters counters{0, 0, 0, 0xcbf29ce484222325ull};
    bool told_source = false, told_bank = false, told_first = false;
};

Capture& cap() {
    static Capture c;
    return c;
}

// The address becomes a host pointer unchanged, so callers first check the span with
// io_span_is_backed.
u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }

void hash_byte(u64& h, u8 b) {
    h ^= b;
    h *= 0x100000001b3ull;
}

}  // namespace

CaptureCounters capture_counters() { return cap().counters; }

int display_capture(const u32* picture, int width, int height) {
    Capture& c = cap();
    const u32 reg = static_cast<u32>(io_read(kDispCapCnt, 4));
    if (!(reg & 0x80000000u)) return 0;
    // The enable bit is cleared before the checks, so a refused request is dropped and not retried
    // on the next call.
    io_write(kDispCapCnt, reg & ~0x80000000u, 4);
    const u32 source = (reg >> 29) & 3;
    if (source != 0) {
        if (!c.told_source) {
            c.told_source = true;
            std::printf("  [capture] DISPCAPCNT %08x selects capture source %u (B, or A and B blended). Only source A -- engine A's own output -- is modelled, because it is the only one anything in this game programs. Nothing is captured this frame.\n",
                        reg, source);
        }
        ++c.counters.refused;
        return -1;
    }
    if (!picture || width <= 0 || height <= 0 || width > PICTURE_STRIDE || height > PICTURE_MAX_ROWS) {
        ++c.counters.refused;
        return -1;
    }
    const u32 block = (reg >> 16) & 3;
    const u8 vramcnt = static_cast<u8>(io_read(kVramCnt + block, 1));
    // The mask keeps the enable bit and the low three mode bits: 0x98 passes, 0x84 does not.
    if ((vramcnt & 0x87) != 0x80) {
        if (!c.told_bank) {
            c.told_bank = true;
            std::printf("  [capture] DISPCAPCNT %08x names VRAM block %u, whose VRAMCNT is %02x: it is not allocated to LCDC, so it is not a block right now and nothing is captured into it. (Scene::ResetHardwareRegisters writes 0x80000000 at every scene boot; that names block 0, where this port maps texture slot 0.)\n",
                        reg, block, vramcnt);
        }
        ++c.counters.refused;
        return -1;
    }
    const int w = kSize[(reg >> 20) & 3][0], h = kSize[(reg >> 20) & 3][1];
    const u32 offset = ((reg >> 18) & 3) * 0x8000;
    const u32 bytes = static_cast<u32>(w * h * 2);
    // A span may end exactly at the block's end: offset 0x18000 with 128x128 (0x8000 bytes) fits,
    // while 0x10000 with 256x192 (0x18000 bytes) is refused.
    if (offset + bytes > kBlockBytes || !io_span_is_backed(kLcdcBase + block * kBlockBytes + offset, bytes)) {
        ++c.counters.refused;
        return -1;
    }
    if (!c.told_first) {
        c.told_first = true;
        const bool exact = width % 256 == 0 && height % 192 == 0;
        std::printf("  [capture] DISPCAPCNT %08x: %dx%d from the live %dx%d picture (stride %d) into block %u at +%05x, nearest at %d x %d per QV pixel%s\n",
                    reg, w, h, width, height, PICTURE_STRIDE, block, offset, width / 256, height / 192,
                    exact ? " (an exact whole-number downsample)"
                          : " (the extent is not a whole QV multiple; the sample walks, as it does on every odd aspect this port already shipped)");
    }
    // The edge-smoothing pass's copy holds the composed frame before smoothing.
    if (const u32* scratch = raster_unsmoothed_picture()) {
        picture = scratch;
        ++c.counters.from_scratch;
    }
    u8* dst = at(kLcdcBase + block * kBlockBytes + offset);
    u64& hash = c.counters.hash;
    for (int i = 0; i < h; ++i) {
        int sy = height >= 192 ? i * (height / 192) : i * height / 192;
        if (sy > height - 1) sy = height - 1;
        const u32* row = picture + static_cast<std::size_t>(sy) * PICTURE_STRIDE;
        for (int j = 0; j < w; ++j) {
            int sx = width >= 256 ? j * (width / 256) : j * width / 256;
            if (sx > width - 1) sx = width - 1;
            const u32 p = row[sx];
            // Keeps the top five bits of each channel, red lowest, and sets bit 15: 0xFFFF8000
            // gives red 31, green 16, blue 0, stored as 0x821F.
            const u16 v = static_cast<u16>(((p >> 19) & 31) | ((p >> 11) & 31) << 5 | ((p >> 3) & 31) << 10 | 0x8000);
            dst[0] = static_cast<u8>(v);
            dst[1] = static_cast<u8>(v >> 8);
            hash_byte(hash, dst[0]);
            hash_byte(hash, dst[1]);
            dst += 2;
        }
    }
    ++c.counters.captures;
    Block& b = c.blocks[block];
    b.captured = true;
    b.offset = offset;
    b.bytes = bytes;
    return static_cast<int>(block);
}

void capture_bank_follow() {
    Capture& c = cap();
    for (u32 n = 0; n < 4; ++n) {
        Block& b = c.blocks[n];
        if (!b.captured) continue;
        const u8 vramcnt = static_cast<u8>(io_read(kVramCnt + n, 1));
        const u32 lcdc = kLcdcBase + n * kBlockBytes;
        u32 address = 0;
        if ((vramcnt & 0x87) == 0x80)
            address = lcdc;
        else if ((vramcnt & 0x87) == 0x84 && n == 2)
            address = 0x06200000;
        else if ((vramcnt & 0x87) == 0x84 && n == 3)
            address = 0x06600000;
        // The first look has no earlier address to compare with, so it copies nothing.
        if (!b.seen) {
            b.seen = true;
            b.address = address;
            continue;
        }
        if (address == b.address) continue;
        // Stored even when 0, so a bank switched off and then mapped to 0x06200000 still counts as
        // changed and is copied.
        b.address = address;
        // The LCDC address is the source of the copy, so a return to it needs none.
        if (address && address != lcdc && io_span_is_backed(address + b.offset, b.bytes) &&
            io_span_is_backed(lcdc + b.offset, b.bytes))
            std::memmove(at(address + b.offset), at(lcdc + b.offset), b.bytes);
    }
}
