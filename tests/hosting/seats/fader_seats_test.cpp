// The fader seats: the four tables' words through the dispatch helper, the
// receiver check, the one-time seat and the dummy table's self-test.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/seats/fader_seats.h"
#include "src/fader/fader.h"

namespace {

using namespace fader_slot;

struct FaderSeatsTest : ::testing::Test {
    // Runs before each test, so the tests do not depend on their order. Repeating it is harmless
    // because a finished seat is not written again, which ASecondSeatWritesNothing checks.
    void SetUp() override { fader_seat(); }
    static Fader make(FaderTable t, s32 value, s32 speed) {
        Fader f{};
        // Word 0 keeps 32 bits of the table's address, so the cast loses nothing only while the
        // image tables lie below 4 GiB.
        f.seat = static_cast<u32>(reinterpret_cast<std::uintptr_t>(image_fader_table(t)));
        f.value = value;
        f.speed = speed;
        return f;
    }
};

TEST_F(FaderSeatsTest, EverySeatedWordIsLiveAndTheSeatIsDone) {
    EXPECT_TRUE(fader_seat_done());
    EXPECT_EQ(fader_seat_zero_words(), 0);
    // Each table is walked to its own length. A failure prints the table's number and the word's
    // index.
    for (FaderTable t : {FaderTable::Dummy, FaderTable::Color, FaderTable::Brightness, FaderTable::Base})
        for (int i = 0; i < fader_table_words(t); ++i) EXPECT_NE(image_fader_table(t)[i], 0u) << int(t) << ":" << i;
}

TEST_F(FaderSeatsTest, ThePredicatesAndSettersOfEveryTableAnswerForTheFader) {
    // The three values are the start, the middle and the end of the 0 to 4096 range, and exactly
    // one predicate holds for each.
    struct Case {
        s32 value;
        u32 start, end, between;
    } cases[] = {{0, 1, 0, 0}, {2048, 0, 0, 1}, {4096, 0, 1, 0}};
    for (FaderTable t : {FaderTable::Dummy, FaderTable::Color, FaderTable::Brightness})
        for (const Case& c : cases) {
            Fader f = make(t, c.value, 0);
            // Both sides are reduced to true or false, because a predicate may answer with any
            // nonzero word.
            EXPECT_EQ(slot_call<IsAtStart>(&f) != 0, c.start != 0) << int(t) << " " << c.value;
            EXPECT_EQ(slot_call<IsAtEnd>(&f) != 0, c.end != 0) << int(t) << " " << c.value;
            EXPECT_EQ(slot_call<IsBetweenStartAndEnd>(&f) != 0, c.between != 0) << int(t) << " " << c.value;
            // The end is set before the start, so SetToStart has a value of 4096 to change even in
            // the case that began at 0.
            slot_call<SetToEnd>(&f);
            EXPECT_EQ(f.value, 4096);
            slot_call<SetToStart>(&f);
            EXPECT_EQ(f.value, 0);
        }
}

TEST_F(FaderSeatsTest, TheDummyAndColourStepsMoveTheValueBySpeed) {
    Fader d = make(FaderTable::Dummy, 4096, 0);
    EXPECT_EQ(slot_call<SetBackwardTime>(&d, 30u), 0u) << "answers slot 5: not at its start yet";
    // The dummy ignores the 30 frames asked for and takes the whole range as its speed, so one
    // advance brings 4096 down to 0.
    EXPECT_EQ(d.speed, -4096);
    EXPECT_NE(slot_call<AdvanceFade>(&d), 0u);
    EXPECT_EQ(d.value, 0);
    EXPECT_EQ(slot_call<SetForwardTime>(&d, 30u), 0u) << "answers slot 6: not at its end";
    EXPECT_EQ(d.speed, 4096);

    Fader c = make(FaderTable::Color, 0, 0);
    slot_call<SetForwardTime>(&c, 4u);
    EXPECT_EQ(c.speed, 1024) << "the colour fader's forward time is 4096 / frames";
    // 4096 over 4 frames is 1024 a step, so a single advance from 0 lands on 1024, a quarter of
    // the way.
    slot_call<AdvanceFade>(&c);
    EXPECT_EQ(c.value, 1024);
}

TEST_F(FaderSeatsTest, AWrongReceiverGetsTheUnmatchedBodyAndKeepsItsSpeed) {
    // The dummy's slot 3 reached by a fader of another table, and by a record
    // that is not 4-aligned though its first word names the dummy table.
    auto* backward = reinterpret_cast<u32 (*)(void*, u32)>(
        static_cast<std::uintptr_t>(image_fader_table(FaderTable::Dummy)[3]));
    // The odd value and speed serve as markers: the dummy's real body would have replaced the 7
    // with -4096.
    Fader other = make(FaderTable::Brightness, 100, 7);
    alignas(4) unsigned char raw[32] = {};
    const u32 dummy = static_cast<u32>(reinterpret_cast<std::uintptr_t>(image_fader_table(FaderTable::Dummy)));
    // The table's address goes in one byte past a 4-aligned start. It is copied with memcpy
    // because a u32 store there would be misaligned.
    std::memcpy(raw + 1, &dummy, 4);
    // The counter runs on across calls made earlier in the process, so the test compares a
    // difference and not a total.
    const u32 before = fader_unmatched_entries();
    testing::internal::CaptureStderr();
    EXPECT_EQ(backward(&other, 10u), 0u);
    EXPECT_EQ(backward(raw + 1, 10u), 0u);
    // The brightness table's own advance is the unmatched body.
    EXPECT_EQ(slot_call<AdvanceFade>(&other), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.speed, 7);
    EXPECT_EQ(other.value, 100);
    // Two calls through backward and one through the brightness table's advance make three.
    EXPECT_EQ(fader_unmatched_entries() - before, 3u);
    EXPECT_NE(err.find("  [scene] UNMATCHED ov007 body entered: data_0208ea6c vtable slot (returns 0; "
                       "port/ov007_seat.txt section 5)\n"),
              std::string::npos)
        << err;
}

TEST_F(FaderSeatsTest, TheFadeWatchCountsEndTestsOnTheDefaultFaderOnly) {
    Fader* scene_default = default_fader();
    Fader saved;
    // The default fader is shared state that this test overwrites. Its bytes are saved here and
    // put back at the end, so later tests find it as it was.
    std::memcpy(&saved, scene_default, sizeof saved);
    Fader other = make(FaderTable::Color, 4096, 0);
    const u32 before = fader_fade_watch_count();
    for (FaderTable t : {FaderTable::Dummy, FaderTable::Color, FaderTable::Brightness}) {
        *scene_default = make(t, 4096, 0);
        EXPECT_NE(slot_call<IsAtEnd>(scene_default), 0u);  // the watch is off
        // From here until the nullptr below, end tests on this one fader are counted.
        fader_fade_watch(scene_default);
        EXPECT_NE(slot_call<IsAtEnd>(scene_default), 0u);
        // This fader also stands at 4096 and answers as ended, so what keeps it out of the count
        // is its identity and not its value.
        slot_call<IsAtEnd>(&other);      // not the default fader
        slot_call<IsAtStart>(scene_default);  // not the end test
        fader_fade_watch(nullptr);
    }
    // One counted call for each of the three tables. Switching the watch off at the end of each
    // pass keeps the next pass's first end test out.
    EXPECT_EQ(fader_fade_watch_count() - before, 3u);
    std::memcpy(scene_default, &saved, sizeof saved);
}

TEST_F(FaderSeatsTest, ASecondSeatWritesNothing) {
    u32* w = image_fader_table(FaderTable::Color);
    const u32 kept = w[2];
    // Plants a word that is no real entry. If the second fader_seat wrote the table again, this
    // value would be gone.
    w[2] = 0x1234;
    testing::internal::CaptureStderr();
    fader_seat();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(w[2], 0x1234u);
    // The table is shared by the whole process, so the real entry must return before anything
    // dispatches through slot 2.
    w[2] = kept;
}

TEST_F(FaderSeatsTest, TheSelfTestPassesOnACorrectSeat) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(fader_dummy_selftest(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // 0x0800 is 2048, the middle of the range, where neither end predicate holds and the between
    // test must answer 1. With four-byte words, +0x14, +0x18 and +0x1c are slots 5, 6 and 7.
    EXPECT_NE(out.find("  [ea6c] selftest currInterp 0x0800: +0x14 0(want 0)  +0x18 0(want 0)  +0x1c 1(want 1)  "
                       "speed intact  OK\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  [ea6c] selftest: 0 of 3 cases FAILED -- IsBetweenStartAndEnd reaches the real predicates "
                       "through +0x14 and +0x18\n"),
              std::string::npos)
        << out;
}

}  // namespace
