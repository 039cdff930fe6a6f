// What the cutscene scripts use of services beside them: where a script lies
// in the game data, the players' and
// cutscene objects' command handlers, the camera's script commands, the shared
// 2D display byte and the sound-effect setters' word. Their owners provide the
// bodies; until then the stand-ins in seams/ do. The skip input is the
// runner's own (tarko_skip_input.cpp), declared here so that tests can stand
// in for it.
#pragma once

#include "hosting/types.h"
#include "src/game_services.h"

// The readable bytes of the game data around a pointer (game_data_span):
// scripts and object tables are walked only inside the span that holds them.
#include "hosting/romdata/game_data.h"

// The script at the fixed place of the game data that StartFixedTarkoScript
// starts (null when the game data has none).
const void* fixed_tarko_script();
// The stage state the EndResetsStage script changed, put back.
void tarko_reset_stage_after_script();

// The script-command handlers: a player's (Part of the player), a cutscene
// object's, and entry `entry` of the camera's 39-entry table with the
// arguments after it. `record` is the whole record (length byte first).
void Player_RunScriptCommand(void* player, const u8* record, s16 start, s16 end);
void CutsceneObject_RunScriptCommand(void* object, const u8* record, s16 start, s16 end);
void Camera_RunScriptCommand(void* camera, u8 entry, const u8* args, s16 start, s16 end);

// The skip input: the local player's buttons pressed this frame, or both touch
// bytes of its input record set.
bool tarko_skip_input();
// The shared 2D display byte (the ambient sound points' mute word, which record
// 17 clears, is theirs: src/actors/castle/castle_scenery.h).
u8& shared_2d_display_byte();
// The stage's play-mode byte (as the actor base reads it; the player count,
// game_player_count, is in src/game_services.h).
u8 game_play_mode();

// The message system's opener (the text boxes).
namespace Message {
void Open(u16 id);
}  // namespace Message

// The sound library's sequence start (the game's sound entry points).
namespace Sound {
void StartSequence(s32 id);
}  // namespace Sound
