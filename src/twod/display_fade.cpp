// The display fade of the two engines: each engine's master brightness
// register (0x0400006C, 0x0400106C) holds a fade mode in bits 14-15 (1 toward
// white, 2 toward black, 0 and 3 none) and a factor in bits 0-4 (at most 16).
// The fade mode setters change only the mode bits, the brightness setter only
// the factors of both; nothing else of the display or 3D control changes.
#include "hal/boot/boot_services.h"
#include "src/twod/display_fade.h"
#include "qvo/io/io.h"

namespace {

constexpr u32 kMasterBrightA = 0x0400006C, kMasterBrightB = 0x0400106C;
constexpr u32 kModeBits = 0xC000, kFactorBits = 0x1F;

void write_mode(u32 reg, u32 mode) {
    const u32 old = static_cast<u32>(io_read(reg, 2));
    io_write(reg, (old & ~kModeBits) | ((mode & 3) << 14), 2);
}

}  // namespace

void DisplayFadeMode(u32 mode) { write_mode(kMasterBrightA, mode); }
void DisplayFadeModeSub(u32 mode) { write_mode(kMasterBrightB, mode); }

void DisplayBrightness(s32 brightness) {
    const s32 magnitude = brightness < 0 ? -brightness : brightness;
    const u32 factor = static_cast<u32>(magnitude > 16 ? 16 : magnitude);
    for (u32 reg : {kMasterBrightA, kMasterBrightB}) {
        const u32 old = static_cast<u32>(io_read(reg, 2));
        io_write(reg, (old & ~kFactorBits) | factor, 2);
    }
}

// The boot's 3D defaults set the main engine's fade mode.
void display_fade_mode_set(u32 mode) { DisplayFadeMode(mode); }
