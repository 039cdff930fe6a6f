// The cutscene scripts: byte-coded lists of timed records run one frame at a
// time. Each frame every record whose frame window holds the script's frame
// counter drives a player, a cutscene object or the camera, plays music or a
// sound, opens a message, runs a fade, loads a level or chains to another
// script. The runner spawns the players and objects a script names on first
// use and destroys them when the script ends.
//
// Start: StartTarkoScript, a jump record, or the level boot's follow-up
// (StartFollowUpScript). Stop: EndTarkoScript once every record is over and no
// level is pending (also the stage's cleanup and the level teardown), or
// EndTarkoScriptNow on a soft reset. State: TarkoScriptState and the activity
// word, in image bands;
// the running script and follow-up words are host statics of their own unit
// (cutscene_running_word, cutscene_pending_word), which the level boot also
// clears and reads. Game thread only.
//
// Scripts come from the game data, which mods replace: each record is read
// only inside the data span that holds the script, a record shorter than its
// header or past the span stops the script with a "[tarko]" line, and one walk
// reads at most kTarkoMaxRecords records.
#pragma once

#include "hosting/types.h"

struct FaderColor;

inline constexpr u32 kTarkoActivityBit = 0x20000000;
inline constexpr u32 kTarkoMaxRecords = 4096;
inline constexpr u16 kProfilePlayer = 191, kProfileCutsceneObject = 352;

struct TarkoScriptState {
    u16 frame;
    u8 playerSpawnCount;
    u8 messageClose;
    u32 players[4];   // serial ids
    u32 objects[16];  // serial ids
};
TarkoScriptState& tarko_state();
// The running script and the follow-up script (a script to start when the next
// level has booted), as 32-bit addresses; 0 = none.
u32& cutscene_running_word();
u32& cutscene_pending_word();
// The cutscene fader kept for scripts.
FaderColor* tarko_fader();

bool StartTarkoScript(const void* script);
// Starts the one script that lies at a fixed place of the game data (the
// player's state that stands it at the centre and starts the scene calls it):
// 0 when a script already runs or the data has none, else 1.
s32 StartFixedTarkoScript();
void RunTarkoScript();
void EndTarkoScript();
void EndTarkoScriptNow();
bool StartFollowUpScript();
void ResetTarkoScriptActors();
void* FindTarkoScriptPlayer(int n);
void* SpawnTarkoScriptPlayer(int n);
void* FindTarkoScriptObject(u32 id);
void* SpawnTarkoScriptObject(u32 id);
// The ten table-28 records the image's pairs name, set to 0.
void ClearTable28Entries();

// The running script (null for none) and whether one runs.
void* cutscene_script_running();
bool cutscene_running();

// The scripts the runner knows by role, from the game data (null when it has
// none): each role's script is bound under a key of its own.
enum class TarkoScriptRole {
    Opening,            // the opening cutscene the level boot starts
    FollowUpEnding,     // as a follow-up: play mode 2, sequence 38, stars 1 of levels 7 and 8
    FollowUpTable28,    // as a follow-up: the table-28 records of the ten pairs cleared
    EndResetsStage,     // its end resets the stage state it changed
    EndRestoresTable28  // its end restores the ten table-28 defaults and the output option
};
const void* tarko_script_by_role(TarkoScriptRole role);

// The game's global activity word (bit 0x20000000 while a script runs), in an
// image band.
u32& game_activity_word();

// Tests only: no script, the state and the fader back to their start.
void tarko_reset_for_tests();
