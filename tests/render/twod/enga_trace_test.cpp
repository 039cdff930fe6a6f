// Engine A's traces: the "[engA]" register lines (on a change and every 60th
// composite), the layer and strip lines; the "[msgcomp]" raw registers once,
// the frame lines on a new maximum and the exit attribution with the kept and
// buried 3D pixels; the "[dialogue]" line of the message-box step. Each runs in
// a fresh process, because the switches are read once.
#include <gmock/gmock.h>

#include <string>

#include "tests/render/twod/compose_fixture.h"
#include "tests/support/fresh_process.h"
#include "render/twod/twod_services.h"
#include "test_wraps.h"

namespace {

using namespace twodtest;

u32 g_steps = 0;
MessageBoxTrace g_box;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class EngineATrace : public ComposeTest {
protected:
    // BG1 (priority `prio`, map 0x06001000, chars 0x06004000) and BG2 (map
    // 0x06002000, chars 0x06008000): tile 1 has rows 0-6 opaque, row 7 clear.
    static void bg_setup(int n, int prio) {
        const u32 map = 0x06000000 + 0x800u * static_cast<u32>(2 * n);
        const u32 chars = 0x06000000 + 0x4000u * static_cast<u32>(n);
        w16(0x04000008 + 2u * static_cast<u32>(n), static_cast<u32>(prio) | static_cast<u32>(n) << 2 | 2u * n << 8);
        tile4(chars, 1, [](int c, int r) { return r == 7 ? 0 : c + 1; });
        for (u32 k = 1; k < 16; ++k) w16(0x05000000 + 2 * (32 + k), bgr(k, 0, 0));
        (void)map;
    }
    static void map_entry(int n, int tx, int ty) {
        const u32 map = 0x06000000 + 0x800u * static_cast<u32>(2 * n);
        w16(map + 2u * static_cast<u32>(ty * 32 + tx), 1 | 2u << 12);
    }
};

TEST_F(EngineATrace, RegisterLinesOnAChangeAndEverySixtiethCompositeLayerAndStripLinesEachTime) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_ENGA_LAYERS", "1");
        bg_setup(1, 1);
        for (int tx = 0; tx < 4; ++tx) map_entry(1, tx, 0);
        w32(0x04000000, 0x10000 | 0x200);
        StderrCapture err;
        enga_compose_frame(picture.data());
        const std::string first = err.text();
        c.contains(first, "[engA] f1 DISPCNT=00010200 d45c=00 enables=02 bg0_3d=0 CHANGED\n", "first register line");
        c.contains(first,
                   "[engA] f1   BG1 ON       cnt=0205 prio=1 bpp4 256x256 screen=06001000 chars=06004000 ofs(0,0)\n",
                   "BG1 line");
        c.contains(first,
                   "[engA] f1   BG0 off      cnt=0000 prio=0 bpp4 256x256 screen=06000000 chars=06000000 ofs(0,0)\n",
                   "BG0 line");
        c.contains(first, "[engA] f1   BG1    224 px, rows 0..6, 224 of them in engine rows 0..31\n", "layer line");
        c.contains(first,
                   "[engA] f1   BG1 strip: engine rows -32..-1 are map rows 224..255, 0/8192 opaque; engine rows 0..31 "
                   "are map rows 0..31, 224/8192 opaque; the two bands agree on 7968/8192 pixels\n",
                   "strip line");
        c.eq(count_of(first, "   BG"), 6, "four BG register lines, one layer line and one strip line");

        for (int f = 2; f <= 60; ++f) enga_compose_frame(picture.data());
        const std::string quiet = err.text().substr(first.size());
        c.eq(count_of(quiet, "DISPCNT="), 1, "unchanged registers are shown again only on composite 60");
        c.contains(quiet, "[engA] f60 DISPCNT=00010200 d45c=00 enables=02 bg0_3d=0\n", "composite 60 without CHANGED");
        c.eq(count_of(quiet, "224 px, rows 0..6"), 59, "a layer line on every composite");

