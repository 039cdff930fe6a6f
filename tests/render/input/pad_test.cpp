// Pads: raw joystick readings through the built-in, generic and learned layouts,
// the d-pad from the hat, the focus gate, the scripted buttons, the layout
// learning from a scripted sequence of raw states, and a virtual SDL joystick
// read by the pad thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/host_key.h"
#include "render/input/pad_backend.h"
#include "render/input/pad_layout.h"
#include "render/input/pad_learn.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// Checks the way from a raw joystick reading to an XInput-style PadState. A PadLayout says which
// raw button or axis feeds which control, and pad_state_convert applies it to readings built from
// centred(). The focus gate and the button script then change a PadState in place, while the
// learning builds a new layout from a faked PadRaw and stores it in the settings. The gate, the
// script and the learning keep state between calls, so their tests reset it first; the backend
// tests run in fresh processes instead.
PadRawReading centred() {
    PadRawReading r{};
    for (int a = 0; a < kPadRawAxes; ++a) {
        r.axis_present[a] = true;
        r.axis_min[a] = -32768;
        r.axis_max[a] = 32767;
    }
    // Axes 3 and 4 are the trigger axes of the DualShock 4 layout, where a middle value of 0 would
    // read as a half pull of 127.
    r.axis[3] = r.axis[4] = -32768;  // trigger axes at rest at their far end
    // All bits set means the hat is not pushed, since 0 is already a direction, up.
    r.hat = 0xFFFFFFFFu;
    return r;
}

// A layout unlike the built-in ones, so a reading sent through the wrong layout shows up. The
// defaults are filled in first and then overwritten; -1 means that no button or axis feeds the
// control.
PadLayout learned_layout() {
    PadLayout l{};
    settings_pad_layout_defaults(&l);
    // pad_layout_select finds a learned layout by this pair of ids.
    l.vendor_id = 0x1234;
    l.product_id = 0x5678;
    l.a = 7; l.b = 6; l.x = 5; l.y = 4;
    l.lb = 10; l.rb = 11; l.lthumb = -1; l.rthumb = -1;
    l.lt_btn = -1; l.rt_btn = -1; l.lt_axis = 2; l.rt_axis = 5;
    // The left stick is crossed on purpose: raw axis 1 feeds left X with its sign turned, and raw
    // axis 0 feeds left Y. Axis 1 at 32767 therefore gives left_x -32767.
    l.lx_axis = 1; l.ly_axis = 0; l.rx_axis = 3; l.ry_axis = 4;
    l.lx_sign = -1; l.ly_sign = 1; l.rx_sign = 1; l.ry_sign = 1;
    return l;
}

// A row presses at most one button and moves at most one axis, yet lists the full expected output,
// so an input that leaks into a second control fails too.
struct ConvertCase {
    const char* what;
    PadLayout layout;
    int pressed_button;  // -1 none
    int axis;            // -1 none
    s32 axis_value;
    u16 buttons;
    u8 lt, rt;
    s16 lx, ly, rx, ry;
};

