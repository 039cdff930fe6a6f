// What the front end calls of services built elsewhere: the mods and their
// menu actions, the custom media and the menu music, the backdrop, the chat
// line, the colour presets, the front end's self-tests, the online session's
// boot environment and the sound engine's menu-side entry points.
#pragma once

#include <string>

#include "hal/sdat/snd_menu_entries.h"
#include "hosting/types.h"

struct MenuState;
struct PlayerProfile;

// ---- Mods (the Lua mod host and the menu's mod, pack and capture actions) ----

// Starts the mods from a folder with the movement mod's default; false with
// an error text when they could not start.
bool mods_init(const char* folder, int movement_mod, std::string* error);
// Fills the menu's mod and pack lists.
void menu_load_mods();
// Carries out a menu action of the mods, packs, texture capture, bindings and
// colours (the binding actions through menu_binding_action); true when it
// was one of these.
bool menu_run_action(int action);
// The mods' lines for the HUD, from the player's snapshot; false for none.
bool mods_run_hud_hooks(void* player, std::string lines[], int max_lines, int* count);
// The pause menu is open / a host menu holds the game.
bool pause_menu_open();
bool host_menu_hold();

// ---- The game the pause menu stands over (the frame loop's) ----

// The frame loop's player (null before the level boot).
void* frame_loop_player();
// Options saved in the pause menu take effect at once: the game's camera mode
// (its follow state re-seeded when it changes) and run mode.
void pause_options_apply(int camera_mode, int run_mode);

// ---- Custom media and the menu music ----

struct SongDecoder;
// The menu music player: the sound archive opened, the choice last started
// and whether its start left the music silent (it is not tried again until
// the choice changes), the track index last played (33 and above a custom
// song), whether a custom song plays, its decoder, the volume and the random
// state.
struct MenuMusicPlayer {
    bool archive_open = false;
    int last_choice = -999;
    int last_played = -1;
    bool start_failed = false;
    bool custom_playing = false;
    SongDecoder* decoder = nullptr;
    int volume = 80;
    u32 seed = 0;
};
MenuMusicPlayer* menu_music_player();
void custom_media_refresh(MenuState& menu);
void custom_media_remember_selection(MenuState& menu);
bool custom_media_add(bool music, void* owner_window, MenuState& menu);
void menu_music_play_choice(MenuMusicPlayer& player, MenuState& menu);
bool menu_music_play_sequence(int player, const u8* sequence, u32 length, int bank, int volume);
void custom_song_mix(s16* samples, int frames);
SongDecoder* song_decoder_create();
void song_decoder_destroy(SongDecoder* decoder);
void song_decoder_close(SongDecoder* decoder);
bool song_decoder_is_closed(const SongDecoder* decoder);

// ---- Backdrop ----

// Steps the backdrop controller for the background choice (-1 resets it).
void backdrop_update(int choice);
// The controller's latest picture (512 x 384), or null.
const u32* backdrop_latest_picture();
// Forgets the picture, stops the child and frees the picture buffer.
void backdrop_shutdown();
// What the controller last copied of the child's header.
struct BackdropStatus {
    u32 frame = 0;           // the child's published frames (its serial)
    u32 camera_samples = 0;  // the staff roll's cursor
    s32 camera[3] = {0, 0, 0};
    s32 level = -1;
    s32 staff_shot = -1;     // -1: not the staff roll
    s32 facing = -1001;      // -1001: no value
    u32 cutscene_changes = 0;
    bool has_picture = false;
};
BackdropStatus backdrop_status();

// ---- Chat ----

bool chat_input_open();
// Opens the chat line.
void chat_open();
// The chat half of the window's key and character messages; true when consumed.
bool chat_key_message(int message, int key, int flags);
void chat_overlay_draw(u32* picture);

// ---- Colours and presets ----

// The eight default colour texts of a character ("rrggbb").
void palette_defaults(int character, std::string out[8]);
// Preset actions 26 import, 27 save, 28 apply, 29 export; false for others.
bool palette_preset_action(int action, MenuState& menu, PlayerProfile& profile);
// Keeps the menu's preset list in step (count, index, chosen name).
void palette_preset_list_refresh(MenuState& menu);
// One palette plan entry: the character's eight colours joined by colons.
std::string palette_plan_entry(const PlayerProfile& profile, int character);

// ---- The host debug menu ----

// The debug menu's release flag (the second word of its state): set when the
// pad's 0x2000 button closed the menu, cleared by the close-button filter.
bool* debug_menu_release_flag();

// ---- Self-tests ----

// Runs the self-test a switch asks for: true with its result when one ran.
bool menu_selftest_run(int* result);
// A UI self-test is running (the pause menu keeps out of its way).
bool menu_selftest_active();
void menu_selftest_active_set(bool on);

// ---- Boot environment ----

// Sets and clears the session environment for the boot that follows
// (1 single player, 2 host, 3 joiner).
void session_env_reset(int action);

// ---- Sound engine: hal/sdat/snd_menu_entries.h ----
