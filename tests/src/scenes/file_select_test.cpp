// The file select's save view on a save memory of its own: the three file
// records and the shared record read, checked, copied, erased and formatted
// through the numbered commands, the summary refreshed after every command,
// and the adventure start on the chosen file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvo/backup/save_blocks.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "src/save/save_data.h"
#include "src/scenes/file_select.h"
#include "src/sound/sound_entries.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/support/game_heap.h"

namespace {

// Drives the file select through its numbered commands and compares three views of the result: the
// records in memory, the blocks read back from the save memory, and the summary. A test usually
// puts records straight into the save memory, sends command 20 to load them, and only then sends
// the command it is about, since that command works on what the load left in memory. The records,
// summary, pending music and game mode are global, so the fixture sets them before each test and
// puts the mode back afterwards.
struct FileSelectView : SaveTest {
    static constexpr u32 kHeapBytes = 1 << 18;
    void SetUp() override {
        SaveTest::SetUp();
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        // A single clear runs through the current record, the shared record's length and one byte
        // more, so it relies on those bytes following the current record without a gap.
        std::memset(FileSelect::CurrentRecord(), 0, kFileRecordBytes + kSharedRecordBytes + 1);
        file_select_summary() = {};
        file_select_pending_music() = {-1, 0};
        power_option_byte() = 0;
        game_mode_set(0);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of set-up: the records are freed while the game heap
        // is still installed. The mode goes back to 0 because two tests end with it at 2.
        FileSelect::FreeRecords();
        game_mode_set(0);
        game_heap::uninstall();
        SaveTest::TearDown();
    }
    u8 command(u8 c) {
        return static_cast<u8>(on_low_stack([&] { return FileSelect::SystemCommand(c); }));
    }
    // A written file record with stars and unlock bits.
    std::vector<u8> record(u32 unlock, std::initializer_list<std::pair<int, u8>> stars) {
        // The reset comes first because the fields are laid over a blank record. The unlock word
        // goes in at byte 8 and each course's star bits at byte 20 + course, so {4, 0x06} sets
        // byte 24 to 0x06. Bit 0 of byte 4 marks the file as written.
        LowBuffer r(kFileRecordBytes);
        SaveData::Reset(r.data());
        u32 word = unlock;
        std::memcpy(r.data() + 8, &word, 4);
        for (auto [course, bits] : stars) r.data()[20 + course] = bits;
        r.data()[4] |= 1;
        return r.bytes();
    }
    // Goes around the file select, so the records in memory know nothing of these bytes until a
    // load. Slots 0 to 2 are the files and slot 3 is the shared record. A failed assertion here
    // leaves only this helper; the calling test runs on.
    void store(u32 slot, const std::vector<u8>& bytes) {
        LowBuffer b(bytes.size());
        b.fill(bytes);
        ASSERT_EQ(on_low_stack([&] { return save_block_write(b.data(), static_cast<u32>(bytes.size()), slot); }), kSaveBlockOk);
    }
    std::vector<u8> at(const u8* p, u32 n = kFileRecordBytes) { return std::vector<u8>(p, p + n); }
    std::vector<u8> reset_record() {
        std::vector<u8> r(kFileRecordBytes);
        SaveData::Reset(r.data());
        return r;
    }
};

TEST_F(FileSelectView, ThreeBlankFilesLoadWithoutDamageAndEndOnFileTwo) {
    EXPECT_EQ(command(20), 0);
    for (u32 f = 0; f < 3; ++f) {
        EXPECT_EQ(at(FileSelect::RecordAt(f)), reset_record()) << "file " << f;
        EXPECT_EQ(file_select_summary().written[f], 0) << "file " << f;
    }
    EXPECT_EQ(FileSelect::CurrentSlot(), 2);
    EXPECT_EQ(at(FileSelect::CurrentRecord()), reset_record());
}

TEST_F(FileSelectView, AFirstCopyWithABadChecksumAndNoSecondCopyIsDamaged) {
    store(1, record(1, {{0, 3}}));
    // Damage the first copy's payload and wipe the second copy's magic.
    std::vector<u8> chip = save_bytes();
    ASSERT_GT(chip.size(), 2 * 128u);
    // Slot 1's first copy starts at byte 128. Flipping a payload byte leaves its header as it was,
    // so the stored checksum no longer fits the data.
    chip[128 + kSaveBlockHeader + 5] ^= 0xFF;
    const std::size_t half = chip.size() / 2;
    // The second copy sits at the same offset in the other half of the chip.
    std::memset(chip.data() + half + 128, 0xFF, kSaveBlockHeader);
    put_save(chip);
    restart();
    // Slots 0 and 2 are blank here too, but blank files alone load with 0, so the 1 comes from
    // slot 1.
    EXPECT_EQ(command(20), 1);
    EXPECT_EQ(at(FileSelect::RecordAt(1)), reset_record()) << "reset in memory";
}

TEST_F(FileSelectView, TheSummaryCountsWrittenFilesUnlocksStarsAndTheSecretCourses) {
    store(0, record(0x5, {{0, 0x03}, {4, 0x06}, {20, 0x01}, {27, 0x03}}));  // unlock bits 0 and 2
    store(1, record(0x1, {}));                       // bit 0 only
    EXPECT_EQ(command(20), 0);
    const FileSelectSummary& s = file_select_summary();
    EXPECT_EQ(s.written[0], 1);
    EXPECT_EQ(s.written[1], 1);
    EXPECT_EQ(s.written[2], 0);
    // The level follows the highest unlock bit, not the number of bits: 0x5 has bits 0 and 2 and
    // gives 2 + 1 = 3, where a count would give 2.
    EXPECT_EQ(s.unlockLevel[0], 3);
    EXPECT_EQ(s.unlockLevel[1], 1);
    // The summary of a file is made while that file is current; file 0's
    // course 0 has star 0 (counted apart) and star 1.
    EXPECT_EQ(s.courseFirst[0][0], 1);
    EXPECT_EQ(s.courseStars[0][0], 1);
    EXPECT_EQ(s.courseFirst[0][4], 0);
    // 0x06 is stars 1 and 2, so both count here and the separate star 0 flag stays 0.
    EXPECT_EQ(s.courseStars[0][4], 2);
    // Courses 20 and 27 add up in one total: one bit from 0x01 and two from 0x03.
    EXPECT_EQ(s.secretStars[0], 3);
    EXPECT_EQ(s.secretStars[1], 0);
    EXPECT_EQ(s.courseStars[1][0], 0);
}

TEST_F(FileSelectView, CopiesWriteTheTargetAndSelectIt) {
    store(0, record(0x7, {{2, 0x1F}}));
    ASSERT_EQ(command(20), 0);
    EXPECT_EQ(command(12), 0);  // file 0 to file 2
    EXPECT_EQ(FileSelect::CurrentSlot(), 2);
    EXPECT_EQ(at(FileSelect::RecordAt(2)), at(FileSelect::RecordAt(0)));
    EXPECT_EQ(at(FileSelect::CurrentRecord()), at(FileSelect::RecordAt(2)));
    LowBuffer back(kFileRecordBytes);
    // Slot 2 was never stored by this test, so an OK read shows that the copy reached the save
    // memory and not just the record in memory.
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kFileRecordBytes, 2); }), kSaveBlockOk);
    EXPECT_EQ(back.bytes(), at(FileSelect::RecordAt(0)));
    EXPECT_EQ(file_select_summary().written[2], 1);
}