TEST(PadLayouts, RawReadingsThroughEachLayout) {
    // No built-in layout belongs to these ids, so the lookup falls back to the generic one.
    const PadLayout generic = pad_layout_builtin(0x0F0D, 0x00C1);
    const PadLayout ds4 = pad_layout_builtin(0x054C, 0x05C4);
    const PadLayout ds4b = pad_layout_builtin(0x054C, 0x09CC);
    const PadLayout sense = pad_layout_builtin(0x054C, 0x0CE6);
    const PadLayout lumen = pad_layout_builtin(kLumenProVendor, kLumenProProduct);
    const PadLayout learned = learned_layout();
    EXPECT_STREQ(generic.name, "generic");
    EXPECT_STREQ(ds4.name, "DualShock 4");
    EXPECT_STREQ(ds4b.name, "DualShock 4");
    EXPECT_STREQ(sense.name, "DualSense");
    EXPECT_STREQ(lumen.name, "Lumen Pro Controller");
    // At rest a trigger axis reads 0 and the sticks 0 (the axes read -32768..32767).
    const ConvertCase cases[] = {
        {"generic rest", generic, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"generic button 0", generic, 0, -1, 0, 0x1000, 0, 0, 0, 0, 0, 0},
        {"generic button 3", generic, 3, -1, 0, 0x8000, 0, 0, 0, 0, 0, 0},
        {"generic button 6 is LT", generic, 6, -1, 0, 0, 255, 0, 0, 0, 0, 0},
        {"generic button 9 is START", generic, 9, -1, 0, 0x0010, 0, 0, 0, 0, 0, 0},
        {"generic button 10 is the left stick", generic, 10, -1, 0, 0x0040, 0, 0, 0, 0, 0, 0},
        {"generic Rx is no trigger", generic, -1, 3, 32767, 0, 0, 0, 0, 0, 0, 0},
        {"generic Y up", generic, -1, 1, -32768, 0, 0, 0, 0, 32767, 0, 0},
        {"generic Rz down", generic, -1, 5, 32767, 0, 0, 0, 0, 0, 0, -32767},
        {"generic Z right", generic, -1, 2, 32767, 0, 0, 0, 0, 0, 32767, 0},
        {"ds4 button 1 is A", ds4, 1, -1, 0, 0x1000, 0, 0, 0, 0, 0, 0},
        {"ds4 button 0 is X", ds4, 0, -1, 0, 0x4000, 0, 0, 0, 0, 0, 0},
        {"ds4 button 2 is B", ds4, 2, -1, 0, 0x2000, 0, 0, 0, 0, 0, 0},
        {"ds4 Rx full is LT 254", ds4, -1, 3, 32767, 0, 254, 0, 0, 0, 0, 0},
        {"ds4 Ry half", ds4, -1, 4, 0, 0, 0, 127, 0, 0, 0, 0},
        {"ds4 button 6 is LT 255", ds4, 6, -1, 0, 0, 255, 0, 0, 0, 0, 0},
        {"ds4 button 7 is RT 255", ds4b, 7, -1, 0, 0, 0, 255, 0, 0, 0, 0},
        {"dualsense X left", sense, -1, 0, -32768, 0, 0, 0, -32767, 0, 0, 0},
        {"lumen button 1 is A", lumen, 1, -1, 0, 0x1000, 0, 0, 0, 0, 0, 0},
        {"lumen Rx is no trigger", lumen, -1, 3, 32767, 0, 0, 0, 0, 0, 0, 0},
        {"learned button 7 is A", learned, 7, -1, 0, 0x1000, 0, 0, 0, 0, 0, 0},
        {"learned button 4 is Y", learned, 4, -1, 0, 0x8000, 0, 0, 0, 0, 0, 0},
        {"learned button 6 is B, not LT", learned, 6, -1, 0, 0x2000, 0, 0, 0, 0, 0, 0},
        {"learned Z is LT", learned, -1, 2, 32767, 0, 254, 0, 0, 0, 0, 0},
        {"learned Y is left X", learned, -1, 1, 32767, 0, 0, 0, -32767, 0, 0, 0},
        {"learned X is left Y", learned, -1, 0, 32767, 0, 0, 0, 0, 32767, 0, 0},
    };
    // A trigger fed by an axis reaches 254 at full travel, while one fed by a button gives 255. A
    // raw stick value of -32768 comes out as -32767, or as 32767 when the sign is turned.
    for (const ConvertCase& c : cases) {
        PadRawReading r = centred();
        // Replaces the resting values of centred(), because the trigger axes differ by layout: 3
        // and 4 for the DualShock 4, 2 and 5 for the learned one. A trigger axis of -1 matches no
        // index, so then the whole row rests at 0.
        for (int a = 0; a < kPadRawAxes; ++a)
            r.axis[a] = a == c.layout.lt_axis || a == c.layout.rt_axis ? -32768 : 0;
        // The high bit of the byte marks the button as down.
        if (c.pressed_button >= 0) r.button[c.pressed_button] = 0x80;
        if (c.axis >= 0) r.axis[c.axis] = c.axis_value;
        // An empty previous state is passed for each row, so nothing carries over from the row
        // before.
        PadState s = pad_state_convert(c.layout, r, PadState{});
        EXPECT_EQ(s.buttons, c.buttons) << c.what;
        EXPECT_EQ(s.left_trigger, c.lt) << c.what;
        EXPECT_EQ(s.right_trigger, c.rt) << c.what;
        EXPECT_EQ(s.left_x, c.lx) << c.what;
        EXPECT_EQ(s.left_y, c.ly) << c.what;
        EXPECT_EQ(s.right_x, c.rx) << c.what;
        EXPECT_EQ(s.right_y, c.ry) << c.what;
    }
}

