// The message window: a message the bank does not hold never opens; the first
// page is printed before the window grows; the growing and shrinking edges in
// WIN0H and WIN0V; the choices; the line scroll; and over-long and damaged
// messages, which are clamped to the screen and the box's tiles and never
// write outside engine A's BG3 map and character block.
#include <gtest/gtest.h>

#include <random>

#include "hal/level/level_services.h"
#include "qvo/io/io.h"
#include "src/message/text_box_printer.h"
#include "src/message/text_services.h"
#include "tests/src/pause/pause_fixture.h"
#include "tests/support/fresh_process.h"
#include "src/stage/stage_words.h"

namespace {

using namespace pausetest;

constexpr u32 kWin0H = 0x04000040, kWin0V = 0x04000044;

u32 win0h() { return static_cast<u32>(io_read(kWin0H, 2)); }
u32 win0v() { return static_cast<u32>(io_read(kWin0V, 2)); }

u16 map_entry(u32 i) {
    u16 e;
    std::memcpy(&e, world().screens[0].data() + 2 * i, 2);
    return e;
}

class MsgWindow : public PauseTest {
protected:
    void SetUp() override {
        reset_world(12);
        game_level_words().versus_mode = 1;
        world().printer.count = 20;
        world().printer.entries[19] = {160, 2};  // 20 tiles, 2 lines
        publish_printer();
    }
};

TEST_F(MsgWindow, AMessageBeyondTheBanksCountNeverOpens) {
    for (u32 message : {20u, 21u, 0xFFFFFFFFu}) {
        MsgWindow_Open(message);
        EXPECT_EQ(stage_msg_window_active(), 0) << message;
        EXPECT_EQ(world().printer.layouts, 0) << message;
        EXPECT_EQ(stage_event_flags(), 0u) << message;
    }
    MsgWindow_Open(19);
    EXPECT_EQ(stage_msg_window_active(), 1);
}

TEST_F(MsgWindow, AnOpenWindowPrintsItsFirstPageBeforeItGrows) {
    MsgWindow_Open(19);
    EXPECT_EQ(world().printer.flushes, 2) << "both lines flushed at the open";
    EXPECT_EQ(pause_words().winSavedState, 7);
    EXPECT_EQ(stage_msg_window_state(), 0) << "opening";
    EXPECT_EQ(win0h(), 127u << 8 | 128) << "closed at the centre";
    EXPECT_EQ(win0v(), 99u << 8 | 100);
    EXPECT_EQ(pause_words().winBoxLeft, 40);
    EXPECT_EQ(pause_words().winBoxTop, 80);
    EXPECT_NE(stage_event_flags() & kEventMessageWindow, 0u);
    EXPECT_EQ(layer_mask(0) & 0x08, 0x08) << "BG3 shown";
    EXPECT_EQ(io_read(0x04000000, 4) & 0xE000u, 0x2000u) << "window 0 only";
    EXPECT_EQ(io_read(0x0400004A, 2) & 0xFF, 0x17u);
    // The map: blank, the box's 2 lines x 2 rows x 20 tiles numbered from 512.
    EXPECT_EQ(map_entry(0), 895);
    EXPECT_EQ(map_entry(33), 512);
    EXPECT_EQ(map_entry(33 + 19), 531);
    EXPECT_EQ(map_entry(33 + 20), 895);
    EXPECT_EQ(map_entry(33 + 3 * 32 + 19), 512 + 79);
    EXPECT_EQ(map_entry(33 + 4 * 32), 895);
}

TEST_F(MsgWindow, TheWindowGrowsInEightStepsThenPrintsAndShrinksBack) {
    MsgWindow_Open(19);
    // left = 127 - 88 s / 8, top = 99 - 20 s / 8, each to its target.
    const u32 lefts[] = {116, 105, 94, 83, 72, 61, 50, 40};
    const u32 tops[] = {97, 94, 92, 89, 87, 84, 82, 80};
    for (int s = 0; s < 8; ++s) {
        MsgWindow_Step();
        EXPECT_EQ(win0h(), lefts[s] << 8 | (255 - lefts[s])) << "step " << s + 1;
        EXPECT_EQ(win0v(), tops[s] << 8 | (199 - tops[s])) << "step " << s + 1;
    }
    EXPECT_EQ(stage_msg_window_state(), 7) << "the saved state back once open";
    const int layouts = world().printer.layouts;
    MsgWindow_Step();  // open: the state step runs
    EXPECT_EQ(world().printer.layouts, layouts);
    // A choice across, then the closing.
    stage_msg_window_state() = 4;
    set_stick_x(300);
    MsgWindow_Step();
    EXPECT_EQ(pause_words().winChoice, 1);
    set_stick_x(0);
    confirm();
    MsgWindow_Step();
    set_pressed_keys(0);
    EXPECT_EQ(pause_words().winAnswer, 2);
    EXPECT_EQ(pause_words().winClosing, 1);
    int steps = 0;
    while (stage_msg_window_active() && steps < 20) {
        MsgWindow_Step();
        ++steps;
    }
    // The top edge comes back to the centre first: 99 - 20 s / 8 + 5 reaches
    // 99 at step 2, after six steps; the seventh finds the window closed.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(layer_mask(0) & 0x08, 0) << "BG3 hidden";
    EXPECT_EQ(stage_event_flags() & kEventMessageWindow, 0u);
}

TEST_F(MsgWindow, TheChoices) {
    struct Case {
        const char* name;
        u8 state;
        u8 choice;
        LocalInputView input;
        u8 control_mode;
        u8 want;
    } cases[] = {
        {"across: stick left", 4, 1, {0, 0, 0, 0, -200, 0, 0}, 0, 0},
        {"across: RIGHT toggles", 4, 0, {0, 0, 0, 0, 0, 0, 0x10}, 0, 1},
        {"across: keys only in mode 0", 4, 0, {0, 0, 0, 0, 0, 0, 0x10}, 1, 0},
        {"two lines: stick down", 5, 0, {0, 0, 0, 0, 0, 200, 0}, 0, 1},
        {"two lines: UP toggles", 5, 1, {0, 0, 0, 0, 0, 0, 0x40}, 0, 0},
        {"three lines: DOWN steps", 6, 1, {0, 0, 0, 0, 0, 0, 0x80}, 0, 2},
        {"three lines: DOWN stops at 2", 6, 2, {0, 0, 0, 0, 0, 0, 0x80}, 0, 2},
        {"three lines: UP stops at 0", 6, 0, {0, 0, 0, 0, 0, 0, 0x40}, 0, 0},
    };
    for (const Case& c : cases) {
        pause_words().winChoice = c.choice;
        stage_msg_window_state() = c.state;
        set_input(c.input);
        set_control_mode(c.control_mode);
        MsgWindow_StateStep();
        EXPECT_EQ(pause_words().winChoice, c.want) << c.name;
    }
}

TEST_F(MsgWindow, ThreeAnswersFollowTheStylusDrag) {
    stage_msg_window_state() = 6;
    pause_words().winChoice = 0;
    touch(100, 50);  // anchors at 50
    MsgWindow_StateStep();
    struct Drag {
        int y;
        u8 choice;
    } drags[] = {{57, 0}, {58, 1}, {65, 1}, {66, 2}, {80, 2}, {64, 1}, {49, 0}};
    for (const Drag& d : drags) {
        hold(100, d.y);
        MsgWindow_StateStep();
        EXPECT_EQ(pause_words().winChoice, d.choice) << "y " << d.y;
    }
}

TEST_F(MsgWindow, TheNextPageWaitsForTheOpeningSeenBit) {
    stage_msg_window_state() = 7;
    confirm();
    MsgWindow_StateStep();
    EXPECT_EQ(stage_msg_window_state(), 7) << "the opening not seen";
    *save_record_view().flags2 |= 0x80;
    MsgWindow_StateStep();
    EXPECT_EQ(stage_msg_window_state(), 1);
}

TEST_F(MsgWindow, AScrollMovesTheTextUpOneLineInFourSteps) {
    MsgWindow_Open(19);  // 20 tiles, 2 lines
    auto& chars = world().chars[0];
    std::fill(chars.begin() + 0x4000, chars.begin() + 0x7000, 0);
    // A marker in pixel row 0 of the incoming line's (line 2) first upper tile.
    const u32 incoming = 0x4000 + 2 * 2 * 20 * 32;
    chars[incoming] = 0xAB;
    stage_msg_window_state() = 3;
    printer_words().flushed = 3;
    for (int i = 0; i < 4; ++i) MsgWindow_Scroll();
    EXPECT_EQ(chars[0x4000 + 1 * 2 * 20 * 32], 0xAB) << "line 2 is now line 1";
    EXPECT_EQ(chars[incoming], 0) << "the incoming line's slot is clear";
    EXPECT_EQ(stage_msg_window_state(), 1);
    EXPECT_EQ(printer_words().flushed, 2) << "the next line goes to the emptied slot";
}

TEST_F(MsgWindow, AnOverLongMessageIsClampedToTheScreenWithOneLine) {
    struct Case {
        u16 width;
        u8 lines;
        u8 tiles, kept_lines, left, top;
        bool told;
    } cases[] = {
        {240, 2, 30, 2, 0, 80, false},
        {400, 2, 30, 2, 0, 80, true},
        {160, 20, 20, 9, 40, 24, true},
        {65535, 255, 30, 6, 0, 48, true},
        {8, 12, 1, 12, 112, 0, false},
        {0, 3, 0, 3, 120, 72, false},
    };
    for (const Case& c : cases) {
        reset_world(12);
        world().printer.count = 20;
        world().printer.entries[5] = {c.width, c.lines};
        publish_printer();
        StderrCapture err;
        MsgWindow_Open(5);
        const std::string text = err.text();
        EXPECT_EQ(pause_words().winTiles, c.tiles) << c.width << "x" << int(c.lines);
        EXPECT_EQ(pause_words().winLines, c.kept_lines) << c.width << "x" << int(c.lines);
        EXPECT_EQ(pause_words().winBoxLeft, c.left) << c.width << "x" << int(c.lines);
        EXPECT_EQ(pause_words().winBoxTop, c.top) << c.width << "x" << int(c.lines);
        EXPECT_EQ(text.find("[msgwin] message 5 is") != std::string::npos, c.told) << text;
    }
}

// Damaged and over-long messages, 1,000 of them: random widths, line counts
// and texts (so the printer reports states of every kind), and random input, in
// memories the exact size of the BG3 map and character block (the address
// sanitizer stops any write past them).
TEST_F(MsgWindow, DamagedMessagesNeverWriteOutsideTheMapOrTheCharacterBlock) {
    std::mt19937 rng(69);
    StderrCapture err;  // the clamp lines
    for (int run = 0; run < 1000; ++run) {
        reset_world(12);
        World& w = world();
        w.chars_limit = 0x4000 + 0x3000;
        w.screens[0].assign(2048, 0);
        w.printer.count = 8;
        const u32 message = rng() % 10;
        const u16 width = run % 3 == 0 ? static_cast<u16>(rng()) : static_cast<u16>(rng() % 320);
        const u8 lines = run % 4 == 0 ? static_cast<u8>(rng()) : static_cast<u8>(rng() % 16);
        w.printer.entries[message] = {width, lines};
        // A damaged text: random glyphs, line and message ends and commands
        // (choices among them), so that the printer reports states of every
        // kind.
        std::vector<u8> text;
        for (int i = 0, n = 1 + static_cast<int>(rng() % 40); i < n; ++i) {
            const u32 pick = rng() % 10;
            if (pick == 0) {
                text.push_back(kPrinterEndOfLine);
            } else if (pick == 1) {
                text.push_back(kPrinterEndOfMessage);
            } else if (pick == 2) {
                const u8 sub = static_cast<u8>(rng() % 5);
                text.insert(text.end(), {kPrinterCommand, static_cast<u8>(rng() % 8 == 0 ? rng() : 5), 2, 0, sub});
            } else {
                text.push_back(static_cast<u8>(rng() % 250));
            }
        }
        if (message < 8) w.printer.texts[message] = text;
        publish_printer();
        *save_record_view().flags2 |= 0x80;
        MsgWindow_Open(message);
        for (int f = 0; f < 60 && stage_msg_window_active(); ++f) {
            set_input({static_cast<u8>(rng() & 1), static_cast<u8>(rng() % 4 == 0), static_cast<u8>(rng()),
                       static_cast<u8>(rng() % 192), static_cast<s16>(rng() % 600 - 300),
                       static_cast<s16>(rng() % 600 - 300), static_cast<u16>(rng())});
            set_pressed_keys(static_cast<u16>(rng() % 8 == 0));
            if (rng() % 16 == 0) stage_msg_window_state() = 3;
            if (rng() % 32 == 0) printer_words().flushed = static_cast<u8>(rng());
            MsgWindow_Step();
        }
        const PauseWords& p = pause_words();
        if (message < 8) {
            ASSERT_LE(p.winTiles, 30) << run;
            ASSERT_LE(2u * p.winLines * p.winTiles, 383u) << run;
            ASSERT_LE(8u * p.winLines, 96u) << run;
        }
        for (u32 i = 0; i < 1024; ++i) {
            const u16 e = map_entry(i);
            ASSERT_TRUE(e == 0 || e == 895 || (e >= 512 && e < 895)) << "run " << run << " entry " << i << ": " << e;
        }
    }
}

}  // namespace
