// The minigames' five-entry record lists: one list of five 32-bit results
// (entry 0 the best) for each of the 36 record indices, kept in the shared
// record of the save data (data_0209caf4) and reached only through its
// accessor, so the save code writes exactly what the games ranked. Beside
// them the records-changed byte, which the minigame menu reads to know that
// the lists want saving. Game thread only.
#pragma once

#include "hosting/types.h"

inline constexpr int kMgRecordIndices = 36;
inline constexpr int kMgRecordEntries = 5;

// Score types of the launch row: 1, 2 and 4 counts with a unit sprite, 3 a
// plain number, 5 a time in frames where a lower nonzero value is better.
inline constexpr u32 kMgScoreTime = 5;

// Where a value ranks among five records: for counts the first entry below
// it, for times (a value above 0 read as signed) the first entry above it;
// -1 when it beats none. A time record of 0 is never displaced.
int mg_record_rank(const u32* records, u32 value, u32 score_type);
// Moves entries rank..3 one place down (entry 4 is lost) and writes value at
// rank; nothing for a rank outside 0..4. True when an entry changed.
bool mg_record_insert(u32* records, int rank, u32 value);

// The list of a record index in the save data's table; null for an index past
// the table, with one line naming the scene and the index (once per cause).
u32* mg_record_list(u32 index, int scene_id);
// The records-changed byte: the minigame menu's save-pending byte (the
// console image, so a savestate carries it).
u8& mg_records_changed();