TEST(PadLayouts, HatAxisScaleAndPacketNumber) {
    // The hat counts hundredths of a degree clockwise from up, in steps of 4500. An angle between
    // two steps takes the lower one: 31500 is up and left (0x0005), but 31499 is still left
    // (0x0004). A low word of 0xFFFF also counts as centred, and 45000 wraps round to 9000, right.
    const struct {
        u32 hat;
        u16 buttons;
    } hats[] = {{0xFFFFFFFFu, 0}, {0x0000FFFFu, 0}, {0, 0x0001},     {4500, 0x0009}, {9000, 0x0008},
                {13500, 0x000A}, {18000, 0x0002}, {22500, 0x0006}, {27000, 0x0004}, {31500, 0x0005},
                {31499, 0x0004}, {36000 + 9000, 0x0008}};
    for (const auto& h : hats) EXPECT_EQ(pad_hat_buttons(h.hat), h.buttons) << h.hat;
    // The range is mapped onto -32767..32767 and not down to -32768, so a result can change sign
    // and still fit in an s16.
    EXPECT_EQ(pad_axis_value(-32767, -32767, 32767), -32767);
    EXPECT_EQ(pad_axis_value(32767, -32767, 32767), 32767);
    EXPECT_EQ(pad_axis_value(99999, 0, 255), 32767);    // clamped to the range
    EXPECT_EQ(pad_axis_value(-5, 0, 255), -32767);
    EXPECT_EQ(pad_axis_value(5, 10, 10), 0);             // an empty range reads 0
    // A stick axis at -32767 with sign -1 reads +32767.
    PadLayout l = pad_layout_builtin(1, 1);
    PadRawReading r = centred();
    // Puts axes 3 and 4 in the middle, which leaves axis 1 as the only input away from rest.
    r.axis[3] = r.axis[4] = 0;
    r.axis[1] = -32768;
    // The packet number goes up only when the state differs from the previous one: 0 becomes 1
    // here, the same reading keeps 1, and pressing button 0 makes it 2.
    PadState first = pad_state_convert(l, r, PadState{});
    EXPECT_EQ(first.left_y, 32767);
    EXPECT_EQ(first.packet, 1u);
    EXPECT_EQ(pad_state_convert(l, r, first).packet, 1u);
    r.button[0] = 0x80;
    EXPECT_EQ(pad_state_convert(l, r, first).packet, 2u);
    // An absent axis reads 0.
    r.axis_present[1] = false;
    // The axis still holds -32768, so the 0 comes from the presence flag alone.
    EXPECT_EQ(pad_state_convert(l, r, first).left_y, 0);
}

