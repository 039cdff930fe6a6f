// Save-data queries over a synthetic save record and level tables: stars by
// course and level, the counts and their display sums, unlock and character
// bits, the level tables, the star-slot table and a fresh record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/fx_math.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/stage_areas.h"

namespace {

// Level id -> course: level 0 has none, levels 1..3 are courses 0, 14, 15,
// level 4 is course 29, the others none; the parts of levels 0..4; course 0's
// star camera word.
u8 g_courses[52];
u8 g_parts[52];
u32 g_star_camera_words[30];
u8 g_areas[3 * 12];
void set_level(int level) { pending_level().currentLevel = s8(level); }
void set_act(int act) { pending_level().currentStart = u8(act); }
struct Audit {
    u32 value, result;
    int kind;
    std::string name;
    const void* caller;
};
std::vector<Audit> g_audits;

SaveFileRecord& record() { return *reinterpret_cast<SaveFileRecord*>(data_0209caa0()); }

}  // namespace

namespace {
// The game's shared event mask, bit by bit as the game sets and clears it.
void event_bits_set(u32 bits) {
    for (int n = 0; n < 32; ++n) (bits >> n & 1) ? SetEventBit(n) : ClearEventBit(n);
}
}  // namespace
// The diagnostics' own narrow-return hook: a note of each report while the
// case has it installed.
namespace {
void note_audit(u32 value, u32 result, int kind, const char* function, const void* caller) {
    g_audits.push_back({value, result, kind, function, caller});
}
void arm_audit(bool on) { narrowret_hook_install(on ? note_audit : nullptr); }
}  // namespace

namespace {

class SaveDataTest : public testing::Test {
protected:
    void SetUp() override {
        SaveData::Reset(&record());
        const u8 courses[] = {0xFF, 0, 14, 15, 29}, parts[] = {0, 1, 0x80, 2, 3};
        std::memset(g_courses, 0xFF, sizeof g_courses);
        std::memset(g_parts, 0, sizeof g_parts);
        std::memcpy(g_courses, courses, sizeof courses);
        std::memcpy(g_parts, parts, sizeof parts);
        g_star_camera_words[0] = 0x87654321;
        data_.bind("level.courses", g_courses).bind("level.parts", g_parts);
        data_.bind("level.star_camera_words", g_star_camera_words);
        set_level(1);
        set_act(0);
        game_mode_set(0);
        event_bits_set(0);
        arm_audit(false);
        g_audits.clear();
        std::memset(g_areas, 0, sizeof g_areas);
        publish_stage_areas(g_areas, 3);  // the level's three areas, as the Stage publishes them
        for (int i = 0; i < kStarSlotCount; ++i) SlotTable12::Set(i, nullptr, 2);
    }
    TestGameData data_;
};

TEST_F(SaveDataTest, AFreshRecordHasOnlyUnlockBitThreeAndCharacterThree) {
    u8 raw[kSaveRecordBytes];
    std::memset(raw, 0xAA, sizeof raw);
    SaveData::Reset(raw);
    u8 expected[kSaveRecordBytes] = {'8', '0', '0', '0'};
    expected[8] = 0x08;
    expected[65] = 3;
    EXPECT_EQ(0, std::memcmp(raw, expected, sizeof raw));
    EXPECT_EQ(NumStars(), 0);
    for (int n = 0; n < 32; ++n) EXPECT_EQ(SaveData::IsUnlockBitSet(n) != 0, n == 3) << n;

    std::vector<u8> second(kSecondRecordBytes, 0x55);
    SaveData::ResetSecondRecord(second.data());
    EXPECT_EQ(std::string(second.begin(), second.begin() + 4), "5000");
    for (std::size_t i = 4; i < second.size(); ++i) ASSERT_EQ(second[i], 0) << i;
}

TEST_F(SaveDataTest, StarsAreSetAndFoundByCourseLevelAndHere) {
    struct Case {
        const char* how;
        int course_or_level;
        int star;
        int course;
    };
    const Case cases[] = {
        {"course", 5, 2, 5},
        {"level", 2, 7, 14},
        {"here", -1, 4, 0},  // current level 1 is course 0
    };
    for (const Case& c : cases) {
        SaveData::Reset(&record());
        const std::string how = c.how;
        if (how == "course") SaveData::SetStarCollected(c.course_or_level, c.star);
        if (how == "level") SaveData::SetStarCollectedInLevel(c.course_or_level, c.star);
        if (how == "here") SaveData::SetStarCollectedHere(c.star);
        EXPECT_EQ(record().stars[c.course], 1u << c.star) << c.how;
        EXPECT_EQ(SaveData::LastCollectedStar(), c.star) << c.how;
        EXPECT_EQ(SaveData::IsStarCollected(c.course, c.star), 1u << c.star) << c.how;
        EXPECT_EQ(SaveData::IsStarCollected(c.course, (c.star + 1) & 7), 0u) << c.how;
        EXPECT_EQ(NumStars(), 1) << c.how;
    }
    // A level without a course holds no stars, and setting one there changes no byte.
    SaveData::Reset(&record());
    SaveData::SetStarCollectedInLevel(0, 1);
    EXPECT_EQ(NumStars(), 0);
    EXPECT_EQ(SaveData::IsStarCollectedInLevel(0, 1), 0u);
    EXPECT_EQ(SaveData::IsStarCollectedInLevel(99, 1), 0u);
}

TEST_F(SaveDataTest, CountsAndDisplayCountsAddCoursesInEightBits) {
    record().stars[14] = 0x0F;   // 4
    for (int c = 15; c < 30; ++c) record().stars[c] = 0x7F;  // 7 each: 105
    record().stars[3] = 0xFF;    // 8
    struct Case {
        u32 course;
        u8 display;
        u8 own;
    } cases[] = {{14, 4, 4}, {15, 105, 7}, {29, 105, 7}, {3, 8, 8}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CountStarsCollectedInLevelToDisplay(c.course), c.display) << c.course;
        EXPECT_EQ(SaveData::CountStarsCollectedInLevel(c.course), c.own) << c.course;
    }
    EXPECT_EQ(NumStars(), 4 + 105 + 8);
    // Thirty full courses are 240 stars; one more byte of them wraps the sum.
    for (int c = 0; c < 30; ++c) record().stars[c] = 0xFF;
    EXPECT_EQ(NumStars(), 240);
}

