// The host's reader of the sound archive: opening and refusing files, the
// lookups by file id, address and INFO record, sequence priorities, bank links
// and note regions, the wave decoder, the decibel table and the residency seat.
#include <cstdio>
#include <string>

#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "sound_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Header word 32 holds the FAT block's offset. Its entries start 12 bytes in and take 16 bytes,
// with the file's offset as first word, so file 2 is read at fat + 44.
u32 fat_offset_of(const Bytes& bytes, u32 file) {
    const u32 fat = sdat_rd32(bytes.data(), 32);
    return sdat_rd32(bytes.data(), fat + 12 + 16 * file);
}

// Opens the archive in a child and hands back what sdat_open said.
struct OpenResult {
    // What the child process left behind: its standard error is checked through `run.err`, its
    // results through `record`.
    ChildRun run;
    SoundRecord record;
};

// The open archive is state of the whole process, so a child per call lets each case start with a
// closed one. The results travel back as plain numbers in the record's slots.
OpenResult open_in_child(const Bytes& bytes, ChildEnv env = {}) {
    ArchiveFile archive(bytes);
    OpenResult result;
    result.run = run_sound(archive.env(env), result.record, [&](SoundRecord& out) {
        out.values[0] = static_cast<u64>(sdat_open());
        // Shows whether a refused open left a buffer behind.
        out.values[1] = sdat_buffer() != nullptr;
        out.values[2] = sdat_file_count();
        out.values[3] = static_cast<u64>(sdat_open());  // already open, or still closed
    });
    return result;
}

// The second open in slot 3 must succeed as well: opening an open archive is no error.
TEST(ArchiveOpen, TheStandardArchiveOpensWithItsCountsLine) {
    const Bytes& bytes = synthetic_sdat().bytes;
    OpenResult r = open_in_child(bytes);
    EXPECT_SOUND_RAN(r.run, r.record);
    EXPECT_EQ(r.record.values[0], 1u);
    EXPECT_EQ(r.record.values[2], 6u);
    EXPECT_EQ(r.record.values[3], 1u);
    // The line counts list slots, not filled records: seqarc=60 includes slots such as 58, whose
    // offset is 0. The size is the one part taken from the bytes built here.
    char line[256];
    std::snprintf(line, sizeof line,
                  ": %zu bytes, 6 files, seq=1 seqarc=60 bank=2 wavearc=1 group=1; parsed, NOT seated -- rung R4 hands "
                  "the seat to the cartridge's own func_02050f34\n",
                  bytes.size());
    EXPECT_THAT(r.run.err, HasSubstr(line));
}

// Damaged or foreign files: each is refused with its line (or silently) and
// leaves the archive closed.
struct RefusedCase {
    // Goes to SCOPED_TRACE, so a failure names its row.
    const char* name;
    Bytes bytes;
    const char* line;  // null: refused without a line
};

// Takes the bytes by value, so the good archive stays as it is and calls can be nested to change
// two words of one copy.
Bytes with32(Bytes b, std::size_t at, u32 v) {
    sdat_put32(b, at, v);
    return b;
}

// Starts after the part of the message that names the file, so one text serves the rows for
// different files.
constexpr const char* kOverBlocks = " lies over the archive's header, FAT or INFO block -- sound stays silent\n";

// The block table starts at byte 16 with 8 bytes an entry, so six entries end exactly at byte 64
// and a seventh starts there. 64 bytes is also one more than the "short" row, which is refused
// without a line.
Bytes seven_blocks_in_64_bytes(const Bytes& good) {
    Bytes b(good.begin(), good.begin() + 64);
    sdat_put16(b, 14, 7);
    return b;
}

