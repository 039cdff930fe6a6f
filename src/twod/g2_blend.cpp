// The blend-register helpers.
#include "src/twod/g2_blend.h"

#include "qvo/io/io.h"
#include "src/player/player_event_services.h"

namespace {

u16 reg16(u32 address) { return static_cast<u16>(io_read(address, 2)); }
void reg16_set(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }

// Control bits 6-7 select the effect: 0x80 brightens and 0xC0 darkens, while 0 and 0x40 (alpha)
// count as no brightness. On false the outputs are left untouched.
bool read_brightness(u32 reg_pair, int* level, bool* brightening) {
    const u32 effect = reg16(reg_pair) & 0xC0;
    if (effect != 0x80 && effect != 0xC0) return false;
    int y = reg16(reg_pair + 4) & 0x1F;
    if (y > 16) y = 16;
    if (y == 0) return false;
    if (level) *level = y;
    if (brightening) *brightening = effect == 0x80;
    return true;
}

}  // namespace

namespace G2 {

// The sign picks the effect and the magnitude goes to BLDY: planes 0x3F with value -5 write 0xFF
// and 5. A value of 0 takes the brightening branch.
u32 SetBlendBrightness(u32 reg_pair, u32 planes, s32 value) {
    if (static_cast<s16>(value) < 0) {
        reg16_set(reg_pair, planes | 0xC0);
        reg16_set(reg_pair + 4, static_cast<u32>(-value));
    } else {
        reg16_set(reg_pair, planes | 0x80);
        reg16_set(reg_pair + 4, static_cast<u32>(value));
    }
    return reg_pair;
}

void AdjustBlendBrightness(u32 reg_pair, s32 value) {
    u32 control = reg16(reg_pair);
    if (value < 0) {
        // Only the opposite brightness effect is turned round; no effect or alpha blending stays
        // as it is. A control of 0xBF with value -4 becomes 0xFF.
        if ((control & 0xC0) == 0x80) control = (control & ~0xC0u) | 0xC0;
        reg16_set(reg_pair, control);
        reg16_set(reg_pair + 4, static_cast<u32>(-value));
    } else {
        if ((control & 0xC0) == 0xC0) control = (control & ~0xC0u) | 0x80;
        reg16_set(reg_pair, control);
        reg16_set(reg_pair + 4, static_cast<u32>(value));
    }
}

u32 SetBlendAlpha(u32 out, u32 planes1, u32 planes2, u32 eva, u32 evb) {
    // One 32-bit write covers both registers: planes 1 and 0x20 with both factors 8 give
    // 0x08082041.
    io_write(out, planes1 | 0x40 | planes2 << 8 | eva << 16 | evb << 24, 4);
    return out;
}

}  // namespace G2

bool ReadBlendBrightness(int* level, bool* brightening) { return read_brightness(kMainBlend, level, brightening); }
bool ReadBlendBrightnessSub(int* level, bool* brightening) { return read_brightness(kSubBlend, level, brightening); }

// The teleport's screen darkness: engine A's brightness darkened over every
// layer and the backdrop by the level (0..16; above 16 counts as 16).
void screen_darkness_set(u32 level) {
    constexpr u32 kAllLayers = 0x3F;
    // The level is capped before it is negated. Level 0 selects brightening by 0, which leaves the
    // picture unchanged and which ReadBlendBrightness reports as false.
    G2::SetBlendBrightness(kMainBlend, kAllLayers, -static_cast<s32>(level > 16 ? 16 : level));
}
