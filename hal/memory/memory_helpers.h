// The game's memory fill and copy routines, with the census of copies aimed at
// the two 2D engines' first window register.
#pragma once

#include "hosting/entries/entries_services.h"
#include "hosting/types.h"

namespace Memory {
// Writes byte_count / 4 words of `value` (a remainder is ignored).
void Fill32(u32 value, void* destination, u32 byte_count);
// Copies byte_count bytes upwards: whole words when source, destination and
// count are multiples of 4, else bytes. Non-overlapping ranges move as one block;
// overlapping ones element by element upwards, as the game's code relies on.
void Copy(const void* source, void* destination, u32 byte_count);
// Reports the destination to the 2D register audit, then copies byte_count / 4
// words the same way.
void CopyWords(const void* source, void* destination, u32 byte_count);
// Copy16, the halfword copy, is declared with the C entries that call it
// (hosting/entries/entries_services.h).
// 4-aligned blocks of the game's default heap.
void* Alloc(u32 size);
void Free(void* block);
}  // namespace Memory

// The window-register copy census: copies aimed at 0x04000040 or 0x04001040,
// their bytes, the last first word, and how often the first word changed (the
// first copy counts as a change).
void copy_census_read(u64* copies, u64* bytes, u32* last_word, u64* changes);