// Each row is the good archive cut short or with a few bytes changed, so a refusal can be put down
// to that one damage.
TEST(ArchiveOpen, DamagedAndForeignFilesAreRefusedAndSoundStaysSilent) {
    const Bytes good = synthetic_sdat().bytes;
    Bytes not_sdat = good;
    not_sdat[0] = 'X';
    Bytes no_info = good;
    // Header word 24 points at the INFO block; only its four-letter tag is spoiled, while offset
    // and size stay right.
    std::memcpy(&no_info[sdat_rd32(good.data(), 24)], "INFX", 4);
    const u32 info = sdat_rd32(good.data(), 24);
    const u32 fat = sdat_rd32(good.data(), 32);
    // The large counts are chosen for 32-bit overflow: 0x40000000 records of 4 bytes, or
    // 0x10000000 FAT entries of 16, come to exactly 2^32 bytes, which a 32-bit product would turn
    // into 0. In the overlap rows fat + 12 + 16 * n is a file's offset and the word after it the
    // size. File 0 at 8 with 16 bytes covers the header up to byte 24, and file 3 at fat - 8 with
    // 12 bytes ends 4 bytes inside the FAT.
    const RefusedCase cases[] = {
        {"short", Bytes(good.begin(), good.begin() + 63), nullptr},
        {"not an SDAT", not_sdat, " is not an SDAT\n"},
        {"no INFO", no_info, "[sdat] missing INFO or FAT block\n"},
        {"INFO past the end", with32(good, 24, u32(good.size() - 2)), "[sdat] missing INFO or FAT block\n"},
        {"a list past its block", with32(good, info + 8, 0x7FFFFFF0u), "record lists do not fit the block"},
        {"a list counting too much", with32(good, info + sdat_rd32(good.data(), info + 8), 0x40000000u),
         "record lists do not fit the block"},
        {"a FAT counting too much", with32(good, fat + 8, 0x10000000u), "FAT block does not hold the files it counts"},
        // Files are written in place (link words, residency): one lying over
        // the blocks that describe the archive is refused at once.
        {"a file over the INFO block", with32(good, fat + 12 + 16 * 1, info + 16), kOverBlocks},
        {"a file over the FAT's entries", with32(good, fat + 12 + 16 * 2, fat + 12), kOverBlocks},
        {"a file over the header", with32(with32(good, fat + 12, 8), fat + 16, 16), kOverBlocks},
        {"a file ending inside the FAT", with32(with32(good, fat + 12 + 16 * 3, fat - 8), fat + 16 + 16 * 3, 12),
         kOverBlocks},
        // The block table stops at the file's end: the seventh entry of a
        // 64-byte file would lie past it.
        {"seven blocks in 64 bytes", seven_blocks_in_64_bytes(good), "[sdat] missing INFO or FAT block\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenResult r = open_in_child(c.bytes);
        EXPECT_SOUND_RAN(r.run, r.record);
        // Slots 0 and 3 are the two attempts: a refusal must not leave a state in which the next
        // open passes as already done.
        EXPECT_EQ(r.record.values[0], 0u);
        EXPECT_EQ(r.record.values[1], 0u);
        EXPECT_EQ(r.record.values[3], 0u);
        // A silent refusal must print no line with the archive's tag at all, not just a different
        // one.
        if (c.line) EXPECT_THAT(r.run.err, HasSubstr(c.line));
        else EXPECT_THAT(r.run.err, Not(HasSubstr("[sdat]")));
        EXPECT_THAT(r.run.err, Not(HasSubstr("parsed, NOT seated")));
    }
}

// Two failures that need no damaged content: a path without a file, and an INFO block listed where
// the reader does not look.
TEST(ArchiveOpen, AMissingFileSaysSoAndOnlyTheFirstEightBlocksCount) {
    SoundRecord r;
    // The path is given to the child directly, since no archive file is written for this part.
    ChildRun run = run_sound({{"VORNAX_SDAT", "/nonexistent/sound_data.sdat"}}, r,
                             [&](SoundRecord& out) { out.values[0] = static_cast<u64>(sdat_open()); });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_THAT(run.err, HasSubstr("[sdat] cannot open /nonexistent/sound_data.sdat -- sound stays silent\n"));

    // Nine blocks, INFO moved to the ninth table entry: not looked at.
    Bytes nine = standard_sdat_builder().build(0x60);
    // Table entry n has its offset at 16 + 8 * n and its size 4 bytes on, so the ninth entry takes
    // bytes 80 to 87. The INFO offset and size are copied there before word 24 is cleared, or
    // there would be nothing left to copy.
    sdat_put16(nine, 14, 9);
    sdat_put32(nine, 16 + 8 * 8, sdat_rd32(nine.data(), 24));
    sdat_put32(nine, 20 + 8 * 8, sdat_rd32(nine.data(), 28));
    sdat_put32(nine, 24, 0);
    OpenResult moved = open_in_child(nine);
    EXPECT_SOUND_RAN(moved.run, moved.record);
    EXPECT_EQ(moved.record.values[0], 0u);
    // The ninth entry is a good INFO entry, so this line shows that the scan ended before it.
    EXPECT_THAT(moved.run.err, HasSubstr("[sdat] missing INFO or FAT block\n"));
}

// Addresses mean something only inside the child, so the lambda reduces them to offsets and flags,
// and the checks below compare those with the archive's bytes.
TEST(ArchiveLookups, FilesAddressesRecordsAndSequencePriorities) {
    ArchiveFile archive;
    const Bytes& bytes = synthetic_sdat().bytes;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        sdat_open();
        u8* seq = sdat_file_data(SyntheticSdat::kSeq);
        u8* effects = sdat_file_data(SyntheticSdat::kEffects);
        out.values[0] = static_cast<u64>(seq - sdat_buffer());
        out.values[1] = sdat_file_size(SyntheticSdat::kSeq);
        // The archive holds files 0 to 5, so 6 is the first id out of range.
        out.values[2] = sdat_file_data(6) == nullptr && sdat_file_size(6) == 0;
        // An address inside the file is enough to find its id; it need not be the start.
        out.values[3] = static_cast<u64>(sdat_file_id_of(seq + 5));
        // Adding 1 turns the "no file" answer of -1 into 0, which reads plainly in an unsigned
        // slot.
        out.values[4] = static_cast<u64>(sdat_file_id_of(sdat_buffer()) + 1);  // the header is no file
        // One past the last byte, the first address that no longer belongs to the buffer.
        out.values[5] = static_cast<u64>(sdat_file_id_of(sdat_buffer() + sdat_buffer_size()) + 1);
        out.values[6] = sdat_info_entry(kSdatListSeqArc, 59) != nullptr;
        out.values[7] = sdat_info_entry(kSdatListSeqArc, 58) == nullptr;  // offset 0
        out.values[8] = sdat_info_entry(kSdatListSeqArc, 60) == nullptr;  // past the count
        out.values[9] = sdat_info_entry(8, 0) == nullptr;
        // Priorities: an SSAR entry by its offset, an SSEQ by its record, else 64.
        const u8* ssar_data = effects + sdat_rd32(effects, 24);
        // Offset 4 is one entry's (priority 70) and 8 another's (40), while 5 is no entry's start
        // and falls back to 64.
        out.values[10] = static_cast<u64>(sdat_seq_priority(ssar_data, 4));
        out.values[11] = static_cast<u64>(sdat_seq_priority(effects, 8));
        out.values[12] = static_cast<u64>(sdat_seq_priority(ssar_data, 5));
        out.values[13] = static_cast<u64>(sdat_seq_priority(seq, 28));
        // A bank is neither kind of sequence file, so it gets the fallback as well; so does a null
        // address in the next slot.
        out.values[14] = static_cast<u64>(sdat_seq_priority(sdat_file_data(SyntheticSdat::kBank0), 0));
        out.values[15] = static_cast<u64>(sdat_seq_priority(nullptr, 0));
        const SdatArchive& record = sdat_archive_record();
        out.values[16] = std::memcmp(record.header, sdat_buffer(), 4) == 0;
        // The record must point into the host's own buffer, not at a copy of the blocks.
        out.values[17] = record.fat.get() == sdat_buffer() + sdat_rd32(sdat_buffer(), 32);
        out.values[18] = record.info.get() == sdat_buffer() + sdat_rd32(sdat_buffer(), 24);
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], fat_offset_of(bytes, SyntheticSdat::kSeq));
    EXPECT_GT(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], SyntheticSdat::kSeq);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_EQ(r.values[5], 0u);
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(r.values[i], 1u) << i;
    EXPECT_EQ(r.values[10], 70u);
    EXPECT_EQ(r.values[11], 40u);  // any address inside the SSAR names it
    EXPECT_EQ(r.values[12], 64u);
    EXPECT_EQ(r.values[13], 33u);
    EXPECT_EQ(r.values[14], 64u);
    EXPECT_EQ(r.values[15], 64u);
    for (int i = 16; i <= 18; ++i) EXPECT_EQ(r.values[i], 1u) << i;
}

