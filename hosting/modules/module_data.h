// hosting/modules: the code modules' data in .qvstate and the level overlays:
// the layout-check comparison, the fix-up loop, the relinks and the generated
// module routines of the build tables, and overlay 0's path list for the
// handle table's builder (ov0_asset_path).
// Calls only the rest of hosting.
//
// The code modules' data in the console memory image (.qvstate).
//
// Every row of a module part of romdata.bin (ovNNN_syms, or ov002 for the common
// module) has a home: a global of .qvstate with the row's size and cartridge byte
// layout. A module's pack symbols lie in its module pack, each at the pack base
// plus its cartridge distance, with zero fillers in the holes; gap symbols and the
// common module's rows are globals of their own. The build generates, per module
// (from the build tables, cmake/BuildTables.cmake):
//   fill_ovNNN(part)  one copy per row from the part into the row's home;
//   check_ovNNN()     one "PACK BROKEN" line per pack symbol whose distance from
//                     the pack base differs from the cartridge's (modules whose
//                     pack has two symbols or more, and every member module of
//                     tools/tablegen/game/members.tsv but overlay 0, whose check
//                     may compare nothing);
//   relink_ovNNN()    one 32-bit store of a host address per pointer word of the
//                     module's rows that points into the module's own rows
//                     (modules with a check, the common module, modules with
//                     such words, and every member module, even with no store);
// and relink_cross_module(), the words that point into another module's data.
// The homes are declared by name for game code in the set's generated header
// (generated/build-tables/<set>/module_symbols.h, or module_symbols.h for the
// program's own set).
#pragma once

#include <cstddef>

#include "hosting/types.h"

// The game's asset path `index` (0-2057): word `index` of overlay 0's relinked
// path-pointer table (overlay0_paths.cpp), or null when this
// build carries no such path or the word is not a path of the path-name block.
const char* ov0_asset_path(u32 index);

// One row of a module part with its home.
struct ModuleDataRow {
    const char* name;  // as the manifest gives it
    u8* home;
    u32 part_offset;
    u32 size;
    u32 address;  // cartridge address
    bool gap;     // a gap symbol (port_ovNNN_gap_hhhhhhhh)
};

// One code module of this build's tables.
struct ModuleData {
    int module;
    const char* name;  // "ovNNN"
    const char* part;  // "ovNNN_syms", or "ov002"
    const ModuleDataRow* rows;  // in part order
    u32 row_count;
    void (*fill)(const u8* part);
    void (*check)();   // null when the module has none
    void (*relink)();  // null when the module has none
    u8* pack_base;     // null when the module has no pack
    u32 pack_size;     // from the pack base to the end of its last symbol
};

// The generator writes the rows, the comparisons and the stores below in
// assembler, field by field: their layouts are fixed.
static_assert(sizeof(ModuleDataRow) == 32 && offsetof(ModuleDataRow, home) == 8 &&
              offsetof(ModuleDataRow, part_offset) == 16 && offsetof(ModuleDataRow, size) == 20 &&
              offsetof(ModuleDataRow, address) == 24 && offsetof(ModuleDataRow, gap) == 28);

// One comparison of a layout check: `symbol` must lie `expected` bytes above
// the pack base, else `message` is printed (pack_check_distance).
struct ModulePackCompare {
    const u8* symbol;
    const char* message;
    s32 expected;
    u32 zero;
};
static_assert(sizeof(ModulePackCompare) == 24 && offsetof(ModulePackCompare, expected) == 16);

// One store of a relink: the low 32 bits of `value` (a home's host address,
// fixed when the program is linked) into the word at `at`.
struct ModuleRelinkStore {
    u8* at;
    const u8* value;
};
static_assert(sizeof(ModuleRelinkStore) == 16);

// The walks the generated routines are made of: a fill copies every row from
// the part into its home, a check makes every comparison, a relink every store.
void module_fill_rows(const ModuleDataRow* rows, u32 count, const u8* part);
void module_pack_check(const u8* base, const ModulePackCompare* compares, u32 count);
void module_relink_stores(const ModuleRelinkStore* stores, u32 count);

struct ModuleDataSet {
    const ModuleData* modules;  // in module order
    u32 count;
};
// The modules of this build's tables (none without them).
ModuleDataSet module_data();
// The home of a module's symbol by its manifest name; null when this build's
// tables hold no such symbol.
u8* module_symbol_home(int module, const char* name);
// The home of the `length` bytes at a cartridge address of a module's data;
// null when no one symbol of this build's tables holds them whole.
u8* module_address_home(int module, u32 address, u32 length);
// A module's layout check (its "PACK BROKEN" lines, then on) and then its
// relink, each when the module has one; nothing for a module without data.
void module_check_and_relink(int module);
// Overlay 1's preparation, which the HUD's seat runs: the fill is the
// applier's (every module part is filled at start-up); its check and relink.
void Ov001_FillAndRelink();

// One comparison of a layout check: prints `message` (a format with one %d, the
// measured distance) to standard error when `symbol` does not lie `expected`
// bytes above `base`.
void pack_check_distance(const void* symbol, const void* base, s32 expected, const char* message);

// Overlay 0's path-pointer table (one 32-bit word per handle, a host pointer
// into the path-name block once relink_ov000 has run) and the block itself, as
// this build's tables have them; all null without them. `block_console` is the
// block's cartridge address.
struct Ov0PathTable {
    const u8* table;
    u32 table_bytes;
    const u8* block;
    u32 block_bytes;
    u32 block_console;
};
Ov0PathTable ov0_path_table();
// Overlay 0's relink: every word of the path-pointer table to the host address
// of its path. Run once, by the boot step, right before the handle table is built.
void relink_ov000();

// The common module's relink, run once by start-up.
void relink_ov002();
// The words of module data and level-overlay images that point into another
// module's data, run once by start-up right after relink_ov002.
void relink_cross_module();
