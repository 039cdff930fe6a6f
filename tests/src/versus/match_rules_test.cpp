// The versus match rules as the frame loop drives them, one fresh process per
// case (the switches are read once): the ends by the clock, by a star target
// and by the king of the star, the grace window and the exit, the banners and
// their forms, the player count, the names, the freeze and the reset when
// versus mode is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/sys_lib.h"
#include "platform/env.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_services.h"
#include "render/twod/twod_services.h"
#include "src/versus/vs_rules.h"
#include "tests/src/versus/versus_world.h"
#include "tests/support/fresh_process.h"

// The frame loop's own entries.
void vs_frame_step();
// Takes the frame number because the log lines and endFrame carry it. A non-zero answer is the
// request to quit.
int vs_match_end(int frame);
// Null while there is no banner to show, so callers have to test it before using it as text.
const char* vs_end_banner();
// Answers false, without a line, for a buffer of fewer than 16 bytes.
bool vs_king_target_line(char* buffer, std::size_t size);

namespace {

namespace vw = versus_world;

// One switch of the environment. The name and value are borrowed pointers, here to string
// literals.
struct Env {
    const char* name;
    const char* value;
};

// Has to run before the first call into the rules: a switch is read once, so a value set later in
// the same process would not be seen.
void set_env(const std::vector<Env>& env) {
    for (const Env& e : env) env_set(e.name, e.value);
}

// Runs frames [from, to] through the frame loop's entry; the first frame that
// asked to quit, or -1.
int run_frames(int from, int to) {
    // Stops at the first quit, so the frames after it are not run. The rules keep their state
    // between calls, and the next range has to carry on from the following frame number.
    for (int f = from; f <= to; ++f) {
        // The step comes before the end check of the same frame, so a king point scored in frame
        // 97 can end the match in frame 97.
        vs_frame_step();
        if (vs_match_end(f)) return f;
    }
    return -1;
}

// Building a std::string from a null pointer is undefined, so a missing banner becomes a fixed
// text that the cases can compare.
std::string banner() {
    const char* b = vs_end_banner();
    return b ? b : "(none)";
}

// One way for a match to end: the switches, the state planted between frames 9 and 10, and the
// texts expected from it.
struct EndCase {
    const char* name;
    std::vector<Env> env;
    // The star bytes of slots 0 to 3. A fifth player has no entry here and is expected to score 0.
    int stars[4];
    bool clock_out;
    // Searched for as part of the log, so a case may give only the start of the line.
    const char* end_line;   // the one line of the end
    const char* banner;
    const char* result;     // part of the MATCH OVER line
};

// Each case is a test of its own, named after the first field of its EndCase.
class MatchEnd : public ::testing::TestWithParam<EndCase> {};

// The end is noticed on frame 10, and the result and the quit come on frame 13, which is 10 plus
// the grace of 3. The stars and the clock change only after nine quiet frames, so an end that
// comes too early is caught.
TEST_P(MatchEnd, EndsOnceWithOneLineTheBannerAndTheResult) {
    const EndCase& k = GetParam();
    EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
        set_env(k.env);
        env_set("VORNAX_VS_END_GRACE", "3");
        vw::versus(true);
        vw::local_slot(0);
        vw::clock_out(false);
        // The game counts the four players whose stars the total sums.
        game_player_count_set(4);
        // Opened before the first frame, so that everything the match writes from here on can be
        // searched.
        StderrCapture err;
        c.eq(run_frames(1, 9), -1, "nothing ends while the clock runs and no star is held");
        for (int i = 0; i < 4; ++i) vw::star_byte(i, k.stars[i]);
        vw::clock_out(k.clock_out);
        // Three frames with the banner up: 10, 11 and 12 are all less than 3 frames after the end,
        // so none of them may ask to quit.
        c.eq(run_frames(10, 12), -1, "the grace window keeps the result on screen");
        c.eq(std::string(banner()), std::string(k.banner), "the end banner");
        c.eq(run_frames(13, 13), 13, "the end asks to quit when the grace window has passed");
        // The quit is a single event. Later frames still see the clock run out, but must not ask
        // again.
        c.eq(run_frames(14, 30), -1, "and only once");
        const std::string log = err.text();
        c.contains(log, k.end_line, "the end line");
        c.contains(log, k.result, "the result line");
        // endFrame keeps the frame on which the end was noticed, not frame 13, where the result
        // was written.
        c.eq(vs_match_state().endFrame, 10, "the end frame");
        c.contains(log, "exit code 0", "the closing line");
    });
}

