// The synthetic module-data set: a made-up cartridge whose code modules show
// the telling cases of the module packs, fills, relinks and layout checks, and
// all 51 level overlays at their real image sizes with as many made-up fix-up
// pairs as the real lists have. The checked-in build tables under
// tests/data/module_data/build-tables are this set's tables; test_module_data is
// built from them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hosting/types.h"

struct ModRow {
    std::string part;
    std::string name;
    u64 size;
    std::string source;
    u64 source_offset;
};

struct ModPointer {
    int module;
    u32 address;
    u32 value;
    int target;
};

struct ModFixup {
    int module;
    u32 field;
    u32 target;
};

struct ModuleSet {
    std::vector<ModRow> layout;  // blob order
    std::map<std::string, std::vector<u8>> sources;
    std::vector<u8> blob;
    std::map<std::string, u64> part_offset;
    std::map<std::string, u64> sym_offset;  // blob offset of every symbol
    std::vector<ModPointer> pointers;
    std::vector<ModFixup> fixups;
    std::string manifest, recipe, pointers_text, fixups_text;
    // The state-table mount rows and the contested cross words over the set's
    // homes (rows of three kinds, one cross word with two copies).
    std::string state_mounts_text, cross_words_text;
};

// The blob and the four tables of a set whose layout (blob order), sources,
// pointers and fix-ups are made; pointer and fix-up texts are empty without rows.
void module_set_write_tables(ModuleSet& set);

const ModuleSet& module_set();
// The same set with its rows (blob order) changed before the tables are made.
ModuleSet module_set_edited(const std::function<void(std::vector<ModRow>& layout)>& edit);
// A small set whose pack symbols overlap on the cartridge, which no layout can
// keep at their cartridge distances: its layout checks must report them. The
// checked-in tables under tests/data/module_data/overlap-tables are its tables.
const ModuleSet& overlap_module_set();

// The blob bytes of one symbol.
std::vector<u8> module_set_bytes(const std::string& symbol);
