// Both screens of the versus menu: the VRAM banks, the display modes and the
// background controls the entry scene and the download-play scene start from.
#include "hal/display/display_helpers.h"
#include "qvo/io/io.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"
#include "src/versus/vs_entry_services.h"

namespace {
// Brings both engines to the menu's starting state in one pass: all banks are released and dealt
// out again, then the modes are set and the background controls written. Register fields not named
// here keep their values, as the shared registers are changed by read and write back.
constexpr u32 kDispcnt = 0x04000000, kSubDispcnt = 0x04001000, kPowcnt1 = 0x04000304;
constexpr u32 kBg2Control = 0x0400000C, kBg3Control = 0x0400000E;
constexpr u32 kSubBg0Control = 0x04001008, kSubBg2Control = 0x0400100C, kSubBg3Control = 0x0400100E;
constexpr u32 kModeBits = (1u << 4) | (1u << 20) | (1u << 21);
constexpr u16 kMosaic = 0x40;

void clear_bits(u32 reg, u32 bits, int width) { io_write(reg, io_read(reg, width) & ~u64{bits}, width); }
}  // namespace

void VsSetupDisplay() {
    GX::DisableAllBanks();
    GX::SetBankForTex(kBankA | kBankB);
    GX::SetBankForTexPltt(kBankE);
    GX::AssignBgVramBanks(4);
    GX::SetBanks(kRoleObj, kBankF | kBankG);
    GX::SetBanks(kRoleSubBg, kBankH | kBankI);
    GX::SetBanks(kRoleSubObj, kBankD);
    // Clears the main engine's character and map base offsets, so the BG controls alone place its
    // data.
    clear_bits(kDispcnt, 0x3Fu << 24, 4);
    // Bit 15 puts the main engine on the upper screen.
    io_write(kPowcnt1, io_read(kPowcnt1, 2) | 0x8000, 2);
    GX::SetGraphicsMode(1, 0, 1);
    clear_bits(kDispcnt, kModeBits, 4);
    io_write(kBg3Control, 0x0010, 2);
    io_write(kBg2Control, 0xC108 & ~kMosaic, 2);
    GXS::SetGraphicsMode(0);
    clear_bits(kSubDispcnt, kModeBits, 4);
    io_write(kSubBg0Control, 0x0004, 2);
    io_write(kSubBg2Control, 0x0104, 2);
    // Character block 1 (0x4000) and map block 7 (7 * 0x800 = 0x3800).
    io_write(kSubBg3Control, 0x0704, 2);
}
