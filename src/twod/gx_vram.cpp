// Display modes, VRAM banks and their roles, background addresses and the
// loaders into VRAM and texture memory.
#include <cstring>

#include "hosting/entries/entries_services.h"
#include "hosting/entries/special_entries.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/framework/fx_math.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

// The lasting state of the display, bank and sprite list code in one band object; the accessors
// further down hand out references into it.
struct TwodImage {
    TwodGameState state;
    OamList lists[2];
    u8 singleList;
};
VX_IMAGE_BAND_OBJECT(TwodImage, vornax_band_twod_game, 2160);

inline constexpr u32 kDispcnt = 0x04000000, kDbDispcnt = 0x04001000;

u32 reg32(u32 a) { return static_cast<u32>(io_read(a, 4)); }
void reg32_set(u32 a, u32 v) { io_write(a, v, 4); }
u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }

u32 vramcnt_address(int bank) { return bank < 7 ? 0x04000240 + bank : 0x04000248 + (bank - 7); }
void vramcnt_set(int bank, u32 value) { io_write(vramcnt_address(bank), value & 0xFF, 1); }

// The VRAMCNT value of bank b as the n-th bank of the role (n counting the
// role's banks from A up).
u32 vramcnt_for(VramRole role, int bank, int n, u16 mask) {
    // A value is made of the enable bit 7, the mapping mode in bits 0-2 and the slot in bits 3-4:
    // bank B as the second texture image bank (n = 1) gives 0x83 | 1 << 3 = 0x8B.
    const bool abcd = bank <= 3;
    switch (role) {
        case kRoleLcdc: return 0x80;
        case kRoleBg:
            if (abcd) return 0x81 | n << 3;
            if (bank == 4) return 0x81;
            return 0x81 | n << 3;
        case kRoleObj:
            if (abcd) return 0x82 | n << 3;
            return 0x82 | (bank == 4 ? 0 : n << 3);
        case kRoleArm7: return 0x82 | n << 3;
        case kRoleTexImage: return 0x83 | n << 3;
        // The clear image lives in texture slots 2 and 3, so its first bank gets 0x93.
        case kRoleClearImage: return 0x83 | (2 + n) << 3;
        // With E and F in the mask, F has n = 1 and gets offset 2, thus 0x93; F alone has n = 0
        // and gets 0x83.
        case kRoleTexPltt:
            if (bank == 4) return 0x83;
            // F and G after E take slots 4 and 5 (offsets 2 and 3), else 0 and 1.
            return 0x83 | ((mask & kBankE) ? 2 + n - 1 : n) << 3;
        case kRoleBgExtPltt:
            if (bank == 4) return 0x84;
            return 0x84 | n << 3;
        case kRoleObjExtPltt: return 0x85;
        // The sub engine's roles need a different mapping mode for the large banks (C, D) than for
        // the small ones (H, I).
        case kRoleSubBg: return bank == 2 ? 0x84 : 0x81;
        case kRoleSubObj: return bank == 3 ? 0x84 : 0x82;
        case kRoleSubBgExtPltt: return 0x82;
        case kRoleSubObjExtPltt: return 0x83;
        default: return 0;
    }
}

// Passes the value through unchanged and audits it only when the audit is armed. The caller's
// address comes in as an argument because it has to be taken in the public function itself.
u16 report(u16 value, const char* name, const void* caller) {
    if (narrowret_armed()) narrowret_audit(value, value, 3, name, caller);
    return value;
}

// Switches the role's banks off and empties its record. The record is read before it is cleared,
// as it tells which banks to switch off. The sub engine's extended sprite palette bit (31) goes
// off before its bank does, the background one (30) after.
void disable_role(VramRole role) {
    TwodGameState& s = twod_game_state();
    if (role == kRoleSubObjExtPltt) reg32_set(kDbDispcnt, reg32(kDbDispcnt) & ~(1u << 31));
    for (int b = 0; b < 9; ++b)
        if (s.roles.mask[role] & (1u << b)) vramcnt_set(b, 0);
    s.roles.mask[role] = 0;
    if (role == kRoleSubBgExtPltt) reg32_set(kDbDispcnt, reg32(kDbDispcnt) & ~(1u << 30));
}

u16 disable(VramRole role) {
    const u16 old = twod_game_state().roles.mask[role];
    disable_role(role);
    return old;
}

