// The host's reader of the cartridge's sound archive (sound_data.sdat, an SDAT
// of sequences, sequence archives, banks and wave archives): the whole file in
// one buffer of its own, the lookups the sequencer and the mixer ask of it, the
// wave decoder with its cache, the decibel table, and the residency seat that
// makes every file of the archive resident for the game's own sound library.
//
// The archive is outside input (mods replace it): every offset, count and index
// read from it is checked against the file before use. A damaged archive is
// refused with one line and sound stays silent; a damaged record is refused
// with one line (once per cause) and the lookup fails.
//
// Start: sdat_open (from the sound start-up, or the front end). No stop: the
// buffer lives for the process. After a savestate load: sdat_clear_wave_cache
// and sdat_reseat_after_restore. State: host statics of sdat_archive.cpp and
// sdat_wave.cpp; the buffer is low memory, since the game's records hold its
// addresses in 32-bit words.
#pragma once

#include <cstddef>

#include "hal/cartridge/fs_requests.h"
#include "hosting/p32.h"
#include "hosting/types.h"

// The archive record: the game's own record layout, whose fields the game's
// code reads by offset. The host builds one over its buffer; the game keeps its
// own (snd_arc.h).
struct SdatArchive {
    u8 header[48];          // +0: the SDAT's first 48 bytes
    FsFile file;            // +48: the game's open archive file
    u32 reserved0[2];       // +116
    P32<u8> fat;            // +124: the FAT block
    P32<u8> file_block;     // +128: the FILE block (null when absent)
    P32<u8> info;           // +132: the INFO block
    u8 reserved1[120];
};
static_assert(sizeof(SdatArchive) == 256);
static_assert(offsetof(SdatArchive, fat) == 124);
static_assert(offsetof(SdatArchive, file_block) == 128);
static_assert(offsetof(SdatArchive, info) == 132);

// SDAT header words: the INFO and FAT blocks' offsets and sizes.
inline constexpr u32 kSdatHeaderInfoOffset = 24;
inline constexpr u32 kSdatHeaderInfoSize = 28;
inline constexpr u32 kSdatHeaderFatOffset = 32;
inline constexpr u32 kSdatHeaderFatSize = 36;

// INFO record lists.
enum SdatInfoList : u32 {
    kSdatListSeq = 0,
    kSdatListSeqArc = 1,
    kSdatListBank = 2,
    kSdatListWaveArc = 3,
    kSdatListPlayer = 4,
    kSdatListGroup = 5,
};

// One note region of an instrument, as the bank holds it.
struct SdatNoteRegion {
    u16 wave;        // index within the SWAR
    u16 wave_arc;    // wave-archive slot 0..3
    u8 root_key;
    u8 attack, decay, sustain, release;
    u8 pan;
};
static_assert(sizeof(SdatNoteRegion) == 10);

// One decoded wave: 16-bit samples owned by the cache.
struct SdatWave {
    const s16* samples;
    u32 count;
    bool loop;
    u32 loop_start;  // in samples
    u32 rate;        // Hz
};

// 1 when the archive is (already) open, 0 on failure.
int sdat_open();
// The buffer (null while closed), its size and the archive's file count.
u8* sdat_buffer();
u32 sdat_buffer_size();
u32 sdat_file_count();
const SdatArchive& sdat_archive_record();

// File id -> its data (null when the id is not below the count or the file
// does not lie inside the buffer) and its size (0 then).
u8* sdat_file_data(u32 file_id);
u32 sdat_file_size(u32 file_id);
// Address -> the id of the file that holds it, -1 when none.
s32 sdat_file_id_of(const void* address);
// Address -> the file that holds it (start and size); false when none.
bool sdat_file_span(const void* address, const u8** start, u32* size);
// INFO list (0..7) and index -> the record, null when out of range or 0.
const u8* sdat_info_entry(u32 list, u32 index);
// The number of records list n (0..7) counts.
u32 sdat_info_count(u32 list);

// The channel priority of the sequence that starts at `offset` of the sequence
// file at `sequence` (an SSEQ, or an SSAR's data); 64 when anything is missing.
int sdat_seq_priority(const u8* sequence, u32 offset);
// Links the bank's wave archives into its empty link slots; the number stored.
int sdat_bank_link_wavearcs(const u8* bank);
// 1 with the note region of (program, key) and the SWAR of its slot, else 0.
int sdat_find_region(const u8* bank, int program, int key, SdatNoteRegion* region, const u8** swar);
// 1 with wave `index` of the SWAR decoded, else 0.
int sdat_wave(const u8* swar, u32 index, SdatWave* out);
// The decoded wave of an SWAV header (cached), or null.
const SdatWave* sdat_swav_decode(const u8* header);
void sdat_clear_wave_cache();
// Tenths of a decibel of a value 0..127 (clamped).
int sdat_decibel(int value);

// Writes the buffer's file addresses into the game's current archive's FAT.
void sdat_seat_residency();
// After a savestate load: seats again (addresses differ between processes), or
// makes the host's record the game's current archive when nothing was seated.
void sdat_reseat_after_restore();

// Tests only: the reader as at process start (closed, nothing seated).
void sdat_reset_for_tests();
// Reports a damaged record once per cause: "[sdat] damaged <what> ...".
void sdat_report_damage(const char* what, u32 where);
