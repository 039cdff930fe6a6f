// The stylus: window points through both layouts and several presented sizes
// become touch points or no touch; a drag off the surface holds the touch at
// the edge until the button comes up; the corner filter of the improved map;
// the probe script, the injected touch and their census.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/boot/boot_services.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/stylus.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/screen_compose.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "src/framework/soft_reset.h"
#include "src/camera/camera.h"
#include "src/level/level_objects.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

struct Present {
    int x, y, w, h;
};

struct PointCase {
    int present;  // index into the rectangles
    int cx, cy;
    bool touch;
    int tx, ty;
};

// A window the player can click, on SDL's dummy video driver, with the sub
// screen brought up for it (the panel on).
bool open_window(TempDir& dir) {
    env_set("SDL_VIDEODRIVER", "dummy");
    env_unset("VORNAX_SUB_PANEL");
    settings_reset_for_test(dir.path().c_str());
    void* surface = nullptr;
    unsigned long error = 0;
    void* window = window_create(0, &surface, "VORNAX   |   stylus", &error);
    if (!window) return false;
    StdoutCapture out;
    sub_screen_bring_up(window, 1);
    return !no_interactive_window() && sub_panel_on();
}

void mouse(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    window_dispatch_events();
}

void drag(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    window_dispatch_events();
}

// One press and release at the point; the touch the press frame published.
void check_points(Checks& c, const Present* rects, const PointCase* cases, int count) {
    for (int i = 0; i < count; ++i) {
        const PointCase& p = cases[i];
        const Present& r = rects[p.present];
        layout_publish_present(r.x, r.y, r.w, r.h, 512, dual_screen_layout() ? 768 : 384);
        mouse(p.cx, p.cy, true);
        stylus_touch_frame();
        HostTouchState s = host_touch_state();
        std::string what = "rect " + std::to_string(p.present) + " point " + std::to_string(p.cx) + "," +
                           std::to_string(p.cy);
        c.eq(int{s.down}, p.touch ? 1 : 0, what + " pen");
        if (p.touch) {
            c.eq(int{s.changed}, 1, what + " changed");
            c.eq(int{s.x}, p.tx, what + " x");
            c.eq(int{s.y}, p.ty, what + " y");
        }
        mouse(p.cx, p.cy, false);
        stylus_touch_frame();
        c.eq(int{host_touch_state().down}, 0, what + " released");
    }
}

TEST(Stylus, StackedLayoutPointsInSeveralPresentedSizes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 2);  // 512 x 384; the stacked image 512 x 768
        c.expect(open_window(dir), "a window");
        c.eq(dual_screen_layout(), 1, "stacked");
        // The image at its own size, at twice its size 100 pixels in, and at
        // half its size 50 pixels down.
        const Present rects[] = {{0, 0, 512, 768}, {100, 0, 1024, 1536}, {0, 50, 256, 384}};
        const PointCase cases[] = {
            {0, 0, 384, true, 0, 0},       {0, 511, 767, true, 255, 191}, {0, 256, 576, true, 128, 96},
            {0, 256, 383, false, 0, 0},    {0, 600, 500, false, 0, 0},    {1, 99, 800, false, 0, 0},
            {1, 100, 768, true, 0, 0},     {1, 612, 1152, true, 128, 96}, {1, 1123, 1535, true, 255, 191},
            {1, 1124, 1535, false, 0, 0},  {2, 128, 338, true, 128, 96},  {2, 128, 241, false, 0, 0},
            {2, 0, 242, true, 0, 0},       {2, 255, 433, true, 255, 191},
        };
        StderrCapture err;
        check_points(c, rects, cases, sizeof cases / sizeof cases[0]);
        std::string log = err.text();
        c.contains(log, "[touch] f0 PRESS client(0,384) -> QV (0,0) on the bottom (stacked) screen\n", "a press");
        c.contains(log,
                   "[touch] f6 press client(256,383) is NOT on the stylus surface: it is on the TOP screen -- no "
                   "touch published\n",
                   "the last top row");
        c.contains(log,
                   "[touch] f10 press client(99,800) is NOT on the stylus surface: it is in a letterbox bar -- no "
                   "touch published\n",
                   "one pixel left of the bottom screen");
    });
}

