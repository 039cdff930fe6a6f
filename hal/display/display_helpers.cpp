/*
 * Drives the 2D hardware through its registers and through video memory at console addresses
 * widened to host pointers. Register work goes through io_read and io_write. Palette and font
 * copies meet in default_copy16, which picks DMA or the processor from a word kept in the image.
 * The bank record carries state from one background assignment to the next, so that banks a new
 * mask drops can be handed back. The text helpers all store through map_put_char, which adds the
 * base tile word of the same image object.
 */
#include "hal/display/display_helpers.h"

#include <cstdio>
#include <cstring>

#include "hal/display/display_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "render/capture/display_capture.h"

namespace {

constexpr u32 kVramCnt = 0x04000240;
constexpr u32 kDispcnt = 0x04000000;
constexpr u32 kDispstat = 0x04000004;
constexpr u32 kBg1cnt = 0x0400000A;

void vramcnt(int bank, u8 value) { io_write(kVramCnt + u32(bank), value, 1); }

// The VRAMCNT writes for each known background mask: bank index and value,
// ending at the first zero value.
struct BankWrite {
    u8 bank;
    u8 value;
};
struct MaskRow {
    u32 mask;
    BankWrite writes[4];
};
constexpr u8 A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6;
// Values in a row differ in the offset field, bits 3 and 4, which places the banks one behind
// another in background memory. With F behind E the step is 0x91, not 0x89, because E is larger
// than F.
constexpr MaskRow kMaskRows[] = {
    {1, {{A, 0x81}}},
    {2, {{B, 0x81}}},
    {3, {{A, 0x81}, {B, 0x89}}},
    {4, {{C, 0x81}}},
    {5, {{A, 0x81}, {C, 0x89}}},
    {6, {{B, 0x81}, {C, 0x89}}},
    {7, {{A, 0x81}, {B, 0x89}, {C, 0x91}}},
    {8, {{D, 0x81}}},
    {9, {{A, 0x81}, {D, 0x89}}},
    {10, {{B, 0x81}, {D, 0x89}}},
    {11, {{A, 0x81}, {B, 0x89}, {D, 0x91}}},
    {12, {{C, 0x81}, {D, 0x89}}},
    {13, {{A, 0x81}, {C, 0x89}, {D, 0x91}}},
    {14, {{B, 0x81}, {C, 0x89}, {D, 0x91}}},
    {15, {{A, 0x81}, {B, 0x89}, {C, 0x91}, {D, 0x99}}},
    {16, {{E, 0x81}}},
    {32, {{F, 0x81}}},
    {48, {{E, 0x81}, {F, 0x91}}},
    {64, {{G, 0x81}}},
    {80, {{E, 0x81}, {G, 0x91}}},
    {96, {{F, 0x81}, {G, 0x89}}},
    {112, {{E, 0x81}, {F, 0x91}, {G, 0x99}}},
};

// A copy on the game's default DMA channel, or by the processor when that word
// is -1.
void default_copy16(const void* source, void* destination, u32 bytes) {
    s32 channel = game_default_dma_channel();
    if (channel == -1) {
        // Whole halfwords only, so an odd count is rounded down: 5 bytes copy 4.
        std::memcpy(destination, source, bytes & ~1u);
    } else {
        Dma::Copy16(u32(channel), source, destination, bytes);
    }
}

u32 set_dispstat_bit(u32 bit, bool on) {
    // The whole halfword is read first so that the other interrupt enables and the line-compare
    // value survive the write.
    u32 value = u32(io_read(kDispstat, 2));
    u32 previous = value & bit;
    io_write(kDispstat, on ? (value | bit) : (value & ~bit), 2);
    return previous;
}

// The game's words the helpers keep, in the console image so that a savestate
// carries them.
struct DisplayWords {
    u16 vram_banks[2];      // free banks, engine A's background banks
    s32 default_dma;        // -1: copies use the processor
    u16 map_base_tile;
};

}  // namespace

VX_IMAGE_BAND_OBJECT(DisplayWords, vx_display_words, 16);

namespace {
// A zeroed word would select DMA channel 0, so the processor default has to be set at start.
VX_IMAGE_BAND_START(display_words_start) { vx_display_words.default_dma = -1; }
}  // namespace

u16* game_vram_bank_record() { return vx_display_words.vram_banks; }
s32& game_default_dma_channel() { return vx_display_words.default_dma; }
u16& game_map_base_tile() { return vx_display_words.map_base_tile; }

namespace GX {

// Banks free before or assigned before, less those in the new mask, become the free set. With
// record {0, 3} and mask 5 it becomes {2, 5}: A and C are mapped and B goes back. A mask without a
// row, such as 0, maps nothing, yet the dropped banks are still returned.
void AssignBgVramBanks(u32 mask) {
    u16* record = game_vram_bank_record();
    record[0] = u16((record[0] | record[1]) & ~mask);
    record[1] = u16(mask);
    for (const MaskRow& row : kMaskRows) {
        if (row.mask != mask) continue;
        for (const BankWrite& write : row.writes) {
            if (write.value) vramcnt(write.bank, write.value);
        }
        break;
    }
    ReturnBanksToLcdc(record[0]);
}

// 0x80 keeps a bank enabled in mode 0, the LCD controller's. Bits 7 and 8 need their own lines
// because the register at offset 7 controls work memory: mask 0x82 writes 0x04000241 and
// 0x04000248.
u32 ReturnBanksToLcdc(u32 mask) {
    for (int bank = 0; bank < 7; ++bank) {
        if (mask & (1u << bank)) vramcnt(bank, 0x80);
    }
    if (mask & 0x80) vramcnt(8, 0x80);
    if (mask & 0x100) vramcnt(9, 0x80);
    return mask;
}

void CopyBgPalette(const void* source, u32 offset, u32 bytes) {
    default_copy16(source, p32_widen<u8>(0x05000000 + offset), bytes);
}

u32 SetVBlankIrq(bool on) { return set_dispstat_bit(0x08, on); }
u32 SetHBlankIrq(bool on) { return set_dispstat_bit(0x10, on); }

}  // namespace GX

