// The screen composition's probes: the routing registers printed on a change
// with the 300-frame census, engine B's BG2 state on a change, the OAM parity
// lines against the game's shadow, and the client-point report once per
// process (at the third call once a rectangle is published, else at the 30th).
// Each runs in a fresh process, because the switches and the once-flags are
// process-wide.
#include <string>

#include "render/twod/screen_probes.h"
#include "render/window/dual_screen_layout.h"
#include "src/twod/twod_game.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace twodtest;

// The search resumes one character after each hit, so overlapping matches count too. Callers pass
// a line's fixed opening, which makes the result the number of lines printed.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ScreenProbes : public ComposeTest {};

TEST_F(ScreenProbes, RoutingRegistersOnAChangeAndTheCensusEvery300Frames) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SCREENS_PROBE", "1");
        w16(0x04000304, 0x8003);
        // Bit 31 arms the capture, bits 16-17 pick the block (3), bits 18-19 the offset (0), bits
        // 20-21 the size (1) and bits 29-30 the source (0), which are the values the printed line
        // must decode.
        w32(0x04000064, 0x80130000);  // armed, block 3, offset 0, size 1, source 0
        w32(0x04001000, 0x00010000);
        StderrCapture err;
        screens_probe();
        screens_probe();
        const std::string two = err.text();
        c.eq(count_of(two, "  [screens] f"), 1, "unchanged registers are printed once");
        c.contains(two,
                   "  [screens] f1 POWCNT1=8003 (engine A on the upper screen) DISPCAPCNT=80130000 (armed 1, block 3, "
                   "offset 0, size 1, source 0) DISPCNT_B=00010000 BG2CNT_B=0000 VRAMCNT_C=00 VRAMCNT_D=00\n",
                   "the first frame");
        // Clearing bit 15 is what moves engine A to the lower screen; the two low bits stay set.
        // The next line is numbered f3, not f2, because the probe numbers its calls and not the
        // lines it prints.
        w16(0x04000304, 0x0003);  // engine A moves to the lower screen
        w32(0x04000064, 0);
        screens_probe();
        // Cutting off the text of the first two calls keeps their line from satisfying the check
        // for the change.
        const std::string three = err.text().substr(two.size());
        c.contains(three, "  [screens] f3 POWCNT1=0003 (engine A on the lower screen) DISPCAPCNT=00000000", "the change");
        w16(0x04000018, 5);
        w16(0x0400101A, 7);
        // These 297 calls bring the total to 300. Calls 1 and 2 ran with engine A above and the
        // capture armed, so the census has 298 frames below, one flip of bit 15 and 2 armed
        // frames.
        for (int f = 4; f <= 300; ++f) screens_probe();
        c.contains(err.text(),
                   "  [screens] census over 300 frames: engine A on the lower screen in 298, POWCNT1 bit 15 changed 1 "
                   "times, 2 entered with the capture armed; BG2 offsets A (5,0) B (0,7)\n",
                   "the census");
    });
}

TEST_F(ScreenProbes, Bg2TraceCountsTheMapEntriesOnEveryChange) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_BG2_TRACE", "1");
        // The map base field counts steps of 0x800 bytes, so 4 gives 0x2000 above engine B's
        // background memory at 0x06200000.
        w16(0x0400100C, 4u << 8);  // map at 0x06202000
        w16(0x06202000 + 2 * (3 * 32 + 5), 7);            // column 5, row 3, left block
        // Skipping 1024 entries passes the whole left block, so its column 9 is column 32 + 9 = 41
        // of the map. The scan covers both blocks although the size bits of BG2CNT are zero here.
        w16(0x06202000 + 2 * (1024 + 20 * 32 + 9), 0x1001);  // column 41, row 20, right block
        // The low ten bits hold the tile number, and here they are zero. The entry lies inside
        // columns 5..41 and rows 3..20, so only the count of 2 would reveal it if it were counted.
        w16(0x06202000 + 2 * (10 * 32 + 10), 0xF000);      // tile 0 under a palette: not counted
        StderrCapture err;
        bg2_trace(1);
        bg2_trace(2);
        const std::string first = err.text();
        c.eq(count_of(first, "[bg2b]"), 1, "no line while nothing changes");
        c.contains(first,
                   "[bg2b] f1 DISPCNT_B=00000000 BG2CNT_B=0400 ofs(0,0) BG2X=00000000 BG2Y=00000000 map=06202000: 2 "
                   "non-zero entries of 64x32, columns 5..41, rows 3..20\n",
                   "the first state");
        // One changed register is enough for a new line, and f3 is the number the caller passes
        // in, even though call 2 printed nothing.
        w32(0x04001028, 0x100);
        bg2_trace(3);
        c.contains(err.text().substr(first.size()), "[bg2b] f3 DISPCNT_B=00000000 BG2CNT_B=0400 ofs(0,0) BG2X=00000100 ",
                   "a new BG2X");
    });
}