        w16(0x04000016, 4);  // BG1VOFS
        const std::size_t before = err.text().size();
        enga_compose_frame(picture.data());
        const std::string scrolled = err.text().substr(before);
        c.contains(scrolled, "[engA] f61 DISPCNT=00010200 d45c=00 enables=02 bg0_3d=0 CHANGED\n", "a scroll is a change");
        c.contains(scrolled, "ofs(0,4)", "the new scroll");
        c.contains(scrolled, "[engA] f61   BG1     96 px, rows 0..2, 96 of them in engine rows 0..31\n",
                   "four rows scrolled off the top");
    });
}

TEST_F(EngineATrace, MessageCompositionReportsRawRegistersOnceNewMaximaAndTheLastFrameAtExit) {
    const auto report = [](const std::string& err) {
        const auto has = [&](const std::string& part) { return err.find(part) != std::string::npos; };
        return count_of(err, "[msgcomp] raw engA") == 1 &&
               has("[msgcomp] raw engA DISPCNT=00010708 mode=0 fblank=0 BG0CNT=0001 BG1CNT=0204 BG2CNT=040a "
                   "BG3CNT=0000 d45c=00 boxed=0\n") &&
               has("[msgcomp] BG0 is 3D LAYER, not composited here (the 3D frame is already in the framebuffer)\n") &&
               has("skipped because the graphics block answered 0") &&
               count_of(err, "engA 112 cells covered") == 1 && count_of(err, "engA 168 cells covered") == 1 &&
               has("[msgcomp] LAST COMPOSITED FRAME, per-layer attribution over 3 composited frame(s), layer mask 1f\n") &&
               has("[msgcomp]   BG1     56 px, box (0,0)-(7,6)\n") &&
               has("[msgcomp]   BG2    112 px, box (8,0)-(23,6)\n") &&
               // BG1 (in front of the 3D layer's priority 1) buries the covered
               // pixels under its 56 cells; BG2 (behind) keeps them under its first 56.
               has("[msgcomp]   3D      56 px kept, 56 px buried under a 2D layer in front of it (host 1368x768 px)\n") &&
               has("[msgcomp]   OBJ WINDOW: DISPCNT bit 15 = 0, WINOUT 0000 (out 00, objwin-in 00), mask covers "
                   "0/49152 px on the last frame\n");
    };
    // A child started afresh: the trace's state and switches are process-wide.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_MSG_COMPOSITE_DEBUG", "");
            w16(0x04000008, 1);  // BG0: the 3D layer at priority 1
            bg_setup(1, 0);
            bg_setup(2, 2);
            map_entry(1, 0, 0);
            map_entry(2, 1, 0);
            w32(0x04000000, 0x10000 | 0x708);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) cover(x, y);
            enga_compose_frame(picture.data());
            enga_compose_frame(picture.data());  // the same: no new maximum
            map_entry(2, 2, 0);
            enga_compose_frame(picture.data());  // one more tile: a new maximum
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(report));
}

// With VORNAX_TWOD_VERIFY every composite is built again by the reference
// pass and compared; the summary at exit counts them.
TEST_F(EngineATrace, TheVerifySwitchComparesEveryCompositeAndSumsThemUpAtExit) {
    const auto report = [](const std::string& err) {
        return err.find("[twod] SUMMARY engA verify: 2 composites compared, 0 differ (0 cells)\n") != std::string::npos &&
               err.find("MISMATCH") == std::string::npos;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            env_set("VORNAX_TWOD_VERIFY", "1");
            bg_setup(1, 0);
            map_entry(1, 0, 0);
            w32(0x04000000, 0x10000 | 0x200);
            enga_compose_frame(picture.data());
            enga_compose_frame(picture.data());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Truly(report));
}