TEST_F(FileSelectView, AFailedCopyWriteReportsOneAndTheMemoryHoldsTheCopy) {
    store(1, record(0x3, {{1, 0x01}}));
    // The load has to come before mode 2, which would refuse its reads as well.
    ASSERT_EQ(command(20), 0);
    game_mode_set(2);  // the save memory refuses every access
    EXPECT_EQ(command(13), 1);  // file 1 to file 0
    EXPECT_EQ(at(FileSelect::RecordAt(0)), at(FileSelect::RecordAt(1)));
    // The target becomes current even though its write failed.
    EXPECT_EQ(FileSelect::CurrentSlot(), 0);
}

TEST_F(FileSelectView, EraseResetsAndWritesAndFormatTouchesOnlyUnwrittenFiles) {
    store(0, record(0x1, {{0, 1}}));
    store(2, record(0x1, {{0, 1}}));
    ASSERT_EQ(command(20), 0);
    EXPECT_EQ(command(8), 0);
    EXPECT_EQ(at(FileSelect::RecordAt(0)), reset_record());
    EXPECT_EQ(FileSelect::CurrentSlot(), 0);
    LowBuffer back(kFileRecordBytes);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kFileRecordBytes, 0); }), kSaveBlockOk);
    // An erased slot still holds a valid block. What makes it count as unwritten is the missing
    // mark in byte 4, which a reset record does not have.
    EXPECT_EQ(back.bytes(), reset_record());
    // Format: file 1 (never written) is written as a reset record; file 2 stays.
    EXPECT_EQ(command(22), 0);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kFileRecordBytes, 1); }), kSaveBlockOk);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kFileRecordBytes, 2); }), kSaveBlockOk);
    EXPECT_EQ(back.data()[20], 1) << "file 2 keeps its stars";
}