TEST_F(ScreenProbes, ObjParityComparesTheDisplayedOamWithTheShadowForTheFirstFrames) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_OBJ_PARITY", "1");
        // The limit is one less than the three calls below, so the third shows that the probe
        // falls silent.
        env_set("VORNAX_OBJ_PARITY_FRAMES", "2");
        w16(0x04000304, 0x8000);
        // The arguments after the index are the three attribute halfwords: y 30, x 40, tile 12.
        oam(0, 4, 30, 40, 12);       // live
        oam(0, 6, 0xC0, 0, 0);       // parked at y 192
        // Only engine A gets a list; its shadow names another tile for entry 4.
        oam_single_list_flag() = 1;
        // The 1024 bytes are 128 entries of 8 bytes. The copy has to follow the OAM writes above
        // and precede the edit below, so that entry 4 is the one difference reported.
        std::memcpy(oam_list(0).entries, reinterpret_cast<const void*>(std::uintptr_t{0x07000000}), 1024);
        oam_list(0).entries[4][2] = 13;
        StderrCapture err;
        for (int f = 0; f < 3; ++f) obj_parity_probe();
        const std::string text = err.text();
        c.eq(count_of(text, "engine A drives the upper screen; OAM load EARLY"), 2, "the first two frames only");
        c.contains(text, "[objparity] f1 A #  4 x 40 y 30 tile  12  shadow differs\n", "the live entry");
        c.contains(text, "[objparity] f1 A 1 live, 127 parked; 1 entries differ from the shadow written this frame\n",
                   "engine A's summary");
        c.contains(text, "[objparity] f1 B 0 live, 128 parked; the game's shadow is not there\n", "engine B's summary");
    });
}

TEST(TouchClientProbe, WithoutARectangleTheReportComesAtTheThirtiethCallOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TOUCH_CLIENT_PROBE", "10,20;bad");
        StderrCapture err;
        // One call short of the threshold; of the two calls after the check, the first prints the
        // report and the second must add nothing.
        for (int i = 0; i < 29; ++i) touch_client_probe();
        c.eq(err.text(), std::string(), "nothing before the 30th call");
        touch_client_probe();
        touch_client_probe();
        const std::string text = err.text();
        c.contains(text,
                   "[touchmap] NO PRESENT RECTANGLE was ever published (headless run, no window). What follows is the "
                   "fixed-zoom fallback, not the windowed transform.\n",
                   "the headless note");
        // The expected text stops before the image values, so this case does not pin them.
        c.contains(text, "[touchmap] rect x0 y0 w0 h0 src 0x0, layout inset, image ", "the rectangle line");
        c.contains(text, "[touchmap] client (10,20) -> src(", "the one point that parses");
        c.eq(count_of(text, "[touchmap] client"), 1, "the unparsable rest is left out");
        c.eq(count_of(text, "[touchmap] rect"), 1, "once per process");
    });
}

TEST(TouchClientProbe, WithAPublishedRectangleTheReportComesAtTheThirdCall) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TOUCH_CLIENT_PROBE", "50,10;228,64");
        // The 256x192 source fills 512x384 client pixels starting at x 100, a scale of 2. Client
        // (228,64) is therefore source ((228 - 100) / 2, 64 / 2) = (64,32).
        layout_publish_present(100, 0, 512, 384, 256, 192);
        StderrCapture err;
        touch_client_probe();
        touch_client_probe();
        c.eq(err.text(), std::string(), "nothing before the third call");
        touch_client_probe();
        const std::string text = err.text();
        c.eq(text.find("NO PRESENT RECTANGLE"), std::string::npos, "a rectangle was published");
        c.contains(text, "[touchmap] rect x100 y0 w512 h384 src 256x192, layout inset, image ", "the rectangle");
        // Left of the rectangle the source x is reported as -1, not the scaled (50 - 100) / 2 =
        // -25, while y is still converted: 10 / 2 = 5.
        c.contains(text, "[touchmap] client (50,10) -> src(-1,5) bar | top out ", "left of the rectangle");
        c.contains(text, "[touchmap] client (228,64) -> src(64,32) top screen | top ", "on the top screen");
    });
}

}  // namespace
