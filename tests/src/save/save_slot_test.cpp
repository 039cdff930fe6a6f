// A save record written to its backup slot: file-flags bit 0 set, and the
// slot reads back the 68 bytes.
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "src/save/save_data.h"
#include "tests/qvo/backup/save_fixture.h"

namespace {

using SaveSlot = SaveTest;

TEST_F(SaveSlot, TheRecordIsMarkedWrittenAndReadsBack) {
    LowBuffer record(kSaveRecordBytes);
    SaveData::Reset(record.data());
    record.data()[20 + 4] = 0x05;  // two stars of course 4
    EXPECT_EQ(on_low_stack([&] { return SaveData::WriteSlot(1, record.data()); }), 1);
    const SaveFileRecord* r = reinterpret_cast<const SaveFileRecord*>(record.data());
    EXPECT_EQ(r->fileFlags & 1u, 1u);

    LowBuffer back(kSaveRecordBytes);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveRecordBytes, 1); }), kSaveBlockOk);
    EXPECT_EQ(back.bytes(), record.bytes());
    // Another slot was not touched.
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveRecordBytes, 2); }), kSaveBlockBlank);
}

}  // namespace

namespace {

using SaveGameTest = SaveTest;

// The game's save: the current file's record to its slot (marked written),
// then the shared record; a file number outside the three files writes nothing.
TEST_F(SaveGameTest, TheCurrentFileAndTheSharedRecordGoToTheirSlots) {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    const std::vector<u8> record = pattern(kSaveRecordBytes, 0x10);
    const std::vector<u8> shared = pattern(kSecondRecordBytes, 0x20);
    std::copy(record.begin(), record.end(), block);
    std::copy(shared.begin(), shared.end(), block + 0x44);
    block[0x328] = 2;
    on_low_stack([] {
        SaveGame();
        return 0;
    });
    std::vector<u8> written = record;
    written[4] |= 1;  // the file flags' written bit
    LowBuffer back(kSaveRecordBytes);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveRecordBytes, 2); }), kSaveBlockOk);
    EXPECT_EQ(back.bytes(), written);
    EXPECT_EQ(std::vector<u8>(block, block + kSaveRecordBytes), written);
    LowBuffer back_shared(kSecondRecordBytes);
    EXPECT_EQ(on_low_stack([&] { return save_block_read(back_shared.data(), kSecondRecordBytes, 3); }), kSaveBlockOk);
    EXPECT_EQ(back_shared.bytes(), shared);
    for (u32 other : {0u, 1u})
        EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveRecordBytes, other); }), kSaveBlockBlank);
    std::fill(block, block + 0x32C, 0);
}

TEST_F(SaveGameTest, AFileNumberOutsideTheThreeFilesWritesNothing) {
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    for (u8 file : {3, 5, 255}) {
        SCOPED_TRACE(int(file));
        block[0x328] = file;
        testing::internal::CaptureStderr();
        on_low_stack([] {
            SaveGame();
            return 0;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[save] the current save file number " + std::to_string(file) + " is not 0-2: nothing was saved\n");
        LowBuffer back(kSecondRecordBytes);
        for (u32 slot : {0u, 1u, 2u, 3u})
            EXPECT_EQ(on_low_stack([&] { return save_block_read(back.data(), kSaveRecordBytes, slot); }),
                      kSaveBlockBlank);
    }
    std::fill(block, block + 0x32C, 0);
}

}  // namespace