// Moves the role's banks to LCDC mode, where the CPU can reach them at 0x06800000 and up. The
// returned mask can be given to SetBanks to restore the role.
u16 release_to_lcdc(VramRole role) {
    TwodGameState& s = twod_game_state();
    const u16 old = s.roles.mask[role];
    GX::SetBanksToLcdc(old);
    s.roles.mask[role] = 0;
    return old;
}

void copy32(u32 destination, const void* src, u32 bytes) {
    auto* dst = reinterpret_cast<void*>(std::uintptr_t{destination});
    // A channel of -1 means a copy by the CPU; any other value is the DMA channel to use.
    const s32 channel = twod_game_state().bgCopyChannel;
    if (channel == -1)
        std::memcpy(dst, src, bytes);
    else
        Dma::Copy32(static_cast<u32>(channel), src, dst, bytes);
}

// Like copy32 but in halfwords, the size of a text background's map entry; the screen loaders use
// it.
void copy16(u32 destination, const void* src, u32 bytes) {
    auto* dst = reinterpret_cast<void*>(std::uintptr_t{destination});
    const s32 channel = twod_game_state().bgCopyChannel;
    if (channel == -1)
        copy_halfwords_audited(src, dst, static_cast<s32>(bytes));
    else
        Dma::Copy16(static_cast<u32>(channel), src, dst, bytes);
}

u32 bgcnt(int engine, int bg) { return reg16((engine ? 0x04001008 : 0x04000008) + 2 * bg); }
// Characters are placed in steps of 0x4000 and screens in steps of 0x800: a control of 0x1F08 puts
// the characters at 0x8000 and the screen at 0xF800.
u32 char_base(u32 cnt) { return (cnt >> 2) & 0xF; }
u32 screen_base(u32 cnt) { return (cnt >> 8) & 0x1F; }
// The main engine's character block (the display control's base, bits 24-26).
u32 main_char_block() { return 0x06000000 + ((reg32(kDispcnt) >> 24) & 7) * 0x10000; }
u32 main_char_ptr(int bg) { return main_char_block() + char_base(bgcnt(0, bg)) * 0x4000; }
// The screens have a 64 KiB block of their own in display control bits 27-29, so they can lie in
// another block than the characters.
u32 main_screen_ptr(int bg) {
    return 0x06000000 + ((reg32(kDispcnt) >> 27) & 7) * 0x10000 + screen_base(bgcnt(0, bg)) * 0x800;
}
// The sub engine's display control has no 64 KiB block fields, so the background control alone
// gives the address.
u32 sub_char_ptr(int bg) { return 0x06200000 + char_base(bgcnt(1, bg)) * 0x4000; }
u32 sub_screen_ptr(int bg) { return 0x06200000 + screen_base(bgcnt(1, bg)) * 0x800; }

}  // namespace

TwodGameState& twod_game_state() { return vornax_band_twod_game.state; }
// Only the lowest bit of the number counts, which keeps the index within the two lists.
OamList& oam_list(int list) { return vornax_band_twod_game.lists[list & 1]; }
u8& oam_single_list_flag() { return vornax_band_twod_game.singleList; }

// The bank-state block is the role records; the sub engine's sprite and
// extended sprite palette records lie 20 and 24 bytes into it.
GxBankBand gx_bank_band() {
    const VramRoles& roles = vornax_band_twod_game.state.roles;
    return {&roles, &roles.mask[kRoleSubObj], &roles.mask[kRoleSubObjExtPltt]};
}

