/*
 * Moves video memory banks between roles, keeping the role masks in the shared 2D state in step
 * with the bank control registers. Each bank setter first has take() edit the masks, then writes
 * the control bytes for the role's new banks, and last maps the LCDC set; the texture setters also
 * refresh the texture window. The sub engine's OBJ extended palette is loaded by a begin, load,
 * end sequence that remembers its bank in the image band. The rest switches the 3D engine and fog,
 * writes text into BG0's map, and gives the boot and display reset access to the stored words and
 * masks.
 */
#include "src/twod/vram_banks.h"

#include <cstring>

#include "hal/boot/boot_services.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/models/bmd.h"
#include "src/twod/twod_game.h"
#include "src/stage/stage_services.h"
#include "hal/memory/memory_helper_services.h"

namespace {

inline constexpr u32 kDbDispcnt = 0x04001000, kDisp3dcnt = 0x04000060, kFogOffset = 0x0400035C,
                     kPowcnt1 = 0x04000304, kBg0cnt = 0x04000008, kDispcnt = 0x04000000;
inline constexpr int kBankCount = 9;

// The bank words the game reads back, kept in the image so that a savestate
// carries them.
struct VramBankWords {
    // Follows the power bits as Enable3D and Power3DOff write them; Is3DEnabled reads this byte
    // and not the register.
    u8 three_d_enabled;
    u8 player_music_byte;
    // The mask BeginLoadSubOBJExtPltt took away, kept until EndLoadSubOBJExtPltt restores it.
    u16 remembered_ext_pltt;
    u32 graphics_pointers[3];  // cleared by the boot's graphics clear
};
VX_IMAGE_BAND_OBJECT(VramBankWords, vornax_band_vram_banks, 16);

// The addresses skip 0x04000247, which is the work RAM control register: bank 6 is at 0x04000246
// and bank 7 at 0x04000248.
u32 vramcnt_address(int bank) { return bank < 7 ? 0x04000240 + static_cast<u32>(bank) : 0x04000248 + static_cast<u32>(bank - 7); }
void control(int bank, u8 value) { io_write(vramcnt_address(bank), value, 1); }
u32 reg32(u32 a) { return static_cast<u32>(io_read(a, 4)); }

// These numbers double as bit positions in the masks: E is 4, and 1 << 4 is kBankE.
constexpr int A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7, I = 8;
struct Write {
    s8 bank;  // -1 ends the row
    u8 value;
};
struct MaskRow {
    u16 mask;
    Write writes[3];
};

// The control bytes of each mask a role allows.
constexpr MaskRow kTexPltt[] = {
    {kBankE, {{E, 0x83}, {-1, 0}, {-1, 0}}},
    {kBankF, {{F, 0x83}, {-1, 0}, {-1, 0}}},
    {kBankG, {{G, 0x83}, {-1, 0}, {-1, 0}}},
    {kBankE | kBankF, {{E, 0x83}, {F, 0x93}, {-1, 0}}},
    {kBankF | kBankG, {{F, 0x83}, {G, 0x8B}, {-1, 0}}},
    {kBankE | kBankF | kBankG, {{E, 0x83}, {F, 0x93}, {G, 0x9B}}},
};
// A bank's byte depends on its companions: G takes 0x82 alone, 0x8A with F, 0x92 with E and 0x9A
// with both. That is why a mask is looked up whole and not bank by bank.
constexpr MaskRow kObj[] = {
    {kBankA, {{A, 0x82}, {-1, 0}, {-1, 0}}},
    {kBankB, {{B, 0x82}, {-1, 0}, {-1, 0}}},
    {kBankA | kBankB, {{A, 0x82}, {B, 0x8A}, {-1, 0}}},
    {kBankE, {{E, 0x82}, {-1, 0}, {-1, 0}}},
    {kBankF, {{F, 0x82}, {-1, 0}, {-1, 0}}},
    {kBankG, {{G, 0x82}, {-1, 0}, {-1, 0}}},
    {kBankE | kBankF, {{E, 0x82}, {F, 0x92}, {-1, 0}}},
    {kBankE | kBankG, {{E, 0x82}, {G, 0x92}, {-1, 0}}},
    {kBankF | kBankG, {{F, 0x82}, {G, 0x8A}, {-1, 0}}},
    {kBankE | kBankF | kBankG, {{E, 0x82}, {F, 0x92}, {G, 0x9A}}},
};
constexpr MaskRow kSubBg[] = {
    {kBankC, {{C, 0x84}, {-1, 0}, {-1, 0}}},
    {kBankH, {{H, 0x81}, {-1, 0}, {-1, 0}}},
    {kBankH | kBankI, {{H, 0x81}, {I, 0x81}, {-1, 0}}},
};
constexpr MaskRow kSubObj[] = {
    {kBankD, {{D, 0x84}, {-1, 0}, {-1, 0}}},
    {kBankI, {{I, 0x82}, {-1, 0}, {-1, 0}}},
};
constexpr MaskRow kSubObjExtPltt[] = {
    {kBankI, {{I, 0x83}, {-1, 0}, {-1, 0}}},
};

// Only an exact match writes anything, so callers pass a listed mask, or 0 to leave the role empty
// and let lcdc_map deal with the freed banks.
template <std::size_t N> void write_row(const MaskRow (&rows)[N], u16 mask) {
    for (const MaskRow& r : rows) {
        if (r.mask != mask) continue;
        for (const Write& w : r.writes)
            if (w.bank >= 0) control(w.bank, w.value);
        return;
    }
}

// Steps 1 and 2 of every setter: the role takes exactly `mask`; the new LCDC set.
u16 take(VramRole role, u16 mask) {
    VramRoles& r = twod_game_state().roles;
    // Must be worked out before the masks are overwritten. A role holding A and B (0x3) with D
    // (0x8) in the LCDC set, now given B and C (0x6), leaves 0x9: A is freed and D stays. Only
    // this role and the LCDC set change, so a bank held by a third role has to be released from it
    // first.
    const u16 lcdc = static_cast<u16>((r.mask[role] | r.mask[kRoleLcdc]) & ~mask);
    r.mask[role] = mask;
    r.mask[kRoleLcdc] = lcdc;
    return lcdc;
}

void lcdc_map(u16 lcdc) {
    for (int b = 0; b < kBankCount; ++b)
        if (lcdc & (1u << b)) control(b, 0x80);
}

}  // namespace

