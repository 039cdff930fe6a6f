// The intro overlay's data check the level boot runs the first time the
// opening may play: the overlay's shared file record against the game's
// construction word. An empty record is made from the word (handle or file
// id), one that holds the word's file is left as it is, one that holds another
// file stops the program; game data without the record or the word checks
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/cartridge/load_file.h"
#include "src/actors/castle/intro_overlay_check.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

struct IntroCheck : castle_world::World {
    SharedFilePtr record{};
    u32 word = 0;
    void give(bool with_record, bool with_word) {
        if (with_record) data.object("data_ov085_02130744", &record, sizeof record);
        if (with_word) data.bind("intro.file_word", &word, sizeof word);
    }
};

TEST_F(IntroCheck, TheRecordAgainstTheConstructionWord) {
    const u16 model = castle_world::model_file()->file_id;  // what handle 727 names
    struct Case {
        const char* what;
        u16 held;      // the record's file id before the check
        u32 word;      // the game's construction word
        u32 before, after;
        bool constructed;
    };
    const Case cases[] = {
        {"an empty record is made from a handle", 0, 727, 0, model, true},
        {"an empty record is made from a file id", 0, 0x8123, 0, 0x8123, true},
        {"a record the initialisers made is left", model, 727, model, model, false},
        {"a record of a file id is left", 0x8123, 0x8123, 0x8123, 0x8123, false},
    };
    for (const Case& c : cases) {
        record = {};
        record.file_id = c.held;
        record.ref_count = 3;
        word = c.word;
        give(true, true);
        u32 before = 0xDEAD, after = 0xDEAD;
        EXPECT_EQ(intro_overlay_check(&before, &after), c.constructed) << c.what;
        EXPECT_EQ(before, c.before) << c.what;
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(record.file_id, c.after) << c.what;
        EXPECT_EQ(record.ref_count, c.constructed ? 0 : 3) << c.what << ": a made record holds no reference";
    }
}

TEST_F(IntroCheck, ARecordOfAnotherFileStopsTheProgram) {
    record.file_id = 0x8124;
    word = 0x8123;
    give(true, true);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    u32 before = 0, after = 0;
    EXPECT_DEATH(intro_overlay_check(&before, &after),
                 "FATAL: data_ov085_02130744 holds file 33060, the ROM's own construction word 00008123 gives 33059 -- "
                 "WRONG BYTES");
}

TEST_F(IntroCheck, WithoutTheRecordOrTheWordNothingIsChecked) {
    record.file_id = 0;
    word = 0x8123;
    give(false, true);
    u32 before = 0xDEAD, after = 0xDEAD;
    EXPECT_FALSE(intro_overlay_check(&before, &after));
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(after, 0u);

    record.file_id = 0x8124;
    give(true, false);
    data.bind("intro.file_word", nullptr, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(intro_overlay_check(&before, &after));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [intro] the game data gives no construction word for data_ov085_02130744: not checked\n");
    EXPECT_EQ(before, 0x8124u);
    EXPECT_EQ(after, 0x8124u);
    EXPECT_EQ(record.file_id, 0x8124) << "left as it is";
}

}  // namespace