namespace GX {

void SetGraphicsMode(u32 disp_mode, u32 bg_mode, u32 bg0_is_3d) {
    TwodGameState& s = twod_game_state();
    // Clears the background mode, the BG0 3D bit and the display mode; the other display bits
    // survive.
    u32 v = reg32(kDispcnt) & ~0x000F000Fu;
    v |= (bg_mode & 7) | (bg0_is_3d ? 8u : 0u);
    // While the display is off its mode is only remembered below, and DisplayOn puts it in the
    // register.
    if (s.displayOn) v |= (disp_mode & 0xF) << 16;
    reg32_set(kDispcnt, v);
    s.dispMode = static_cast<u16>(disp_mode);
    // Mode 0 also marks the display as off, so a later call with another mode shows nothing until
    // DisplayOn.
    if (disp_mode == 0) s.displayOn = 0;
}

void DisplayOn() {
    TwodGameState& s = twod_game_state();
    s.displayOn = 1;
    u32 v = reg32(kDispcnt) & ~0x00030000u;
    // A remembered mode of 0 would keep the screen off, so mode 1, the normal display, stands in
    // for it.
    v |= s.dispMode != 0 ? (s.dispMode & 3u) << 16 : 1u << 16;
    reg32_set(kDispcnt, v);
}

void DisableAllBanks() {
    for (int r = 0; r < kRoleCount; ++r) disable_role(static_cast<VramRole>(r));
}

// Gives the banks in the mask to a role. Slots are dealt from the lowest bank up, counting only
// the banks in this mask: A and C as texture images get slots 0 and 1, thus 0x83 and 0x8B.
void SetBanks(VramRole role, u16 mask) {
    TwodGameState& s = twod_game_state();
    int n = 0;
    for (int b = 0; b < 9; ++b) {
        if (!(mask & (1u << b))) continue;
        // The bank is first struck from the role records, so that a later disable of its former
        // role does not switch it off.
        for (int r = 0; r < kRoleCount; ++r) s.roles.mask[r] &= static_cast<u16>(~(1u << b));
        vramcnt_set(b, vramcnt_for(role, b, n++, mask));
    }
    s.roles.mask[role] |= mask;
    // LoadTex and LoadTexPalette take their addresses from this window, so it has to follow the
    // new masks.
    if (role == kRoleTexImage || role == kRoleTexPltt) UpdateTexVramWindow();
}

// Deals out the banks for a level, starting from none so that no earlier role keeps one.
void SetupLevelBanks() {
    DisableAllBanks();
    SetBanks(kRoleTexImage, kBankA | kBankB);
    SetBanks(kRoleTexPltt, kBankE | kBankF);
    // Bit 3 is bank D, which as the role's first bank appears at 0x06000000.
    SetBanks(kRoleBg, 8);
    SetBanks(kRoleObj, kBankG);
    SetBanks(kRoleSubBg, kBankC);
    // Turns on the sub engine's extended background palettes. This has to come after
    // DisableAllBanks, which clears the bit.
    reg32_set(kDbDispcnt, reg32(kDbDispcnt) | 1u << 30);
    SetBanks(kRoleSubBgExtPltt, kBankH);
    SetBanks(kRoleSubObj, kBankI);
}

u16 ReleaseSubObjBanks() { return release_to_lcdc(kRoleSubObj); }
u16 ReleaseSubBgBanks() { return release_to_lcdc(kRoleSubBg); }
u16 ReleaseObjBanks() { return release_to_lcdc(kRoleObj); }
u16 ReleaseBgBanks() { return release_to_lcdc(kRoleBg); }
u16 ReleaseTexPlttBanks() { return report(release_to_lcdc(kRoleTexPltt), "func_02054168", __builtin_return_address(0)); }
u16 ReleaseTexImageBanks() { return report(release_to_lcdc(kRoleTexImage), "func_0205417c", __builtin_return_address(0)); }

// Adds the banks to the LCDC record without striking them from other roles; a caller moving them
// out of a role has to clear that role's mask itself, as release_to_lcdc does.
void SetBanksToLcdc(u16 mask) {
    TwodGameState& s = twod_game_state();
    for (int b = 0; b < 9; ++b)
        if (mask & (1u << b)) vramcnt_set(b, 0x80);
    s.roles.mask[kRoleLcdc] |= mask;
}

// These return the mask the role held before, so a caller can hand it back to SetBanks.
u16 DisableLcdcBanks() { return report(disable(kRoleLcdc), "func_02053f58", __builtin_return_address(0)); }
u16 DisableObjBanks() { return report(disable(kRoleObj), "func_02054004", __builtin_return_address(0)); }
u16 DisableTexImageBanks() { return report(disable(kRoleTexImage), "func_02053fa8", __builtin_return_address(0)); }
u16 DisableClearImageBanks() { return report(disable(kRoleClearImage), "func_02053f80", __builtin_return_address(0)); }
u16 DisableSubObjBanks() { return report(disable(kRoleSubObj), "func_02053f30", __builtin_return_address(0)); }
u16 GetTexImageBanks() { return twod_game_state().roles.mask[kRoleTexImage]; }
u16 GetTexPlttBanks() { return twod_game_state().roles.mask[kRoleTexPltt]; }

// Works out where texture data goes. Four banks can form at most two separate runs, so two start
// addresses and the first run's size are enough: A and B give 0x06800000 with size 0x40000 and no
// second run; A and C give size 0x20000 and a second run at 0x06840000.
void UpdateTexVramWindow() {
    TwodGameState& s = twod_game_state();
    // Texture images: the banks' runs in A..D, seen through their LCDC addresses.
    const u16 image = s.roles.mask[kRoleTexImage];
    // The image part starts from zero because the size is summed up below; the palette address is
    // replaced at the end.
    s.tex = {0, 0, 0, s.tex.palette};
    int b = 0;
    while (b < 4 && !(image & (1u << b))) ++b;
    if (b < 4) {
        s.tex.first = 0x06800000 + b * 0x20000;
        while (b < 4 && (image & (1u << b))) {
            s.tex.size += 0x20000;
            ++b;
        }
        while (b < 4 && !(image & (1u << b))) ++b;
        if (b < 4) s.tex.second = 0x06800000 + b * 0x20000;
    }
    const u16 pltt = s.roles.mask[kRoleTexPltt];
    // E, F and G follow one another in LCDC space, so for neighbouring banks the lowest one's
    // address is enough.
    s.tex.palette = (pltt & kBankE) ? 0x06880000 : (pltt & kBankF) ? 0x06890000 : (pltt & kBankG) ? 0x06894000 : 0;
}

// The offset counts from the engine's 64 KiB character block, not from one background's own
// character base as in the loaders below.
void LoadBGChar(const void* src, u32 offset, u32 bytes) {
    copy32(main_char_block() + offset, src, bytes);
}
void LoadBG3Char(const void* src, u32 offset, u32 bytes) { copy32(main_char_ptr(3) + offset, src, bytes); }
void LoadBG2Char(const void* src, u32 offset, u32 bytes) { copy32(main_char_ptr(2) + offset, src, bytes); }
void LoadBG3Screen(const void* src, u32 offset, u32 bytes) { copy16(main_screen_ptr(3) + offset, src, bytes); }
void LoadBG2Screen(const void* src, u32 offset, u32 bytes) { copy16(main_screen_ptr(2) + offset, src, bytes); }
void LoadBG1Screen(const void* src, u32 offset, u32 bytes) { copy16(main_screen_ptr(1) + offset, src, bytes); }

// Writes through LCDC addresses, so the banks must be in LCDC mode at that time:
// ReleaseTexImageBanks leaves the window in place, the load follows, and SetBanks maps the banks
// for textures again.
void LoadTex(const void* src, u32 offset, u32 bytes) {
    const TexVramWindow& w = twod_game_state().tex;
    const u8* from = static_cast<const u8*>(src);
    // A load ending exactly at the first run's end goes to the next branch when there is a second
    // run; its tail is then empty and copies nothing.
    if (w.second == 0 || offset + bytes < w.size) {
        copy32(w.first + offset, from, bytes);
    } else if (offset < w.size) {
        // Splits a load across the gap: with a first run of 0x20000, 0x2000 bytes at offset
        // 0x1F000 put 0x1000 at its end and 0x1000 at the start of the second.
        const u32 head = w.size - offset;
        copy32(w.first + offset, from, head);
        copy32(w.second, from + head, bytes - head);
    } else {
        copy32(w.second + (offset - w.size), from, bytes);
    }
}

// Needs the palette banks in LCDC mode too, and a palette address set by an earlier SetBanks.
void LoadTexPalette(const void* src, u32 offset, u32 bytes) { copy32(twod_game_state().tex.palette + offset, src, bytes); }

}  // namespace GX