TEST_F(SaveDataTest, ByteResultsAreToldToTheAuditUnderTheirNames) {
    arm_audit(true);
    record().stars[2] = 0x03;
    g_areas[12 + 4] = 1;
    SaveData::CountStarsCollectedInLevel(2);
    CountStarsCollectedInLevelToDisplay(2);
    NumStars();
    GetLevelPart(2);
    IsAreaShowing(1);
    GetStarCameraSetting(2);
    ASSERT_EQ(g_audits.size(), 6u);
    const Audit expected[] = {{2, 2, 1, "_ZN8SaveData26CountStarsCollectedInLevelEj", nullptr},
                              {2, 2, 1, "CountStarsCollectedInLevelToDisplay", nullptr},
                              {2, 2, 1, "NumStars", nullptr},
                              {0x80, 0x80, 0, "GetLevelPart", nullptr},
                              {1, 1, 1, "IsAreaShowing", nullptr},
                              {3, 3, 1, "GetStarCameraSetting", nullptr}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g_audits[i].name, expected[i].name);
        EXPECT_EQ(g_audits[i].value, expected[i].value) << expected[i].name;
        EXPECT_EQ(g_audits[i].result, expected[i].result) << expected[i].name;
        EXPECT_EQ(g_audits[i].kind, expected[i].kind) << expected[i].name;
    }
}

TEST_F(SaveDataTest, LevelTablesAndTheStarCameraWord) {
    EXPECT_EQ(GetCourseOfLevel(0), -1);
    EXPECT_EQ(GetCourseOfLevel(4), 29);
    EXPECT_EQ(GetCourseOfLevel(5), -1);
    EXPECT_EQ(GetCourseOfLevel(52), -1);  // past the table
    EXPECT_EQ(GetLevelPart(2), -128);
    EXPECT_EQ(GetLevelPart(3), 2);
    g_areas[2 * 12 + 4] = 1;
    EXPECT_EQ(IsAreaShowing(2), 1);
    EXPECT_EQ(IsAreaShowing(0), 0);
    EXPECT_EQ(IsAreaShowing(3), 0);  // past the table
    const u8 settings[] = {1, 2, 3, 4, 5, 6, 7, 8, 1};  // n = 8 wraps to setting 0
    for (int n = 0; n < 9; ++n) EXPECT_EQ(GetStarCameraSetting(n), settings[n]) << n;
    // The word is the current course's: level 2 is course 14; level 0 has no
    // course, and so no word.
    g_star_camera_words[14] = 0x000000A9;
    set_level(2);
    EXPECT_EQ(GetStarCameraSetting(0), 9);
    EXPECT_EQ(GetStarCameraSetting(1), 10);
    set_level(0);
    EXPECT_EQ(GetStarCameraSetting(0), 0);
}

// The start-up's character choice lands in the active record, where the
// character queries read it.
TEST_F(SaveDataTest, TheChosenCharacterIsTheRecordsCharacterByte) {
    record().fileFlags = 1u << 25;  // character 1 unlocked
    for (int c : {3, 0, 2, 1}) {
        save_block_character_set(c);
        EXPECT_EQ(record().character, c);
    }
    EXPECT_EQ(SaveData::IsCharacterBitSet(), 1u << 25);
    EXPECT_EQ(record().controlScheme, 0) << "the byte after it is not touched";
}

TEST_F(SaveDataTest, CharacterAndGlobalBits) {
    record().fileFlags = 1u << 27;  // character 3 unlocked
    EXPECT_EQ(SaveData::IsCharacterBitSet(), 1u << 27);
    record().character = 1;
    EXPECT_EQ(SaveData::IsCharacterBitSet(), 0u);
    record().character = 3;
    game_mode_set(1);  // versus: the character and mode check refuses
    EXPECT_EQ(SaveData::IsCharacterBitSet(), 0u);
    event_bits_set(0x00010004);
    EXPECT_EQ(TestGlobalFlagBit(2), 4u);
    EXPECT_EQ(TestGlobalFlagBit(16), 0x10000u);
    EXPECT_EQ(TestGlobalFlagBit(3), 0u);
}