TEST(PadGate, BackgroundZeroesAndHeldButtonsWaitForRelease) {
    // The gate remembers the focus and the buttons that wait for release, so what an earlier test
    // left behind would change the first frame.
    pad_reset_for_test();
    StderrCapture err;
    PadState s{};
    s.buttons = 0x1000;
    s.left_x = 1000;
    bool present = true;
    // The gate overwrites both present and the state, which is why the test fills them again
    // before later calls.
    pad_focus_gate(&present, &s, true);
    EXPECT_TRUE(present);
    EXPECT_EQ(s.buttons, 0);  // held since before the first frame: released until let go
    // One focused frame with the button up ends the wait, so the press after it passes through.
    s.buttons = 0;
    pad_focus_gate(&present, &s, true);
    s.buttons = 0x1000;
    pad_focus_gate(&present, &s, true);
    EXPECT_EQ(s.buttons, 0x1000);
    // Out of focus: no pad, zero state, one gated line.
    pad_focus_gate(&present, &s, false);
    EXPECT_FALSE(present);
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.left_x, 0);
    // A second frame in the background must add no second gated line to the log.
    present = true;
    s.buttons = 0x1000;
    pad_focus_gate(&present, &s, false);
    // Back: A held all along reads released, B pressed now reads held.
    present = true;
    // Both bits are down on the first frame back, and the gate gives 0: whatever is down at that
    // moment waits for its own release.
    s.buttons = 0x3000;
    pad_focus_gate(&present, &s, true);
    EXPECT_EQ(s.buttons, 0);
    // A is still down from before, so a further focused frame does not free it; only the frame
    // with no buttons does.
    s.buttons = 0x1000;
    pad_focus_gate(&present, &s, true);
    EXPECT_EQ(s.buttons, 0);
    s.buttons = 0x0000;
    pad_focus_gate(&present, &s, true);
    s.buttons = 0x1000;
    pad_focus_gate(&present, &s, true);
    EXPECT_EQ(s.buttons, 0x1000);
    std::string log = err.text();
    const std::string gated =
        "[pad] gated: this window is not the foreground one, so the controller drives the window that is\n";
    const std::string ungated =
        "[pad] ungated: this window has the foreground again; anything still held reads released until it is let "
        "go\n";
    // Five focused frames and two background ones after the first focused call still give one line
    // per change of focus, and the first focused frame prints nothing.
    EXPECT_EQ(log, gated + ungated);
}

TEST(PadScript, ScriptedButtonsMakeAPad) {
    pad_reset_for_test();
    // An entry is a hexadecimal button mask, an at sign and a frame or a range of frames. Without
    // a range the press lasts four frames, so 1000@10 covers frames 10 to 13, while 4@12-12 covers
    // frame 12 alone.
    env_set("VORNAX_HOST_PAD", "1000@10,4@12-12");
    // The second variable is merged with the first: 8@11 covers frames 11 to 14, so frame 12 reads
    // 0x1000 + 0x0008 + 0x0004 = 0x100C.
    env_set("VORNAX_PAD_TEST", "8@11");
    StderrCapture err;
    const struct {
        int frame;
        bool present;
        u16 buttons;
    } cases[] = {{9, false, 0}, {10, true, 0x1000}, {11, true, 0x1008}, {12, true, 0x100C}, {13, true, 0x1008},
                 {14, true, 0x0008}, {15, false, 0}};
    for (const auto& c : cases) {
        // Starts without a pad, so a true result can come only from the script. By frame 15 both
        // scripts have run out and the pad is gone again.
        bool present = false;
        PadState s{};
        host_pad_script(c.frame, &present, &s);
        EXPECT_EQ(present, c.present) << c.frame;
        EXPECT_EQ(s.buttons, c.buttons) << c.frame;
    }
    bool present = true;
    PadState s{};
    // A button the script does not use, so the merge shows: 0x0020 with 0x100C gives 0x102C.
    s.buttons = 0x0020;
    s.left_x = 77;
    host_pad_script(12, &present, &s);
    EXPECT_EQ(s.buttons, 0x102C);  // ORed into a real pad's state
    EXPECT_EQ(s.left_x, 77);
    std::string log = err.text();
    EXPECT_NE(log.find("[hostpad] VORNAX_HOST_PAD=1000@10,4@12-12 -- scripted XInput buttons enter at "
                       "port_pad_poll's own seam, so a press lands only on a frame the host input layer was polled "
                       "on\n"),
              std::string::npos);
    EXPECT_NE(log.find("[hostpad] f10 mask 1000\n[hostpad] f11 mask 1008\n[hostpad] f12 mask 100c\n"),
              std::string::npos);
    EXPECT_EQ(log.find("NOTE"), std::string::npos);
    env_unset("VORNAX_HOST_PAD");
    env_unset("VORNAX_PAD_TEST");
}

