// What the Stage uses of services beside it and above it that are not built
// yet, by the names their owners will give them: the game's tables in its
// static data, the Player's fields the level frame reads, the pause menu and
// the level dialogs, the sound library's player settings, the comms block and
// the 2D side's HUD graphics. Each body lives with its owner; until it is
// built, a stand-in in seams/ (seams/README.md names the file) does the least:
// no table, no player field set, no dialog open.
// Last, what the Stage itself gives the level path, the frame and the world
// render above it (they include this header).
#pragma once

#include "hosting/seats/stage_current.h"
#include "hosting/types.h"

struct Player;
struct dCc_c;
struct Fader;

// ---- The game's tables ----

// The Stage reads the game data's per-level tables (level headers, sequences,
// banks, music, module rows and overlays, extra modules, skybox files), the
// versus star layouts, the reset block and its sprite blocks under their keys
// (hosting/romdata/data_keys.tsv, areas "level" and "stage"). The twelve files
// of the fixed preload list are the level path's shared models
// (hal/level/level_services.h).

// ---- The Player's fields the level reads ----

// Whether the player's flight form is set.
bool player_flight_form(const Player* player);
// Whether the player is changing character, and whether it stands at its start
// position (the byte its start state sets).
bool player_is_changing_character(const Player* player);
bool player_at_start_position(const Player* player);
// The local player's state allows the pause.
bool Player_CanPauseNow();
// The player's level-mode gate (single play's cap-icon release).
bool player_level_mode_gate(const Player* player);
// The separation of a player from a hit cylinder it pushed into.
void Player_SeparateOnNodeById(u32 unique_id, dCc_c* cylinder);

// ---- The pause menu and the level dialogs ----

void Pause_Open();
void Pause_Step();
void Pause_Close();
void Pause_DrawSprites();
void Pause_StopMusicForMatchEnd();
void StarSaveDialog_Step();
void StarSaveDialog_DrawStar();
void ExitDialog_Open();
void ExitDialog_Step();
void MsgWindow_Open(u32 message);
void MsgWindow_Step();

// ---- Frame services of the game not built yet ----

// The touch camera buttons and whether player n's touch lies on a camera
// button.
void touch_camera_buttons();
u8 player_camera_touch(int player);
// The bottom screen's layer configuration for the current game mode.
void UpdateBottomScreenMode();
// The level stopwatch: running, stop, its value.
bool level_stopwatch_running();
u16 level_stopwatch_stop();
// The end-of-match guard's LCD and capture steps.
bool lcd_power_on_try();
void vblank_wait();
bool sound_capture_active();
void sound_capture_stop();
u8& comms_state_byte();
// The two temporary actor tables' actors destroyed.
void ClearTemporaryActors();
// The minimap's new-star popup and the cap icons' own pieces.
struct CapIcon;
void dCapIcon_c_Unlink(CapIcon* icon);
bool cap_icon_actor_gone(const CapIcon* icon);
bool cap_icon_on_minimap(const CapIcon* icon);

// ---- The camera, the level's objects and the 3D engine ----

// The fog record of level 5's special fog object when the current area is its
// own, null otherwise.
const struct FogRecord* level_special_fog_record(s8 current_area);

// ---- Sound, comms and 2D ----

namespace Sound {
// One of the sound library's player settings.
void SetPlayerSetting(u32 player, u32 value);
}  // namespace Sound
// The comms block's first word (the shared seed of a multiplayer game), its
// status halfword and its ready byte.
u32 GetCommsWord();
u16& comms_status_halfword();
u8& comms_ready_byte();

// ---- The Stage, as the level path, the frame and the world render reach it ----

// The current Stage, or null (stage_current, hosting/seats/stage_current.h); the
// Stage's level-boot dispatch (slot 0, or the game's creation step); the
// Stage's own model set-up of a boot.
void* stage_seat_build();
void stage_model_setup(void* stage);
// The Stage's display set-up of a boot: the video banks, the display modes and
// the texture memory's windows, before the boot's first model uploads its
// textures.
void stage_display_setup();
// Whether `record` is the level header the Stage took and accepted (its area
// table and the pointers the Stage reads lie inside the level's data).
bool stage_level_accepted(const void* record);
// What the Stage release rebuilds: the per-area words, texture transformers,
// the level model, the particle level object and the skybox.
void stage_level_release(void* stage, void* level_record);
// The Stage's process state and destroy flag as the crossing reads them.
bool stage_marked_for_destruction(void* stage);
// The current level record pointer.
void current_level_record_set(void* record);
// The defeated-object table: three level parts of 16 words; the red-coin word.
u32* defeated_object_table();
u32& red_coin_word();
// The graphics-reset arm of the game's frame (phase 2).
void gx_reset_arm();
// Set while the star-select interlude runs.
bool starsel_interlude_running();
// What the area-table probe reads of the Stage's area table and of the level's
// marker and view-object words.
struct AreaTableView {
    static constexpr int kAreas = 8;
    const void* table = nullptr;  // the Stage's area table
    struct Area {
        const void* animation = nullptr;
        u32 flag = 0;
        const void* change_list = nullptr;
    } areas[kAreas];
    // The three marker arrays and their word counts.
    const u32* markers[3] = {};
    int marker_words[3] = {};
    const void* view_object = nullptr;
    u8 view_byte = 0;
};
// False (and the view left empty) when there is no Stage.
bool area_table_view(AreaTableView* out);
// Builds the Stage (its host table and collision mesh); null when it fails.
void* stage_build();
void* stage_collision_mesh(void* stage);

// ---- What the Stage calls of the level boot above it ----

// The level boot itself, which the Stage's slot 0 runs with the stored
// arguments before the game's Stage::InitResources; returns the level record.
void* level_boot(void* collider, int spawn);
// The level record the last level boot returned.
void* level_boot_result();
// Unloads and loads one of the game's archive slots.
void archive_slot_unload(int slot);
void archive_slot_load(int slot);

// ---- What the Stage's boot, cleanup, behaviour and render call above it ----

// The language archives, the 3D engine's default state and its enable, and the
// release of the scene's file list.
void LoadLanguageArchives();
void G3_InitDefaultState(int clear_alpha);
void GX_Enable3D();
void ReleaseSceneFileList();
// The twelve shared models of the game data's table: load one (true when it
// holds data), its handle, and release one (hal/level/shared_models.cpp).
inline constexpr int kSharedModels = 12;
bool shared_model_load(int index);
unsigned shared_model_handle(int index);
void shared_model_release(int index);
// Clears the camera pointer and the 16 player pointers the entrance loader set
// (src/level/level_tables_clear.cpp).
void level_player_words_clear();
// Zeroes the per-level counters (the defeated-object table, the red-coin word,
// each player's coins, silver stars and red coins) and sets the level's model
// scale word to 4096: the bring-up's reset (src/stage/level_counters.cpp).
void level_counters_reset();
// Clears the entrance table, the spawn tables, the path table, the loaders'
// counters and object lists, the area markers and the view-object words.
void level_tables_clear();
// Clears the two 1024-byte spawn tables of the diagnostics.
void spawn_tables_clear();
// Arms the versus countdown (counts of frames each) or clears it.
void vs_countdown_arm(int counts, int frames);
// The host's publication of the frame's controller records: the camera
// shoulder word into the local player's keys, the records' copies for the
// Player states, and the left stick as an analog walk.
void analog_walk_publish();
// ShadowModel::RenderAll: the shadow volumes of every registered shadow model.
void shadow_models_render_all();
