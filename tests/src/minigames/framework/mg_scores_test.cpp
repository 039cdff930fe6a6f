// The score rules of a live minigame: SCORE with its cap, the round result and
// HIGH SCORE for counts and for times, the ranking of the round into the
// record list that the save data holds, the bonus counter, and what every
// helper does with no minigame live or with a record index past the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvo/backup/backup_services.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_records.h"
#include "src/minigames/framework/mg_scores.h"
#include "tests/support/live_minigame.h"
#include "tests/support/fresh_process.h"

namespace {

// The save data's record list of an index, as the save code reads it.
std::vector<u32> saved_list(u32 index) {
    // An index owns kMgRecordEntries consecutive words, so its list starts at index times that
    // many words of 4 bytes.
    std::vector<u32> list(kMgRecordEntries);
    std::memcpy(list.data(), data_0209caf4() + index * kMgRecordEntries * 4, kMgRecordEntries * 4);
    return list;
}
void save_list(u32 index, std::vector<u32> list) {
    // Copies a fixed number of entries, so the list passed in must hold at least kMgRecordEntries
    // values.
    std::memcpy(data_0209caf4() + index * kMgRecordEntries * 4, list.data(), kMgRecordEntries * 4);
}

struct Scores : ::testing::Test {
    void SetUp() override {
        // The table and the changed flag outlive a test, so both are cleared to keep one test's
        // records out of the next.
        std::memset(data_0209caf4(), 0, kMgRecordIndices * kMgRecordEntries * 4);
        mg_records_changed() = 0;
    }
};

TEST_F(Scores, SetScoreCapsCountsAndRaisesTheHighScoreOnlyWhenBeaten) {
    struct Case {
        const char* name;
        // Type 5 is the timed kind, where lower is better; the other types used here are counts. A
        // cap of 0 means no cap, and high is the entry 0 saved beforehand.
        u32 type, cap, high;
        std::vector<u32> scores;
        // Expected values after the last call. SCORE follows the latest value while the round
        // keeps the best: counts 40 then 30 leave score 30 and round 40.
        u32 score, round, high_after;
        u8 new_record;
    } const cases[] = {
        {"cap 100 stores 100 for 150", 1, 100, 0, {150}, 100, 100, 100, 1},
        {"no cap keeps 150", 1, 0, 0, {150}, 150, 150, 150, 1},
        {"a count equal to HIGH SCORE is no record", 2, 0, 50, {50}, 50, 50, 50, 0},
        {"a lower count keeps the round's best", 4, 0, 10, {40, 30}, 30, 40, 40, 1},
        {"the first nonzero time makes the high score", 5, 0, 0, {300}, 300, 300, 300, 1},
        {"a time equal to HIGH SCORE is no record", 5, 0, 300, {300}, 300, 300, 300, 0},
        {"a slower time keeps the round's best", 5, 0, 0, {300, 400}, 400, 300, 300, 1},
        {"a faster time betters the round", 5, 0, 500, {300, 200}, 200, 200, 200, 1},
        {"a time is never capped", 5, 100, 0, {150}, 150, 150, 150, 1},
        {"a time of 0 is no result", 5, 0, 0, {0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be saved before the minigame is constructed, since construction reads HIGH SCORE
        // from entry 0.
        save_list(7, {c.high, 0, 0, 0, 0});
        LiveMinigame live(7, c.type, c.cap);
        ASSERT_EQ(MgGetHighScore(), c.high) << "construction loads entry 0";
        for (u32 s : c.scores) MgSetScore(s);
        EXPECT_EQ(MgGetScore(), c.score);
        EXPECT_EQ(MgGetRoundResult(), c.round);
        EXPECT_EQ(MgGetHighScore(), c.high_after);
        EXPECT_EQ(MgGetNewRecord(), c.new_record);
    }
}

TEST_F(Scores, RankingMovesTheListDownAndWritesTheRankedValue) {
    struct Case {
        const char* name;
        u32 type;
        std::vector<u32> before;
        std::vector<u32> scores;  // set in order; the round keeps the best
        // Position the round takes in the list, or -1 when it earns none.
        s32 rank;
        // For 350 against 500, 400, 300, 200, 100, the first smaller entry is 300 at position 2;
        // 300 and 200 move down and 100 drops out.
        std::vector<u32> after;
    } const cases[] = {
        {"rank 0", 1, {500, 400, 300, 200, 100}, {600}, 0, {600, 500, 400, 300, 200}},
        {"rank 2", 1, {500, 400, 300, 200, 100}, {350}, 2, {500, 400, 350, 300, 200}},
        {"rank 4, the last entry lost", 1, {500, 400, 300, 200, 100}, {150}, 4, {500, 400, 300, 200, 150}},
        {"equal to the last is no rank", 1, {500, 400, 300, 200, 100}, {100}, -1, {500, 400, 300, 200, 100}},
        {"a time ranks before the first slower one", 5, {100, 200, 300, 400, 500}, {250}, 2,
         {100, 200, 250, 300, 400}},
        {"a time record of 0 stays first", 5, {0, 200, 300, 400, 500}, {50}, 1, {0, 50, 200, 300, 400}},
        {"a time of 0 ranks nowhere", 5, {0, 0, 0, 0, 0}, {0}, -1, {0, 0, 0, 0, 0}},
        // SCORE lowered after the round's best: the list keeps the best, in
        // order (the cartridge would write 50 at rank 0).
        {"a game that lowers SCORE", 1, {500, 400, 300, 200, 100}, {600, 50}, 0, {600, 500, 400, 300, 200}},
        {"a time game that raises SCORE", 5, {100, 200, 300, 400, 500}, {150, 900}, 1, {100, 150, 200, 300, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save_list(12, c.before);
        // Cleared for each case, because a ranking in the previous one leaves it set.
        mg_records_changed() = 0;
        LiveMinigame live(12, c.type);
        const u32 high = MgGetHighScore();
        for (u32 s : c.scores) MgSetScore(s);
        // Read before ranking, which sets the round result back to 0; it is needed below to
        // compare with lastRanked.
        const u32 round = MgGetRoundResult();
        const u32 high_before_rank = MgGetHighScore();
        MgShowRank();
        EXPECT_EQ(MgGetRank(), c.rank);
        EXPECT_EQ(saved_list(12), c.after);
        EXPECT_EQ(mg_records_changed(), c.rank >= 0 ? 1 : 0) << "set only when the list changed";
        EXPECT_EQ(live.scene->lastRanked, round);
        EXPECT_EQ(MgGetRoundResult(), 0u);
        EXPECT_EQ(MgGetNewRecord(), 0);
        EXPECT_EQ(MgGetHighScore(), high_before_rank) << "the submit of 0 leaves HIGH SCORE";
        (void)high;
        // Neighbours 11 and 13 would show a write that ran over the list's edges, 0 and 35 a wrong
        // index. SetUp left them all zero.
        for (u32 other : {0u, 11u, 13u, 35u}) EXPECT_EQ(saved_list(other), std::vector<u32>(5, 0)) << other;
    }
}

TEST_F(Scores, ARecordIndexPastTheTableHasNoListAndSaysSoOnce) {
    // Takes 4 bytes beyond the table, the word where entry 0 of index 36 would lie, so a stray
    // write there is seen.
    std::vector<u8> before(data_0209caf4(), data_0209caf4() + kMgRecordIndices * kMgRecordEntries * 4 + 4);
    StderrCapture err;
    {
        // 36 is the first index out of range, as the table covers 0 to 35.
        LiveMinigame live(36, 1);
        EXPECT_EQ(MgGetHighScore(), 0u);
        MgSetScore(900);
        MgShowRank();
        // A score of 900 would beat an empty list, so -1 shows that no list was consulted.
        EXPECT_EQ(MgGetRank(), -1);
        EXPECT_EQ(MgGetRecord(36, 0), 0u);
        MgSetRecord(36, 0, 77);
        EXPECT_EQ(MgGetRecord(200, 4), 0u);
    }
    const std::vector<u8> after(data_0209caf4(), data_0209caf4() + before.size());
    EXPECT_EQ(after, before) << "nothing is written past the table";
    EXPECT_EQ(mg_records_changed(), 0);
    const std::string text = err.text();
    EXPECT_NE(text.find("[scene] minigame 375: record index 36 lies outside 0..35, so it keeps no record list\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("record index 200 lies outside"), std::string::npos) << text;
    // Index 36 is used by several calls above, so equal first and last positions mean the message
    // was printed a single time.
    EXPECT_EQ(text.find("record index 36 lies outside"), text.rfind("record index 36 lies outside")) << "once";
}

TEST_F(Scores, RecordTableEntriesAreTheSaveDatasOwn) {
    // The live minigame has index 3, yet the record calls below reach other lists: they go by the
    // index passed, but need some minigame to be live.
    LiveMinigame live(3, 1);
    MgSetRecord(35, 4, 1234);
    MgSetRecord(0, 0, 99);
    EXPECT_EQ(saved_list(35)[4], 1234u);
    EXPECT_EQ(saved_list(0)[0], 99u);
    EXPECT_EQ(MgGetRecord(35, 4), 1234u);
    // Entry 5 would be the word right after the list, which for index 35 is past the whole table.
    EXPECT_EQ(MgGetRecord(35, 5), 0u) << "entry past 4";
    EXPECT_EQ(MgGetRecordIndex(), 3u);
}

TEST_F(Scores, TheBonusCounterStaysWithin0And9999) {
    LiveMinigame live;
    struct Step {
        // Each step starts from the stored, already limited value: 9999 - 10000 gives 0, then
        // 20000 stops at 9999, and -1 gives 9998. Reordering the steps changes the expected
        // values.
        s32 add, expect;
    } const steps[] = {{-5, 0}, {10, 10}, {9985, 9995}, {4, 9999}, {1, 9999}, {-10000, 0}, {20000, 9999}, {-1, 9998}};
    for (const Step& s : steps) EXPECT_EQ(MgAddBonus(s.add), s.expect) << s.add;
    EXPECT_EQ(live.scene->bonus, 9998);
}

TEST_F(Scores, WithoutALiveMinigameEveryCallGives0AndChangesNothing) {
    // A minigame left over from an earlier test would make the calls below act on it, so the test
    // stops here in that case.
    ASSERT_EQ(mg_current_minigame(), nullptr);
    // Nonzero entries make the checks meaningful: reading entry 0 must give 0 although the save
    // data holds 1.
    save_list(0, {1, 2, 3, 4, 5});
    EXPECT_EQ(MgSetScore(50), 0u);
    EXPECT_EQ(MgSubmitResult(50), 0u);
    MgShowRank();
    EXPECT_EQ(MgGetScore(), 0u);
    EXPECT_EQ(MgGetRoundResult(), 0u);
    EXPECT_EQ(MgGetNewRecord(), 0);
    EXPECT_EQ(MgGetHighScore(), 0u);
    MgSetHighScore(7);
    // With no minigame the rank is 0, not the -1 that a live round without a rank gets.
    EXPECT_EQ(MgGetRank(), 0);
    EXPECT_EQ(MgGetRecordIndex(), 0u);
    EXPECT_EQ(MgGetRecord(0, 0), 0u);
    MgSetRecord(0, 0, 9);
    EXPECT_EQ(MgAddBonus(5), 0);
    EXPECT_EQ(saved_list(0), (std::vector<u32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(mg_records_changed(), 0);
}

}  // namespace
