// The versus entry scene's states over simulated consoles that keep step
// through the shared flag bytes: the join screen (a host alone answers the
// one-player question, four players go on untouched), the stage choice agreed
// between a host and a child, the results' timings, the winners and their
// win totals, players leaving and a lost link.
#include <gtest/gtest.h>

#include <vector>

#include "platform/low_stack.h"
#include "src/framework/graph_callback.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/message/text_box_printer.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"
#include "src/versus/vs_entry.h"
#include "tests/src/versus/entry/entry_fixture.h"
#include "tests/support/thread_child.h"

namespace {

using namespace vs_test;

// Either of these counts as a confirm in VsConfirmPressed; key bit 0x01 alone does not, as
// ConfirmIsSelectOrStartOfThatPlayer checks.
constexpr u16 kStart = 0x08, kSelect = 0x04;

// The value is -1 when no state runs at all, which is what a lost link leaves behind.
int state(const Console& c) { return vs_state_of(c.scene); }

// Frames until every console is in `want` (at most `limit`), or -1.
int frames_until(std::vector<Console>& all, int want, int limit) {
    // A frame is run before the first look, so the smallest answer is 1, even if every console was
    // in `want` already. An expected 20 therefore means that the 20th frame from here brings the
    // change.
    for (int f = 1; f <= limit; ++f) {
        frame(all.data(), static_cast<int>(all.size()));
        bool there = true;
        // All consoles must be in the state after the same frame; one that has already moved past
        // it makes that frame count as a miss.
        for (const Console& c : all) there = there && state(c) == want;
        if (there) return f;
    }
    // No test expects -1 as a frame count, so running out of frames fails the comparison in the
    // caller.
    return -1;
}

// Each test begins without scene data and leaves a one-player world behind. The tests call
// reset_world themselves with the number of players they need, before they make consoles or write
// globals.
class VsEntryScene : public ::testing::Test {
protected:
    void SetUp() override { drop_scene_data(); }
    void TearDown() override { reset_world(1); }
};

// One join screen case: how many players have joined, what the host presses for a single frame,
// and where that leads.
struct JoinCase {
    const char* name;
    int joined;
    u16 host_keys;
    int next;  // the state after the join screen, -1 none
};
// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

// The host's confirm and the number of players are varied separately: the same confirm leads to
// the question with one player and to the multiplayer wait with two, while four need no key.
const JoinCase kJoins[] = {
    {"a host alone that confirms answers the one-player question", 1, kStart, kVsOnePlayerQuestion},
    {"a host alone that does nothing stays", 1, 0, -1},
    {"two players wait for the host's touch", 2, 0, -1},
    {"two players go on at the host's confirm", 2, kSelect, kVsMultiPlayerWait},
    {"four players go on without a touch", 4, 0, kVsMultiPlayerWait},
};

class VsJoinScreen : public VsEntryScene, public ::testing::WithParamInterface<JoinCase> {};

// A change leaves the join screen on the very frame of its cause, but passes through the delay
// state first. Both parts are checked, so a direct jump to the next state would fail.
TEST_P(VsJoinScreen, WhereTheJoinScreenGoes) {
    const JoinCase& c = GetParam();
    reset_world(c.joined);
    std::vector<Console> all{console(0, kVsMenuScene, 0)};
    enter(all[0], kVsJoinScreen);
    // The keys are down for exactly one frame; a confirm held longer could also be seen by the
    // state that follows.
    press(0, c.host_keys);
    frame(all.data(), 1);
    release_input();
    if (c.next < 0) {
        // Sixty frames are three times the 20 that a change takes, so a delayed change would have
        // shown by now.
        for (int i = 0; i < 60; ++i) frame(all.data(), 1);
        EXPECT_EQ(state(all[0]), kVsJoinScreen);
        return;
    }
    EXPECT_EQ(state(all[0]), kVsDelay);
    // The frame with the key has already been run and is not among these 20.
    EXPECT_EQ(frames_until(all, c.next, 40), 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, VsJoinScreen, ::testing::ValuesIn(kJoins));

TEST_F(VsEntryScene, TheHostsTouchedStageReachesTheChildAndBothStartIt) {
    reset_world(2);
    // The child stands first, so all[0] is player 1 and all[1] is the host, player 0. The index in
    // the vector is not the player number here.
    std::vector<Console> all{console(1, kVsMenuScene, 2), console(0, kVsMenuScene, 2)};
    for (Console& c : all) enter(c, kVsStageSelect);
    frame(all.data(), 2);  // both publish their ready bits
    EXPECT_NE(flag_byte(0, 0) & 0x08, 0);
    EXPECT_NE(flag_byte(1, 0) & 0x08, 0);
    // The stages stand 64 pixels apart from x 32 on: 32 + 64 * 2 = 160 touches stage 2, which the
    // host then publishes in the low three bits of its byte 1.
    touch(0, 32 + 64 * 2, 72, true);
    frame(all.data(), 2);
    release_input();
    EXPECT_NE(flag_byte(0, 2) & 0x20, 0) << "the host's go";
    EXPECT_EQ(flag_byte(0, 1) & 7, 2) << "the host's stage";
    EXPECT_EQ(flag_byte(0, 3) & 3, 0) << "choice 0: a stage";
    // The go is published in one frame and followed in the next, by the host as well, so both
    // consoles change together.
    EXPECT_EQ(frames_until(all, kVsStageStart, 5), 1);
    EXPECT_EQ(*vs_globals().selectedStage, 2);
    // The results use the same ready bit, 0x08 of byte 0, so one left set here could be taken for
    // an answer to a later question.
    EXPECT_EQ(flag_byte(0, 2) & 0x20, 0) << "go cleared";
    EXPECT_EQ(flag_byte(1, 0) & 0x08, 0) << "ready cleared";
}

// The host's touch is held over two frames: the first finds the child's ready bit missing and must
// do nothing, the second finds it set and must choose.
TEST_F(VsEntryScene, AChildDoesNotChooseAndTheHostWaitsForEveryReadyBit) {
    reset_world(2);
    std::vector<Console> all{console(1, kVsMenuScene, 2), console(0, kVsMenuScene, 2)};
    // Only the host has got this far: player 1's ready bit is not there.
    enter(all[1], kVsStageSelect);
    // Only the host's console is stepped; the child's scene exists but has not entered the stage
    // choice.
    frame(&all[1], 1);
    touch(0, 32, 72, true);
    // Player 1 touches x 96, the place of stage 1, so a stage number of 1 below would show that
    // the wrong player was heard.
    touch(1, 96, 72, true);
    frame(&all[1], 1);
    EXPECT_EQ(flag_byte(0, 2) & 0x20, 0);
    enter(all[0], kVsStageSelect);
    // The input has not been released since the touches above, so no new touch is needed for the
    // host's to count.
    frame(all.data(), 2);  // now the child is ready, and the host's touch counts
    EXPECT_NE(flag_byte(0, 2) & 0x20, 0);
    EXPECT_EQ(flag_byte(0, 1) & 7, 0) << "player 0's touch, not player 1's";
    EXPECT_EQ(state(all[0]), kVsStageSelect) << "the child waits for the go";
}

// Start takes the same path as a touched stage: the host decides on the frame of the key, and both
// consoles follow one frame later.
TEST_F(VsEntryScene, TheHostsStartKeyOpensTheOptionsOnEveryConsole) {
    reset_world(2);
    std::vector<Console> all{console(1, kVsMenuScene, 2), console(0, kVsMenuScene, 2)};
    for (Console& c : all) enter(c, kVsStageSelect);
    frame(all.data(), 2);
    press(0, kStart);
    frame(all.data(), 2);
    release_input();
    EXPECT_EQ(frames_until(all, kVsOptions, 3), 1);
}

// ---- Results ----

struct ResultsCase {
    // Names the timing rule under test. The host and the child follow different rules, so each
    // case also says whose bit is watched.
    const char* name;
    int console;      // the player whose ready bit is watched
    u16 keys;         // pressed by every player every frame
    int ready_frame;  // the frame its ready bit is first set
};
void PrintTo(const ResultsCase& c, std::ostream* os) { *os << c.name; }

// The limits are tested from both sides: with Start held from frame 1 the host's bit appears at
// 61, the first frame after 60 have passed, and not at 1. The child's 121 stays the same with or
// without keys.
const ResultsCase kResults[] = {
    {"no key counts before 60 frames have passed", 0, kStart, 61},
    {"without a key the host is ready after 600 frames", 0, 0, 600},
    {"a child is ready after 120 frames", 1, 0, 121},
    {"a child's keys change nothing", 1, kStart, 121},
};

class VsResultsTimes : public VsEntryScene, public ::testing::WithParamInterface<ResultsCase> {};

// Finds the first frame after which the watched player's ready bit is set, and compares it
// exactly, so a timer that is off by one frame fails.
TEST_P(VsResultsTimes, TheFrameTheReadyBitIsSet) {
    const ResultsCase& c = GetParam();
    reset_world(2);
    std::vector<Console> all{console(1, kVsResultsScene, 0), console(0, kVsResultsScene, 0)};
    for (Console& k : all) enter(k, kVsResults);
    int ready = -1;
    // The bound of 700 lies above the longest wait of 600. If the bit never comes, ready stays -1
    // and matches no case.
    for (int f = 1; f <= 700 && ready < 0; ++f) {
        // Both players press, not just the watched one, so in the last case the host is confirming
        // as well and still does not hurry the child.
        for (int p = 0; p < 2; ++p) press(p, c.keys);
        frame(all.data(), 2);
        if (flag_byte(c.console, 0) & 0x08) ready = f;
    }
    EXPECT_EQ(ready, c.ready_frame);
}

INSTANTIATE_TEST_SUITE_P(Cases, VsResultsTimes, ::testing::ValuesIn(kResults));

TEST_F(VsEntryScene, OnceEveryoneIsReadyTheResultsMoveToTheContinueQuestion) {
    reset_world(2);
    std::vector<Console> all{console(1, kVsResultsScene, 0), console(0, kVsResultsScene, 0)};
    for (Console& k : all) enter(k, kVsResults);
    // No key is pressed, so the host's 600 frames decide; the child has been ready since frame
    // 121.
    const int f = frames_until(all, kVsContinueQuestion, 700);
    // Ready at 600, go the frame after, then 5 frames of delay.
    EXPECT_GE(f, 601);
    // The sum 600 + 1 + 5 is 606, and the range allows a little on either side. A timeout's -1
    // already fails the lower bound.
    EXPECT_LE(f, 608);
}

// ---- Winners ----

struct WinnersCase {
    // All arrays are indexed by slot, and slots from `joined` on are absent. Stars and points
    // decide the winners, while the leaders follow from the win totals after counting.
    const char* name;
    int joined;
    u8 stars[4];
    // Points count only between players tied for the most stars: with stars 4, 4, 1 and points 10,
    // 30, 50 slot 1 wins, and the 50 of slot 2 is ignored.
    u16 points[4];
    u8 wins_before[4];
    u8 winners[4];
    u8 wins_after[4];
    // Winning and leading are separate. When slots 0 and 1 both win on totals of 1 and 0, they
    // reach 2 and 1, and only slot 0 leads.
    u8 leaders[4];
};
void PrintTo(const WinnersCase& c, std::ostream* os) { *os << c.name; }

const WinnersCase kWinners[] = {
    {"most stars wins", 3, {2, 5, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},
    {"a tie in stars is broken by points", 3, {4, 4, 1, 0}, {10, 30, 50, 0}, {0, 0, 0, 0}, {0, 1, 0, 0},
     {0, 1, 0, 0}, {0, 1, 0, 0}},
    {"tied in both, all win", 3, {4, 4, 4, 0}, {7, 7, 3, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0},
     {1, 0, 0, 0}},
    {"win totals stop at 99", 2, {1, 0, 0, 0}, {0, 0, 0, 0}, {99, 98, 0, 0}, {1, 0, 0, 0}, {99, 98, 0, 0},
     {1, 0, 0, 0}},
    {"nothing scored: no winner, the leader stays", 2, {0, 0, 0, 0}, {0, 0, 0, 0}, {3, 5, 0, 0}, {0, 0, 0, 0},
     {3, 5, 0, 0}, {0, 1, 0, 0}},
    {"an absent slot neither wins nor leads", 2, {0, 1, 9, 0}, {0, 0, 0, 0}, {0, 0, 50, 0}, {0, 1, 0, 0},
     {0, 1, 50, 0}, {0, 1, 0, 0}},
    {"no wins at all: no leader", 2, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
     {0, 0, 0, 0}},
};

class VsWinners : public VsEntryScene, public ::testing::WithParamInterface<WinnersCase> {};

// Calls the count directly, without running a frame, so that no state of the results scene can
// touch the numbers in between.
TEST_P(VsWinners, WinnersTotalsAndLeaders) {
    const WinnersCase& c = GetParam();
    reset_world(c.joined);
    VsGlobals& g = vs_globals();
    // Has to come after reset_world, which sets up the world these globals belong to.
    for (int p = 0; p < 4; ++p) g.stars[p] = c.stars[p], g.points[p] = c.points[p], g.wins[p] = c.wins_before[p];
    // The scene is needed because the leaders are kept in it, while winners and win totals are in
    // the shared globals.
    Console k = console(0, kVsResultsScene, 0);
    VsCountWinners(k.scene);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(g.winners[p], c.winners[p]) << "slot " << p;
        EXPECT_EQ(g.wins[p], c.wins_after[p]) << "slot " << p;
        EXPECT_EQ(k.scene->leader[p], c.leaders[p]) << "slot " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VsWinners, ::testing::ValuesIn(kWinners));

// ---- Players leaving, a lost link ----

TEST_F(VsEntryScene, APlayerLeavingShowsItsMessageForTwoSecondsThenTheQuestionReturns) {
    // Three players, so that slot 2, whose bit is set below, is one of those who joined.
    reset_world(3);
    std::vector<Console> all{console(0, kVsResultsScene, 0)};
    enter(all[0], kVsContinueQuestion);
    *vs_globals().playersLeft = 1u << 2;
    // A single frame takes the bit and starts the message; the 120 frames below are counted from
    // its end.
    frame(all.data(), 1);
    EXPECT_EQ(state(all[0]), kVsDelay);
    EXPECT_EQ(*vs_globals().playersLeft, 0) << "its bit is cleared";
    EXPECT_EQ(frames_until(all, kVsContinueQuestion, 200), 120);
}

TEST_F(VsEntryScene, TwoPlayersLeavingAreToldOneAfterTheOther) {
    reset_world(4);
    std::vector<Console> all{console(0, kVsResultsScene, 0)};
    enter(all[0], kVsContinueQuestion);
    *vs_globals().playersLeft = (1u << 1) | (1u << 3);
    frame(all.data(), 1);
    // The lowest slot is told first: of bits 1 and 3 only bit 3 is left, and it waits until the
    // question state runs again.
    EXPECT_EQ(*vs_globals().playersLeft, 1u << 3);
    EXPECT_EQ(frames_until(all, kVsContinueQuestion, 200), 120);
    // The returned question needs one frame to find the second bit. The whole course is 1 + 120 +
    // 1 + 120 = 242 frames.
    frame(all.data(), 1);
    EXPECT_EQ(*vs_globals().playersLeft, 0);
    EXPECT_EQ(frames_until(all, kVsContinueQuestion, 200), 120);
}

TEST_F(VsEntryScene, AHostLeftAloneEndsTheLinkAfterThreeSeconds) {
    // Only the host is still joined, which is what sets this case apart from the ones above: 180
    // frames instead of 120, and no way back to the question.
    reset_world(1);
    std::vector<Console> all{console(0, kVsResultsScene, 0)};
    enter(all[0], kVsRematch);
    *vs_globals().playersLeft = 1u << 1;
    frame(all.data(), 1);
    EXPECT_EQ(frames_until(all, kVsLinkEnd, 300), 180);
    for (int i = 0; i < 30; ++i) frame(all.data(), 1);
    EXPECT_EQ(state(all[0]), kVsLinkEnd) << "the link end stays";
}

// The link is lost after both consoles have published their ready bits, at the point where a
// host's touch would otherwise set go at once.
TEST_F(VsEntryScene, ALostLinkFreezesEveryConsoleAndNothingRunsOn) {
    reset_world(2);
    std::vector<Console> all{console(1, kVsMenuScene, 2), console(0, kVsMenuScene, 2)};
    for (Console& c : all) enter(c, kVsStageSelect);
    frame(all.data(), 2);
    *vs_globals().linkState = 6;
    frame(all.data(), 2);
    for (const Console& c : all) {
        EXPECT_EQ(state(c), -1) << "no state runs";
        // With no icons left there is nothing on the screen for a touch to hit.
        EXPECT_EQ(c.scene->iconCount, 0);
    }
    // The same touch chooses stage 0 in a running stage choice. It is held for all 30 frames here.
    touch(0, 32, 72, true);
    for (int i = 0; i < 30; ++i) frame(all.data(), 2);
    EXPECT_EQ(flag_byte(0, 2) & 0x20, 0) << "the host never sets go";
    for (const Console& c : all) EXPECT_EQ(state(c), -1);
}

// ---- State changes ----

TEST_F(VsEntryScene, ALaterChangeKeepsTheDrawAndAFadedOneEntersAfterSixteenLevels) {
    reset_world(1);
    Console k = console(0, kVsMenuScene, 0);
    VsChangeState(k.scene, &vs_state(kVsStageSelect));
    // Remembered to show that a later change swaps only what steps the scene: the old state goes
    // on being drawn while the frames are counted down.
    const u32 draw = k.scene->draw.function;
    VsChangeStateLater(k.scene, &vs_state(kVsWaitForOthers), 3);
    EXPECT_EQ(k.scene->draw.function, draw);
    // The vector holds a copy of the Console, but both copies point to the same scene, so running
    // frames on `all` also moves `k`.
    std::vector<Console> all{k};
    EXPECT_EQ(frames_until(all, kVsWaitForOthers, 10), 3);

    VsChangeStateFaded(k.scene, &vs_state(kVsLinkEnd));
    // The fade is a state of its own, entered at once; the wanted state follows when it ends.
    EXPECT_EQ(state(k), kVsFade);
    int f = 0;
    while (state(k) == kVsFade && f < 100) frame(all.data(), 1), ++f;
    // Sixteen levels at two frames each make 32. The loop's bound of 100 only keeps a stuck fade
    // from hanging the test.
    EXPECT_EQ(f, 32) << "one level every second frame";
    EXPECT_EQ(state(k), kVsLinkEnd);
    // The new state has been entered, yet the fade flag is still set, so being in a state does not
    // yet mean that its steps run. Fading out and in takes 32 + 32 = 64 frames.
    EXPECT_EQ(k.scene->fadeRunning, 1);
    // The scene then fades the sub screen back in and only then runs on.
    int back = 0;
    while (k.scene->fadeRunning && back < 100) frame(all.data(), 1), ++back;
    EXPECT_EQ(back, 32);
}

// The second argument names a player, and -1 stands for the console's own. Player 1's Start must
// therefore not count for console 0.
TEST_F(VsEntryScene, ConfirmIsSelectOrStartOfThatPlayer) {
    reset_world(2);
    Console k = console(0, kVsMenuScene, 0);
    press(1, kStart);
    EXPECT_EQ(VsConfirmPressed(k.scene, 1), 1);
    EXPECT_EQ(VsConfirmPressed(k.scene, -1), 0);
    press(0, 0x01);
    EXPECT_EQ(VsConfirmPressed(k.scene, -1), 0);
    press(0, kSelect);
    EXPECT_EQ(VsConfirmPressed(k.scene, -1), 1);
}

// Slot 1 is left empty and the ordinals are out of slot order, so that a lookup that mixes up
// slots and ordinals gives a wrong answer.
TEST_F(VsEntryScene, OrdinalsAndTheRenumberingForARematch) {
    reset_world(0);
    VsGlobals& g = vs_globals();
    g.joined[0] = g.joined[2] = g.joined[3] = 1;
    g.ordinal[0] = 1, g.ordinal[2] = 0, g.ordinal[3] = 2;
    EXPECT_EQ(VsSlotOfOrdinal(0), 2);
    EXPECT_EQ(VsSlotOfOrdinal(2), 3);
    // Three players hold ordinals 0 to 2, so nobody has 3 and the answer is -1.
    EXPECT_EQ(VsSlotOfOrdinal(3), -1);
    // Numbers the joined slots again from 0 in slot order: slots 0, 2 and 3 get 0, 1 and 2,
    // whatever they had before, and the empty slot gets 255.
    VsRenumberPlayers();
    EXPECT_EQ(g.ordinal[0], 0);
    EXPECT_EQ(g.ordinal[1], 255);
    EXPECT_EQ(g.ordinal[2], 1);
    EXPECT_EQ(g.ordinal[3], 2);
    EXPECT_EQ(*g.playerCount, 3);
}

// ---- The match start, the download wait, leaving ----

TEST_F(VsEntryScene, WithoutALinkTheStageStartsTheMatchAfterFourSeconds) {
    reset_world(1);
    // Starts from 0 so that the 1 seen later can only come from the match start.
    game_level_words().versus_mode = 0;
    std::vector<Console> all{console(0, kVsMenuScene, 0)};
    *vs_globals().selectedStage = 1;
    enter(all[0], kVsStageStart);
    // Runs 239 frames, one short of four seconds at 60 a second; the frame after the checks is the
    // 240th.
    for (int f = 1; f < 240; ++f) frame(all.data(), 1);
    EXPECT_EQ(*vs_globals().leaving, 0);
    EXPECT_EQ(game_level_words().versus_mode, 0);
    frame(all.data(), 1);
    EXPECT_EQ(*vs_globals().leaving, 1);
    EXPECT_EQ(game_level_words().versus_mode, 1);
    // With no step function the scene cannot run the start a second time while it waits to be
    // replaced.
    EXPECT_EQ(all[0].scene->step.function, 0u) << "the match starts once";
    // The word is global to the program, so it is put back for the tests that follow.
    game_level_words().versus_mode = 0;
}

// The phase is kept in work[0]: 0 waits for the connections, 1 for the first sync answer, 2 for
// the session's bit 13, 3 for the second answer. Each phase is given frames without its condition
// first, to show that time alone does not end it.
TEST_F(VsEntryScene, TheDownloadWaitTakesItsFourPhasesThenFadesToTheLobby) {
    reset_world(2);
    std::vector<Console> all{console(0, kVsMenuScene, 0)};
    enter(all[0], kVsDownloadWait);
    *vs_globals().connectedCount = 1;
    session_words().flags = 0;
    session_sync_arrived() = 0;
    for (int i = 0; i < 30; ++i) frame(all.data(), 1);
    EXPECT_EQ(all[0].scene->work[0], 0) << "not every console has connected";
    EXPECT_EQ(session_words().flags & (1u << 12), 0u) << "no sync round asked for yet";
    *vs_globals().connectedCount = 2;
    frame(all.data(), 1);
    EXPECT_NE(session_words().flags & (1u << 12), 0u) << "the sync round is asked of the link";
    for (int i = 0; i < 10; ++i) frame(all.data(), 1);
    EXPECT_EQ(all[0].scene->work[0], 1) << "the link has not answered";
    session_sync_arrived() = 1;  // the link's answer
    frame(all.data(), 1);
    EXPECT_EQ(all[0].scene->work[0], 2) << "the sync asked for and arrived";
    // Were the first answer not taken, it would also satisfy the second round, and the consoles
    // would no longer wait for each other there.
    EXPECT_EQ(session_sync_arrived(), 0) << "the answer is taken";
    for (int i = 0; i < 10; ++i) frame(all.data(), 1);
    EXPECT_EQ(state(all[0]), kVsDownloadWait) << "it waits for the session's bit 13 without a time limit";
    session_words().flags |= 1u << 13;
    frame(all.data(), 1);
    EXPECT_EQ(all[0].scene->work[0], 3) << "a second round asked for";
    frame(all.data(), 1);
    EXPECT_EQ(state(all[0]), kVsDownloadWait) << "until the link answers it";
    session_sync_arrived() = 1;
    frame(all.data(), 1);
    EXPECT_EQ(state(all[0]), kVsFade);
    session_words().flags = 0;
    EXPECT_EQ(frames_until(all, kVsLobbyWait, 40), 32);
}

// Filled through `rec` in the child process and checked by the parent, so it holds plain numbers
// only.
struct LeaveRecord {
    int to_leave;      // frames until the leave-to-title state
    u8 leaving_early;  // the leaving flag 19 frames later
    u8 leaving;        // and one frame after
    u16 pending;
    u32 unloads;       // refused overlay unloads
};

// In a child: the two overlay unloads are refused seams whose shared counter
// the other cases of this program start from.
TEST_F(VsEntryScene, TheMenusHostLeavesToTheTitleAfterTwoQuestionDelays) {
    LeaveRecord r{};
    // The lambda captures nothing; whatever the parent is to see has to go through the record.
    const ChildRun run = run_in_child({}, r, [](LeaveRecord& rec) {
        reset_world(1);
        std::vector<Console> all{console(0, kVsMenuScene, 0)};
        enter(all[0], kVsQuitQuestion);
        touch(0, 80, 168, true);  // the first icon: yes
        frame(all.data(), 1);
        release_input();
        // The counter runs on through the whole program, so only the difference from here is of
        // use.
        const u32 before = vs_refused_seam_count();
        rec.to_leave = frames_until(all, kVsLeaveToTitle, 30);
        rec.unloads = vs_refused_seam_count() - before;
        // The second delay is again 20 frames: after 19 the flag must still be 0, and the next
        // frame sets it.
        for (int i = 0; i < 19; ++i) frame(all.data(), 1);
        rec.leaving_early = *vs_globals().leaving;
        frame(all.data(), 1);
        rec.leaving = *vs_globals().leaving;
        rec.pending = scene_state().pendingId;
    });
    // If the child failed, its record means nothing, so the test stops before looking at it.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.to_leave, 20);
    EXPECT_EQ(r.unloads, 2u);
    EXPECT_EQ(r.leaving_early, 0);
    EXPECT_EQ(r.leaving, 1);
    EXPECT_EQ(r.pending, 1) << "the title";
}
// The callback is both bound to the scene and set as the current graphics block, and cleanup has
// to undo both. Either one left over would keep the graphics side tied to a scene that is going
// away.
TEST_F(VsEntryScene, CleanupTakesTheGraphCallbackAwayAndUnbindsTheScene) {
    reset_world(1);
    Console k = console(0, kVsMenuScene, 0);
    VsGraphBind(&vs_graph_callback(), k.scene, 1);
    game_current_graphics_block_set(&vs_graph_callback());
    EXPECT_EQ(dScEntry_c_CleanupResources(k.scene), 1);
    EXPECT_EQ(game_current_graphics_block(), nullptr);
    EXPECT_EQ(vs_graph_callback().scene.get(), nullptr);
}

// The callback's addresses are compared inside the child and come back as bools, since a pointer
// from there would mean nothing to the parent.
struct InitRecord {
    s32 result;
    int state;
    bool callback_current;
    u32 callback_mode;
    bool callback_bound;
    u32 frame_step;
    u8 wins, stage, leaving;
};

// A child console's menu from the title: no archives of its own (the host
// serves them), the join screen, the callback installed; in a child process,
// since the set-up reaches the sound and file layers once.
TEST_F(VsEntryScene, AChildsMenuFromTheTitleOpensTheJoinScreenWithItsCallbackInstalled) {
    InitRecord r{};
    const ChildRun run = run_in_child({}, r, [](InitRecord& rec) {
        reset_world(2);
        // Wins, stage and leaving are given values other than 0 beforehand, so that the zeros
        // expected at the end prove the set-up cleared them.
        vs_globals().wins[1] = 7;
        *vs_globals().selectedStage = 3;
        *vs_globals().leaving = 1;
        session_words().mode = 0;
        Console k = console(1, kVsMenuScene, 0);
        local_player_index_set(1);
        // Game code runs on a low stack (it keeps addresses of its locals).
        static Console* scene;
        // The function given to the low stack captures nothing, so it reaches the scene through
        // this static pointer. The console outlives the call, which returns before the lambda
        // ends.
        scene = &k;
        rec.result = run_on_low_stack(64 * 1024, [](void*) { return dScEntry_c_InitResources(scene->scene); }, nullptr);
        rec.state = vs_state_of(k.scene);
        rec.callback_current = game_current_graphics_block() == &vs_graph_callback();
        rec.callback_mode = vs_graph_callback().mode;
        rec.callback_bound = vs_graph_callback().scene.get() == k.scene;
        rec.frame_step = game_frame_step_word();
        rec.wins = vs_globals().wins[1];
        rec.stage = *vs_globals().selectedStage;
        rec.leaving = *vs_globals().leaving;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.state, kVsJoinScreen);
    EXPECT_TRUE(r.callback_current);
    EXPECT_EQ(r.callback_mode, 1u);
    EXPECT_TRUE(r.callback_bound);
    EXPECT_EQ(r.frame_step, 2u);
    EXPECT_EQ(r.wins, 0) << "a new session's win totals";
    EXPECT_EQ(r.stage, 0);
    EXPECT_EQ(r.leaving, 0);
}

}  // namespace
