// A save record written to its backup slot: file-flags bit 0 set, and the
// slot reads back the 68 bytes.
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
