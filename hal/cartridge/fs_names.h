// File names of the cartridge file system: the name table (FNT) walk used for
// the shared archives on the host side, and the game's name-table commands
// (seek directory, read directory entry, find path, get path).
#pragma once

#include <cstddef>

#include "hal/cartridge/fs_requests.h"

// Recursive search of a name table for a slash-joined path (no leading slash,
// compared exactly). Returns the path's file id, or -1.
int fnt_walk_find(const u8* table, std::size_t table_size, u32 directory, char* path, std::size_t used,
                  std::size_t capacity, const char* wanted, int depth);

// Compares n characters ignoring ASCII case (lower case folded to upper case);
// 0 when equal.
int fs_name_compare(const char* a, const char* b, u32 n);

s32 rom_cmd_seek_dir(FsFile* request);
s32 rom_cmd_read_dir(FsFile* request);
s32 rom_cmd_find_path(FsFile* request);
s32 rom_cmd_get_path(FsFile* request);
