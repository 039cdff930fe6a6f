// The level path's view of the save record writes the game's own save block:
// what the level boot sets is what the game's save queries read back.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "qvo/backup/backup_services.h"

// The game's save queries (src/save), declared here because their header and
// the level path's disagree on the width of a level-part lookup.
namespace SaveData {
u32 IsStarCollected(int course, int n);
u32 IsUnlockBitSet(int n);
}  // namespace SaveData

namespace {

struct SaveBlock : ::testing::Test {
    u8* block() { return reinterpret_cast<u8*>(data_0209caa0()); }
    void SetUp() override { std::memset(block(), 0, 0x32C); }
    void TearDown() override { std::memset(block(), 0, 0x32C); }
};

TEST_F(SaveBlock, EveryFieldOfTheViewIsInTheBlock) {
    const SaveRecordView v = save_record_view();
    u8* const begin = block();
    u8* const end = begin + 0x32C;
    const u8* fields[] = {v.flags2, v.character, v.slot, reinterpret_cast<u8*>(v.event_words), v.star_bytes,
                          reinterpret_cast<u8*>(v.flag_word)};
    for (const u8* f : fields) {
        EXPECT_GE(f, begin);
        EXPECT_LT(f, end);
    }
    EXPECT_LE(reinterpret_cast<u8*>(v.event_words + 5), end);
    EXPECT_LE(v.star_bytes + 30, end);
}

TEST_F(SaveBlock, WritesThroughTheViewAreWhatTheGameReads) {
    const SaveRecordView v = save_record_view();

    // The opening-seen bit is the bit the game's opening check asks for.
    EXPECT_EQ(SaveData::IsUnlockBitSet(7), 0u);
    *v.flags2 |= 0x80;
    EXPECT_NE(SaveData::IsUnlockBitSet(7), 0u);
    EXPECT_EQ(data_0209caa0()[2], 0x80u);

    // The castle-entered bit lives in the same word, next to it.
    EXPECT_EQ(*v.flag_word & (1u << 9), 0u);
    data_0209caa0()[2] |= 1u << 9;
    EXPECT_NE(*v.flag_word & (1u << 9), 0u);

    *v.character = 2;
    EXPECT_EQ(block()[65], 2);  // the current file's character byte
    *v.slot = 1;
    EXPECT_EQ(block()[0x328], 1);

    v.event_words[4] |= 0x1234;
    EXPECT_EQ(data_0209caa0()[4], 0x1234u);
    v.event_words[0] |= 0x11;
    EXPECT_EQ(data_0209caa0()[0], 0x11u);

    v.star_bytes[29] = 0x05;
    EXPECT_NE(SaveData::IsStarCollected(29, 0), 0u);
    EXPECT_EQ(SaveData::IsStarCollected(29, 1), 0u);
    EXPECT_NE(SaveData::IsStarCollected(29, 2), 0u);
    EXPECT_EQ(block()[20 + 29], 0x05);
}

}  // namespace

namespace {

// The bring-up's layout check measures the four parts where the game's code
// finds them.
TEST(SaveBlockLayout, ThePartsStartWhereTheGamesCodeFindsThem) {
    int offsets[4] = {-1, -1, -1, -1};
    save_record_part_offsets(offsets);
    const u8* start = reinterpret_cast<const u8*>(data_0209caa0());
    EXPECT_EQ(offsets[0], data_0209cab4() - start);
    EXPECT_EQ(offsets[1], data_0209cad2() - start);
    EXPECT_EQ(offsets[2], data_0209cae4() - start);
    EXPECT_EQ(offsets[3], data_0209caf4() - start);
    EXPECT_EQ(offsets[0], 20);
    EXPECT_EQ(offsets[3], 84);
}

}  // namespace