// Log lines number the players from slot 0 and banners from 1, so winner=1 goes with PLAYER 2. A
// tie at the top, as in 2,2,0,1, gives winner=-1 and DRAW. In the named case "  Bo Bo " loses its
// outer blanks but keeps the inner one. With five players the banner drops the list of scores for
// the winner's 4 and the local player's 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchEnd,
    ::testing::Values(
        EndCase{"DrawOnTheClock", {}, {2, 2, 0, 1}, true, "[vs] f10 TIME UP: the match clock reached zero",
                "MATCH OVER  -  DRAW  2 - 2 - 0 - 1",
                "[vs] MATCH OVER f13 win=time-up scores=2,2,0,1 players=4 total=5 pending_scene=391 results_screen=none "
                "winner=-1\n"},
        EndCase{"WinnerOnTheClock", {}, {0, 3, 1, 0}, true, "[vs] f10 TIME UP", "MATCH OVER  -  PLAYER 2 WINS  0 - 3 - 1 - 0",
                "win=time-up scores=0,3,1,0 players=4 total=4 pending_scene=391 results_screen=none winner=1\n"},
        EndCase{"StarTargetWithAName",
                {{"VORNAX_VS_STAR_TARGET", "2"}, {"VORNAX_VS_NAMES", "ann,  Bo Bo ,c,d"}},
                {1, 2, 0, 0}, false, "[vs] f10 TARGET REACHED: player 1 has 2 star(s), the target is 2",
                "MATCH OVER  -  Bo Bo WINS  1 - 2 - 0 - 0", "win=star-target scores=1,2,0,0 players=4 total=3 "
                "pending_scene=391 results_screen=none winner=1 winner_name=Bo Bo\n"},
        EndCase{"FivePlayersDefaultForm", {{"VORNAX_VS_PLAYERS", "5"}}, {1, 4, 0, 0}, true, "[vs] f10 TIME UP",
                "MATCH OVER  -  PLAYER 2 WINS  4   you 1   (5 players)", "scores=1,4,0,0,0 players=5"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value out of range is not clamped to the nearest end: 17 gives 4 and not 16, just as 3, -6 and
// the non-number x do.
TEST(MatchRules, PlayerCountIsFiveToSixteenElseFour) {
    const std::vector<std::pair<const char*, int>> cases = {{"17", 4}, {"3", 4}, {"5", 5}, {"16", 16}, {"x", 4}, {"-6", 4}};
    for (const auto& k : cases) {
        const char* value = k.first;
        const int want = k.second;
        // A process for each value, because the count is settled by the first reading of the
        // switch.
        EXPECT_IN_FRESH_PROCESS([value, want](Checks& c) {
            env_set("VORNAX_VS_PLAYERS", value);
            c.eq(VsRules_PlayerCount(), want, std::string("VORNAX_VS_PLAYERS=") + value);
        });
    }
}

// A value for the names switch, the log line it must give and the name each slot must then answer
// with.
struct NamesCase {
    const char* value;
    const char* line;
    // The length of this list also sets how many slots are asked, so the long cases can look past
    // slot 3.
    std::vector<std::string> names;  // slot 0.. ; "" for none
};

// A list is taken or refused as a whole: one bad field leaves every slot without a name. Blanks
// around a field are trimmed, and an empty field is accepted as a slot without a name.
TEST(MatchRules, NamesAreParsedOnceWithEveryRefusal) {
    // Four fields (3 commas) and sixteen (15 commas) are accepted, while 2 and 5 commas are
    // refused. The tab case has its 3 commas, so it is the byte 09 at offset 3 that refuses it.
    // The long name is 17 bytes, one over the limit, and its field is numbered from 0.
    const std::vector<NamesCase> cases = {
        {"a,b,c", "[vs] VORNAX_VS_NAMES ignored: 2 comma(s), the contract requires exactly 3", {"", "", "", ""}},
        {"  Ann , Bo,C  ,", "[vs] VORNAX_VS_NAMES accepted: [Ann] [Bo] [C] []", {"Ann", "Bo", "C", ""}},
        {"", "[vs] VORNAX_VS_NAMES ignored: 0 bytes", {"", "", "", ""}},
        {"a,b\tc,d,e", "[vs] VORNAX_VS_NAMES ignored: byte 09 at 3 is outside 0x20..0x7E", {"", "", "", ""}},
        {"a,seventeen_chars__,c,d", "[vs] VORNAX_VS_NAMES ignored: field 1 is longer than 16 bytes", {"", "", "", ""}},
        {"p0,p1,p2,p3,p4,p5,p6,p7,p8,p9,pa,pb,pc,pd,pe,pf",
         "[vs] VORNAX_VS_NAMES accepted, 16 fields: [p0] [p1] [p2] [p3] [p4] [p5] [p6] [p7] [p8] [p9] [pa] [pb] [pc] [pd] [pe] [pf]\n",
         {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "pa", "pb", "pc", "pd", "pe", "pf"}},
        {"a,b,c,d,e,f", "ignored: 5 comma(s)", {"", "", "", "", "", ""}},
    };
    for (const NamesCase& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            env_set("VORNAX_VS_NAMES", k.value);
            StderrCapture err;
            for (std::size_t i = 0; i < k.names.size(); ++i) {
                const char* name = VsRules_PlayerName(static_cast<int>(i));
                // Null and an empty text count as the same here, so the check does not tell a
                // refused list from an empty field.
                c.eq(std::string(name ? name : ""), k.names[i], std::string(k.value) + ": slot " + std::to_string(i));
            }
            c.expect(VsRules_PlayerName(16) == nullptr && VsRules_PlayerName(-1) == nullptr, "no slot outside 0..15");
            const std::string log = err.text();
            c.contains(log, k.line, std::string("the line for ") + k.value);
            // Looks for a second mention of the switch after the first. Several slots have been
            // asked by now, so parsing on each call would have written the line again.
            c.eq(log.find("VORNAX_VS_NAMES", log.find("VORNAX_VS_NAMES") + 1), std::string::npos, "parsed once");
        });
    }
}

