// The versus probes on synthetic actors and on stars and markers of the built
// classes: the traces print at their first call
// and then on changes only (the timer also every 600th frame), break-all
// collects every marker with a state (only the current one in king mode), the
// overlap moves slot 1 once and nothing else.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/player/player_table.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "diag/probes/versus_probes.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_marker.h"
#include "tests/diag/probes/probe_fakes.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

// Counts the places where what starts in text. The search resumes one character past each hit, so
// overlapping matches would count too; what must not be empty, since an empty string matches at
// every position.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

using namespace probe_fakes;

namespace {

// The base set-up runs first and the fakes are reset after it, so values one case leaves in them
// do not reach the next.
struct VersusProbes : ProbeWorld {
    void SetUp() override {
        ProbeWorld::SetUp();
        probe_fakes::reset();
    }
};

// Every probe keeps its memory for the process: each case runs in one of its own.
TEST_F(VersusProbes, TheScoreTracePrintsFirstAndOnChangesOnly) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_VS_SCORE", "1");
        auto* star = build<PowerStar>(kPowerStarClass);
        star->serialId = 0x11;
        star->starId = 2;
        star->kind = 1;
        star->state = 4;
        // The four star fields come back in the line's bracket: kind 1, state 4 as st, starId 2 as
        // idx and starFlags 0x0400 as a2.
        star->starFlags = 0x0400;
        // Fills the second of the four per-slot numbers, printed as stars=0,3,0,0. The sum field
        // is a separate value: it reads 0 here although a slot holds 3.
        g_vs.stars[1] = 3;
        StderrCapture err;
        // Frame 0 prints because it is the first call; frames 1 and 2 see the same values and stay
        // silent.
        probe_vs_score(0);
        probe_vs_score(1);
        probe_vs_score(2);
        // Changes only the sum, from 0 to 1, which is enough for a new line at frame 3 while the
        // slot numbers stay as they were.
        vs_stars_obtained_set(1);
        probe_vs_score(3);
        star->state = 5;
        // The state going from 4 to 5 gives the third and last line; frame 5 repeats it unchanged
        // and adds none.
        probe_vs_score(4);
        probe_vs_score(5);
        const std::string text = err.text();
        c.eq(count(text, "[vsscore]"), size_t(3), "three lines:\n" + text);
        c.expect(text.find("[vsscore] f0 mode=0 stars=0,3,0,0 sum=0 | 1 PowerStar(s): [") != std::string::npos, text);
        c.expect(text.find(" kind=1 st=4 idx=2 a2=0400]\n") != std::string::npos, text);
        c.expect(text.find("[vsscore] f3 mode=0 stars=0,3,0,0 sum=1 |") != std::string::npos, text);
        c.expect(text.find("[vsscore] f4 ") != std::string::npos && text.find(" st=5 ") != std::string::npos, text);
    });
}

TEST_F(VersusProbes, TheTimerPrintsOnChangesAndEvery600thFrame) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_VS_SCORE", "1");
        make(kHudClass);
        g_vs.hudClock = 900;
        StderrCapture err;
        // The end is inclusive so that frame 1200 is reached. Frame 0 is the first call, 300 the
        // clock change, 600 and 1200 the periodic lines. The period goes by the frame number, not
        // by the last line printed: otherwise the change at 300 would move the next line to 900.
        for (int f = 0; f <= 1200; ++f) {
            if (f == 300) g_vs.hudClock = 899;
            probe_vs_timer(f);
        }
        const std::string text = err.text();
        c.eq(count(text, "[vstimer]"), size_t(4), "frames 0, 300, 600, 1200:\n" + text);
        for (const char* f : {"[vstimer] f0 ", "[vstimer] f300 ", "[vstimer] f600 ", "[vstimer] f1200 "})
            c.expect(text.find(f) != std::string::npos, std::string(f) + "\n" + text);
        c.expect(text.find(" clock=899 ") != std::string::npos, text);
    });
}

TEST_F(VersusProbes, BreakAllCollectsEveryMarkerWithAStateOrOnlyTheCurrentOneInKingMode) {
    // One run of the probe: the king target to set, whether a star order exists, the markers
    // expected in g_collected, and whether the king note is printed. The middle case shows that a
    // king target without an order still collects as in the plain mode.
    struct Case {
        int king;
        bool order;
        std::vector<int> collected;  // marker numbers
        bool king_text;
    } const cases[] = {{0, true, {0, 2}, false}, {1, false, {0, 2}, false}, {1, true, {2}, true}};
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([this, &k](Checks& c) {
            env_set("VORNAX_VS_BREAKALL", "50");
            // The collected markers' sounds go to a sound library with no
            // archive, over the console's ranges.
            env_set("VORNAX_SDAT", "/nonexistent/sound_data.sdat");
            c.expect(io_init(), "the console's ranges");
            // With orderIndex 1 the current star number is order[1] = 1. Markers 1 and 2 both
            // carry star number 1, but marker 1 has mode 0, so king mode collects marker 2 alone.
            // Static, because g_vs holds only a pointer to it.
            static const u8 order[5] = {3, 1, 4, 1, 5};
            StarMarker* markers[3];
            // {uid, mode (its state), star number, flags}; the one of mode 0 is left alone.
            const struct { u32 uid; u8 mode, star, flags; } made[3] = {{0x20, 2, 3, 0x01}, {0x21, 0, 1, 0}, {0x22, 1, 1, 0}};
            for (int i = 0; i < 3; ++i) {
                markers[i] = build<StarMarker>(kStarMarkerClass);
                markers[i]->serialId = made[i].uid;
                markers[i]->mode = made[i].mode;
                markers[i]->starNumber = made[i].star;
                markers[i]->flags = made[i].flags;
            }
            env_set("VORNAX_VS_KING_TARGET", std::to_string(k.king).c_str());  // read at the first ask
            g_vs.order = k.order ? order : nullptr;
            g_vs.orderIndex = 1;
            StderrCapture err;
            // The king target is returned on a frame before the break as well, while nothing is
            // collected yet.
            c.eq(probe_vs_breakall(49), k.king, "the king target");
            c.eq(g_collected.size(), size_t(0), "nothing before its frame");
            probe_vs_breakall(50);
            // A second call past the frame must add nothing: the comparison below is with the
            // whole list, in the order the markers were built, so a repeated collection would fail
            // it.
            probe_vs_breakall(51);
            std::vector<const void*> want;
            for (int n : k.collected) want.push_back(markers[n]);
            c.expect(g_collected == want, "the markers collected:\n" + err.text());
            // The listing covers the mode 0 marker and, in king mode, the passed-over ones too, so
            // it is three lines in each case.
            c.eq(count(err.text(), "[breakall] f50 marker "), size_t(3), "each marker listed");
            c.eq(err.text().find("[king: active marker only]") != std::string::npos, k.king_text, "the king note");
        });
    }
}