namespace GX {

void SetBankForTex(u16 mask) {
    const u16 lcdc = take(kRoleTexImage, mask);
    // Bits 12-13 acknowledge on write: they are written as 0.
    u32 d3 = reg32(kDisp3dcnt) & ~0x3001u;
    // Bit 0 turns texture mapping on; it is set only when one of banks A to D is given.
    if (mask & 0xF) d3 |= 1;
    io_write(kDisp3dcnt, d3, 4);
    int k = 0;
    // k counts the banks taken, not their numbers, so the slots are filled without gaps: B and D
    // get 0x83 and 0x8B.
    for (int b = A; b <= D; ++b)
        if (mask & (1u << b)) control(b, static_cast<u8>(0x83 + 8 * k++));
    lcdc_map(lcdc);
    // Comes last because the window is derived from the banks now assigned, which take() has just
    // changed.
    UpdateTexVramWindow();
}

void SetBankForTexPltt(u16 mask) {
    const u16 lcdc = take(kRoleTexPltt, mask);
    write_row(kTexPltt, mask);
    lcdc_map(lcdc);
    UpdateTexVramWindow();
}

void SetBankForOBJ(u16 mask) {
    const u16 lcdc = take(kRoleObj, mask);
    write_row(kObj, mask);
    lcdc_map(lcdc);
}

void SetBankForSubBG(u16 mask) {
    const u16 lcdc = take(kRoleSubBg, mask);
    write_row(kSubBg, mask);
    lcdc_map(lcdc);
}

void SetBankForSubOBJ(u16 mask) {
    const u16 lcdc = take(kRoleSubObj, mask);
    write_row(kSubObj, mask);
    lcdc_map(lcdc);
}

void SetBankForSubOBJExtPltt(u16 mask) {
    const u16 lcdc = take(kRoleSubObjExtPltt, mask);
    const u32 dispcnt = reg32(kDbDispcnt);
    // The extended palette bit goes off before lcdc_map takes the bank away from engine B.
    if (mask == 0) io_write(kDbDispcnt, dispcnt & ~(1u << 31), 4);
    if (mask == kBankI) io_write(kDbDispcnt, dispcnt | 1u << 31, 4);
    write_row(kSubObjExtPltt, mask);
    lcdc_map(lcdc);
}

// Leaves the freed bank mapped to the LCDC so that LoadSubOBJExtPltt can write to it. Only the
// banks just taken are mapped, since the others in the LCDC set do not change.
u16 BeginLoadSubOBJExtPltt() {
    io_write(kDbDispcnt, reg32(kDbDispcnt) & ~(1u << 31), 4);
    VramRoles& r = twod_game_state().roles;
    const u16 taken = r.mask[kRoleSubObjExtPltt];
    r.mask[kRoleSubObjExtPltt] = 0;
    r.mask[kRoleLcdc] |= taken;
    lcdc_map(taken);
    vornax_band_vram_banks.remembered_ext_pltt = taken;
    return taken;
}

// Needs BeginLoadSubOBJExtPltt first, and offset plus bytes must stay within bank I's 0x4000. With
// DMA the source must stay unchanged until EndLoadSubOBJExtPltt has waited.
void LoadSubOBJExtPltt(const void* source, u32 offset, u32 bytes) {
    void* destination = reinterpret_cast<void*>(std::uintptr_t{0x068A0000 + offset});
    const s32 channel = twod_game_state().bgCopyChannel;
    if (channel == -1)
        std::memcpy(destination, source, bytes);
    else
        Dma::Copy32Async(static_cast<u32>(channel), source, destination, bytes, nullptr, nullptr);
}

void EndLoadSubOBJExtPltt() {
    const s32 channel = twod_game_state().bgCopyChannel;
    // The bank may not be remapped while the channel's busy bit shows a copy still writing through
    // the LCDC window.
    if (channel != -1)
        while (static_cast<u32>(io_read(0x040000B8 + 12 * static_cast<u32>(channel), 4)) & 0x80000000u) {
        }
    SetBankForSubOBJExtPltt(vornax_band_vram_banks.remembered_ext_pltt);
    vornax_band_vram_banks.remembered_ext_pltt = 0;
}

// Adds up the sizes of the banks in the mask: A and E give 0x20000 + 0x10000 = 0x30000. An empty
// mask gives 0.
u32 GetBankSize(u16 mask) {
    constexpr u32 kSizes[kBankCount] = {0x20000, 0x20000, 0x20000, 0x20000, 0x10000, 0x4000, 0x4000, 0x8000, 0x4000};
    u32 total = 0;
    for (int b = 0; b < kBankCount; ++b)
        if (mask & (1u << b)) total += kSizes[b];
    return total;
}
u32 GetSizeOfTex() { return GetBankSize(twod_game_state().roles.mask[kRoleTexImage]); }
u32 GetSizeOfTexPltt() { return GetBankSize(twod_game_state().roles.mask[kRoleTexPltt]); }

void Enable3D() {
    G3::SwapBuffersIfPending();
    // Bit 3 powers the geometry engine and bit 2 the rendering engine; the other power bits are
    // kept by reading the register back each time.
    io_write(kPowcnt1, static_cast<u32>(io_read(kPowcnt1, 2)) | 1u << 3, 2);
    io_write(kPowcnt1, static_cast<u32>(io_read(kPowcnt1, 2)) | 1u << 2, 2);
    vornax_band_vram_banks.three_d_enabled = 1;
}
void Power3DOff() {
    G3::SwapBuffersIfPending();
    io_write(kPowcnt1, static_cast<u32>(io_read(kPowcnt1, 2)) & ~(1u << 3 | 1u << 2), 2);
    vornax_band_vram_banks.three_d_enabled = 0;
}
u8 Is3DEnabled() { return vornax_band_vram_banks.three_d_enabled; }

}  // namespace GX