TEST(Stylus, InsetLayoutPointsOnTheMap) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_DUAL_SCREEN", "0");
        env_set("VORNAX_IMPROVED_MINIMAP", "0");  // the classic panel
        render_set_scale_and_aspect(0.0, 2);  // 512 x 384; the map 128 x 96 at (376, 280), half size
        c.expect(open_window(dir), "a window");
        c.eq(dual_screen_layout(), 0, "inset");
        const Present rects[] = {{0, 0, 512, 384}, {0, 0, 1024, 768}, {64, 0, 768, 576}};
        const PointCase cases[] = {
            {0, 376, 280, true, 0, 0},     {0, 503, 375, true, 254, 190}, {0, 440, 328, true, 128, 96},
            {0, 375, 280, false, 0, 0},    {0, 376, 279, false, 0, 0},    {0, 100, 100, false, 0, 0},
            {1, 880, 656, true, 128, 96},  {1, 752, 560, true, 0, 0},     {1, 751, 560, false, 0, 0},
            {2, 64 + 564, 420, true, 0, 0}, {2, 64 + 660, 492, true, 128, 96}, {2, 30, 300, false, 0, 0},
        };
        check_points(c, rects, cases, sizeof cases / sizeof cases[0]);
    });
}

// The mouse touches only a window the player can click, as the sub screen's
// bring-up decides it: none for a bring-up without a window or under a window
// self-test, and none while the panel is switched off.
TEST(Stylus, TheMouseTouchesOnlyAClickableWindowWithThePanelOn) {
    struct Case {
        const char* what;
        bool with_window, selftest;
        const char* panel;
        bool touch;
    };
    const Case cases[] = {
        {"a window", true, false, nullptr, true},
        {"a bring-up without a window", false, false, nullptr, false},
        {"a window self-test", true, true, nullptr, false},
        {"the panel switched off", true, false, "0", false},
    };
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([k](Checks& c) {
            TempDir dir;
            env_set("VORNAX_DUAL_SCREEN", "0");
            env_set("VORNAX_IMPROVED_MINIMAP", "0");
            render_set_scale_and_aspect(0.0, 2);
            c.expect(open_window(dir), std::string(k.what) + ": a window");
            if (k.selftest) env_set("VORNAX_WINDOW_SELFTEST", "1");
            if (k.panel) env_set("VORNAX_SUB_PANEL", k.panel);
            {
                StdoutCapture out;
                sub_screen_bring_up(k.with_window ? window_game() : nullptr, 1);
            }
            c.eq(no_interactive_window(), !k.with_window || k.selftest, std::string(k.what) + ": not clickable");
            layout_publish_present(0, 0, 512, 384, 512, 384);
            mouse(440, 328, true);  // the middle of the map
            stylus_touch_frame();
            c.eq(int{host_touch_state().down}, k.touch ? 1 : 0, std::string(k.what) + ": pen");
            mouse(440, 328, false);
            stylus_touch_frame();
        });
    }
}

TEST(Stylus, ADragOffTheSurfaceHoldsAtTheEdgeUntilTheButtonComesUp) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 2);
        c.expect(open_window(dir), "a window");
        layout_publish_present(0, 0, 512, 768, 512, 768);
        StderrCapture err;
        mouse(500, 700, true);  // on the bottom screen
        stylus_touch_frame();
        drag(600, 700);         // right of the picture
        stylus_touch_frame();
        HostTouchState s = host_touch_state();
        c.eq(int{s.down}, 1, "still touching");
        c.eq(int{s.changed}, 0, "no edge");
        c.eq(int{s.x}, 255, "held at the clamped edge x");
        c.eq(int{s.y}, 158, "y follows");
        stylus_touch_frame();
        mouse(600, 700, false);
        stylus_touch_frame();
        c.eq(int{host_touch_state().down}, 0, "released");
        c.eq(int{host_touch_state().changed}, 1, "a release edge");
        // A press beside the picture touches once it is dragged onto the screen.
        mouse(600, 500, true);
        stylus_touch_frame();
        c.eq(int{host_touch_state().down}, 0, "off the surface");
        stylus_touch_frame();
        drag(200, 500);
        stylus_touch_frame();
        c.eq(int{host_touch_state().down}, 1, "dragged on");
        mouse(200, 500, false);
        stylus_touch_frame();
        c.eq(err.text(),
             std::string("[mouse] click 500,700 client is on the BOTTOM screen, QV (250,158) -- the stylus takes it; "
                         "no top-screen point published\n"
                         "[touch] f0 PRESS client(500,700) -> QV (250,158) on the bottom (stacked) screen\n"
                         "[touch] f1 drag LEFT the stylus surface at client(600,700), holding at QV (255,158) until "
                         "the button comes up\n"
                         "[touch] f3 release after 3 frame(s), last QV (255,158). The button came up OFF the stylus "
                         "surface, which is where the release edge belongs.\n"
                         "[mouse] click 600,500 client off-picture (letterbox bar), not published\n"
                         "[touch] f4 press client(600,500) is NOT on the stylus surface: it is in a letterbox bar -- "
                         "no touch published\n"
                         "[touch] f6 PRESS client(200,500) -> QV (100,58) on the bottom (stacked) screen\n"
                         "[touch] f7 release after 1 frame(s), last QV (100,58)\n"),
             "the log");
    });
}

