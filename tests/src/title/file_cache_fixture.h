// The title engine's file cache over a synthetic slot table: slot s names file
// id 0x200 + s, and the test program's loader hands out a copy (in the default
// heap, noted with its size) of the bytes the test put for that id, counting
// loads and what the unloader was given.
#pragma once

#include <map>
#include <vector>

#include "hosting/types.h"
#include "src/title/resources.h"

namespace file_cache_fixture {

inline constexpr u16 file_id(u32 slot) { return static_cast<u16>(0x200 + slot); }

struct Files {
    std::map<u32, std::vector<u8>> by_id;
    std::vector<void*> loaded;
    std::vector<void*> unloaded;
};
Files& files();
// Binds the game data's slot table to the 46 entries at `ids` (null: takes
// it away, so the game data holds none).
void set_slot_ids(const u16* ids);

// Empties the files, installs the synthetic slot table and starts the cache
// with the loader and unloader below.
void install();
void put(u32 slot, std::vector<u8> bytes);
void* loader(u32 file_id);
void unloader(void* block);

}  // namespace file_cache_fixture
