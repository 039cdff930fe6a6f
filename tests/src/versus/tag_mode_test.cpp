// The tag mode over Players of its own (versus_world): arming, seeding
// with its fallbacks, conversion through the Player's own contact handler,
// the two wins through the match rules, the minimap's hiding of the taggers,
// the frame-260 self-tests, and the match state and tag table carried by a
// savestate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/savestate/savestate.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "src/hud/minimap.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/versus/vs_rules.h"
#include "src/versus/vs_tag.h"
#include "tests/src/versus/versus_world.h"
#include "tests/support/fresh_process.h"

// The frame loop's own entries.
void vs_frame_step();
// Gives non-zero on the frame that closes the match, which is later than the end by the grace
// window.
int vs_match_end(int frame);
const char* vs_end_banner();
// Seeds the first tagger from frame 240 and sets off the self-tests at frame 260, so the tests
// choose their frame numbers around these two.
void tag_countdown(int frame);

namespace {

namespace vw = versus_world;

// The frame loop's versus steps from frame `from` to `to`, on the game's low
// stack; the frame the match closed on, or -1.
int tag_frames(int from, int to) {
    // Doubles as the loop's stop: once a frame has closed the match, no further frame is run.
    int closed = -1;
    vw::on_low_stack([&] {
        // The countdown runs between the step and the end check, so whatever it changes in a frame
        // is in place when that frame is tested for an end.
        for (int f = from; f <= to && closed < 0; ++f) {
            vs_frame_step();
            tag_countdown(f);
            if (vs_match_end(f)) closed = f;
        }
    });
    return closed;
}

// A touch of `victim` by `hitter` as the contact handler sees it.
s32 touch(int victim, int hitter, u32 flags = 1024) {
    // Only the victim's collider is filled in and only the victim's handler runs, so the order of
    // the arguments matters: touch(0, 2) can convert slot 0 but not slot 2. The answer is 1 for a
    // conversion and 0 when the touch is ignored.
    Player* v = vw::body(victim);
    v->mBodyCylOn = 1;
    // The handler finds the hitter by its serial id, not by its slot.
    v->mBodyCyl.hitOwnerId = vw::body(hitter)->serialId;
    v->mBodyCyl.hitFlags = flags;
    s32 answer = 0;
    vw::on_low_stack([&] { answer = Player_UpdateHeldObject(v); });
    return answer;
}

// Seeds at once, without going through the countdown, so the wait for frame 240 does not apply
// here.
void seed(int frame) {
    vw::on_low_stack([frame] { VsTag_Seed(frame); });
}

// The three switches as texts, with null for one that is left unset, and what the mode must make
// of them.
struct ArmCase {
    const char* infection;  // null: unset
    const char* seed;
    const char* time;
    bool armed;
    int seed_slot;
    // 0 means that there is no timer of the mode's own and the match clock decides.
    int timer_frames;
    const char* line;  // part of the log, or "" for none
};

// The infection switch is not read as a number: "0", an empty text and an unset switch leave the
// mode off, but "00" arms it. The time is in seconds, so 30 gives 30 * 60 = 1800 frames, while 0
// and -20 give none. Seeds 16 and -1 lie outside the slots and fall back to slot 0.
TEST(TagMode, ArmingReadsItsThreeSwitchesOnce) {
    const std::vector<ArmCase> cases = {
        {"0", nullptr, nullptr, false, 0, 0, ""},
        {"00", nullptr, nullptr, true, 0, 0, "[garro] Garro Infection ARMED: tagger seed = slot 0, timer = ROM match clock\n"},
        {"", nullptr, nullptr, false, 0, 0, ""},
        {nullptr, nullptr, nullptr, false, 0, 0, ""},
        {"1", "7", "30", true, 7, 1800, "ARMED: tagger seed = slot 7, timer = override\n"},
        {"1", "16", "0", true, 0, 0, "[garro] VORNAX_VS_GARRO_SEED 16 out of 0..15, using slot 0\n"},
        {"1", "-1", "-20", true, 0, 0, "timer = ROM match clock"},
    };
    for (const ArmCase& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            if (k.infection) env_set("VORNAX_VS_GARRO_INFECTION", k.infection);
            if (k.seed) env_set("VORNAX_VS_GARRO_SEED", k.seed);
            if (k.time) env_set("VORNAX_VS_GARRO_TIME", k.time);
            // Opened before the first question, because that is what makes the mode read its
            // switches and write its line.
            StderrCapture err;
            const std::string what = std::string("infection ") + (k.infection ? k.infection : "(unset)");
            c.eq(VsTag_IsArmed(), k.armed, what + ": armed");
            c.eq(VsTag_SeedSlot(), k.seed_slot, what + ": seed slot");
            c.eq(VsTag_TimerFrames(), k.timer_frames, what + ": timer frames");
            // -1 tells a mode that is off from an armed one that has no survivors, which gives 0.
            c.eq(VsTag_SurvivorsAlive(), k.armed ? 0 : -1, what + ": survivors without bodies");
            const std::string log = err.text();
            // The whole log has to be empty, so an unarmed mode may not write anything at all.
            if (k.line[0]) c.contains(log, k.line, what);
            else c.eq(log, std::string(), what + ": silent");
        });
    }
}

