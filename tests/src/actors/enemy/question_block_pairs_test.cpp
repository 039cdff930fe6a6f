// The question block module's pairs: the game data's pairs proved against
// the cartridge's routines when they are seated, and the routine each
// content cell names.
#include <gtest/gtest.h>

#include "src/actors/common/question_block.h"
#include "tests/support/game_data_fixture.h"

namespace {

// In a fresh process (nothing mounted yet), a pair of the game data's that
// holds anything but its cartridge routine stops the program with its line.
void mount_with_wrong_content_pair() {
    static StateMemberFn pairs[kQuestionBlockContentCells];
    for (u32 i = 0; i < kQuestionBlockContentCells; ++i) pairs[i] = {questionblock_content_cell_address(i), 0};
    pairs[5].function = 0x02000001;
    static TestGameData data;
    data.bind("question_block.content_pairs", pairs);
    port_questionblock_content_seat();
}
void mount_with_adjusted_state_pair() {
    static StateMemberFn pairs[kQuestionBlockStateCells];
    for (u32 i = 0; i < kQuestionBlockStateCells; ++i) pairs[i] = {questionblock_state_cell_address(i), 0};
    pairs[2].adjustment = 4;
    static TestGameData data;
    data.bind("question_block.state_pairs", pairs);
    port_questionblock_state_seat();
}

TEST(QuestionBlockPairs, APairThatIsNotTheCartridgesStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(mount_with_wrong_content_pair(),
                 "FATAL: QuestionBlock content static 5: the mount holds 02000001/0, the ROM's own table says "
                 "02149478/0 -- WRONG BYTES");
    EXPECT_DEATH(mount_with_adjusted_state_pair(),
                 "FATAL: QuestionBlock state 2: the mount holds 02149c78/4, the ROM's own table says 02149c78/0 -- "
                 "WRONG BYTES");
}

TEST(QuestionBlockPairs, TheContentTableNamesTheRoutineOfEachCell) {
    // Content 5 and 7 give the flower past index 0; the versus cells a feather.
    struct Case {
        u32 cell, address;
    };
    for (const Case c : {Case{0, 0x021494CC}, Case{4, 0x02149478}, Case{8, 0x02149428}, Case{12, 0x02149384},
                         Case{16, 0x021493DC}, Case{20, 0x021492D4}, Case{21, 0x02149288}, Case{24, 0x02149288},
                         Case{28, 0x02149220}, Case{31, 0x02149288}, Case{32, 0x021492D4}, Case{35, 0x021492D4},
                         Case{36, 0}}) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(questionblock_content_cell_address(c.cell), c.address);
    }
    EXPECT_EQ(QuestionBlock::HitterIndex(0), 0u);
    EXPECT_EQ(QuestionBlock::HitterIndex(3), 3u);
    EXPECT_EQ(QuestionBlock::HitterIndex(4), 3u);
    EXPECT_EQ(QuestionBlock::HitterIndex(255), 3u);
}

}  // namespace
