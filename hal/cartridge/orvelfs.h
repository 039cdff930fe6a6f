// The virtual cartridge that the game's file system reads: a sparse image of
// 32-bit cartridge offsets assembled, read by read, from the name and
// allocation tables, the ARM9 overlay table, the extracted files and the
// patched range of mod replacements (from 0x10000000 up); every other byte
// reads 0xFF. Also the cartridge-header mirror in the shared block.
#pragma once

#include <cstddef>

#include "hosting/types.h"

inline constexpr u32 VIRTUAL_ROM_PATCH_BASE = 0x10000000;

// The start-up step that main runs once: seeds the cartridge-header mirror, gives
// the shared archive slots their names from the game's data and runs the game's
// file-system initialisation over the virtual cartridge image.
void orvelfs_boot();

struct OrvelTables {
    bool loaded;
    u32 fnt_offset, fnt_size, fat_offset, fat_size, ovt9_offset, ovt9_size;
    u8* fnt;
    u8* fat;         // as read; never changed
    u8* ovt9;        // or none
    u8* served_fat;  // the FAT that patches rewrite
    u8* patched;     // the patched range
    std::size_t patched_used;
    std::size_t patched_capacity;
};

const OrvelTables& orvelfs_tables();
void orvelfs_tables_load();
void orvelfs_header_words(u32* fnt_offset, u32* fnt_size, u32* fat_offset, u32* fat_size);
void header_mirror_seed();
void fs_init_mirror_check();
void virtual_rom_read(u32 offset, u32 length, void* destination);
void virtual_rom_place(u32 file_id, const void* data, u32 size);
void orvelfs_probe();

// Forgets the tables, the index and every cached file (tests only).
void orvelfs_reset_for_tests();
