/*
 * Takes video memory banks away from their purposes and checks the spacing of the OAM shadow
 * buffers. The purpose resets all end in vram_banks_release, which works on the set recorded for
 * the purpose and empties it, so a repeated reset writes no bank register until a new set is
 * recorded. The layout check compares host pointers into a block kept in the image.
 */
#include "hal/display/display_resets.h"

#include <cstddef>
#include <cstdio>

#include "hosting/image_band.h"
#include "qvo/io/io.h"

namespace {

// The game's OAM shadow block: a head of two words, then the two buffers the
// dual-OAM mode fills, 8 and 32 bytes in.
struct OamShadowBlock {
    u32 head[2];
    u8 first[24];
    u8 second[8];
};
// The runtime check wants these same offsets, so a change to the head or the first buffer must
// keep 8 + 24 = 32.
static_assert(offsetof(OamShadowBlock, first) == 8 && offsetof(OamShadowBlock, second) == 32);
VX_IMAGE_BAND_OBJECT(OamShadowBlock, vx_oam_shadow_block, 48);

constexpr u32 kMainDisplayControl = 0x04000000;
constexpr u32 kSubDisplayControl = 0x04001000;

// The control byte of the bank of each bit of a bank set (0x04000247 belongs
// to the work-memory control, not to a bank).
constexpr u32 kBankControl[9] = {0x04000240, 0x04000241, 0x04000242, 0x04000243, 0x04000244,
                                 0x04000245, 0x04000246, 0x04000248, 0x04000249};

// The other display control bits are written back as read.
void display_control_bit_off(u32 address, unsigned bit) {
    io_write(address, io_read(address, 4) & ~(u64{1} << bit), 4);
}

u16 release(VramPurpose purpose) { return vram_banks_release(&vram_purpose_banks(purpose)); }

}  // namespace

// Writing 0 also clears the enable bit, so the bank is mapped nowhere, unlike 0x80, which gives it
// to the LCD controller. A set of 0x81 clears 0x04000240 and 0x04000248.
u16 vram_banks_release(u16* bank_set) {
    const u16 previous = *bank_set;
    *bank_set = 0;
    for (unsigned bit = 0; bit < 9; ++bit)
        if (previous & (1u << bit)) io_write(kBankControl[bit], 0, 1);
    return previous;
}

u16 vram_reset_bg() { return release(VramPurpose::Bg); }
u16 vram_reset_obj() { return release(VramPurpose::Obj); }
u16 vram_reset_sub_bg() { return release(VramPurpose::SubBg); }
u16 vram_reset_sub_obj() { return release(VramPurpose::SubObj); }

u16 vram_reset_bg_ext_palette() {
    // Extended palettes go off before their banks do, so the engine is not left reading slots with
    // no memory behind them.
    display_control_bit_off(kMainDisplayControl, 30);
    return release(VramPurpose::BgExtPalette);
}

u16 vram_reset_obj_ext_palette() {
    display_control_bit_off(kMainDisplayControl, 31);
    return release(VramPurpose::ObjExtPalette);
}

u16 vram_reset_sub_bg_ext_palette() {
    display_control_bit_off(kSubDisplayControl, 30);
    return release(VramPurpose::SubBgExtPalette);
}

// Offsets are taken in bytes from the given base, so a buffer lying before it shows as negative in
// the message.
bool oam_shadow_layout_holds(const OamShadowLayout& layout) {
    const auto* base = static_cast<const char*>(layout.base);
    const long first = static_cast<const char*>(layout.buffer_e67c) - base;
    const long second = static_cast<const char*>(layout.buffer_e694) - base;
    if (first == 8 && second == 32) return true;
    std::fprintf(stderr, "  [oam] SHADOW NOT CONTIGUOUS: e67c +%ld (want 8), e694 +%ld (want 32) -- dual-OAM mode would fill garbage\n",
                 first, second);
    return false;
}

OamShadowLayout oam_shadow_layout() {
    return {&vx_oam_shadow_block, vx_oam_shadow_block.first, vx_oam_shadow_block.second};
}

bool oam_shadow_layout_ok() { return oam_shadow_layout_holds(oam_shadow_layout()); }