namespace G2 {

// The map block counts 2 KB steps and the engine-wide base 64 KB steps: BG1CNT 0x0400 with a
// DISPCNT base of 1 gives 0x06012000.
u32 GetBG1ScrPtr() {
    u32 bgcnt = u32(io_read(kBg1cnt, 2));
    u32 dispcnt = u32(io_read(kDispcnt, 4));
    return 0x06000000 + ((bgcnt >> 8) & 0x1F) * 0x800 + ((dispcnt >> 27) & 7) * 0x10000;
}

// Here the block is in bits 2-5 and counts 16 KB steps, and the 64 KB base comes from DISPCNT bits
// 24-26.
u32 GetBG1CharPtr() {
    u32 bgcnt = u32(io_read(kBg1cnt, 2));
    u32 dispcnt = u32(io_read(kDispcnt, 4));
    return 0x06000000 + ((bgcnt >> 2) & 0xF) * 0x4000 + ((dispcnt >> 24) & 7) * 0x10000;
}

}  // namespace G2

// Covers 1024 entries, one 32 by 32 map. The address comes from the registers at the time of the
// call, so background 1 must be set up first.
void bg1_map_clear() { Memory::Fill16(0x00FF, p32_widen<u16>(G2::GetBG1ScrPtr()), 2048); }

void bg1_font_copy(const void* source, u32 offset, u32 bytes) {
    default_copy16(source, p32_widen<u8>(G2::GetBG1CharPtr() + offset), bytes);
}

namespace Memory {

// Odd sizes round up, so the destination needs room for it: 5 bytes give 3 halfwords, written as
// one word and a last halfword.
u32 Fill16(u16 value, void* destination, s32 bytes) {
    u32 pattern = u32(value) * 0x10001u;
    if (bytes <= 0) return pattern;
    u32 count = u32(bytes - 1) / 2 + 1;
    u32* words = static_cast<u32*>(destination);
    for (u32 i = 0; i < count / 2; ++i) words[i] = pattern;
    if (count & 1) static_cast<u16*>(destination)[count - 1] = value;
    return pattern;
}

}  // namespace Memory

// The u8 cast keeps characters from 0x80 up from being sign-extended and lowering the tile number.
u16* map_put_char(u16* entry, char character) {
    *entry = u16(u8(character) + game_map_base_tile());
    return entry;
}

void map_put_text(u16* entry, const char* text) {
    for (; *text; ++text, ++entry) map_put_char(entry, *text);
}

// Text past 255 characters is cut by the buffer. The result is the starting entry, not the end of
// the text.
u16* map_put_textf(u16* entry, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    map_put_text(entry, buffer);
    return entry;
}

// Picture "59:59" with value 75 writes 5 (radix 10, 7 left), 1 (radix 6, 1 left), the colon, 1,
// then a space: " 1:15". Value 0 leaves only spaces, and what exceeds the picture is dropped.
u16* map_put_counter(u16* entry, const char* picture, u32 value) {
    int position = int(std::strlen(picture)) - 1;
    for (; position >= 0 && value != 0; --position) {
        char c = picture[position];
        if (c >= '0' && c <= '9') {
            u32 radix = u32(c - '0') + 1;
            map_put_char(entry + position, char('0' + value % radix));
            value /= radix;
        } else {
            map_put_char(entry + position, c);
        }
    }
    if (value == 0) {
        for (; position >= 0; --position) map_put_char(entry + position, ' ');
    }
    return entry;
}

// Bit 14 marks a positive and bit 15 a negative value above the magnitude: 5 gives 0x4005, -5
// gives 0x8005. The magnitude is not masked, so it must stay within 0x3FFF to keep clear of the
// flags.
u16* signed_to_flag16(u16* out, s32 value) {
    if (value == 0) {
        *out = 0;
    } else if (value > 0) {
        *out = u16(u32(value) | 0x4000);
    } else {
        *out = u16((0u - u32(value)) | 0x8000);
    }
    return out;
}

// Matrix entries have 12 fraction bits, and the shift by 4 leaves the 8 the hardware takes: 4096
// becomes 256.
u32* bg_affine_block(u32* out, const s32* m, s32 cx, s32 cy, s32 x, s32 y) {
    out[0] = (u32(m[0] >> 4) & 0xFFFF) | (u32(m[1] >> 4) << 16);
    out[1] = (u32(m[2] >> 4) & 0xFFFF) | (u32(m[3] >> 4) << 16);
    // The centre maps to itself. With m[0] 8192, m[1] 0, cx 128 and x 0, X is (8192 * -128 + 128 *
    // 4096) >> 4 = -32768, that is -128.0. The products are 64-bit so they cannot overflow before
    // the shift.
    s64 dx = s64(x) - cx, dy = s64(y) - cy;
    out[2] = u32(s32((s64(m[0]) * dx + s64(m[1]) * dy + s64(cx) * 4096) >> 4));
    out[3] = u32(s32((s64(m[2]) * dx + s64(m[3]) * dy + s64(cy) * 4096) >> 4));
    return out;
}

void display_capture_stats(u64* performed, u64* refused, u64* hash, u64* pre) {
    CaptureCounters counters = capture_counters();
    *performed = counters.captures;
    *refused = counters.refused;
    *hash = counters.hash;
    *pre = counters.from_scratch;
}
