// The sound heap and the game's archive loading over a seated archive: group
// loads, wave-archive links and their chains, and the release of every level
// with its callbacks and range commands.
#include <cstring>
#include <string>

#include "hal/cartridge/fs_services.h"
#include "hal/memory/list_forwarders.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/sound.h"
#include "platform/low_arena.h"
#include "sound_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

u32 word(const u8* p, u32 at) { return sdat_rd32(p, at); }

TEST(SoundHeap, LoadingAGroupOfSeatedFilesAllocatesNothingAndLinksTheBank) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndHeap* heap = snd_sound_heap();
        const int before = fake_frame_allocations();
        out.values[0] = SndArc::LoadGroup(0, heap);
        out.values[1] = SndArc::LoadGroup(0, heap);
        out.values[2] = static_cast<u64>(fake_frame_allocations() - before);
        const u8* bank = sdat_file_data(SyntheticSdat::kBank0);
        const u8* swar = sdat_file_data(SyntheticSdat::kWaves);
        out.values[3] = word(bank, 24) == p32_narrow(swar);  // slot 0 linked
        out.values[4] = word(swar, 24) == p32_narrow(bank + 24);  // the chain's head
        bool rest = true;
        for (u32 at = 28; at < 56; at += 4) rest = rest && word(bank, at) == 0;  // 0xFFFF slots untouched
        out.values[5] = rest;
        out.values[6] = SndArc::LoadGroup(1, heap);  // no such group
        out.values[7] = SndArc::LoadBank(1, 6, heap);  // its wave archive has no record
        out.values[8] = SndArc::LoadSeqArc(59, heap) + SndArc::LoadWaveArc(0, heap) + SndArc::LoadSeq(0, 7, heap);
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 0u);
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(r.values[i], 1u) << i;
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_EQ(r.values[7], 0u);
    EXPECT_EQ(r.values[8], 3u);
}

TEST(SoundHeap, RelinkingASlotMovesItFromOneWaveArchivesChainToAnother) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        u8* bank_a = sdat_file_data(SyntheticSdat::kBank0);
        u8* bank_b = sdat_file_data(SyntheticSdat::kBank1);
        u8* swar_1 = sdat_file_data(SyntheticSdat::kWaves);
        u8* swar_2 = static_cast<u8*>(low_alloc(64, 16));
        std::memset(swar_2, 0, 64);
        std::memcpy(swar_2, "SWAR", 4);
        SndArc::LinkWaveArc(bank_a, 0, swar_1);
        SndArc::LinkWaveArc(bank_b, 2, swar_1);
        // swar 1's chain: bank b's slot 2, then bank a's slot 0.
        out.values[0] = word(swar_1, 24) == p32_narrow(bank_b + 40) && word(bank_b, 44) == p32_narrow(bank_a + 24);
        SndArc::LinkWaveArc(bank_a, 0, swar_1);  // the same one: nothing changes
        out.values[1] = word(swar_1, 24) == p32_narrow(bank_b + 40) && word(bank_b, 44) == p32_narrow(bank_a + 24);
        SndArc::LinkWaveArc(bank_a, 0, swar_2);
        out.values[2] = word(swar_1, 24) == p32_narrow(bank_b + 40) && word(bank_b, 44) == 0;
        out.values[3] = word(swar_2, 24) == p32_narrow(bank_a + 24) && word(bank_a, 24) == p32_narrow(swar_2) &&
                        word(bank_a, 28) == 0;
        SndArc::LinkWaveArc(bank_a, 4, swar_1);  // no slot 4
        out.values[4] = word(swar_2, 24) == p32_narrow(bank_a + 24);
    });
    EXPECT_SOUND_RAN(run, r);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(r.values[i], 1u) << i;
}

TEST(SoundHeap, ReleasingAllLevelsRunsTheCallbacksAndClearsOnlyTheirOwnResidency) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env({{"VORNAX_SND_TRACE", "1"}}), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndHeap* heap = snd_sound_heap();
        SdatArchive* game = SndArc_GetCurrent();
        u8* fat = game->fat;
        // Files 1 (the bank) and 3 (the sequence) not resident: their loads
        // allocate blocks; the archive's file is closed, so the reads fail and
        // the blocks stay in their level.
        myFS_CloseFile(&game->file);
        sdat_wr32(fat, 12 + 16 * 1 + 8, 0);
        sdat_wr32(fat, 12 + 16 * 3 + 8, 0);
        const int before = fake_frame_allocations();
        out.values[0] = SndArc::LoadBank(0, 2, heap);
        out.values[1] = reinterpret_cast<void*>(SndArc::LoadSeqFile(3, heap)) == nullptr;
        out.values[2] = static_cast<u64>(fake_frame_allocations() - before);
        // The sequence's block is the level's newest; make it the file's resident copy.
        SndHeapLevel* level = static_cast<SndHeapLevel*>(Heap_GetBlockList(&heap->levels, nullptr));
        auto* newest = static_cast<SndNamedBlock*>(Heap_GetBlockList(&level->blocks, nullptr));
        u8* seq_block = reinterpret_cast<u8*>(newest) + sizeof(SndNamedBlock);
        sdat_wr32(fat, 12 + 16 * 3 + 8, p32_narrow(seq_block));
        const u32 seq_size = SndArc_GetFileSize(3);
        out.values[3] = newest->size == seq_size + 32;
        std::fprintf(stderr, "-- release\n");
        SndHeap_ReleaseAll(heap);
        // The residency words as the game's FAT copy holds them; the copy's own
        // block went with the heap, and the record let go of it and of INFO.
        const auto resident = [&](u32 file) { return sdat_rd32(fat, 12 + 16 * file + 8); };
        out.values[4] = resident(3) == 0;  // its own block: cleared
        out.values[5] = resident(2) == p32_narrow(sdat_file_data(2));  // seated: kept
        out.values[6] = resident(0) == p32_narrow(sdat_file_data(0));
        out.values[7] = heap->levels.count;
        out.values[8] = SndCmd::CountPending();
        out.values[9] = game->fat.get() == nullptr && game->info.get() == nullptr;
        char line[128];
        std::snprintf(line, sizeof line, "a=%08x b=%08x", p32_narrow(seq_block), p32_narrow(seq_block) + seq_size + 32);
        append(out, line);
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 2u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 1u);
    EXPECT_EQ(r.values[7], 1u);  // one fresh level
    EXPECT_EQ(r.values[8], 0u);  // the range commands were flushed and waited for
    EXPECT_EQ(r.values[9], 1u);
    const std::size_t at = run.err.find("-- release\n");
    ASSERT_NE(at, std::string::npos);
    const std::string after = run.err.substr(at);
    // Newest first: the sequence's range, then the bank's.
    const std::size_t seq = after.find(std::string("[snd] op 1b LOAD_SEQ         ") + r.text);
    const std::size_t bank = after.find("[snd] op 1c LOAD_BANK        ");
    EXPECT_NE(seq, std::string::npos) << after;
    EXPECT_NE(bank, std::string::npos) << after;
    EXPECT_LT(seq, bank);
    EXPECT_THAT(after, Not(HasSubstr("LOAD_WAVEARC")));
}

}  // namespace