TEST(MatchRules, GraceZeroEndsOnTheFrameAfterTheEnd) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_END_GRACE", "0");
        vw::versus(true);
        vw::clock_out(true);
        StderrCapture err;
        // The end is noticed on frame 50 and the exit cannot fall on that same frame, so even a
        // grace of 0 gives 51.
        c.eq(run_frames(50, 60), 51, "the result and the exit come on the frame after the end");
        const std::string log = err.text();
        c.contains(log, "[vs] f50 TIME UP", "the end at 50");
        c.contains(log, "[vs] MATCH OVER f51 win=time-up", "the result at 51");
    });
}

// A grace of -40 acts as 0: the end is noticed on frame 1 and the result is written on frame 2.
TEST(MatchRules, ExitOnEndZeroKeepsTheProcessAndNegativeGraceIsZero) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_END_GRACE", "-40");
        env_set("VORNAX_VS_EXIT_ON_END", "0");
        vw::versus(true);
        vw::clock_out(true);
        StderrCapture err;
        c.eq(run_frames(1, 20), -1, "no quit is asked for");
        const std::string log = err.text();
        c.contains(log, "[vs] MATCH OVER f2 ", "the result after a grace of 0");
        c.eq(log.find("closing:"), std::string::npos, "no closing line");
        // The match still counts as closed. The switch holds back the request to quit and the
        // closing line, not the result.
        c.eq(vs_match_state().closing, 1, "closing");
    });
}

// The holder's count starts on the first frame that sees the star. Picked up for frame 37, it
// gives nothing through frame 96 and one point on 97, which is 37 + 60.
TEST(MatchRules, AKingHolderScoresEverySixtyFramesAndTargetOneEndsSixtyFramesAfterThePickup) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_KING_TARGET", "1");
        // Long enough that the match cannot close while the state is being examined.
        env_set("VORNAX_VS_END_GRACE", "1000");
        vw::versus(true);
        // Planted before the first frame to show that king mode wipes stars already held.
        vw::star_byte(3, 5);
        StderrCapture err;
        run_frames(1, 1);
        c.eq(VsRules_PlayerStarByte(3), 0, "the king's first frame clears every star byte");
        run_frames(2, 36);
        // Has to come after frame 1, since the clearing on that frame would take this star away
        // too.
        vw::star_byte(2, 1);  // the pickup at frame 37
        run_frames(37, 96);
        c.eq(vs_match_state().kingPoints[2], 0, "no point before a whole second");
        c.eq(vs_match_state().endFrame, -1, "still running at 96");
        run_frames(97, 97);
        c.eq(vs_match_state().kingPoints[2], 1, "the point at 97");
        c.eq(vs_match_state().endFrame, 97, "the target of 1 ends the match 60 frames after the pickup");
        // The final scores come from the king points here, not from the star bytes.
        c.eq(vs_match_state().finalScores[2], 1, "king mode scores by points");
        const std::string log = err.text();
        c.contains(log, "[vs] KING OF THE STAR: one star all match, the holder scores +1/sec, first to 1 wins", "set-up");
        c.contains(log, "[vs] f97 KING TARGET REACHED: player 2 has 1 point(s), the target is 1 (points 0,0,1,0)",
                   "the end line");
        c.eq(std::string(banner()), std::string("MATCH OVER  -  PLAYER 3 WINS  0 - 0 - 1 - 0"), "banner");
    });
}

