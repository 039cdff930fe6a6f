// What the Stage uses of services beside it and above it that are not built
// yet, by the names their owners will give them: the game's tables in its
// static data, the Player's fields the level frame reads, the pause menu and
// the level dialogs, the sound library's player settings, the comms block and
// the 2D side's HUD graphics. Each body lives with its owner; until it is
// built, a stand-in in seams/ (seams/README.md names the file) does the least:
// no table, no player field set, no dialog open.
#pragma once

#include "hosting/types.h"

struct Player;
struct dCc_c;
struct Fader;

// ---- The game's tables (its static data, filled from the build tables) ----

// The 52-entry per-level table of level headers (LVL_Overlay words); null
// without game data. Writable: the boot probe puts the host's mount into it.
u32* game_level_header_table();
// Column 0 of the per-level sequence, bank and music tables (52 entries each,
// the music signed); null without game data.
const s16* game_level_sequence_table();
const s16* game_level_bank_table();
const s16* game_level_music_table();
// The seven-byte module row of each level (52 rows) and the 7 x 7 module table
// (row = choice - 1, column = group); the two shared module records and the
// arena module record. Null without game data.
const u8* game_level_module_rows();
const void* game_level_module(int choice, int group);
const void* game_shared_level_module(int n);
const void* game_arena_level_module();
// The extra module of a level (-1: none) and that module's record.
int game_level_extra_module(int level);
const void* game_level_extra_module_record(int module);
// The skybox file table: the file id of each skybox id and the table's entry
// count.
const u16* game_skybox_file_table(u32* count);
// The twelve files of the fixed preload list are the level path's shared
// models (hal/level/level_services.h).
// The six-row table of 12-byte versus star layouts; null without game data.
const u8* game_vs_star_layout_table();
// The game's wipe/reset block (its word 0 is the address of a table whose
// first entry answers whether the frame resets), null when the image has none.
const u32* game_reset_block();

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

// The entry-event script's step, the touch camera buttons (the host's input
// step owns them) and the players' input step of the frame.
void EventScript_Step();
void touch_camera_buttons();
void players_input_step();
// The versus HUD pieces of the Stage's draw and the bottom screen's mode.
void stage_vs_countdown_sprites(int step, int frames);
void stage_vs_state_sprite(u32 state);
void UpdateBottomScreenMode();
// The coin, the multiplication sign and a number on engine A.
void stage_coin_sprites(int y);
void DrawNumber(u32 value, s32 x, s32 y, bool engine_b, u32 palette);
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
// The HUD's background graphics of the level.
void LoadHudBgGraphics();
// The minimap's new-star popup and the cap icons' own pieces.
struct CapIcon;
void dCapIcon_c_Unlink(CapIcon* icon);
bool cap_icon_actor_gone(const CapIcon* icon);
bool cap_icon_on_minimap(const CapIcon* icon);

// ---- Sound, comms and 2D ----

namespace Sound {
// One of the sound library's player settings.
void SetPlayerSetting(u32 player, u32 value);
// Pauses a music sequence group.
void PauseSequenceGroup(u32 group);
}  // namespace Sound
// The comms block's first word (the shared seed of a multiplayer game), its
// status halfword and its ready byte.
u32 GetCommsWord();
u16& comms_status_halfword();
u8& comms_ready_byte();