TEST(Stylus, TheImprovedMapsCornersAreRefusedInTheAdventureOnly) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_DUAL_SCREEN", "0");
        render_set_scale_and_aspect(0.0, 2);
        c.expect(open_window(dir), "a window");
        c.eq(settings_improved_minimap(), 1, "ImprovedMinimap on");
        layout_publish_present(0, 0, 512, 384, 512, 384);
        // The improved panel's map is 128 x 96 at (369, 273) (pads 6 and 7 and the
        // 8-pixel margin), so touch point (40, 150) is picture point (389, 348).
        mouse(389, 348, true);
        touch_frame_mark();
        stylus_touch_frame();
        c.eq(int{host_touch_state().down}, 0, "refused in the adventure's frame loop");
        stylus_touch_frame();  // a scene run does not mark the frame
        c.eq(int{host_touch_state().down}, 1, "accepted in a scene run");
        c.eq(int{host_touch_state().x}, 40, "x");
        c.eq(int{host_touch_state().y}, 150, "y");
        mouse(389, 348, false);
        stylus_touch_frame();
    });
}

TEST(Stylus, ProbeScriptInjectionAndCensus) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TOUCH_PROBE", "100-110:128:96,200");
        env_set("VORNAX_TP_RING", "0");
        env_set("VORNAX_TP_RING_WATCH", "1");
        StderrCapture err;
        int pressed = 0;
        for (int f = 0; f < 205; ++f) {
            stylus_touch_frame();
            if (host_touch_state().down) {
                ++pressed;
                c.eq(int{host_touch_state().x}, 128, "probe x");
                c.eq(int{host_touch_state().y}, 96, "probe y");
                c.expect(f >= 100 && f <= 110, "pressed on frames 100..110 only");
            }
        }
        c.eq(pressed, 11, "eleven pressed frames");
        touch_inject(7, 9, 2);
        stylus_touch_frame();
        c.eq(int{host_touch_state().x}, 7, "injected");
        stylus_touch_frame();
        stylus_touch_frame();
        c.eq(int{host_touch_state().down}, 0, "the injection lasts two frames");
        StdoutCapture out;
        touch_probe_census();
        c.eq(out.text(),
             std::string("[touch] probe census: 2 script entr(ies), 208 poll(s), 11 poked frame(s), 2 press "
                         "edge(s), 2 release(s), last QV (7,9)\n"),
             "census");
        std::string log = err.text();
        c.contains(log, "[touch] f100 PRESS (scripted probe, no mouse) -> QV (128,96)\n", "probe press");
        c.contains(log, "[touch] f111 release after 11 frame(s), last QV (128,96)\n", "probe release");
        c.contains(log,
                   "[touch] f100 poke=yes(1,128,96) pre={de8=0 de9=0 dea=0 deb=0} post={de8=1 de9=1 dea=128 deb=96} "
                   "d=(1,2,3) block=01018060 00000000 00000000 00000000\n",
                   "poke line");
        c.contains(log,
                   "[touch] f200 poke=no(0,0,0) pre={de8=0 de9=0 dea=128 deb=96} post={de8=0 de9=0 dea=128 "
                   "deb=96} d=(1,2,3) block=00008060 00000000 00000000 00000000\n",
                   "poll-only line");
        c.contains(log, "[tp-ring-watch] f0 rom=0 host=1 reader(a=0 b=0 c=0 d=0)\n", "ring watch");
        env_unset("VORNAX_TOUCH_PROBE");
    });
}

// The game's touch-button step reads the first player's touch record of the
// pad state, as the frame's fan-out leaves it: the stylus down at (x, y) or up.
void pad_touch(bool down, u8 x, u8 y) {
    u8* touch = PadState_InputRecords();
    touch[1] = static_cast<u8>((down ? 1 : 0) ^ touch[0]);
    touch[0] = down ? 1 : 0;
    if (down) {
        touch[2] = x;
        touch[3] = y;
    }
}