namespace G3X {
void SetFog(bool enable, u32 mode, u32 slope, u32 offset) {
    const u32 d3 = reg32(kDisp3dcnt);
    if (enable) {
        io_write(kFogOffset, offset, 2);
        // The kept mask clears bit 6 and bits 8 to 13. Mode then lands in bit 6, the constant 2
        // sets the enable bit 7, and slope starts at bit 8: slope 3 with mode 1 adds 0x3C0. Mode
        // must be 0 or 1 and slope at most 15, or they spill into neighbouring fields.
        io_write(kDisp3dcnt, (d3 & 0xC0BF) | (((slope << 2) | mode | 2) << 6), 4);
    } else {
        // Clears the enable bit 7 and writes the acknowledge bits 12 and 13 as 0; the fog's mode,
        // slope and offset stay as they were.
        io_write(kDisp3dcnt, d3 & 0xCF7F, 4);
    }
}
}  // namespace G3X

namespace G2 {
u32 GetBG0ScrPtr() {
    const u32 cnt = static_cast<u32>(io_read(kBg0cnt, 2));
    // The screen base counts 2 KiB steps and the display control's block 64 KiB steps: base 4 in
    // block 1 gives 0x06012000.
    return 0x06000000 + ((cnt >> 8) & 0x1F) * 0x800 + ((reg32(kDispcnt) >> 27) & 7) * 0x10000;
}
}  // namespace G2