// The wanted slot 1 has no body, so the seed goes to slot 3, the lowest slot that has one. Slot 5
// is the local player and stays a survivor.
TEST(TagMode, SeedingFallsToTheFirstBodyAndNeedsVersusMode) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_GARRO_SEED", "1");
        vw::bodies_at({3, 5});
        vw::local_slot(5);
        StderrCapture err;
        // A refused attempt must not use up the seed: the same process still seeds later, once
        // versus mode is on.
        seed(240);
        c.expect(!VsTag_IsSeeded(), "outside versus mode nothing is seeded");
        vw::versus(true);
        // Stops one frame short of the countdown's 240, with versus mode already on, so the frame
        // number is all that holds the seed back.
        tag_frames(200, 239);
        c.expect(!VsTag_IsSeeded(), "the countdown seeds from frame 240");
        // Two frames, so that a seed repeated on 241 would show as a second swap.
        tag_frames(240, 241);
        c.expect(VsTag_IsSeeded(), "seeded");
        // Each swap is noted as slot:character, and character 1 is Garro.
        c.eq(vw::swaps(), std::string("3:1"), "the first body became Garro, once");
        const std::string log = err.text();
        c.contains(log, "[garro] seed slot 1 had no body; the tagger falls to slot 3\n", "fallback");
        c.contains(log, "[garro] SEED f240: slot 3 starts as Garro (the tagger); local player is slot 5\n", "seed");
        c.eq(VsTag_SurvivorsAlive(), 1, "one survivor");
        c.eq(VsTag_PlayersInArena(), 2, "two bodies");
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        // An arena without bodies: the attempt still marks the mode as seeded, although no slot is
        // tagged.
        vw::bodies(0);
        vw::versus(true);
        StderrCapture err;
        seed(240);
        c.expect(VsTag_IsSeeded(), "the seed is spent");
        c.contains(err.text(), "[garro] seed: no player bodies in the arena, nothing seeded\n", "no bodies");
        c.eq(vs_tag_table().tagged[0], 0, "nobody tagged");
    });
}

// Conversion goes one way. A survivor touched by a tagger changes, while a tagger keeps its state
// whoever touches it.
TEST(TagMode, ContactConvertsSurvivorsAndTaggersStay) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_GARRO_SEED", "2");
        vw::bodies(4);
        vw::versus(true);
        StderrCapture err;
        tag_frames(240, 240);
        // Slot 2 was seeded on the frame before, so this is a tagger touching a survivor.
        c.eq(touch(0, 2), 1, "a tagger's touch converts");
        c.expect(VsTag_IsTagged(vw::body(0)), "slot 0 tagged");
        c.eq(static_cast<int>(vw::body(0)->CurrentCharacter()), 1, "slot 0 plays Garro");
        c.eq(touch(2, 0), 0, "a tagger touched by a tagger ignores it");
        // The handler of the touched tagger runs, not that of slot 1, so running into a tagger's
        // collider does not convert the survivor here.
        c.eq(touch(2, 1), 0, "a tagger touched by a survivor ignores it");
        c.expect(!VsTag_IsTagged(vw::body(1)), "the survivor that touched a tagger is not converted");
        // The order is that of the events. A swap for either of the ignored touches would add an
        // entry.
        c.eq(vw::swaps(), std::string("2:1 0:1"), "only the seed and the one conversion swapped");
        c.contains(err.text(), "[garro] TAG: slot 0 converted to Garro (survivors left = 2)\n", "the tag line");
    });
}

