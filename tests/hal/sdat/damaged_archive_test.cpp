// A thousand randomly damaged sound archives, each opened by the host's reader
// and by the game's side of the library, and driven through every lookup, the
// residency seat, group loads, sound starts, the consumer and a frame drain.
// Under AddressSanitizer a read outside the archive's buffer (whose tail the
// reader poisons), outside the game's block copies (poisoned here) or outside
// any record fails the case; without it the case still catches crashes.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "platform/low_arena.h"
#include "sound_fixture.h"

#include "platform/sanitizers.h"

namespace {

constexpr int kArchives = 1000;
constexpr u32 kLargestCopy = 1u << 20;
constexpr u32 kGuard = 4096;

// Damage of the kinds a broken or hostile file carries: random bytes, words
// set to values near the file's size or to extremes, truncation, and words
// copied from elsewhere in the file (offsets that look plausible).
Bytes damage(const Bytes& good, std::mt19937& rng) {
    Bytes b = good;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        if (b.size() < 8) break;
        const std::size_t at = rng() % (b.size() - 4);
        switch (rng() % 6) {
        case 0: b[at] = static_cast<u8>(rng()); break;
        case 1: sdat_put32(b, at & ~std::size_t(3), static_cast<u32>(b.size() - rng() % 64)); break;
        case 2: sdat_put32(b, at & ~std::size_t(3), static_cast<u32>(b.size() + rng() % 64)); break;
        case 3: {
            const u32 extremes[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFu, 0x10000u};
            sdat_put32(b, at & ~std::size_t(3), extremes[rng() % 7]);
            break;
        }
        case 4: b.resize(rng() % b.size()); break;
        default: {
            const std::size_t from = rng() % (b.size() - 4);
            sdat_put32(b, at & ~std::size_t(3), sdat_rd32(b.data(), static_cast<u32>(from)));
            break;
        }
        }
    }
    return b;
}

// The game's own copies of its INFO and FAT blocks, as its archive open makes
// them from the header's offsets and sizes, each followed by a poisoned guard.
struct GameCopy {
    SdatArchive record = {};
    u8* blocks[2] = {};
    u32 sizes[2] = {};