TEST(MatchRules, TheHolderGainsAPointEachSixtyFramesAndTheStatusLineShowsIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_KING_TARGET", "9");
        vw::versus(true);
        run_frames(1, 1);
        vw::star_byte(1, 1);
        // The star is first seen on frame 2, so the points fall on frames 62, 122 and 182. The
        // target of 9 is far off, and the match keeps running.
        run_frames(2, 2 + 180);
        c.eq(vs_match_state().kingPoints[1], 3, "three points in 180 frames");
        char line[96];
        c.expect(vs_king_target_line(line, sizeof line), "the status line is written");
        // The number after KING/ is the target, and the asterisk marks the slot that holds the
        // star.
        c.eq(std::string(line), std::string("KING/9 P1:0 P2:3* P3:0 P4:0"), "status");
        // One byte under the smallest size accepted, to pin the limit exactly.
        char small[15];
        c.expect(!vs_king_target_line(small, sizeof small), "fewer than 16 bytes get nothing");
        // The star changes hands between frames 182 and 183, with the old holder's byte cleared
        // first so that two slots do not hold it.
        vw::star_byte(1, 0);
        vw::star_byte(0, 1);
        // Frames 183 to 242. A count carried on from the last point at 182 would score on 242,
        // inside this run, so 0 shows that the count began again at 183.
        run_frames(183, 183 + 59);
        c.eq(vs_match_state().kingPoints[0], 0, "a new holder starts a whole second of its own");
        run_frames(243, 243);
        c.eq(vs_match_state().kingPoints[0], 1, "and scores after it");
    });
}

// The freeze clears the buttons, the stick and the touch flag in the players' records, and leaves
// the other bytes alone. Leaving versus mode then drops the end and its banner on the next frame.
TEST(MatchRules, TheEndFreezesEveryPlayersInputAndLeavingVersusResets) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_END_GRACE", "100");
        vw::versus(true);
        // Gives the checked fields non-zero values, so that a cleared field can be told from one
        // that was not touched.
        auto fill = [] {
            for (int p = 0; p < 4; ++p) {
                auto* r = reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(p));
                r->held = r->pressed = 0x41;
                r->stickMagnitude = r->stickX = r->stickY = 99;
                r->stickAngle = 7;
                r->touchActive = 1;
                r->dragX = 5;
                r->byte23 = 3;
            }
        };
        fill();
        run_frames(1, 5);
        c.eq(PlayerTable_GameRecord(2)[2 * 2], 0x41, "no freeze while the match runs");
        vw::clock_out(true);
        run_frames(6, 6);
        // The records are filled again after the end on frame 6, so what frame 7 clears shows that
        // the freeze goes on after the frame of the end.
        fill();
        run_frames(7, 7);
        for (int p = 0; p < 4; ++p) {
            auto* r = reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(p));
            c.expect(!r->held && !r->pressed && !r->stickMagnitude && !r->stickX && !r->stickY && !r->stickAngle &&
                         !r->touchActive,
                     "player " + std::to_string(p) + " frozen");
            c.eq(r->dragX, 5, "the drag origin is not an input");
            c.eq(static_cast<int>(r->byte23), 3, "nor the last byte");
        }
        vw::versus(false);
        // The clock is set running again as well, so nothing is left that could end a match on
        // frame 8.
        vw::clock_out(false);
        run_frames(8, 8);
        c.eq(vs_match_state().endFrame, -1, "leaving versus mode resets the match");
        c.eq(std::string(banner()), std::string("(none)"), "no banner outside versus mode");
    });
}

