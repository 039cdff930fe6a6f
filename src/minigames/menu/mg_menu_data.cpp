// The minigame menu's globals, its overlay-5 tables and the save data it
// reads: each global is the game's own word where the build tables bind it,
// else a word of the console image, so a savestate carries it either way.
#include <cstdint>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "qvo/backup/backup_services.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/minigame_menu_words.h"
#include "src/minigames/framework/mg_records.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_scene.h"

namespace {

// The fallback storage for menu words that have no binding in the game data.
struct MenuGlobals {
    s32 rowBase;
    s32 selection;
    u32 launchLatch;
    // The two bytes must stay adjacent, since menu_state hands out both through one pointer.
    u8 state[2];  // page, save pending
    u8 saveFailures;
    u8 pad;
};

}  // namespace

VX_IMAGE_BAND_OBJECT(MenuGlobals, vx_mg_menu_globals, 16);
VX_IMAGE_BAND_START(mg_menu_globals_start) { vx_mg_menu_globals.selection = -1; }

namespace {

// Returns a reference, so a caller's write lands in whichever storage is in use.
template <class T> T& bound_or(T* bound, T& own) { return bound ? *bound : own; }

// Page and save-pending byte share one binding, so they come from the same storage, never one from
// each.
u8* menu_state() {
    u8* bound = data_binding<u8>("minigame.menu.state");
    return bound ? bound : vx_mg_menu_globals.state;
}

}  // namespace

s32& mg_menu_row_base() { return bound_or(data_binding<s32>("minigame.menu.row_base"), vx_mg_menu_globals.rowBase); }
s32& mg_menu_selection() {
    return bound_or(data_binding<s32>("minigame.menu.selection"), vx_mg_menu_globals.selection);
}
u32& mg_menu_launch_latch() {
    return bound_or(data_binding<u32>("minigame.menu.launch_latch"), vx_mg_menu_globals.launchLatch);
}
u8& mg_menu_page() { return menu_state()[0]; }
u8& mg_menu_save_pending() { return menu_state()[1]; }
// The soft-reset latch reads its inhibit byte: the menu's notice is that byte.
u8& mg_menu_saving_notice() { return soft_reset_inhibit(); }
// No binding is looked up for this one; it lives in the fallback block.
u8& mg_menu_save_failures() { return vx_mg_menu_globals.saveFailures; }
u32& mg_menu_return_to_level() { return minigame_menu_mode(); }

// The soft reset's clear of the menu's two state bytes.
u8* minigame_menu_state() { return menu_state(); }

// The menu tables have no fallback, so callers must be ready for null when the binding is absent.
const s32* mg_menu_tab_row_bases() { return data_binding<const s32>("minigame.menu.tab_row_bases"); }
const MgMenuGroupFiles* mg_menu_group_files() {
    return data_binding<const MgMenuGroupFiles>("minigame.menu.group_files");
}
const MgMenuIconFiles* mg_menu_icon_files() { return data_binding<const MgMenuIconFiles>("minigame.menu.icon_files"); }
const MgMenuPlace* mg_menu_places() { return data_binding<const MgMenuPlace>("minigame.menu.places"); }

// The table holds 32-bit addresses, widened before the cast to a pointer. An unbound table, an
// index out of range and a zero entry all give null.
const void* mg_menu_sprite(MgMenuSprite which) {
    const u32* sprites = data_binding<const u32>("minigame.menu.sprites");
    if (!sprites || which < 0 || which >= kMgMenuSpriteCount) return nullptr;
    const u32 address = sprites[which];
    return address ? reinterpret_cast<const void*>(std::uintptr_t{address}) : nullptr;
}

u32 mg_menu_picked_scene() { return mg_current_launch_row().word[0]; }

// ---- The save data ----

MgMenuSave mg_menu_save() {
    // The offsets are in bytes. The pointers lead into the shared block itself, so a write through
    // them changes the save data directly.
    u8* shared = data_0209cae4();
    return {reinterpret_cast<u32*>(shared + kMgMenuUnlockOffset), reinterpret_cast<u32*>(shared + kMgMenuPlayedOffset),
            shared + kMgMenuPlayedByteOffset};
}

bool mg_menu_row_unlocked(int row) {
    if (row < 0 || row >= kMgMenuRows) return false;
    // The first eight rows need no unlock bit, so the unlock word starts at row 8: row 11 tests
    // bit 3.
    if (row < 8) return true;
    return (*mg_menu_save().unlock >> (row - 8)) & 1u;
}

bool mg_menu_row_played(int row) {
    if (row < 0 || row >= kMgMenuRows) return false;
    const MgMenuSave save = mg_menu_save();
    // Played flags are split over two fields: row 5 is bit 5 of the byte, row 20 is bit 12 of the
    // word.
    if (row < 8) return (*save.playedByte >> row) & 1u;
    return (*save.played >> (row - 8)) & 1u;
}

// Uses the same split as mg_menu_row_played, and the two must change together. Only sets a bit, so
// marking a row twice changes nothing.
void mg_menu_mark_played(int row) {
    if (row < 0 || row >= kMgMenuRows) return;
    const MgMenuSave save = mg_menu_save();
    if (row < 8)
        *save.playedByte = static_cast<u8>(*save.playedByte | (1u << row));
    else
        *save.played |= 1u << (row - 8);
}

bool mg_menu_second_page_open() {
    // Six positions of four rows fill the first page, so the second starts at row 24. This looks
    // at the rows of every group.
    for (int row = 4 * 6; row < kMgMenuRows; ++row)
        if (mg_menu_row_unlocked(row)) return true;
    return false;
}

bool mg_menu_page1_has_unlocked() {
    // Unlike mg_menu_second_page_open, this tests only the current group: with a base of 1 it
    // starts at row 1 + 4 * 6 = 25 and goes on in steps of 4.
    const s32 base = mg_menu_row_base();
    for (int position = 6; position < kMgMenuPositions; ++position)
        if (mg_menu_row_unlocked(base + 4 * position)) return true;
    return false;
}

u32* mg_menu_row_records(int row) {
    const MgLaunchRow* rows = mg_launch_table();
    if (!rows || row < 0 || row >= kMgMenuRows) return nullptr;
    // The record index is the second-lowest byte of word 1: 0x00001203 gives 0x12. Only the low 16
    // bits of word 0 go along with it.
    const u32 index = (rows[row].word[1] >> 8) & 0xFF;
    return mg_record_list(index, static_cast<int>(rows[row].word[0] & 0xFFFF));
}
