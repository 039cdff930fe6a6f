// A synthetic sound archive (SDAT) for the sound tests: a builder of the SDAT
// container and of the sequence, sequence-archive, bank, wave-archive and wave
// files it holds, and one standard archive built with it.
#pragma once

#include <string>
#include <vector>

#include "hosting/types.h"

using Bytes = std::vector<u8>;

void sdat_put16(Bytes& b, std::size_t at, u32 v);
void sdat_put32(Bytes& b, std::size_t at, u32 v);

class SdatBuilder {
public:
    // A file of the FILE block; its FAT id.
    u32 add_file(const Bytes& bytes);
    void set_file(u32 id, const Bytes& bytes) { files_.at(id) = bytes; }
    // A record of INFO list `list` at `index` (lists may be sparse: missing
    // indices below the highest have offset 0).
    void set_record(u32 list, u32 index, const Bytes& record);
    // The whole SDAT; its header (and block table) takes `header_bytes`.
    Bytes build(u32 header_bytes = 0x40) const;

private:
    std::vector<Bytes> files_;
    std::vector<std::vector<Bytes>> lists_ = std::vector<std::vector<Bytes>>(8);
};

struct SsarEntry {
    u32 offset;
    u16 bank;
    u8 volume, channel_priority, player_priority, group;
};
Bytes make_ssar(const std::vector<SsarEntry>& entries, const Bytes& data);
Bytes make_sseq(const Bytes& data);

struct NoteRegionSpec {
    u16 wave, wave_arc;
    u8 root_key, attack, decay, sustain, release, pan;
};
struct InstrumentSpec {
    u8 type;  // 0 none, 1..5 direct, 16 key range, 17 key split
    std::vector<NoteRegionSpec> regions;
    u8 low = 0, high = 0;     // key range
    std::vector<u8> splits;   // key split: up to 8 upper keys
};
Bytes make_sbnk(const std::vector<InstrumentSpec>& instruments);

Bytes make_swav(u8 format, bool loop, u16 rate, u16 loop_start_words, u32 loop_length_words, const Bytes& data);
Bytes make_swar(const std::vector<Bytes>& waves);

// INFO records.
Bytes seq_record(u32 file, u16 bank, u8 volume, u8 channel_priority, u8 player_priority, u8 group);
Bytes file_record(u32 file);  // sequence archive, wave archive
Bytes bank_record(u32 file, u16 a0, u16 a1, u16 a2, u16 a3);
Bytes player_record(u8 count);
struct GroupItem {
    u8 type, flags;
    u32 index;
};
Bytes group_record(const std::vector<GroupItem>& items);

// The standard archive:
//  file 0  SSAR effects: entries {0: bank 0, volume 100, channel priority 64,
//          player priority 50, group 0}, {1: bank 0, volume 127, channel
//          priority 70, player priority 60, group 1}, {2: bank 1, volume 90,
//          channel priority 40, player priority 40, group 2}; data of 12 bytes
//  file 1  SBNK bank 0: program 0 direct (wave 0), 1 key range 60..62 (waves
//          0, 1, 2), 2 key split at 40/60/80 (waves 2, 1, 0), 3 none
//  file 2  SWAR wave archive 0: PCM8 (rate 0), PCM16 looped from word 1, ADPCM
//          looped from word 1
//  file 3  SSEQ sequence 0 (bank 0, channel priority 33)
//  file 4  SSAR music: entry {0: bank 0, volume 127, channel priority 80,
//          player priority 100, group 3}
//  file 5  SBNK bank 1 (its wave archive 1 has no record)
// Sequence archives: 0 and 3 -> file 0, 59 -> file 4 (the list counts 60).
// Groups: 0 = {seq 0 flags 7, seqarc 0, bank 0 flags 6, wavearc 0, type 9};
// player records: group 0 limit 2, groups 1..3 limit 1.
struct SyntheticSdat {
    Bytes bytes;
    static constexpr u32 kEffects = 0, kBank0 = 1, kWaves = 2, kSeq = 3, kMusic = 4, kBank1 = 5;
};
const SyntheticSdat& synthetic_sdat();
// The same archive whose effects and music rest 16383 ticks (minutes of
// play) before their end, for cases that follow a sound over many frames.
const SyntheticSdat& lasting_sdat();
// The builder of the standard archive (or the lasting one), for cases that
// change it.
SdatBuilder standard_sdat_builder(bool lasting = false);
// Writes bytes to a file; false when it cannot.
bool write_bytes(const std::string& path, const Bytes& bytes);
