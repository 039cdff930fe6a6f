// The menu's state and its page machine: one process-wide record that every
// menu screen (the start-up menu and the in-game pause menu) reads and edits,
// the pages with their items and labels, the six-key handler that moves the
// selection and returns action codes, text editing and the hit test.
//
// Start: nothing to start; menu_state() is built with its initial values on
// first use. Stop: none (process lifetime). State: the one MenuState, main
// thread only. No registers are hooked.
#pragma once

#include <cstddef>

#include "hosting/types.h"

struct MenuCanvas;

// A save slot as the menu shows it.
struct SaveSlotSummary {
    u8 exists;
    u8 damaged;
    s32 stars;
    s32 value65;  // byte 65 of the payload, 0..3
};

constexpr int kMenuMaxMods = 48;
constexpr int kMenuMaxPacks = 48;
constexpr int kMenuMaxCustom = 256;
constexpr int kMenuStatusBytes = 128;

// The menu's pages.
enum MenuPage {
    kPageMain = 0, kPageSingle = 1, kPageHost = 2, kPageJoin = 3, kPageOptions = 4, kPagePlayer = 5,
    kPageCamera = 6, kPageControls = 7, kPageDisplay = 8, kPageSound = 9, kPageMisc = 10, kPageQuit = 11,
    kPageMods = 12, kPageTexturePacks = 13, kPagePaused = 14, kPageLobby = 15, kPageColors = 16,
    kPagePresets = 17, kPagePacks = 18,
};
constexpr int kMenuPages = 19;

// The menu's keys.
enum MenuKey { kMenuUp = 0, kMenuDown = 1, kMenuLeft = 2, kMenuRight = 3, kMenuSelect = 4, kMenuBack = 5 };

struct MenuState {
    s32 page;
    s32 return_page;
    s32 item;
    s32 save_slot;
    s32 character;
    s32 camera_mode;
    s32 run_mode;
    s32 frame_rate;
    s32 volume;
    s32 movement_mod;
    s32 object_distance;
    u8 in_game;
    u8 capture_on;
    s32 mod_count, mod_page;
    char mod_names[kMenuMaxMods][64];
    char mod_texts[kMenuMaxMods][96];
    u8 mod_enabled[kMenuMaxMods];
    u8 mod_failed[kMenuMaxMods];
    s32 pack_count, pack_page;
    char pack_names[kMenuMaxPacks][64];
    u8 pack_enabled[kMenuMaxPacks];
    s32 music;
    s32 background;
    u8 menu_sounds;
    s32 custom_song_count, custom_background_count;
    char custom_song_names[kMenuMaxCustom][48];
    char custom_background_names[kMenuMaxCustom][48];
    char custom_song_text[1024];
    char custom_background_text[1024];
    SaveSlotSummary slots[3];
    char now_playing[48];
    u8 smooth_motion, player_names, capture_mouse;
    u8 editing;
    char room_code[7];
    char member_names[7][48];
    s32 member_count;
    u8 is_host, lobby_busy;
    char user_name[17];
    char hex_color[7];
    s32 binding_row, binding_slot;
    s32 color_character, color_part;
    char binding_row_name[32];
    char binding_row_cells[3][32];
    char binding_texts[14][3][32];
    s32 preset_index, preset_count;
    char preset_name[33];
    char preset_display[64];
    char edit_backup[64];
    char status[kMenuStatusBytes];
};

// The process-wide record (initial values on first use).
MenuState& menu_state();
// Puts the record back to its initial values.
void menu_state_reset(MenuState& state);
// The save file (0..2) and the character (0..3) the player chose, as the boot
// code reads them.
int frontend_chosen_save_file();
int frontend_chosen_character();

// One key: returns the action code for the loops to carry out (0 none).
int menu_handle_key(int key);
int menu_item_count();
// The label of an item of the current page (at most size - 1 bytes).
void menu_item_label(int item, char* out, std::size_t size);
// The text field the selected item edits on this page, or null; its limit.
char* menu_edit_field(int* limit = nullptr);
// A typed character while editing (8 is backspace).
void menu_edit_char(int ch);
// The item of the current page under a point of the canvas, or -1.
int menu_hit_test(const MenuCanvas& canvas, int x, int y);
int menu_mods_on_page();
int menu_packs_on_page();
// Switches to a page: item 0, status cleared, editing ended.
void menu_open_page(int page);
// Sets the status line (cut to fit).
void menu_set_status(const char* text);

// Value texts used by labels and elsewhere.
extern const char* const kMenuCharacterNames[4];
// The colour part names of a character (empty for a part that has none).
const char* menu_color_part_name(int character, int part);
// The names of the built-in menu songs (33) and backdrop scenes (8).
extern const char* const kMenuBuiltinSongNames[33];
extern const char* const kMenuBackdropNames[8];
// The title of a page as drawn ("" for page numbers out of range).
const char* menu_page_title(int page);