// The INFO block lies in the buffer that the game's side and the linking
// write: a list offset or count changed after the open is checked again at
// every lookup.
TEST(ArchiveLookups, EveryInfoLookupIsBoundedByTheBlockAtEachCall) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        sdat_open();
        // Works on the live buffer, so the writes below are seen by the next lookup.
        u8* info = sdat_buffer() + sdat_rd32(sdat_buffer(), 24);
        const u32 seqarc_list = sdat_rd32(info, 12);
        const u32 seq_list = sdat_rd32(info, 8);
        out.values[0] = sdat_info_entry(kSdatListSeqArc, 59) != nullptr;
        // The list's first word is its count. With 4 bytes a record this count needs 2^32 bytes,
        // which 32-bit arithmetic would see as 0.
        sdat_wr32(info, seqarc_list, 0x40000000u);  // the count becomes an address
        // The index lies below the false count, so a check of the index against the count alone
        // would let it through; the block's size has to refuse it.
        out.values[1] = sdat_info_entry(kSdatListSeqArc, 0x3FFFFFF0u) == nullptr;
        out.values[2] = sdat_info_count(kSdatListSeqArc);
        sdat_wr32(info, 8, 0x7FFFFFF0u);  // the sequence list's offset, far past the block
        out.values[3] = sdat_info_entry(kSdatListSeq, 0) == nullptr;
        out.values[4] = sdat_info_count(kSdatListSeq);
        // The priority is read from the sequence list, so with that list refused the answer is the
        // fallback 64 instead of 33.
        out.values[5] = static_cast<u64>(sdat_seq_priority(sdat_file_data(SyntheticSdat::kSeq), 28));
        sdat_wr32(info, 8, seq_list);  // put back: the lookups answer again
        // Only the sequence list is repaired; the other list's false count is still in place and
        // must not disturb this lookup.
        out.values[6] = static_cast<u64>(sdat_seq_priority(sdat_file_data(SyntheticSdat::kSeq), 28));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_EQ(r.values[5], 64u);
    EXPECT_EQ(r.values[6], 33u);
    EXPECT_THAT(run.err, HasSubstr("[sdat] damaged INFO list (more records than its block holds)"));
    EXPECT_THAT(run.err, HasSubstr("[sdat] damaged INFO list offset (0x7ffffff0) in the sound archive -- refused\n"));
}