// The sprite traces: the probe's decisions at one pixel (the BG result, each
// sprite written or skipped, the end result), the rows of a sprite hanging over
// the top edge, an affine sprite's group and parameters, and the entries with
// the tracked tile word.
TEST_F(EngineATrace, SpriteTracesFollowEachDecisionAtTheProbedPixel) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_OBJBG_PROBE", "3,2");
        env_set("VORNAX_OBJSHIFT_TRACE", "1");
        env_set("VORNAX_STAR_AFF", "");
        env_set("VORNAX_OAMAGE_TRACE", "1");
        for (u32 a = 0x06400000; a < 0x06400000 + 0x2000; ++a) w8(a, 0x11);
        w16(0x05000200 + 2, bgr(31, 0, 0));
        bg_setup(1, 1);
        map_entry(1, 0, 0);
        // Slot 9: priority 2, behind BG1 of priority 1. Slot 5: priority 1, in
        // front of BG1 (equal priority). Slot 2: priority 3, behind slot 5.
        oam(0, 9, 0, 0, 2u << 10);
        oam(0, 5, 0, 0, 1u << 10 | 0x10);
        oam(0, 2, 0, 0, 3u << 10);
        oam(0, 7, 250, 100, 0x1010);  // 8 x 8 from row 250: 6 rows above the screen
        oam(0, 1, 0x0100 | 0x0200 | 60, 40 | 3u << 9, 4);  // affine, double size, group 3
        affine(0, 3, 256, 0, 0, 512);
        w32(0x04000000, 0x10000 | 0x1000 | 0x200 | 0x10);
        StderrCapture err;
        enga_compose_frame(picture.data());
        const std::string text = err.text();
        c.contains(text, "[objbg] f1 (3,2) BG loop left BG1 prio 1 colour ", "the BG result first");
        c.contains(text, "  [objprio_off=0 objbg_off=0]\n", "the switches");
        c.contains(text, "[objbg] f1 (3,2) slot9 prio 2: skipped, BG1 of prio 1 is in front\n", "slot 9 behind BG1");
        c.contains(text, "[objbg] f1 (3,2) slot5 prio 1: written over BG1, colour ff0000\n", "slot 5 over BG1");
        c.contains(text, "[objbg] f1 (3,2) slot2 prio 3: skipped, an earlier sprite of prio 1 is in front\n",
                   "slot 2 behind slot 5");
        c.contains(text, "[objbg] f1 (3,2) final OBJ prio 1 colour ff0000\n", "the end result");
        c.expect(text.find("slot9 prio") < text.find("slot5 prio") && text.find("slot5 prio") < text.find("slot2 prio"),
                 "entries in drawing order, 127 down to 0");
        c.contains(text, "[objshift] f1 slot7 a0=00fa a1=0064 a2=1010 8x8 at (100,-6) shift -256 rows above 6 on 2 below 0\n",
                   "a sprite over the top edge");
        c.contains(text, "[oamage] T f1 src=07000038 slot7 y=250\n", "the tracked tile word");
        c.eq(count_of(text, "[oamage]"), 1, "only the entry with the tracked word");
        c.contains(text, "[staraff] f1 slot1 group3 8x8 double=1 at (40,60) tile4 pa=256 pb=0 pc=0 pd=512\n",
                   "the affine sprite");
        c.eq(count_of(text, "[staraff]"), 1, "only affine sprites");
    });
}

TEST(DialogueTrace, TheStepRunsEveryCallAndTheLineComesEveryTenthCallOrOnAKey) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_DIALOGUE_TRACE", "");
        g_box.active = 1;
        g_box.step = 4;
        g_box.wait = 2;
        g_box.owner = 7;
        g_box.session = 3;
        g_box.player = 1;
        StderrCapture err;
        for (int i = 0; i < 21; ++i) {
            g_box.pressed = i == 13 ? 0x0001 : 0;
            dialogue_step_traced();
        }
        const std::string text = err.text();
        c.eq(g_steps, 21u, "the game's step runs on every call");
        c.eq(count_of(text, "[dialogue]"), 4, "ticks 0, 10, 13 (a key) and 20");
        c.contains(text, "[dialogue] tick=0 active=1 step=4 wait=2 pressed=0000 owner=7 session=3 player=1\n", "tick 0");
        c.contains(text, "[dialogue] tick=13 active=1 step=4 wait=2 pressed=0001 owner=7 session=3 player=1\n", "the key");
        c.contains(text, "[dialogue] tick=20 ", "tick 20");
    });
}

TEST(DialogueTrace, WithoutTheSwitchOnlyTheStepRuns) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        for (int i = 0; i < 11; ++i) dialogue_step_traced();
        c.eq(g_steps, 11u, "steps");
        c.eq(err.text(), std::string(), "no line");
    });
}

}  // namespace

// The game's message-box step, counted on its way to its own body (no box is
// open here); its trace view as these tests set it.
extern "C" {
void REAL_message_box_step();
void WRAP_message_box_step() {
    ++g_steps;
    REAL_message_box_step();
}
}
bool message_box_trace(MessageBoxTrace* out) {
    *out = g_box;
    return true;
}