TEST_F(SaveDataTest, StarSlotsTakeFirstFreeEntryAndMarkCollectedStars) {
    static int owners[13];
    set_act(2);
    set_level(1);  // course 0: only the act's star is taken with kind 2
    EXPECT_EQ(SlotTable12::Take(&owners[0], 1, 2), -1);
    EXPECT_EQ(SlotTable12::Take(&owners[0], 2, 2), 0);
    EXPECT_EQ(game_star_slots()[0].kind, 2);
    SaveData::SetStarCollectedHere(2);
    EXPECT_EQ(SlotTable12::Take(&owners[1], 2, 2), 1);
    EXPECT_EQ(game_star_slots()[1].kind, 3);
    set_level(3);  // course 15: any star
    EXPECT_EQ(SlotTable12::Take(&owners[2], 6, 2), 2);
    for (int i = 3; i < 12; ++i) EXPECT_EQ(SlotTable12::Take(&owners[i], 0, 5), i);
    EXPECT_EQ(SlotTable12::Take(&owners[12], 0, 5), -1);

    u8 entry = 1;
    SlotTable12::Release(&entry);
    EXPECT_EQ(entry, 255);
    EXPECT_EQ(game_star_slots()[1].owner.get(), nullptr);
    EXPECT_EQ(game_star_slots()[1].kind, 2);
    SlotTable12::Release(&entry);  // 255 changes nothing
    EXPECT_EQ(entry, 255);
    EXPECT_EQ(game_star_slots()[0].owner.get(), &owners[0]);
    EXPECT_EQ(SlotTable12::Take(&owners[12], 0, 5), 1);
}

TEST_F(SaveDataTest, VersusCountsAddInEightBits) {
    game_vs_star_counts()[3] = 250;
    AddVsStarCount(3, 10);
    EXPECT_EQ(game_vs_star_counts()[3], 4);
    AddVsStarCount(3, -5);
    EXPECT_EQ(game_vs_star_counts()[3], 255);
    AddVsStarCount(99, 1);  // no such player: nothing
}

TEST_F(SaveDataTest, CoinRecordsAreTheFifteenBytesAfterTheStars) {
    u8* bytes = reinterpret_cast<u8*>(&record());
    for (int c = 0; c < 15; ++c) bytes[50 + c] = static_cast<u8>(10 + 3 * c);
    bytes[49] = 0xFF;  // the last course's stars
    bytes[65] = 0x77;  // the character
    for (int c = 0; c < 15; ++c) EXPECT_EQ(SaveData::GetCoinRecord(c), 10 + 3 * c) << c;
    // Only the main courses keep one.
    for (int c : {-1, 15, 16, 29, 30, 255}) EXPECT_EQ(SaveData::GetCoinRecord(c), 0) << c;
}

TEST_F(SaveDataTest, ACoinRecordOnlyEverGrows) {
    SaveData::SetCoinRecord(3, 10);
    EXPECT_EQ(SaveData::GetCoinRecord(3), 10);
    EXPECT_EQ(reinterpret_cast<u8*>(&record())[53], 10);
    SaveData::SetCoinRecord(3, 5);
    EXPECT_EQ(SaveData::GetCoinRecord(3), 10) << "a smaller tally keeps the record";
    SaveData::SetCoinRecord(3, 200);
    EXPECT_EQ(SaveData::GetCoinRecord(3), 200);
    SaveData::SetCoinRecord(14, 1);
    EXPECT_EQ(SaveData::GetCoinRecord(14), 1);
    // A course without a record changes nothing of the save record.
    u8 before[kSaveRecordBytes];
    std::memcpy(before, &record(), sizeof before);
    for (int c : {-1, 15, 29}) SaveData::SetCoinRecord(c, 99);
    EXPECT_EQ(std::memcmp(before, &record(), sizeof before), 0);
}

TEST_F(SaveDataTest, TheCoinRecordIsToldToTheAuditWithItsCaller) {
    record().coinRecords[6] = 0x96;
    arm_audit(true);
    EXPECT_EQ(SaveData::GetCoinRecord(6), 0x96);
    EXPECT_EQ(SaveData::GetCoinRecord(20), 0);
    ASSERT_EQ(g_audits.size(), 2u);
    EXPECT_EQ(g_audits[0].name, "_ZN8SaveData13GetCoinRecordEj");
    EXPECT_EQ(g_audits[0].value, 0x96u);
    EXPECT_EQ(g_audits[0].result, 0x96u);
    EXPECT_EQ(g_audits[0].kind, 1);
    EXPECT_NE(g_audits[0].caller, nullptr);
    EXPECT_EQ(g_audits[1].value, 0u);
    EXPECT_EQ(g_audits[1].result, 0u);
    arm_audit(false);
    SaveData::GetCoinRecord(6);
    EXPECT_EQ(g_audits.size(), 2u) << "nothing told while the audit is off";
}

}  // namespace