// (program, key) -> the wave of the region found, or -1.
struct RegionCase {
    int program, key, wave;
};

// Regions are looked up in a bank whose wave archive has been linked, so the test first shows the
// lookup failing without the link and then creates it.
TEST(ArchiveBanks, LinkingAndNoteRegionsOfEveryInstrumentKind) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        sdat_open();
        const u8* bank = sdat_file_data(SyntheticSdat::kBank0);
        SdatNoteRegion region = {};
        const u8* swar = nullptr;
        out.values[0] = static_cast<u64>(sdat_find_region(bank, 0, 60, &region, &swar));  // not linked yet
        // The result tells whether this call made a link: 1 here, then 0 for a bank already
        // linked, for one whose wave archive cannot be found, and for a file that is no bank.
        out.values[1] = static_cast<u64>(sdat_bank_link_wavearcs(bank));
        out.values[2] = static_cast<u64>(sdat_bank_link_wavearcs(bank));  // already linked: unchanged
        out.values[3] = static_cast<u64>(sdat_bank_link_wavearcs(sdat_file_data(SyntheticSdat::kBank1)));
        out.values[4] = static_cast<u64>(sdat_bank_link_wavearcs(sdat_file_data(SyntheticSdat::kSeq)));
        // Program 0 gives one wave for the keys tried. Program 1 has a region per key from 60 to
        // 62 and nothing on either side. Program 2 is split by upper bounds that belong to the
        // lower region: 40 is still wave 2 and 41 is wave 1, 60 is still wave 1 and 61 is wave 0,
        // and 80 is the last key. Programs 3, 4 and -1 have no region.
        const RegionCase cases[] = {
            {0, 10, 0},  {0, 127, 0}, {1, 59, -1}, {1, 60, 0}, {1, 61, 1}, {1, 62, 2},  {1, 63, -1},
            {2, 0, 2},   {2, 40, 2},  {2, 41, 1},  {2, 60, 1}, {2, 61, 0}, {2, 80, 0},  {2, 81, -1},
            {3, 60, -1}, {4, 60, -1}, {-1, 60, -1},
        };
        int i = 0;
        for (const RegionCase& c : cases) {
            // Cleared for each row, so a result left over from the row before cannot pass for this
            // one.
            region = SdatNoteRegion{};
            swar = nullptr;
            const int found = sdat_find_region(bank, c.program, c.key, &region, &swar);
            const int wave = found ? region.wave : -1;
            // A region that was found must also name the linked wave archive. Mismatches are
            // collected as text, so one run reports all wrong rows.
            if (wave != c.wave || (found && swar != sdat_file_data(SyntheticSdat::kWaves)))
                append(out, "case " + std::to_string(i) + ": wave " + std::to_string(wave) + "\n");
            ++i;
        }
        // Asked again because the last row of the loop found nothing. The region for key 61 has
        // root key 62, so the two cannot be mixed up unnoticed.
        sdat_find_region(bank, 1, 61, &region, &swar);
        out.values[5] = region.root_key;
        out.values[6] = region.pan;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 0u);  // its wave archive 1 has no record
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.values[5], 62u);
    EXPECT_EQ(r.values[6], 40u);
}