// With the switch set and the session word at 3, scene 7 is requested and the result line says so.
// The quit still comes at 1 + 2 = 3, so the request does not delay it.
TEST(MatchRules, TheResultsRequestNeedsTheSwitchAndAWirelessSession) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_END_SCENE", "1");
        env_set("VORNAX_VS_END_GRACE", "2");
        vw::versus(true);
        vw::clock_out(true);
        wm_state_word() = 3;
        StderrCapture err;
        c.eq(run_frames(1, 10), 3, "the exit after the grace window");
        const std::string log = err.text();
        c.contains(log, "  [vs] Scene::StartSceneFade(7, 0, 0): the VS RESULTS screen requested, pending scene id now 7",
                   "the request");
        c.contains(log, "results_screen=REQUESTED-BUT-UNSERVICED", "the result line names the request");
    });
    // The request switch is left unset here. The line about the session comes on the frame of the
    // end itself, so one frame is enough.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        vw::versus(true);
        vw::clock_out(true);
        wm_state_word() = 0;
        StderrCapture err;
        run_frames(1, 1);
        c.contains(err.text(), "  [vs] wireless session state is 0, so the ROM would take the VE_Init arm here", "no session");
    });
}

// An empty form means that the banner switch is not set, which gives the default form.
struct BannerCase {
    const char* form;
    int local;
    std::vector<int> scores;
    const char* want;
};

// top4 sorts the scores downwards and keeps four; all lists them in slot order. The default shows
// the best score and adds "you" when the local player is not the sole winner: slot 2 with the
// winning 9 gets no such part, and slot 7, past the five players, reads 0.
TEST(MatchRules, ScoreBannerFormsForMoreThanFourPlayers) {
    const std::vector<BannerCase> cases = {
        {"top4", 0, {1, 5, 3, 5, 0, 4}, "5 - 5 - 4 - 3  (6 players)"},
        {"all", 0, {1, 5, 3, 5, 0, 4}, "1,5,3,5,0,4"},
        {"", 2, {1, 2, 9, 0, 0}, "9   (5 players)"},
        {"", 0, {1, 2, 9, 0, 0}, "9   you 1   (5 players)"},
        {"", 7, {1, 2, 9, 0, 0}, "9   you 0   (5 players)"},
        {"", 0, {3, 9, 9, 0, 0}, "9   you 3   (5 players)"},
    };
    for (const BannerCase& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            if (k.form[0]) env_set("VORNAX_VS_BANNER", k.form);
            env_set("VORNAX_VS_PLAYERS", std::to_string(k.scores.size()).c_str());
            vw::local_slot(k.local);
            // The final scores are written straight into the match state, so the text is tested
            // without running a match.
            for (std::size_t i = 0; i < k.scores.size(); ++i) vs_match_state().finalScores[i] = k.scores[i];
            const int players = static_cast<int>(k.scores.size());
            char text[96];
            c.expect(VsRules_ScoreBannerText(text, sizeof text, players, vs_winner(vs_match_state().finalScores, players)),
                     "written");
            c.eq(std::string(text), std::string(k.want), std::string("form [") + k.form + "]");
            // A one-byte buffer is refused and its byte left as it was, without even a terminator.
            char tiny[1] = {'x'};
            c.expect(!VsRules_ScoreBannerText(tiny, 1, players, 0) && tiny[0] == 'x', "one byte gets nothing");
            char eight[8];
            // The text is longer than the buffer, so it is cut to seven characters and the
            // terminator.
            VsRules_ScoreBannerText(eight, sizeof eight, players, 0);
            c.eq(std::strlen(eight), 7u, "the text stays within its buffer");
        });
    }
}

}  // namespace

namespace {

// The name tags read a slot's parsed name and its star byte.
const char* tag_name(int slot);
// Declared ahead of the test because the two bodies stand below it.
int tag_stars(int slot);

// Slots outside the list or the table have to give harmless values, an empty text and 0, because
// the callers do not check the slot.
TEST(MatchRules, TheNameTagsShowTheParsedNamesAndTheStarBytes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_NAMES", "Ann,,Cy,Di");
        versus_world::star_byte(2, 4);
        c.eq(std::string(tag_name(0)), std::string("Ann"), "slot 0");
        c.eq(std::string(tag_name(1)), std::string(""), "an empty field");
        c.eq(std::string(tag_name(9)), std::string(""), "a slot past the fields");
        c.eq(tag_stars(2), 4, "the star byte");
        c.eq(tag_stars(16), 0, "no slot above 15");
    });
}

// The test builds a std::string straight from this, so a slot without a name has to give an empty
// text and not null.
const char* tag_name(int slot) { return player_name(slot); }
int tag_stars(int slot) { return VsRules_PlayerStarByte(slot); }

}  // namespace
