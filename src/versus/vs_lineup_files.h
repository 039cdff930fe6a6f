// The lineup's cartridge files and the tables the lineup dispatches through:
// the file references the overlay's static initialiser creates (one per file
// below), and the seated runner state, watcher and surface member tables.
//
// Start: the row's once-only seat part (vs_lineup_seat_once) builds the references and binds the tables.
// Stop: the references are released by the lineup's CleanupResources. State:
// the references are an image band; the bound tables are host statics.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

struct SharedFilePtr;

inline constexpr u16 kVsStageFile = 0x9C05;
inline constexpr u16 kVsMarkerFile = 0x8417, kVsMarkerAnimFile = 0x8416;
inline constexpr u16 kVsRunnerBodyFile = 0x80C4, kVsRunnerSecondFile = 0x80C2, kVsRunnerSecondAnimFile = 0x8043;
inline constexpr u16 kVsRunnerTexAnimFile = 0x804F, kVsResultsTexAnimFile = 0x804E;
inline constexpr u16 kVsJumpInFile = 0x8050, kVsWalkFile = 0x8051, kVsRunFile = 0x8048, kVsTakeOffFile = 0x8078;
inline constexpr u16 kVsLandingFile = 0x841A, kVsWaveFile = 0x8419, kVsWinnerFile = 0x8426;
inline constexpr u16 kVsIdleFiles[4] = {0x841E, 0x8420, 0x8422, 0x8424};
inline constexpr int kVsLoserPoses = 3;
inline constexpr u16 kVsLoserFiles[kVsLoserPoses] = {0x841B, 0x841C, 0x841D};
inline constexpr u16 kVsSurfaceFile = 0x8418;

// The reference of one of the files above (null for any other id), and its
// loaded data (null when it was not loaded or was refused).
SharedFilePtr* vs_lineup_file(u32 id);
void* vs_lineup_file_data(u32 id);
// Builds the references (the static initialiser's part); idempotent.
void vs_lineup_files_construct();
// Loads the results' set or the lobby's, with the shared cylinder shadow the
// runners' shadows take; releases every reference and the shadow.
void vs_lineup_files_load(bool results);
void vs_lineup_files_release();

// The bound tables (null until the row's once-only seat part ran).
const StateMemberFn* vs_runner_state_rows();
const StateMemberFn* vs_runner_watcher_rows();
StateMemberFn* vs_surface_method_rows();