TEST(PadBackend, ForcedNoneStartsNoThreadAndReadsNoPad) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Written in capitals while the log line expects lower case, so the mode is read without
        // regard to case.
        env_set("VORNAX_PAD_BACKEND", "NONE");
        StderrCapture err;
        c.expect(!pad_backend_start(), "mode none does not start");
        PadState s{};
        // A marker value that tells an output left alone from one that was cleared.
        s.buttons = 0x55;
        c.expect(!pad_get_state(&s), "no pad");
        c.eq(s.buttons, u16{0x55}, "the output is left as it was");
        char status[160];
        pad_status_text(status, sizeof status);
        c.eq(std::string(status), std::string("none (forced)"), "status");
        c.eq(err.text(), std::string("[pad] forced: none (VORNAX_PAD_BACKEND)\n"), "log");
        env_unset("VORNAX_PAD_BACKEND");
    });
}

TEST(PadBackend, LearnedLayoutsReplaceByIdsAndStopAtEight) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_PAD_BACKEND", "none");
        PadLayout l = learned_layout();
        c.expect(pad_layout_add(l), "added");
        bool learned = false;
        // The flag tells the caller whether the layout came from the learned ones or from the
        // built-in ones.
        PadLayout chosen = pad_layout_select(0x1234, 0x5678, &learned);
        c.expect(learned, "the learned layout is chosen");
        c.eq(std::string(chosen.name), std::string("learned"), "its name");
        c.eq(chosen.a, 7, "its A");
        // Same ids with another A button: the entry is replaced and takes no second place, which
        // the count below depends on.
        l.a = 2;
        c.expect(pad_layout_add(l), "replaced");
        // Null is accepted by callers that do not need the flag.
        c.eq(pad_layout_select(0x1234, 0x5678, nullptr).a, 2, "the replacement is in force");
        // Starts at 1 because the pad 1234:5678 holds the first place. The changing product id
        // makes each of these a new pad and not a replacement.
        for (int i = 1; i < kPadMaxLearned; ++i) {
            l.product_id = 0x100 + i;
            c.expect(pad_layout_add(l), "pads 2..8 fit");
        }
        l.product_id = 0x200;
        c.expect(!pad_layout_add(l), "a ninth pad is refused");
        l.vendor_id = 0;
        c.expect(!pad_layout_add(l), "a zero id is refused");
        // The first part holds when the name is not empty. The flag was left true by the earlier
        // lookup, so the call must also write false into it.
        c.expect(!pad_layout_select(0x054C, 0x05C4, &learned).name[0] == 0 && !learned, "built-in not learned");
        env_unset("VORNAX_PAD_BACKEND");
    });
}

// The learning fed a scripted sequence of raw states.
class Learning : public ::testing::Test {
protected:
    // The settings are pointed at a temporary directory, so a layout that gets stored goes into
    // that settings.json. The resets clear what the pad, the learning and the key capture kept
    // from an earlier test.
    void SetUp() override {
        env_set("VORNAX_PAD_BACKEND", "none");
        dir_.write("settings.json", "{}\n");
        settings_reset_for_test(dir_.path().c_str());
        pad_reset_for_test();
        pad_layout_learn_reset_for_test();
        host_key_reset_for_test();
        raw_ = PadRaw{};
        raw_.live = true;
        raw_.vendor_id = 0x1234;
        raw_.product_id = 0x5678;
        for (int a = 0; a < kPadRawAxes; ++a) raw_.axis_present[a] = true;
        raw_.axis[2] = raw_.axis[5] = -32767;  // two triggers resting at their far end
        // The learning reads through this pointer, so later changes to raw_ are seen without
        // another call.
        pad_raw_override_for_test(&raw_);
    }
    void TearDown() override {
        // raw_ goes away with the fixture, so the pointer to it must be taken back first.
        pad_raw_override_for_test(nullptr);
        settings_reset_for_test(nullptr);
        env_unset("VORNAX_PAD_BACKEND");
    }
    // Frames with the raw state as it is.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The step is read before the frame runs, because the frame may finish or cancel the
            // learning. The pad stays hidden for that last frame as well.
            bool learning = pad_layout_learn_step() != 0;
            bool present = true;
            pad_layout_learn_frame(&present);
            EXPECT_EQ(present, !learning);
        }
    }
    // Down for one frame and up for the next, so the following step does not start with the button
    // still held. The assignment replaces the whole mask, so one button is down at a time.
    void press(int button) {
        raw_.buttons = 1u << button;
        frames(1);
        raw_.buttons = 0;
        frames(1);
    }
    void push(int axis, s32 value) {
        frames(6);  // the rest is captured after six still frames
        // The resting value depends on the axis: -32767 for the triggers on 2 and 5, and 0 for the
        // others.
        s32 rest = raw_.axis[axis];
        raw_.axis[axis] = value;
        frames(1);
        // Back at rest, so the still frames of the next push can count again.
        raw_.axis[axis] = rest;
        frames(1);
    }
    TempDir dir_;
    PadRaw raw_{};
};

