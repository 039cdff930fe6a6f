// The readers of cartridge files that the served-file modifications share: a
// catalog path by its ending, a catalog file by id or path, any file with its
// "LZ77" wrapping undone, and one member of an archive under the extracted
// folder. Everything read is outside input: sizes are held to fixed ceilings
// before anything is allocated and every offset is checked against the file.
// A reader that cannot read returns false and says nothing: the mod that asked
// treats the file as absent and says so in its own line.
#pragma once

#include <cstddef>

#include "hal/cartridge/fs_catalogue.h"
#include "hosting/types.h"

// The largest file a reader reads whole (an archive of the cartridge is well below).
inline constexpr std::size_t kAssetFileMaxBytes = std::size_t(64) << 20;

// The first catalog id 0..4,095 whose path ends with `path`, else the archive
// member id of that name; 0 when neither exists.
u32 catalog_id_by_suffix(const char* path);
// The same lookup with an answer of its own for "neither": catalog id 0 is a
// file of the cartridge too, and the modifications must be able to name it.
inline constexpr u32 kNoCatalogFile = 0xFFFFFFFFu;
u32 catalog_find(const char* path);
// The bytes of a catalog file (ids below 4,096) or of an archive member (from 0x8000).
bool asset_read_by_id(u32 id, FileBytes& out);
// The first catalog file whose path ends with `path`, else the archive member of that name.
bool asset_read_by_path(const char* path, FileBytes& out);
// A whole file; one longer than 8 bytes that begins "LZ77" is unpacked.
bool asset_read_file(const char* path, FileBytes& out);
// Undoes the "LZ77" wrapping of bytes in memory (others are copied).
bool asset_unwrap(const u8* data, std::size_t size, FileBytes& out);
// Member `index` of the archive at `archive_path` under the extracted folder, unwrapped.
bool narc_read_member(const char* archive_path, u32 index, FileBytes& out);
// The same member taken from archive bytes in memory.
bool narc_member_unwrap(const u8* archive, std::size_t size, u32 index, FileBytes& out);
