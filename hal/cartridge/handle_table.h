// The game's handle table built at boot: one file id per asset path of the
// game's list, resolved with the game's open-by-path (hal/cartridge/load_file.h holds the
// table and its users).
#pragma once

#include "hosting/modules/module_data.h"
#include "hosting/types.h"

struct TickRecord;

inline constexpr u32 kOv0AssetPaths = 2058;
inline constexpr u32 kOv0BuildPriority = 31;

// Path `index` of a list (a host string), or null when the list has none there.
using AssetPathSource = const char*(u32 index);

// Builds the table from the game's list (ov0_asset_path).
void ov0_handle_table_build();
// The same from any list: with the current thread's priority raised to 31 and
// the build's tick record paused, allocates the 2058 zeroed entries from the
// default heap, stores the file id of every path that resolves and records the
// table's address and count. With no block from the heap there is no table.
void ov0_handle_table_build_from(AssetPathSource* path_of);

// ---- The game's words (in the console image) ----

// The tick record the build pauses, and the record's start-time field that is
// stamped when it resumes.
void* ov0_build_tick_record();
TickRecord* ov0_build_tick_record_start();
