// The game's sound archive as its sound library keeps it: the current archive
// record (its INFO and FAT copies), the residency word of every file, the file
// loaders that put files into the sound heap and mark them resident, the
// wave-archive links of the banks and the group loader. This system seats every
// file as resident at start-up (sdat_seat_residency), so the loaders find each
// file present and return it without reading. Records in the console image.
//
// Every offset, count and index read from the INFO and FAT copies is checked
// against the copy's size (from the record's header copy) before use.
#pragma once

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_heap.h"
#include "hosting/types.h"

// Clears the record's INFO, FAT and symbol pointers, opens the path through
// the console file system (the file stays open in the record), reads the
// SDAT's 48-byte header into the record and, with a heap, loads its blocks
// (SndArc_LoadBlocks); the record becomes the current archive whatever the
// open and the reads gave (a failure says so in one line).
void SndArc_Init(SdatArchive* record, const char* path, SndHeap* heap, int with_symbols);
// The INFO and FAT blocks (and with the flag the symbol block, when the header
// gives it a size) into named blocks of the heap, owned by the record, whose
// release clears the record's pointer. 0 (with one line) when a block lies
// outside the file, the heap has no room or a read comes up short; a block
// not read is let go by the record.
int SndArc_LoadBlocks(SdatArchive* record, SndHeap* heap, int with_symbols);

// The current archive; setting it returns the previous one.
SdatArchive* SndArc_GetCurrent();
SdatArchive* SndArc_SetCurrent(SdatArchive* archive);

// INFO records of the current archive (null when missing, out of range or 0).
const u8* SndArc_GetSeqInfo(s32 index);      // u32 file id, u16 bank, volume, priorities, group
const u8* SndArc_GetSeqArcInfo(s32 index);   // u32 file id
const u8* SndArc_GetBankInfo(s32 index);     // u32 file id, four u16 wave-archive numbers
const u8* SndArc_GetWaveArcInfo(s32 index);  // u32 file id
const u8* SndArc_GetPlayerInfo(s32 index);   // u8 sequence count, u16 channels, u32 heap size
const u8* SndArc_GetGroupInfo(s32 index);    // u32 item count, then 8-byte items

// The resident address of a file (null when the id is not below the count or
// the file is not resident) and its size.
u8* SndArc_GetFileAddress(u32 file_id);
u32 SndArc_GetFileSize(u32 file_id);
// Records the address as the resident copy of the file (null: not resident).
// A number not below the FAT's entry count is ignored.
void SndArc_SetFileAddress(u32 file_id, const void* address);

// One entry of a sequence archive.
struct SndSeqArcEntry {
    u32 offset;
    u16 bank;
    u8 volume;
    u8 channel_priority;
    u8 player_priority;
    u8 group;
};
// The entry's fields from the bank number on, or null when the sequence
// archive is not resident or the entry is missing.
const u8* SndArc_GetSeqEntry(s32 archive, s32 index);
// The whole entry, read from the fields SndArc_GetSeqEntry points at.
SndSeqArcEntry snd_seq_entry_read(const u8* fields);
// The resident sequence archive `archive`, with its size; null when not.
u8* snd_seq_archive_data(s32 archive, u32* size);

namespace SndArc {
void* LoadFile(u32 file_id, SndReleaseFn* release, SndHeap* heap);
void* LoadSeqFile(u32 file_id, SndHeap* heap);
void* LoadBankFile(u32 file_id, SndHeap* heap);
void* LoadWaveArcFile(u32 file_id, SndHeap* heap);
// Links bank slot 0..3 to a wave archive (both checked as such).
void LinkWaveArc(u8* bank, u32 slot, u8* swar);
u32 LoadSeq(s32 index, u32 flags, SndHeap* heap);
u32 LoadBank(s32 index, u32 flags, SndHeap* heap);
u32 LoadWaveArc(s32 index, SndHeap* heap);
u32 LoadSeqArc(s32 index, SndHeap* heap);
u32 LoadGroup(s32 index, SndHeap* heap);
}  // namespace SndArc

// Whether the resident file is a bank or a wave archive whose header can be
// linked (its magic and its size).
bool snd_arc_is_bank(const u8* data, u32 size);
bool snd_arc_is_wave_archive(const u8* data, u32 size);

// Load flags of sequences and banks.
inline constexpr u32 kSndLoadFlagSeq = 1;
inline constexpr u32 kSndLoadFlagBank = 2;
inline constexpr u32 kSndLoadFlagWaveArcs = 4;
