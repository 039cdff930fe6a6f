// A game file the game cannot use as it stands (too short to be one, cut off
// in the middle of a read, its packed data broken off): the file is the
// player's own extraction or a mod's replacement, so the run ends with one
// line that names the file and what is wrong, and exit code 2. The exit runs
// the exit handlers, so a save write held back in memory still reaches the
// disk; no crash report is written for it.
#pragma once

#include <cstddef>

#include "hosting/types.h"

// Writes "<path> (file id 0x...)" for the file: the path under the extracted
// files for a cartridge file, "member N of <archive>" for an archive's member,
// the bare id when the catalogue does not name it.
void game_file_name(u32 file_id, char* out, std::size_t size);
// The line "[cardfs] the game file <name> <problem>; ..." and the end of the
// run with code 2. `problem` says what is wrong ("is 6 bytes long, ...").
[[noreturn]] void game_file_refuse(u32 file_id, const char* problem);
// The same end for the extraction's catalogue of the game files (a table
// under build/assets of the player's folder, at `path`) that the run cannot
// use: the line "[cardfs] fs catalog <problem>: <path>; ..." and code 2.
// Names no file by id, so it never reads the catalogue itself.
[[noreturn]] void game_catalogue_refuse(const char* problem, const char* path);
