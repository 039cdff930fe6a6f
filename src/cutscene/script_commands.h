// The commands a cutscene script runs on a player (records of types 0-3) and
// on a cutscene object (types 18 and above): two tables of command records of
// the game's data, seated once at start-up with host thunks that count their
// calls, and the two dispatchers that copy their table on first use and run
// entry record[+6] with the parameters from record +7.
//
// Start: port_tarko_command_seat, from the start-up's static-initialiser
// stage (the dispatchers also run it before they copy, so a copy never keeps
// console addresses). Stop: the census lines at exit (VORNAX_TARKO_LOG).
// State: the dispatchers' copies (a band of the image), the call counters and
// the once flags (host). Game thread only.
//
// A record comes from the game data, which mods replace: a command index past
// its table or a record too short for its command's parameters is ignored,
// with one "[tarko]" line per script.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

inline constexpr u32 kPlayerScriptCommands = 14, kCastScriptCommands = 24;
// The record's command byte and its parameters.
inline constexpr u32 kScriptCommandByte = 6, kScriptCommandParams = 7;

// A command: (target, parameters at record +7, begin frame, end frame).
using ScriptCommand = s32(void* target, const u8* params, s16 begin, s16 end);

// One command of a table: the console address of its record (its name, as
// eight hex digits), the bytes of parameters it reads, and its body.
struct ScriptCommandRow {
    u32 record;
    const char* name;
    u32 param_bytes;
    ScriptCommand* body;
};
enum class ScriptTable { Player, Cast };
// The rows of a table, in command-index order (14 or 24 of them).
const ScriptCommandRow* script_command_rows(ScriptTable table);
u32 script_command_count(ScriptTable table);
// The counting thunk a record is seated with, and its call count.
ScriptCommand* script_command_thunk(ScriptTable table, u32 index);
u32 script_command_calls(ScriptTable table, u32 index);

// ---- What the seat reads of the game data (null when the game data lacks
// it; every binding holds the table's whole count) ----
// The table's command records in the game's image.
StateMemberFn* image_script_command_records(ScriptTable table);
// The cartridge's function word of each record of the table.
const u32* rom_script_command_functions(ScriptTable table);

// Checks every record of both tables against the cartridge's function word
// (a difference, or an adjustment that is not 0, stops the program with its
// "FATAL:" line), seats the counting thunks, registers the census exit lines
// and prints the VORNAX_TARKO_SEAT_REPORT lines. Once a process.
void port_tarko_command_seat();

// Runs a record's command on its target after the checks above; the
// dispatchers of the player and the cutscene object.
void run_script_command(ScriptTable table, void* target, const u8* record, s16 begin, s16 end);

// Tests only: the seat, the copies, the counters and the per-script reports
// back to their start.
void script_commands_reset_for_tests();
