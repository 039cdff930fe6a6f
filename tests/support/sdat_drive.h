// Driving a sound archive through everything that reads it, for the damaged-
// archive test and the fuzz harnesses: the game's own copies of its INFO and FAT
// blocks (each followed by a poisoned guard), every question the sequencer and
// the mixer ask of the host's reader, and the game's side of the library over
// whichever archive record is current (lookups, group and file loads, sound
// starts, the consumer, a frame drain, the heap's release).
#pragma once

#include <cstdint>
#include <cstring>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "platform/low_arena.h"
#include "platform/sanitizers.h"

// What the drivers read goes here, so that no read is optimised away.
inline std::uint64_t& sdat_drive_sink() {
    static std::uint64_t sink = 0;
    return sink;
}

// The game's own copies of its INFO and FAT blocks, as its archive open makes
// them from the header's offsets and sizes, each followed by a poisoned guard.
struct SdatGameCopy {
    static constexpr u32 kLargestCopy = 1u << 20;
    static constexpr u32 kGuard = 4096;
    SdatArchive record = {};
    u8* blocks[2] = {};
    u32 sizes[2] = {};

    void make(const u8* file, std::size_t file_size) {
        std::memset(record.header, 0, sizeof record.header);
        std::memcpy(record.header, file, file_size < 48 ? file_size : 48);
        const u32 where[2] = {kSdatHeaderInfoOffset, kSdatHeaderFatOffset};
        const u32 sizes_at[2] = {kSdatHeaderInfoSize, kSdatHeaderFatSize};
        for (int i = 0; i < 2; ++i) {
            const u32 offset = sdat_rd32(record.header, where[i]);
            const u32 size = sdat_rd32(record.header, sizes_at[i]);
            if (size > kLargestCopy) continue;
            blocks[i] = static_cast<u8*>(low_alloc(size + kGuard, 16));
            sizes[i] = size;
            for (u32 k = 0; k < size; ++k) blocks[i][k] = u64(offset) + k < file_size ? file[offset + k] : 0;
#if VORNAX_ASAN
            ASAN_POISON_MEMORY_REGION(blocks[i] + size, kGuard);
#endif
        }
        record.info = blocks[0];
        record.fat = blocks[1];
    }
    void release() {
        for (int i = 0; i < 2; ++i) {
            if (!blocks[i]) continue;
#if VORNAX_ASAN
            ASAN_UNPOISON_MEMORY_REGION(blocks[i] + sizes[i], kGuard);
#endif
            low_free(blocks[i]);
            blocks[i] = nullptr;
        }
    }
};

inline void sdat_drive_touch(const u8* p, u32 bytes) {
    if (!p) return;
    for (u32 i = 0; i < bytes; ++i) sdat_drive_sink() += p[i];
}

// Every question the sequencer and the mixer ask of the host's reader.
inline void sdat_drive_reader() {
    std::uint64_t& sink = sdat_drive_sink();
    for (u32 list = 0; list < 9; ++list)
        for (u32 index = 0; index < 64; ++index) sdat_drive_touch(sdat_info_entry(list, index), 12);
    const u32 files = sdat_file_count() < 64 ? sdat_file_count() : 64;
    for (u32 id = 0; id < files + 2; ++id) {
        u8* data = sdat_file_data(id);
        const u32 size = sdat_file_size(id);
        if (!data) continue;
        sink += static_cast<u64>(sdat_file_id_of(data + size / 2));
        for (u32 offset : {0u, 4u, 8u, 28u, size}) sink += static_cast<u64>(sdat_seq_priority(data, offset));
        if (size < 4) continue;
        if (sdat_magic(data, "SBNK")) {
            sink += static_cast<u64>(sdat_bank_link_wavearcs(data));
            for (int program = 0; program < 8; ++program) {
                for (int key : {0, 40, 60, 61, 62, 80, 127}) {
                    SdatNoteRegion region = {};
                    const u8* swar = nullptr;
                    if (!sdat_find_region(data, program, key, &region, &swar)) continue;
                    SdatWave wave = {};
                    if (sdat_wave(swar, region.wave, &wave))
                        for (u32 s = 0; s < wave.count; ++s) sink += static_cast<u16>(wave.samples[s]);
                }
            }
        } else if (sdat_magic(data, "SWAR")) {
            for (u32 w = 0; w < 8; ++w) {
                SdatWave wave = {};
                if (sdat_wave(data, w, &wave)) sink += wave.count + wave.loop_start;
            }
        }
    }
}

// The game's side over whichever archive record is current.
inline void sdat_drive_game(SndHeap* heap) {
    std::uint64_t& sink = sdat_drive_sink();
    for (s32 i = -1; i < 64; ++i) {
        sdat_drive_touch(SndArc_GetSeqInfo(i), 10);
        sdat_drive_touch(SndArc_GetSeqArcInfo(i), 4);
        sdat_drive_touch(SndArc_GetBankInfo(i), 12);
        sdat_drive_touch(SndArc_GetWaveArcInfo(i), 4);
        sdat_drive_touch(SndArc_GetPlayerInfo(i), 8);
        sdat_drive_touch(SndArc_GetGroupInfo(i), 4);
        for (s32 e = 0; e < 4; ++e)
            if (const u8* fields = SndArc_GetSeqEntry(i, e)) sink += snd_seq_entry_read(fields).offset;
    }
    for (u32 id = 0; id < 10; ++id) sink += SndArc_GetFileSize(id) + p32_narrow(SndArc_GetFileAddress(id));
    for (s32 g = 0; g < 3; ++g) sink += SndArc::LoadGroup(g, heap);
    sink += SndArc::LoadSeq(0, 7, heap) + SndArc::LoadBank(1, 6, heap);
    sink += static_cast<u64>(SndPlayer_SetupGroups(nullptr));

    SndHandle handles[8] = {};
    const u32 starts[8][2] = {{0, 0}, {0, 1}, {0, 2}, {3, 0}, {3, 1}, {59, 0}, {0, 3}, {60, 0}};
    for (int i = 0; i < 8; ++i) sink += static_cast<u64>(Sound::StartOnHandle(&handles[i], starts[i][0], starts[i][1]));
    SndCmd::FlushAndWait();
    snd_frame_drain();
    for (SndHandle& h : handles)
        if (h.player) SndPlayer::Stop(h.player);
    SndCmd::FlushAndWait();
    SndHeap_ReleaseAll(heap);
}