// The tag spreads along a chain: slot 2 tags 0, 0 tags 1 and 1 tags 3. Each new tagger has to be
// able to convert the next, or the match would not end.
TEST(TagMode, FourPlayersSeededOnSlotTwoEndWithTheTaggersWin) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_GARRO_SEED", "2");
        env_set("VORNAX_VS_END_GRACE", "5");
        vw::bodies(4);
        vw::versus(true);
        vw::clock_out(false);
        StderrCapture err;
        c.eq(tag_frames(240, 300), -1, "the match runs");
        touch(0, 2);
        touch(1, 0);
        // Slot 3 is still free, so the match has to go on through these frames.
        c.eq(tag_frames(301, 310), -1, "one survivor left");
        touch(3, 1);
        // The last touch comes before frame 311, which notices the end; the grace of 5 then closes
        // the match on 316.
        c.eq(tag_frames(311, 400), 316, "the taggers win and the match closes after the grace window");
        const std::string log = err.text();
        c.contains(log, "[vs] f311 GARRO INFECTION OVER: all survivors infected, the GARROS win (survivors alive=0, players=4)\n",
                   "the end line");
        c.contains(log, "win=garro-all-infected", "the result");
        c.eq(std::string(vs_end_banner()), std::string("MATCH OVER  -  THE GARROS WIN  (all 4 infected)"), "banner");
        // 1 stands for a win of the taggers and 2 for one of the survivors.
        c.eq(vs_match_state().infectionResult, 1, "result 1");
    });
}

// A time of 2 gives 2 * 60 = 120 frames, counted from the seeding at 240, so the end falls on 360.
// With 0 and -3 no such timer exists, and the match runs on until the clock is out at 361.
TEST(TagMode, SurvivorsWinWhenTheClockRunsOut) {
    // With the host timer, at its frames + 240; with 0 or a negative value, the
    // cartridge's clock.
    for (const char* time : {"2", "0", "-3"}) {
        EXPECT_IN_FRESH_PROCESS([time](Checks& c) {
            env_set("VORNAX_VS_GARRO_INFECTION", "1");
            env_set("VORNAX_VS_GARRO_TIME", time);
            vw::bodies(3);
            vw::versus(true);
            vw::clock_out(false);
            // The last frame before the timer can run out, to pin the limit from below.
            tag_frames(240, 359);
            const bool host_timer = std::string(time) == "2";
            c.eq(vs_match_state().endFrame, -1, std::string(time) + ": running before 360");
            tag_frames(360, 360);
            c.eq(vs_match_state().endFrame, host_timer ? 360 : -1, std::string(time) + ": the host timer");
            vw::clock_out(true);
            tag_frames(361, 361);
            // With the host timer the match had already ended, and the clock running out a frame
            // later must not move endFrame.
            c.eq(vs_match_state().endFrame, host_timer ? 360 : 361, std::string(time) + ": the cartridge's clock");
            c.eq(vs_match_state().infectionResult, 2, "the survivors win");
            c.eq(std::string(vs_end_banner()), std::string("MATCH OVER  -  THE SURVIVORS WIN  (2 of 3 left)"), "banner");
        });
    }
}

// Hiding means a layer of -1 in the marker table. Slot 0 is the tagger, since no seed slot is set.
TEST(TagMode, TheMinimapHidesTheTaggers) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_GARRO_PROBE", "1");
        vw::bodies(3);
        vw::versus(true);
        tag_frames(240, 240);
        MapPlayerMarkers& m = map_player_markers();
        // The same layer for all three, so that a difference afterwards comes from the tag and not
        // from the starting values.
        for (int i = 0; i < 3; ++i) m.layer[i] = 2;
        StderrCapture err;
        VsTag_MinimapProbe();
        c.eq(static_cast<int>(m.layer[0]), -1, "the tagger is off the map");
        c.eq(static_cast<int>(m.layer[1]), 2, "a survivor stays");
        c.contains(err.text(), " s0[GARRO mapID=-1] s1[surv mapID=2] s2[surv mapID=2]\n", "the probe line");
        // With the call above this makes 60, and the line of the first call has to be the only one
        // so far.
        for (int i = 0; i < 59; ++i) VsTag_MinimapProbe();
        c.eq(err.text().find("MINIMAP", err.text().find("MINIMAP") + 1), std::string::npos, "one line per 60 calls");
        // The next call is the 61st, on which a new line would be due, so the silence comes from
        // the quiet switch.
        VsTag_SetQuiet(true);
        VsTag_MinimapProbe();
        c.eq(err.text().find("MINIMAP", err.text().find("MINIMAP") + 1), std::string::npos, "quiet while replaying");
    });
}