TEST_F(Learning, AScriptedSequenceStoresTheLayout) {
    StderrCapture err;
    ASSERT_TRUE(pad_layout_learn_start());
    EXPECT_TRUE(key_capture_waiting());
    // Steps 1 to 6 ask for A, B, X, Y, LB and RB, so the array gives A button 1, B button 2 and X
    // button 0.
    const int buttons[] = {1, 2, 0, 3, 4, 5};
    for (int b : buttons) press(b);
    EXPECT_EQ(pad_layout_learn_step(), 7);
    // The trigger steps take an axis or a button and leave the other field at -1. Here lt_axis
    // becomes 2, and the next step sets rt_btn to 7.
    push(2, 32767);  // LT: a trigger axis
    EXPECT_EQ(pad_layout_learn_step(), 8);
    press(7);        // RT: a button
    press(8);
    press(9);
    EXPECT_EQ(pad_layout_learn_step(), 11);
    // Steps 11 to 14 ask for left right, left up, right right and right up. The sign stored is the
    // direction in which the axis moved, so up at -32767 stores -1.
    push(0, 32767);   // left stick right: X +
    push(1, -32767);  // left stick up: Y -
    push(3, 32767);
    push(4, -32767);
    EXPECT_EQ(pad_layout_learn_step(), 0);
    EXPECT_FALSE(key_capture_waiting());
    PadLayout got{};
    ASSERT_EQ(settings_pad_layout_count(), 1);
    ASSERT_TRUE(settings_pad_layout(0, &got));
    // The order is ids, face and shoulder buttons, back, start, stick buttons, trigger buttons,
    // trigger axes, stick axes and signs. The 10 and 11 were not pressed above: the learning does
    // not ask for the stick buttons and keeps their defaults.
    const s32 expected[] = {0x1234, 0x5678, 1, 2, 0, 3, 4, 5, 8, 9, 10, 11, -1, 7, 2, -1, 0, 1, 3, 4, 1, -1, 1, -1};
    // Walks the layout as a row of s32 fields beginning at vendor_id, so adding or moving a field
    // in PadLayout means changing the list above as well.
    const s32* fields = &got.vendor_id;
    for (int i = 0; i < 24; ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i;
    EXPECT_NE(dir_.read("settings.json").find("PadLayouts"), std::string::npos);
    bool learned = false;
    // The stored layout is in force at once, without a separate pad_layout_add.
    EXPECT_EQ(pad_layout_select(0x1234, 0x5678, &learned).rt_btn, 7);
    EXPECT_TRUE(learned);
    std::string log = err.text();
    EXPECT_NE(log.find("[pad] learn 1: button 1\n"), std::string::npos);
    EXPECT_NE(log.find("[pad] learn 7: trigger axis 2\n"), std::string::npos);
    EXPECT_NE(log.find("[pad] learn 12: axis 1 sign -\n"), std::string::npos);
    EXPECT_NE(log.find("[pad] learned layout 1234:5678: a 1 b 2 x 0 y 3 lb 4 rb 5 lt -1/2 rt 7/-1 back 8 start 9 "
                       "ls 10 rs 11 lstick 0+ 1- rstick 3+ 4- (saved to settings.json)\n"),
              std::string::npos);
}

TEST_F(Learning, TakenButtonsSkipsAndCancels) {
    StderrCapture err;
    ASSERT_TRUE(pad_layout_learn_start());
    press(1);
    // Button 1 already belongs to A, so the learning stays at step 2 and waits for another.
    press(1);  // the same button again
    EXPECT_EQ(pad_layout_learn_step(), 2);
    press(2);
    for (int b : {0, 3, 4, 5}) press(b);
    EXPECT_EQ(pad_layout_learn_step(), 7);
    // The key is handed to the waiting capture and acted on in the next frame, hence the frames
    // call after it.
    key_capture_store(SDL_SCANCODE_BACKSPACE);  // skip LT
    frames(1);
    EXPECT_EQ(pad_layout_learn_step(), 8);
    // A skipped trigger loses both its button and its axis, so no default stays behind.
    EXPECT_EQ(pad_layout_learn_record().lt_btn, -1);
    EXPECT_EQ(pad_layout_learn_record().lt_axis, -1);
    // LT was skipped, so axis 2 is still free for RT.
    push(2, 32767);  // RT takes the resting axis 2
    EXPECT_EQ(pad_layout_learn_step(), 9);
    key_capture_store(SDL_SCANCODE_ESCAPE);
    frames(1);
    EXPECT_EQ(pad_layout_learn_step(), 0);
    // Cancelling at step 9 throws away the eight steps already passed, because the layout is
    // stored only at the end.
    EXPECT_EQ(settings_pad_layout_count(), 0);
    std::string log = err.text();
    EXPECT_EQ(log.find("[pad] learn 2: button 1\n"), std::string::npos);
    EXPECT_NE(log.find("[pad] learn 8: trigger axis 2\n"), std::string::npos);
    EXPECT_NE(log.find("[pad] layout learning cancelled\n"), std::string::npos);
    // The pad going away ends a new learning.
    ASSERT_TRUE(pad_layout_learn_start());
    // The override points at raw_, so this is enough to make the pad look unplugged.
    raw_.live = false;
    frames(1);
    EXPECT_EQ(pad_layout_learn_step(), 0);
    EXPECT_NE(err.text().find("[pad] layout learning cancelled: pad not live\n"), std::string::npos);
}

TEST_F(Learning, AStickAxisAlreadyTakenIsRefused) {
    ASSERT_TRUE(pad_layout_learn_start());
    // Skips the ten button and trigger steps to reach the sticks.
    for (int s = 1; s <= 10; ++s) {
        key_capture_store(SDL_SCANCODE_BACKSPACE);
        frames(1);
    }
    EXPECT_EQ(pad_layout_learn_step(), 11);
    push(0, 32767);
    EXPECT_EQ(pad_layout_learn_step(), 12);
    // The opposite direction does not help: axis 0 is already left X, so the step stays at 12.
    push(0, -32767);  // the same axis for left up
    EXPECT_EQ(pad_layout_learn_step(), 12);
    push(1, 32767);
    EXPECT_EQ(pad_layout_learn_step(), 13);
    // The axis moved in the positive direction for up, so the sign is 1. The record can be read
    // before the learning is finished.
    EXPECT_EQ(pad_layout_learn_record().ly_sign, 1);
}

// A virtual joystick that SDL has no controller mapping for, read raw by the
// pad thread through the generic layout.
TEST(PadBackend, TheThreadReadsAVirtualJoystick) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Forces the raw joystick path, which gives a raw record and uses a PadLayout.
        env_set("VORNAX_PAD_BACKEND", "dinput");
        StderrCapture err;
        c.expect(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, "joysticks");
        SDL_VirtualJoystickDesc desc;
        // Clears the whole descriptor, so the fields not set below, the callbacks among them, are
        // zero.
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 6;
        desc.nbuttons = 12;
        desc.nhats = 1;
        // These ids pick the DualShock 4 layout, in which button 1 is A and axis 3 is the left
        // trigger.
        desc.vendor_id = 0x054C;
        desc.product_id = 0x05C4;
        desc.name = "Test Pad   ";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        c.expect(index >= 0, "a virtual joystick");
        SDL_Joystick* j = SDL_JoystickOpen(index);
        c.expect(j != nullptr, "opened");
        c.expect(pad_backend_start(), "the backend starts");
        SDL_JoystickSetVirtualButton(j, 1, SDL_PRESSED);
        SDL_JoystickSetVirtualAxis(j, 3, 32767);
        SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHT);
        PadState s{};
        bool got = false;
        // The pad thread publishes in its own time, so the test polls for up to 200 x 10 ms, about
        // two seconds. States without buttons are passed over, since they may come from before the
        // press.
        for (int i = 0; i < 200 && !got; ++i) {
            SDL_Delay(10);
            got = pad_get_state(&s) && s.buttons != 0;
        }
        c.expect(got, "the pad thread publishes the state");
        // A is 0x1000 and d-pad right is 0x0008.
        c.eq_hex(s.buttons, u16{0x1008}, "button 1 is A through the DualShock 4 layout, the hat d-pad right");
        c.eq(int{s.left_trigger}, 254, "Rx full is the left trigger");
        PadRaw raw{};
        c.expect(pad_raw_state(&raw), "a raw record");
        // The raw mask has one bit per raw button, so button 1 gives 2, whatever the layout makes
        // of it.
        c.eq(raw.buttons, 2u, "raw buttons");
        c.eq(std::string(raw.name), std::string("Test Pad"), "the name without trailing blanks");
        // The thread prints its status at the end of the turn that published
        // the state: the line may follow the state by a turn.
        const std::string line = "[pad] DirectInput: Test Pad (054c:05c4, DualShock 4 layout)\n";
        bool printed = err.text().find(line) != std::string::npos;
        for (int i = 0; i < 200 && !printed; ++i) {
            SDL_Delay(10);
            printed = err.text().find(line) != std::string::npos;
        }
        c.expect(printed, "the status line");
        env_unset("VORNAX_PAD_BACKEND");
    });
}