// One child decodes three waves of different formats, and the parent checks them wave by wave
// against values worked out by hand.
TEST(ArchiveWaves, EachFormatDecodesOnceWithItsRateAndLoop) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        sdat_open();
        const u8* swar = sdat_file_data(SyntheticSdat::kWaves);
        for (u32 w = 0; w < 3; ++w) {
            SdatWave wave = {};
            // A wave has 40 slots: 0 to 4 for result and header, 5 to 20 for samples, 21 for the
            // cache check. The third ends at 101, clear of the slots from 130 on.
            u64* v = out.values + 40 * w;
            v[0] = static_cast<u64>(sdat_wave(swar, w, &wave));
            v[1] = wave.count;
            v[2] = wave.loop;
            v[3] = wave.loop_start;
            v[4] = wave.rate;
            // At most 16 samples are kept, or they would run into slot 21. The cast through s64
            // keeps the sign, so that -1 can be read back as -1.
            for (u32 s = 0; s < wave.count && s < 16; ++s) v[5 + s] = static_cast<u64>(static_cast<s64>(wave.samples[s]));
            SdatWave again = {};
            sdat_wave(swar, w, &again);
            // Equal sample pointers prove that the second call did not decode into a new buffer.
            v[21] = again.samples == wave.samples;  // served from the cache
        }
        SdatWave none = {};
        // Waves 0 to 2 exist, so 3 is the first index past the end; the next call passes a file
        // that is no wave archive.
        out.values[130] = static_cast<u64>(sdat_wave(swar, 3, &none));
        out.values[131] = static_cast<u64>(sdat_wave(sdat_file_data(SyntheticSdat::kBank0), 0, &none));
        // Decibels: the ends and values worked out by hand.
        const int points[] = {0, 1, 2, 10, 64, 100, 126, 127, -5, 200};
        // The last two points lie outside 0 to 127 and must be held to the nearer end: -5 gives
        // the value of 0, and 200 that of 127.
        for (int i = 0; i < 10; ++i) out.values[140 + i] = static_cast<u64>(static_cast<s64>(sdat_decibel(points[i])));
    });
    EXPECT_SOUND_RAN(run, r);
    // Undoes the packing above: sample s of wave w sits in slot 40 * w + 5 + s, and the cast
    // brings back its sign.
    auto samples = [&](int w, int n) {
        std::vector<s64> got;
        for (int s = 0; s < n; ++s) got.push_back(static_cast<s64>(r.values[40 * w + 5 + s]));
        return got;
    };
    // PCM8: byte << 8; a rate of 0 plays at 32768 Hz.
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 8u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[4], 32768u);
    EXPECT_EQ(samples(0, 8), (std::vector<s64>{0, 0x1000, 0x7F00, -0x8000, -0x100, 0x100, 0x4000, -0x4000}));
    EXPECT_EQ(r.values[21], 1u);
    // PCM16: copied, the loop from word 1 = sample 2.
    EXPECT_EQ(r.values[40], 1u);
    EXPECT_EQ(r.values[41], 6u);
    EXPECT_EQ(r.values[42], 1u);
    EXPECT_EQ(r.values[43], 2u);
    EXPECT_EQ(r.values[44], 16384u);
    // Both ends of the 16-bit range are in the data, so a scaling or clipping step would show;
    // -4660 is -0x1234.
    EXPECT_EQ(samples(1, 6), (std::vector<s64>{1, -1, -32768, 32767, 0x1234, -4660}));
    // IMA ADPCM from predictor 0 and step index 0. The byte 0x87: nibble 7 adds
    // 0 + 1 + 3 + 7 of step 7 (index + 8), nibble 8 takes 16 >> 3 of step 16
    // (index - 1); then nibbles of 0 add step >> 3 while the index falls to 0.
    // A loop start of one word loops from sample 0.
    EXPECT_EQ(r.values[80], 1u);
    EXPECT_EQ(r.values[81], 16u);
    EXPECT_EQ(r.values[82], 1u);
    EXPECT_EQ(r.values[83], 0u);
    EXPECT_EQ(r.values[84], 22050u);
    // The values in turn: 0 + 11 = 11, then 11 - 2 = 9. The index is now 7, and the steps 14 down
    // to 8 give 1 apiece after the shift, which leads up to 16. At index 0 the step is 7 and 7 >>
    // 3 is 0, so the value stays at 16.
    EXPECT_EQ(samples(2, 10), (std::vector<s64>{11, 9, 10, 11, 12, 13, 14, 15, 16, 16}));
    EXPECT_EQ(r.values[130], 0u);
    EXPECT_EQ(r.values[131], 0u);
    const s64 decibels[] = {-723, -722, -721, -442, -119, -42, -1, 0, -723, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<s64>(r.values[140 + i]), decibels[i]) << i;
}