// The stylus on the HUD's R button of the camera strip in frames 3 and 4: the
// game's touch-button step leaves R held, and pressed on the first frame, in
// the first player's record, and the camera buttons join them to the key words.
// The extra button of the strip's second form leaves a bit that is no camera
// button's.
TEST(Stylus, TheCameraButtonsJoinTheKeyWordsAndTheProbeFramesTraceThem) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TOUCH_PROBE", "3-4");
        // The level's camera, whose flags word says the camera strip is live.
        alignas(8) static u8 camera[sizeof(Camera)] = {};
        const u32 live = 0x1000;
        std::memcpy(camera + 0x154, &live, 4);
        level_object_state().camera = camera;
        PlayerTable_GameRecord(0)[22] = 0;  // the strip's first form
        StderrCapture err;
        StdoutCapture out;
        for (int f = 0; f < 6; ++f) {
            stylus_touch_frame();
            const bool down = f == 3 || f == 4;
            pad_touch(down, 60, 150);
            game_keys_current(0) = 0x0008;
            game_keys_pressed(0) = 0;
            camera_buttons_frame(camera);
            c.eq_hex(game_keys_current(0), down ? 0x0108u : 0x0008u, "R joins the held keys while the stylus is on it");
            c.eq_hex(game_keys_pressed(0), f == 3 ? 0x0100u : 0u, "R joins the pressed keys on the touch's first frame");
        }
        PlayerTable_GameRecord(0)[22] = 2;  // the strip's second form, with its extra button
        pad_touch(true, 220, 140);
        game_keys_current(0) = 0x0008;
        game_keys_pressed(0) = 0;
        camera_buttons_frame(camera);
        u16 record_pressed;
        std::memcpy(&record_pressed, PlayerTable_GameRecord(0) + 6, 2);
        c.eq_hex(record_pressed, 0x8000u, "the extra button's bit in the record");
        c.eq_hex(game_keys_current(0), 0x0008u, "the extra button joins no held key");
        c.eq_hex(game_keys_pressed(0), 0x0000u, "nor a pressed one");
        level_object_state().camera = nullptr;
        char camera_line[128];
        std::snprintf(camera_line, sizeof camera_line, "[sub] camera buttons: Camera %p, +0x154 = 00001000, live yes\n",
                      static_cast<void*>(camera));
        c.eq(out.text(), std::string(camera_line), "the first call names the camera, once");
        const std::string log = err.text();
        c.contains(log,
                   "[touch] f3 cam: Ctrl+4 held=0100 Ctrl+6 pressed=0100  f49c=0108 f49e=0100  gate(+0x154)=00001000\n",
                   "the first probe frame's camera line");
        c.contains(log,
                   "[touch] f4 cam: Ctrl+4 held=0100 Ctrl+6 pressed=0000  f49c=0108 f49e=0000  gate(+0x154)=00001000\n",
                   "the second probe frame's camera line");
        for (int f : {0, 1, 2, 5})
            c.expect(log.find("[touch] f" + std::to_string(f) + " cam:") == std::string::npos,
                     "no camera line outside the script, frame " + std::to_string(f));
        env_unset("VORNAX_TOUCH_PROBE");
    });
}

TEST(Stylus, WithoutATouchOrACameraTheKeysStayAsTheyAre) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        game_keys_current(0) = 0x0008;
        game_keys_pressed(0) = 0x0001;
        StdoutCapture out;
        camera_buttons_frame(nullptr);
        c.eq_hex(game_keys_current(0), 0x0008u, "held keys unchanged");
        c.eq_hex(game_keys_pressed(0), 0x0001u, "pressed keys unchanged");
        c.eq(out.text(), std::string("[sub] camera buttons: Camera (nil), +0x154 = 00000000, live NO\n"),
             "without a camera its gate reads 0");
    });
}

// The touch records beside the pad words hold the pen-up point (255, 255)
// while nobody touches: those bytes are no camera bits.
TEST(Stylus, ThePenUpTouchRecordsGiveNoCameraBits) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        std::memset(PadState_InputRecords(), 0xFF, 8);
        std::memset(PlayerTable_GameRecord(0), 0, 8);
        game_keys_current(0) = 0x0008;
        game_keys_pressed(0) = 0;
        StdoutCapture out;
        camera_buttons_frame(nullptr);
        c.eq_hex(game_keys_current(0), 0x0008u, "held keys unchanged");
        c.eq_hex(game_keys_pressed(0), 0x0000u, "no L or R pressed");
    });
}

TEST(Stylus, ProbeParse) {
    TouchProbeEntry e[4];
    ASSERT_EQ(touch_probe_parse("100-110:128:96,200,5:7,x,9-3", e, 4), 4);
    EXPECT_EQ(e[0].first, 100);
    EXPECT_EQ(e[0].last, 110);
    EXPECT_TRUE(e[0].press);
    EXPECT_EQ(e[0].x, 128);
    EXPECT_EQ(e[0].y, 96);
    EXPECT_EQ(e[1].first, 200);
    EXPECT_EQ(e[1].last, 200);
    EXPECT_FALSE(e[1].press);
    EXPECT_TRUE(e[2].press);
    EXPECT_EQ(e[2].x, 7);
    EXPECT_EQ(e[2].y, 0);
    EXPECT_EQ(e[3].first, 9);  // "x" is skipped
    EXPECT_EQ(touch_probe_parse(nullptr, e, 4), 0);
    EXPECT_EQ(touch_probe_parse("1,2,3,4,5,6", e, 4), 4);  // at most the room given
}

}  // namespace