// A virtual game controller: read on the calling thread in the XInput layout,
// its stick's Y turned to grow upwards; unplugged, the pad goes away.
TEST(PadBackend, AGameControllerIsReadInTheXinputLayout) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // With no mode forced, the backend may choose the game controller path.
        env_unset("VORNAX_PAD_BACKEND");
        StderrCapture err;
        c.expect(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0, "controllers");
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // One axis and one button for each SDL controller control, so the controller constants
        // below can serve as joystick indexes.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual Controller";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        c.expect(index >= 0, "a virtual controller");
        c.expect(SDL_IsGameController(index) == SDL_TRUE, "SDL maps it as a game controller");
        SDL_Joystick* j = SDL_JoystickOpen(index);
        c.expect(pad_backend_start(), "the backend starts");
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
        // SDL's Y grows downwards, so -32768 is fully up. Turned round it would be 32768, which
        // does not fit in an s16, so 32767 is expected.
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        PadState s{};
        bool got = false;
        for (int i = 0; i < 200 && !got; ++i) {
            SDL_Delay(10);
            // Refreshes SDL's joystick state on this thread, so the values set above can reach the
            // read that follows.
            SDL_JoystickUpdate();
            got = pad_get_state(&s) && s.buttons != 0;
        }
        c.expect(got, "the controller is read");
        c.eq_hex(s.buttons, u16{0x1004}, "A and d-pad left");
        c.eq(int{s.left_y}, 32767, "stick pushed up reads positive");
        // SDL gives a trigger as 0..32767, and the full pull becomes 255.
        c.eq(int{s.right_trigger}, 255, "right trigger");
        PadRaw raw{};
        c.expect(!pad_raw_state(&raw), "no raw record while a controller is in use");
        // The pad thread publishes the state before it prints its status: wait
        // for the line a little.
        for (int i = 0; i < 200 && err.text().find("[pad] XInput slot 0\n") == std::string::npos; ++i) SDL_Delay(10);
        c.contains(err.text(), "[pad] XInput slot 0\n", "the status line");
        SDL_JoystickClose(j);
        SDL_JoystickDetachVirtual(index);
        // Lets SDL take in the removal before the pad is asked for again.
        SDL_JoystickUpdate();
        c.expect(!pad_get_state(&s), "unplugged: no pad");
    });
}

}  // namespace