TEST_F(VersusProbes, TheOverlapMovesSlotOneOnceAndNothingElse) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        // Frame 10 and an offset of 25 units, separated by a colon.
        env_set("VORNAX_VS_OVERLAP_AT", "10:25");
        Player* a = make_player();
        Player* b = make_player();
        // Positions have 12 fraction bits, so 100 units are 100 << 12; adding 25 units on x gives
        // the 125 << 12 expected for slot 1.
        a->position = {100 << 12, 5 << 12, -7 << 12};
        b->position = {1 << 12, 2 << 12, 3 << 12};
        // A facing other than zero, so that a move which cleared or copied the rotation would
        // show.
        b->rotation[1] = 0x1234;
        game_player_actor_set(0, a);
        game_player_actor_set(1, b);
        StderrCapture err;
        probe_vs_overlap(9);
        c.eq(b->position.x, 1 << 12, "nothing before its frame");
        // The first call at or after frame 10 makes the move, even when frame 10 itself was
        // skipped.
        probe_vs_overlap(12);
        c.eq(b->position.x, 125 << 12, "x: slot 0's plus 25 units");
        c.eq(b->position.y, 5 << 12, "y: slot 0's");
        c.eq(b->position.z, -7 << 12, "z: slot 0's");
        c.eq(int(b->rotation[1]), 0x1234, "the facing stays");
        c.eq(a->position.x, 100 << 12, "slot 0 stays");
        // Puts slot 1 elsewhere, so that a second move at frame 13 would be visible.
        b->position.x = 0;
        probe_vs_overlap(13);
        c.eq(b->position.x, 0, "once only");
        c.eq(count(err.text(), "  [vsfix] f12 slot1 placed at slot0 + 25 units on x (VORNAX_VS_OVERLAP_AT)\n"), size_t(1),
             err.text());
    });
}

TEST_F(VersusProbes, TheStarsTracePrintsOnlyWhenItsHashChanges) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_VS_STARS", "1");
        StderrCapture err;
        // The first call prints even with nothing to list; frame 1 finds the same state and is
        // silent. The star built next changes it, so frame 2 prints and frame 3 does not: two
        // lines.
        probe_vs_stars(0);
        probe_vs_stars(1);
        auto* star = build<PowerStar>(kSilverStarClass);
        star->serialId = 0x31;
        star->markerId = 0x41;
        star->kind = 2;
        star->state = 1;
        star->homeState = 7;
        probe_vs_stars(2);
        probe_vs_stars(3);
        const std::string text = err.text();
        c.eq(count(text, "[vsstar]"), size_t(2), text);
        // A null order pointer prints as (nil), the C library's form for %p, and its five entries
        // as zeros.
        c.expect(text.find("[vsstar] f0 mode=0 ordptr=(nil) ordidx=0 order=00000 scores=0,0,0,0 sum=0 | (no stars, no markers)\n") !=
                     std::string::npos,
                 text);
        c.expect(text.find("[vsstar] f2 ") != std::string::npos && text.find("cls=0b3 kind=2 st=1 st444=7") != std::string::npos,
                 text);
    });
}

TEST_F(VersusProbes, ProbesWithoutTheirSwitchOrClassesPrintNothing) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        make(kPowerStarClass);  // no star of a built class
        make(kStarMarkerClass);
        StderrCapture err;
        for (int f = 0; f < 5; ++f) {
            probe_vs_king_drop(f);
            probe_vs_mercy(f);
            probe_vs_overlap(f);
            probe_vs_breakall(f);
            probe_vs_score(f);
            probe_vs_timer(f);
            probe_vs_hud(f);
            probe_vs_stars(f);
        }
        // The same capture runs to the end of the case, so the later empty comparison covers this
        // loop as well.
        c.eq(err.text(), std::string(), "no switch set");
        env_set("VORNAX_VS_BREAKALL", "2");
        env_set("VORNAX_VS_KING_DROP", "3");
        probe_vs_breakall(2);
        probe_vs_king_drop(3);
        c.eq(err.text(), std::string(), "switches set, but no star, marker or king");
        c.eq(g_collected.size(), size_t(0), "nothing collected");
    });
}

}  // namespace