TEST_F(FileSelectView, TheSharedRecordMasksEachFileAndIsResetWhenDamaged) {
    std::vector<u8> shared(kSharedRecordBytes, 0);
    std::memcpy(shared.data(), "5000", 4);
    const u32 mask = 0x00FF00FFu;
    std::memcpy(shared.data() + 4, &mask, 4);
    store(3, shared);
    std::vector<u8> r = record(0, {});
    const u32 word = 0x12345678u;
    std::memcpy(r.data() + 12, &word, 4);
    store(0, r);
    // Command 21 brings in the shared record first, so its mask is in memory when command 20 loads
    // the files.
    EXPECT_EQ(command(21), 0);
    ASSERT_EQ(command(20), 0);
    u32 got;
    std::memcpy(&got, FileSelect::RecordAt(0) + 12, 4);
    // 0x12345678 & 0x00FF00FF leaves 0x00340078.
    EXPECT_EQ(got, word & mask);

    game_mode_set(2);
    // A refused read is handled like a damaged record: the command returns 1 and the record is
    // rebuilt in memory.
    EXPECT_EQ(command(21), 1) << "damaged";
    EXPECT_EQ(std::memcmp(FileSelect::SharedRecord(), "5000", 4), 0);
    // This byte held 0xFF, the low byte of the mask loaded above, so 0 shows that the old mask is
    // gone.
    EXPECT_EQ(FileSelect::SharedRecord()[4], 0);
}

TEST_F(FileSelectView, EveryCommandRefreshesTheSummaryUnknownOnesToo) {
    ASSERT_EQ(command(20), 0);
    for (u8 c : {u8(6), u8(7), u8(24), u8(200)}) {
        FileSelect::CurrentRecord()[4] |= 1;  // the current file now counts as written
        // The load left file 2 current, hence index 2. Clearing the flag by hand means only a
        // fresh summary can set it again.
        file_select_summary().written[2] = 0;
        EXPECT_EQ(command(c), 0) << int(c);
        EXPECT_EQ(file_select_summary().written[2], 1) << "refreshed after command " << int(c);
        FileSelect::CurrentRecord()[4] &= ~1;
    }
}

TEST_F(FileSelectView, AMusicChangeWhilePendingIsRefusedAndTheFirstCompletes) {
    EXPECT_EQ(FileSelect::QueueMusic(55, 8), 1);
    // The refusal does not show in the result, which is still 0; only the pending id tells.
    EXPECT_EQ(command(18), 0);
    EXPECT_EQ(file_select_pending_music().id, 55) << "the second change did nothing";
    // Eight steps, matching the 8 queued above, are enough to bring the id back to -1, the idle
    // value from set-up.
    for (int i = 0; i < 8; ++i) FileSelect::StepMusic();
    EXPECT_EQ(file_select_pending_music().id, -1);
}

TEST_F(FileSelectView, StartFileAsksForTheLevelWithTheChosenFilesBytes) {
    store(1, record(0, {}));
    ASSERT_EQ(command(20), 0);
    // The two bytes differ so that a mix-up would show: byte 65 becomes the game's current
    // character, byte 66 the players' character entries. They are set before the selection, which
    // carries the record into the current one.
    FileSelect::RecordAt(1)[65] = 0x2A;
    FileSelect::RecordAt(1)[66] = 2;
    // Needed because the load leaves file 2 current, not file 1.
    FileSelect::SelectRecord(1, FileSelect::RecordAt(1), -1, FileSelect::CurrentRecord());
    scene_state().pendingId = kNoPendingScene;
    // From here on the globals get leftovers that differ from the expected results, so each check
    // below proves that the start wrote the value.
    game_level_words().versus_mode = 1;
    game_current_character_byte_set(3);
    *game_queued_swap() = 1;  // a swap left from a level before
    for (int p = 0; p < 4; ++p) {
        *game_player_health(p) = 0x0100;      // one unit left from a level before
        *game_player_character_entry(p) = 1;  // Garro, as a versus match left them
    }
    StartFileDefault();
    EXPECT_EQ(game_level_words().versus_mode, 0);
    EXPECT_EQ(game_level_words().pending_level, 1);
    EXPECT_EQ(game_level_words().previous_level, 6);
    EXPECT_EQ(pending_level().lives, 4);
    EXPECT_EQ(game_current_character_byte(), 0x2A) << "the game's current character is the record's byte +65";
    EXPECT_EQ(*game_queued_swap(), -1) << "no character swap";
    EXPECT_EQ(scene_state().pendingId, 3);
    EXPECT_EQ(FileSelect::CurrentRecord()[66], 2) << "the character stays the file's";
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(*game_player_health(p), 0x0880) << "player " << p << ": the status word is full health";
        EXPECT_EQ(*game_player_character_entry(p), 2) << "player " << p << " takes the file's character";
    }
    // The fixture's teardown does not cover the scene state or the character byte, so they are put
    // back here for later tests.
    scene_reset_for_tests();
    game_current_character_byte_set(0);
}

}  // namespace