    void make(const Bytes& file) {
        std::memset(record.header, 0, sizeof record.header);
        std::memcpy(record.header, file.data(), file.size() < 48 ? file.size() : 48);
        const u32 where[2] = {kSdatHeaderInfoOffset, kSdatHeaderFatOffset};
        const u32 sizes_at[2] = {kSdatHeaderInfoSize, kSdatHeaderFatSize};
        for (int i = 0; i < 2; ++i) {
            const u32 offset = sdat_rd32(record.header, where[i]);
            const u32 size = sdat_rd32(record.header, sizes_at[i]);
            if (size > kLargestCopy) continue;
            blocks[i] = static_cast<u8*>(low_alloc(size + kGuard, 16));
            sizes[i] = size;
            for (u32 k = 0; k < size; ++k) blocks[i][k] = u64(offset) + k < file.size() ? file[offset + k] : 0;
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

u64 g_sink = 0;

void touch(const u8* p, u32 bytes) {
    if (!p) return;
    for (u32 i = 0; i < bytes; ++i) g_sink += p[i];
}

// Every question the sequencer and the mixer ask of the host's reader.
void drive_reader() {
    for (u32 list = 0; list < 9; ++list)
        for (u32 index = 0; index < 64; ++index) touch(sdat_info_entry(list, index), 12);
    const u32 files = sdat_file_count() < 64 ? sdat_file_count() : 64;
    for (u32 id = 0; id < files + 2; ++id) {
        u8* data = sdat_file_data(id);
        const u32 size = sdat_file_size(id);
        if (!data) continue;
        g_sink += static_cast<u64>(sdat_file_id_of(data + size / 2));
        for (u32 offset : {0u, 4u, 8u, 28u, size}) g_sink += static_cast<u64>(sdat_seq_priority(data, offset));
        if (size < 4) continue;
        if (sdat_magic(data, "SBNK")) {
            g_sink += static_cast<u64>(sdat_bank_link_wavearcs(data));
            for (int program = 0; program < 8; ++program) {
                for (int key : {0, 40, 60, 61, 62, 80, 127}) {
                    SdatNoteRegion region = {};
                    const u8* swar = nullptr;
                    if (!sdat_find_region(data, program, key, &region, &swar)) continue;
                    SdatWave wave = {};
                    if (sdat_wave(swar, region.wave, &wave))
                        for (u32 s = 0; s < wave.count; ++s) g_sink += static_cast<u16>(wave.samples[s]);
                }
            }
        } else if (sdat_magic(data, "SWAR")) {
            for (u32 w = 0; w < 8; ++w) {
                SdatWave wave = {};
                if (sdat_wave(data, w, &wave)) g_sink += wave.count + wave.loop_start;
            }
        }
    }
}

// The game's side over whichever archive record is current.
void drive_game(SndHeap* heap) {
    for (s32 i = -1; i < 64; ++i) {
        touch(SndArc_GetSeqInfo(i), 10);
        touch(SndArc_GetSeqArcInfo(i), 4);
        touch(SndArc_GetBankInfo(i), 12);
        touch(SndArc_GetWaveArcInfo(i), 4);
        touch(SndArc_GetPlayerInfo(i), 8);
        touch(SndArc_GetGroupInfo(i), 4);
        for (s32 e = 0; e < 4; ++e)
            if (const u8* fields = SndArc_GetSeqEntry(i, e)) g_sink += snd_seq_entry_read(fields).offset;
    }
    for (u32 id = 0; id < 10; ++id) g_sink += SndArc_GetFileSize(id) + p32_narrow(SndArc_GetFileAddress(id));
    for (s32 g = 0; g < 3; ++g) g_sink += SndArc::LoadGroup(g, heap);
    g_sink += SndArc::LoadSeq(0, 7, heap) + SndArc::LoadBank(1, 6, heap);
    g_sink += static_cast<u64>(SndPlayer_SetupGroups(nullptr));

    SndHandle handles[8] = {};
    const u32 starts[8][2] = {{0, 0}, {0, 1}, {0, 2}, {3, 0}, {3, 1}, {59, 0}, {0, 3}, {60, 0}};
    for (int i = 0; i < 8; ++i) g_sink += static_cast<u64>(Sound::StartOnHandle(&handles[i], starts[i][0], starts[i][1]));
    SndCmd::FlushAndWait();
    snd_frame_drain();
    for (SndHandle& h : handles)
        if (h.player) SndPlayer::Stop(h.player);
    SndCmd::FlushAndWait();
    SndHeap_ReleaseAll(heap);
}

TEST(DamagedArchives, AThousandNeverReadOutsideTheArchiveOrItsCopies) {
    TempDir dir;
    const std::string good_path = dir.file("good.sdat");
    const std::string path = dir.file("sound_data.sdat");
    ASSERT_TRUE(write_bytes(good_path, synthetic_sdat().bytes));
    ASSERT_TRUE(write_bytes(path, synthetic_sdat().bytes));
    SoundRecord r;
    ChildRun run = run_sound(
        {{"VORNAX_SDAT", path}}, r,
        [&](SoundRecord& out) {
            start_sound(good_path);
            SndHeap* heap = snd_sound_heap();
            if (!heap) return;
            std::mt19937 rng(44);
            u64 opened = 0, refused = 0;
            for (int n = 0; n < kArchives; ++n) {
                const Bytes bytes = damage(synthetic_sdat().bytes, rng);
                if (!write_bytes(path, bytes)) return;
                sdat_reset_for_tests();
                if (sdat_open()) ++opened;
                else ++refused;
                drive_reader();

                GameCopy copy;
                copy.make(bytes);
                SndArc_SetCurrent(&copy.record);
                sdat_seat_residency();
                drive_game(heap);
                // As after a restore in a process that never seated: the host's
                // own record is the game's current archive.
                SndArc_SetCurrent(const_cast<SdatArchive*>(&sdat_archive_record()));
                drive_game(heap);
                SndArc_SetCurrent(nullptr);
                copy.release();
            }
            out.values[0] = opened;
            out.values[1] = refused;
            out.values[2] = 1;
        },
        600);
    EXPECT_SOUND_RAN(run, r);
    std::printf("damaged archives: %llu opened, %llu refused\n", static_cast<unsigned long long>(r.values[0]),
                static_cast<unsigned long long>(r.values[1]));
    EXPECT_EQ(r.values[2], 1u) << "the sound heap was not made";
    EXPECT_EQ(r.values[0] + r.values[1], static_cast<u64>(kArchives));
    // The damage reaches both outcomes: some archives still open, some are refused.
    EXPECT_GT(r.values[0], 100u);
    EXPECT_GT(r.values[1], 100u);
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("AddressSanitizer")));
}

}  // namespace
