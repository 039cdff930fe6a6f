// The shared 2D layer's copies into the engines' palette and sprite memory, the
// sub engine's BG extended palettes, the role release and the scroll cache:
// every copy goes through the graphics DMA channel when one is set, else by
// the CPU.
#include <cstring>

#include "hosting/entries/special_entries.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

inline constexpr u32 kDbDispcnt = 0x04001000, kVramcntH = 0x04000248;

u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
s32 channel() { return twod_game_state().bgCopyChannel; }

// The -1 test comes before the cast, so that a missing channel never reaches the DMA call as a
// huge unsigned number.
void copy16(u32 destination, const void* source, u32 bytes) {
    if (channel() == -1)
        copy_halfwords_audited(source, at(destination), static_cast<s32>(bytes));
    else
        Dma::Copy16(static_cast<u32>(channel()), source, at(destination), bytes);
}

void copy32(u32 destination, const void* source, u32 bytes) {
    if (channel() == -1)
        std::memcpy(at(destination), source, bytes);
    else
        Dma::Copy32(static_cast<u32>(channel()), source, at(destination), bytes);
}

// Spins until bit 31, the busy bit, of the channel's control word clears. The channels' registers
// lie 12 bytes apart, so channel 3 is polled at 0x040000DC. CPU copies are finished when they
// return and need no wait.
void wait_channel() {
    if (channel() == -1) return;
    while (static_cast<u32>(io_read(0x040000B8 + 12 * static_cast<u32>(channel()), 4)) & 0x80000000u) {
    }
}

// The extended palette bank taken over while the game loads into it.
struct BgExtPlttWords {
    // Holds the role's mask from BeginLoadBGExtPltt to EndLoadBGExtPltt, which sets it back to 0.
    u16 remembered_bank;
};
VX_IMAGE_BAND_OBJECT(BgExtPlttWords, vornax_band_bg_ext_pltt, 16);


}  // namespace

namespace GX {
void LoadOBJPltt(const void* source, u32 offset, u32 bytes) { copy16(0x05000200 + offset, source, bytes); }
void LoadOBJPlttIfAny(const void* source, u32 offset, u32 bytes) {
    if (source) LoadOBJPltt(source, offset, bytes);
}
// The parameter is a reference to the live mask, so its value is saved before the 0 goes in; the
// caller gets that value to restore the role later.
u16 ReleaseBanks(u16& role_mask) {
    const u16 released = role_mask;
    role_mask = 0;
    SetBanksToLcdc(released);
    return released;
}
}  // namespace GX

namespace GXS {
void LoadBGPltt(const void* source, u32 offset, u32 bytes) { copy16(0x05000400 + offset, source, bytes); }
void LoadOBJPltt(const void* source, u32 offset, u32 bytes) { copy16(0x05000600 + offset, source, bytes); }
void LoadOBJPlttIfAny(const void* source, u32 offset, u32 bytes) {
    if (source) LoadOBJPltt(source, offset, bytes);
}

// Bit 30 goes off before the bank moves, so that engine B does not look up extended palettes in
// memory no longer mapped for it.
u16 ResetBankForBGExtPltt() {
    io_write(kDbDispcnt, static_cast<u32>(io_read(kDbDispcnt, 4)) & ~(1u << 30), 4);
    return GX::ReleaseBanks(twod_game_state().roles.mask[kRoleSubBgExtPltt]);
}
// Begin and End must pair: a second Begin before the End would find the role's mask already empty
// and remember 0, and the End would then give no bank back.
void BeginLoadBGExtPltt() { vornax_band_bg_ext_pltt.remembered_bank = ResetBankForBGExtPltt(); }
// Valid only between Begin and End, while the bank answers at its LCDC address. On a DMA channel
// the copy may still be running on return, so the source must stay unchanged until
// EndLoadBGExtPltt has waited.
void LoadBGExtPltt(const void* source, u32 offset, u32 bytes) {
    void* destination = at(0x06898000 + offset);
    if (channel() == -1)
        std::memcpy(destination, source, bytes);
    else
        Dma::Copy32Async(static_cast<u32>(channel()), source, destination, bytes, nullptr, nullptr);
}
void EndLoadBGExtPltt() {
    // The wait comes first because remapping the bank would take the LCDC window away from a copy
    // still writing to it.
    wait_channel();
    SetBankForBGExtPltt(vornax_band_bg_ext_pltt.remembered_bank);
    vornax_band_bg_ext_pltt.remembered_bank = 0;
}
void SetBankForBGExtPltt(u16 mask) {
    VramRoles& r = twod_game_state().roles;
    // Banks the role gives up join the LCDC set and banks it takes leave it: going from bank H to
    // 0 adds H, going back removes it.
    const u16 lcdc = static_cast<u16>((r.mask[kRoleSubBgExtPltt] | r.mask[kRoleLcdc]) & ~mask);
    r.mask[kRoleSubBgExtPltt] = mask;
    r.mask[kRoleLcdc] = lcdc;
    const u32 dispcnt = static_cast<u32>(io_read(kDbDispcnt, 4));
    if (mask == kBankH) {
        io_write(kDbDispcnt, dispcnt | 1u << 30, 4);
        io_write(kVramcntH, 0x82, 1);
    } else if (mask == 0) {
        io_write(kDbDispcnt, dispcnt & ~(1u << 30), 4);
    }
    GX::SetBanksToLcdc(lcdc);
}
}  // namespace GXS

void Oam_CopyToMainEngine(const void* source, u32 offset, u32 bytes) { copy32(0x07000000 + offset, source, bytes); }
void Oam_CopyToSubEngine(const void* source, u32 offset, u32 bytes) { copy32(0x07000400 + offset, source, bytes); }
// 1024 bytes are the 128 entries of 8 bytes at the head of an OamList; the counts behind them are
// not copied.
void oam_copy_to_engine_a(const void* list) { Oam_CopyToMainEngine(list, 0, 1024); }
void oam_copy_to_engine_b(const void* list) { Oam_CopyToSubEngine(list, 0, 1024); }