// Clearing the decoded waves (a restore, or a test's reset of the archive)
// ends the channels that play them, which would read freed samples.
TEST(ArchiveWaves, ClearingTheDecodedWavesEndsTheChannelsThatPlayThem) {
    ArchiveFile archive;
    SoundRecord r;
    static s16 pcm[64 * 2];
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        sdat_open();
        SdatWave wave = {};
        // Wave 1 loops, so its six samples do not run out during the first render and the channel
        // can end only through the clear.
        out.values[0] = static_cast<u64>(sdat_wave(sdat_file_data(SyntheticSdat::kWaves), 1, &wave));
        out.values[1] = static_cast<u64>(mixer_chan_start(3, &wave, nullptr, 0, 64, 1.0, 64));
        mixer_render(pcm, 16);
        out.values[2] = static_cast<u64>(mixer_chan_active(3));
        sdat_clear_wave_cache();
        // Asked before the next render, so the clear itself must have ended the channel.
        out.values[3] = static_cast<u64>(mixer_chan_active(3));
        mixer_render(pcm, 16);  // read the freed samples before
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 0u);
}

// The standard archive is built with its wave file replaced by two waves of formats 3 and 7,
// neither of which can be decoded.
TEST(ArchiveWaves, AnUnknownFormatGivesNoWaveAndSaysSoOnce) {
    SdatBuilder b = standard_sdat_builder();
    b.set_file(SyntheticSdat::kWaves, make_swar({make_swav(3, false, 0, 0, 1, {1, 2, 3, 4}),
                                                 make_swav(7, false, 0, 0, 1, {1, 2, 3, 4})}));
    ArchiveFile archive(b.build());
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        sdat_open();
        SdatWave wave = {};
        const u8* swar = sdat_file_data(SyntheticSdat::kWaves);
        // Format 3 is asked for twice, which is what the "once" below rests on; the sum is 0 when
        // none of the three calls gave a wave.
        out.values[0] = static_cast<u64>(sdat_wave(swar, 0, &wave) + sdat_wave(swar, 0, &wave) + sdat_wave(swar, 1, &wave));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    const std::string line = "[sdat] unknown SWAV format 3\n";
    // First and last occurrence coincide when the line is there once, but also when it is missing,
    // since both searches then give npos. The next check rules that out.
    EXPECT_EQ(run.err.find(line), run.err.rfind(line));
    EXPECT_THAT(run.err, HasSubstr(line));
}