// Calls the overload that takes sizes, so the texture and palette banks must be assigned before
// this runs.
void InitTexVramAllocators() { InitTexVramAllocators(GX::GetSizeOfTex(), GX::GetSizeOfTexPltt()); }

namespace {
u16* bg0_entry(u32 row, u32 column) {
    // A map row is 32 halfwords: row 2, column 3 lies 134 bytes past the screen base.
    return reinterpret_cast<u16*>(std::uintptr_t{G2::GetBG0ScrPtr() + (row * 32 + column) * 2});
}
}  // namespace

void Bg0_WriteString(const char* text, u32 row, u32 column) {
    u16* entry = bg0_entry(row, column);
    // Each character code becomes the whole map entry. Sign extension means a byte from 0x80 up
    // also sets the entry's upper bits: 0xE9 is stored as 0xFFE9. Nothing stops at the row's end,
    // so a long string runs on into the next row.
    for (; *text; ++text) *entry++ = static_cast<u16>(static_cast<s16>(static_cast<s8>(*text)));
}

void Bg0_WriteLevelRow(u32 n, u32 row, u32 column) {
    u16* entry = bg0_entry(row, column);
    *entry++ = n / 10 ? static_cast<u16>('0' + n / 10 % 10) : 0xFF;
    *entry++ = static_cast<u16>('0' + n % 10);
    *entry++ = 0xFF;
    // What is left of the 32 columns after the two digits and the gap: 27 cells when the row
    // starts at column 2.
    const s32 width = 29 - static_cast<s32>(column);
    s32 written = 0;
    if (const char* name = level_select_row_name(n)) {
        // The map row ends at column 32: a longer name stops there.
        const s32 room = 32 - static_cast<s32>(column) - 3;
        for (; *name && written < room; ++name, ++written) *entry++ = static_cast<u16>(static_cast<s16>(static_cast<s8>(*name)));
    }
    // Blanks the remaining cells so that no letters of a longer name drawn there before stay
    // visible; with no name at all the whole width is blanked.
    for (; written < width; ++written) *entry++ = 0xFF;
}

namespace Sound {
u8& player_music_byte() { return vornax_band_vram_banks.player_music_byte; }
void ClearPlayerMusicByte() { vornax_band_vram_banks.player_music_byte = 0; }
}  // namespace Sound

// The boot's 3D defaults: the texture palettes' banks.
void texture_palette_banks_set(u32 mask) { GX::SetBankForTexPltt(static_cast<u16>(mask)); }

u32* game_graphics_pointers() { return vornax_band_vram_banks.graphics_pointers; }
void graphics_pointers_clear() {
    for (u32& word : vornax_band_vram_banks.graphics_pointers) word = 0;
}

// The level boot's entries of the 3D engine's power and enabled byte.
void GX_Enable3D() { GX::Enable3D(); }

// The bank sets the display reset takes back, as the game's VRAM roles hold them.
u16& vram_purpose_banks(VramPurpose purpose) {
    // The order must follow the VramPurpose enumerators, since the purpose's number is the index.
    static constexpr VramRole kRoles[kVramPurposeCount] = {kRoleBg,          kRoleObj,          kRoleSubBg,       kRoleSubObj,
                                                           kRoleBgExtPltt,   kRoleObjExtPltt,   kRoleSubBgExtPltt};
    const int i = static_cast<int>(purpose);
    // A purpose out of range falls back to entry 0, the main BG role. The reference is to the live
    // mask, so writing through it changes the role without touching any bank control register.
    return twod_game_state().roles.mask[kRoles[i >= 0 && i < kVramPurposeCount ? i : 0]];
}