namespace GXS {
void SetGraphicsMode(u32 bg_mode) { reg32_set(kDbDispcnt, (reg32(kDbDispcnt) & ~7u) | (bg_mode & 7)); }
void LoadBG3Char(const void* src, u32 offset, u32 bytes) { copy32(sub_char_ptr(3) + offset, src, bytes); }
void LoadBG2Char(const void* src, u32 offset, u32 bytes) { copy32(sub_char_ptr(2) + offset, src, bytes); }
void LoadBG3Screen(const void* src, u32 offset, u32 bytes) { copy16(sub_screen_ptr(3) + offset, src, bytes); }
void LoadBG2Screen(const void* src, u32 offset, u32 bytes) { copy16(sub_screen_ptr(2) + offset, src, bytes); }
void LoadBG1Screen(const void* src, u32 offset, u32 bytes) { copy16(sub_screen_ptr(1) + offset, src, bytes); }
void LoadBG0Screen(const void* src, u32 offset, u32 bytes) { copy16(sub_screen_ptr(0) + offset, src, bytes); }
void LoadOBJ(const void* src, u32 offset, u32 bytes) { copy32(0x06600000 + offset, src, bytes); }
}  // namespace GXS

void Bg0_CopyScreen(const void* src, u32 offset, u32 bytes) { copy16(main_screen_ptr(0) + offset, src, bytes); }