// Two readers work on one archive here: the host's and the game's. Seating writes the host's file
// addresses into the game's table, so both must give the same answers.
TEST(ArchiveSeat, TheGamesTableGetsTheBufferAddressesAndTheCountsAreCompared) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SdatArchive* game = SndArc_GetCurrent();
        // The game must have a record of its own; if it were the host's, the comparisons below
        // would prove nothing.
        out.values[0] = game != nullptr && game != &sdat_archive_record();
        bool all = game != nullptr;
        // Ids 0 to 5 are the whole archive; the loop ends at the first one that differs.
        for (u32 id = 0; all && id < 6; ++id) all = SndArc_GetFileAddress(id) == sdat_file_data(id);
        out.values[1] = all;
        out.values[2] = SndArc_GetFileSize(SyntheticSdat::kSeq) == sdat_file_size(SyntheticSdat::kSeq);
        // After a restore the seat is repeated: a cleared word comes back.
        sdat_wr32(game->fat.get(), 12 + 16 * 2 + 8, 0);
        sdat_reseat_after_restore();
        out.values[3] = SndArc_GetFileAddress(2) == sdat_file_data(2);
    });
    EXPECT_SOUND_RAN(run, r);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(r.values[i], 1u) << i;
    EXPECT_THAT(run.err, HasSubstr("[sdat] the ROM opened its own archive: root 0x"));
    EXPECT_THAT(run.err, HasSubstr(" (6 files), INFO 0x"));
    EXPECT_THAT(run.err, HasSubstr("; residency seated into the ROM's own table\n"));
    // Both sides counted six files, so the warning about different archives must stay away.
    EXPECT_THAT(run.err, Not(HasSubstr("WARNING")));
}

// The host parses the standard archive while the game is started on another path, first one with a
// seventh file and then one that does not exist.
TEST(ArchiveSeat, AGameTableOfAnotherArchiveWarnsAndAMissingOneLeavesSoundSilent) {
    // The game reads an archive with one file more than the host parsed.
    SdatBuilder more = standard_sdat_builder();
    // Added at the end, so ids 0 to 5 mean the same in both archives and only id 6 is foreign to
    // the host.
    more.add_file(make_sseq({0xFF, 0, 0, 0}));
    TempDir other_dir;
    const std::string other = other_dir.file("other.sdat");
    ASSERT_TRUE(write_bytes(other, more.build()));
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(other);
        // The host has no data for file 6, so its address stays null; the files that both sides
        // know are seated in spite of the warning.
        out.values[0] = SndArc_GetFileAddress(6) == nullptr;
        out.values[1] = SndArc_GetFileAddress(5) == sdat_file_data(5);
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_THAT(run.err, HasSubstr("[sdat] WARNING: the ROM read a FAT of 7 entries and this process parsed 6 -- "
                                   "different archives\n"));

    SoundRecord silent;
    // The host's own archive is good in this run, so the silence comes from the game's failed
    // open.
    ChildRun none = run_sound(archive.env(), silent, [&](SoundRecord&) { start_sound("/nonexistent/game.sdat"); });
    EXPECT_SOUND_RAN(none, silent);
    EXPECT_THAT(none.err, HasSubstr("[sdat] the ROM's root has no FAT block -- the archive open failed; sound stays "
                                    "silent\n"));
}

}  // namespace