// The hit test plays touches between the seeded tagger and the survivors and logs a verdict for
// each. It works on live bodies, so whatever it plants in a collider has to be restored for the
// frames that follow.
TEST(TagMode, TheSelfTestsActAtFrame260) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_GARRO_HITTEST", "1");
        env_set("VORNAX_VS_GARRO_SEED", "1");
        vw::bodies(4);
        vw::versus(true);
        // Slot 2's collider as its frame left it; the self-test's hit on it
        // (C) sets it and must put it back.
        const Player* victim = vw::body(2);
        // Copied before any frame runs, because victim points at the live body and would show the
        // changed values later.
        const u8 cyl_on = victim->mBodyCylOn, no_control = victim->mIsNoControl;
        const u32 owner = victim->mBodyCyl.hitOwnerId, flags = victim->mBodyCyl.hitFlags;
        StderrCapture err;
        // Starts at the seeding and passes 260, the frame of the self-test, which needs a tagger
        // to be there.
        tag_frames(240, 270);
        const std::string log = err.text();
        c.contains(log, "[garro] HITTEST f260: garro=1 survivors=3\n", "the head line");
        c.contains(log, "[garro] HITTEST A TAG: garro 1 -> surv 0 | rc=1 char 0->1 team 0->1 | PASS\n", "A");
        c.contains(log, "[garro] HITTEST B IMMUNE: surv 2 -> garro 1 | rc=0 char 1->1 team 1->1 | PASS\n", "B");
        // Matched only up to the bar: the check is that this part ran, not what came of it.
        c.contains(log, "[garro] HITTEST C SURV-SURV (mode ON): surv 0 -> surv 2 |", "C ran");
        c.eq(static_cast<int>(victim->mBodyCylOn), static_cast<int>(cyl_on), "the collider's switch is put back");
        c.eq(static_cast<int>(victim->mIsNoControl), static_cast<int>(no_control), "the control byte is put back");
        c.eq(victim->mBodyCyl.hitOwnerId, owner, "the hitter's id is put back");
        c.eq(victim->mBodyCyl.hitFlags, flags, "the hit's flags are put back");
    });
    // TAGALL in a process of its own. Slot 0 is the seed, so three of the four bodies are still
    // free at 259, and the single frame 260 takes them all.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_GARRO_TAGALL", "1");
        vw::bodies(4);
        vw::versus(true);
        StderrCapture err;
        tag_frames(240, 259);
        c.eq(VsTag_SurvivorsAlive(), 3, "nothing before 260");
        tag_frames(260, 260);
        c.contains(err.text(), "[garro] TAGALL f260: survivors_alive now 0\n", "every survivor tagged");
    });
}

// The state is saved, moved on and loaded again, and both structures must then match their copies
// byte for byte. Infection and the king's rules are switched on together so that both have
// something to carry.
TEST(TagMode, ASavestateTakenMidMatchRestoresTheMatchStateAndTheTable) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_VS_GARRO_INFECTION", "1");
        env_set("VORNAX_VS_KING_TARGET", "50");
        env_set("VORNAX_HOST_ARENA_MB", "1");
        io_init();  // the hardware stores are held from the start, as in the program
        vw::bodies(4);
        vw::versus(true);
        tag_frames(240, 240);
        // Planted after frame 240, the first one run here, because king mode clears the star bytes
        // on its first frame.
        vw::star_byte(1, 1);
        tag_frames(241, 400);
        touch(3, 0);
        // Copies, not references: the live structures are about to change and be overwritten by
        // the load.
        const VsMatchState match = vs_match_state();
        const VsTagTable table = vs_tag_table();
        // Checks that the snapshot covers the live structure itself, so that a failed comparison
        // later can be told from memory that was not captured.
        c.expect(savestate_captures(&vs_match_state(), sizeof(VsMatchState)), "the match state is in the snapshot");
        c.expect(savestate_captures(&vs_tag_table(), sizeof(VsTagTable)), "the tag table is in the snapshot");
        c.expect(savestate_save_memory() == 1, "saved");
        // Changes the tag table after the save, while the frames that follow move the match state
        // on.
        touch(2, 0);
        tag_frames(401, 600);
        // Without a difference at this point, the equal comparisons after the load would prove
        // nothing.
        c.expect(std::memcmp(&match, &vs_match_state(), sizeof match) != 0, "the match moved on");
        c.expect(std::memcmp(&table, &vs_tag_table(), sizeof table) != 0, "the table moved on");
        c.expect(savestate_load_memory() == 1, "loaded");
        c.expect(std::memcmp(&match, &vs_match_state(), sizeof match) == 0, "the same match state");
        c.expect(std::memcmp(&table, &vs_tag_table(), sizeof table) == 0, "the same tag table");
        s32 words[kVsStateWords];
        VsRules_SaveState(words);
        // Word 24 has to hold the king's holder. A new word placed ahead of it would move it and
        // break whatever reads the words by position.
        c.eq(words[6 + 16 + 2], match.kingHolder, "the snapshot words keep their order");
        u8 flags[kTagTableBytes];
        s32 seeded = 0;
        VsTag_SaveTable(flags, &seeded);
        c.eq(seeded, 1, "seeded word");
        // The flags take four bytes a slot, so slot 3, tagged before the save, starts at byte 12.
        c.eq(static_cast<int>(flags[3 * 4]), 1, "slot 3's flag");
    });
}

}  // namespace