namespace G2 {
u32 GetBG0CharPtr() { return main_char_ptr(0); }
u32 GetBG2CharPtr() {
    // In modes above 4 a set bit 7 makes BG2 a bitmap, which has no characters; 0 tells the caller
    // so.
    if ((reg32(kDispcnt) & 7) > 4 && (bgcnt(0, 2) & 0x80)) return 0;
    return main_char_ptr(2);
}
u32 GetBG2ScrPtr() {
    const u32 mode = reg32(kDispcnt) & 7;
    const u32 cnt = bgcnt(0, 2);
    // A bitmap's base counts in steps of 0x4000 and ignores the 64 KiB block: a control of 0x0280
    // gives 0x06008000.
    if (mode == 5 && (cnt & 0x80)) return 0x06000000 + screen_base(cnt) * 0x4000;
    // Mode 6 is the large bitmap, which starts at the beginning of the background memory.
    if (mode == 6) return 0x06000000;
    if (mode == 7) return 0;
    return main_screen_ptr(2);
}
u32 GetBG3CharPtr() {
    const u32 mode = reg32(kDispcnt) & 7;
    // BG3 can be a bitmap from mode 3 on, earlier than BG2. load_main_font_characters relies on
    // the 0 to leave a bitmap alone.
    if (mode >= 6 || (mode >= 3 && (bgcnt(0, 3) & 0x80))) return 0;
    return main_char_ptr(3);
}
u32 GetBG3ScrPtr() {
    const u32 mode = reg32(kDispcnt) & 7;
    const u32 cnt = bgcnt(0, 3);
    if (mode >= 3 && mode <= 5 && (cnt & 0x80)) return 0x06000000 + screen_base(cnt) * 0x4000;
    if (mode <= 5) return main_screen_ptr(3);
    return 0;
}
}  // namespace G2

namespace G2S {
u32 GetBG0CharPtr() { return sub_char_ptr(0); }
u32 GetBG1CharPtr() { return sub_char_ptr(1); }
u32 GetBG2CharPtr() {
    if ((reg32(kDbDispcnt) & 7) > 4 && (bgcnt(1, 2) & 0x80)) return 0;
    return sub_char_ptr(2);
}
u32 GetBG1ScrPtr() { return sub_screen_ptr(1); }
u32 GetBG0ScrPtr() { return sub_screen_ptr(0); }
u32 GetBG2ScrPtr() {
    const u32 mode = reg32(kDbDispcnt) & 7;
    const u32 cnt = bgcnt(1, 2);
    if (mode == 5 && (cnt & 0x80)) return 0x06200000 + screen_base(cnt) * 0x4000;
    if (mode <= 5) return sub_screen_ptr(2);
    // The sub engine has no large bitmap, so mode 6 gives 0 here, unlike on the main engine.
    return 0;
}
u32 GetBG3CharPtr() {
    const u32 mode = reg32(kDbDispcnt) & 7;
    // The main engine's BG3 rule stated the other way round: characters exist in modes 0-2, and in
    // modes 3-5 while bit 7 is clear.
    if (mode <= 2 || (mode <= 5 && !(bgcnt(1, 3) & 0x80))) return sub_char_ptr(3);
    return 0;
}
u32 GetBG3ScrPtr() {
    const u32 mode = reg32(kDbDispcnt) & 7;
    const u32 cnt = bgcnt(1, 3);
    if (mode >= 3 && mode <= 5 && (cnt & 0x80)) return 0x06200000 + screen_base(cnt) * 0x4000;
    if (mode <= 5) return sub_screen_ptr(3);
    return 0;
}
}  // namespace G2S

// Clears only the state byte; the display and blend shadows stored beside it keep their values.
void ClearDisplayStateByte() { game_display_state_byte() = 0; }
