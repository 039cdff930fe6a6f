// The mouse on a private X server: the capture engaging and released by a lost
// focus with the cursor put back, motion summed while captured or looking, the
// right-button look leaving the cursor where the drag began, the wheel's whole
// notches, and left clicks on the top screen, the bottom screen and a bar.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "render/input/mouse.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

// Drives the mouse code the way the window does: the helpers push made-up SDL events,
// window_dispatch_events delivers them, and the tests read the outcome back through the mouse
// getters and the captured log. A pushed event changes nothing until it is dispatched, so settle
// pumps and dispatches for some rounds, with 10 ms pauses that give the X server time to answer.
// The three tests run in fresh processes with their own X server, so capture, look and held
// buttons start clear. The scale is set before the window opens, and the window settles before
// input is sent.
void settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        SDL_PumpEvents();
        window_dispatch_events();
        SDL_Delay(10);
    }
}

// The turn is carried by xrel and yrel. Pushing the event only queues it and does not move the
// real cursor, so cursor checks depend on warps alone.
void push_motion(SDL_Window* w, int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
}

void push_button(SDL_Window* w, Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// The cast cuts towards zero: half a notch gives preciseY 0.5 but y 0, and -1.0 gives -1 in both.
void push_wheel(float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = notches;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

// The error code is dropped, so callers must check the returned pointer for null.
void* open_window() {
    void* surface = nullptr;
    unsigned long error = 0;
    return window_create(0, &surface, "VORNAX   |   mouse", &error);
}

TEST(Mouse, CaptureMotionAndReleaseOnALostFocus) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        render_set_scale_and_aspect(0.0, 2);
        SDL_Window* w = static_cast<SDL_Window*>(open_window());
        c.expect(w != nullptr, "the window opens");
        settle();
        // Puts the real cursor at a known place before the capture starts. The release must bring
        // it back to this point.
        SDL_WarpMouseGlobal(40, 30);
        settle();
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        c.eq(gx, 40, "cursor x before");
        StderrCapture err;
        mouse_set_capture(w, true);
        c.expect(mouse_capture_engaged(), "engaged");
        c.expect(SDL_GetRelativeMouseMode() == SDL_TRUE, "the cursor is held and hidden");
        mouse_set_capture(w, true);  // asked again: nothing happens
        settle();
        int dx = 0, dy = 0;
        // Throws away motion left from the warp and from engaging, so the sums below start at
        // zero.
        mouse_motion_take(&dx, &dy);
        // Both events name the same position, so the sums can come only from the relative part: 5
        // + 7 = 12 and -3 + 1 = -2.
        push_motion(w, 10, 10, 5, -3);
        push_motion(w, 10, 10, 7, 1);
        settle();
        mouse_motion_take(&dx, &dy);
        c.eq(dx, 12, "dx summed");
        c.eq(dy, -2, "dy summed");
        // Nothing moved since the last take, so a value here would mean that taking does not clear
        // the sum.
        mouse_motion_take(&dx, &dy);
        c.eq(dx, 0, "taken");
        // This motion is dispatched but not taken, so the 9,9 is still waiting when the re-anchor
        // has to drop it.
        push_motion(w, 10, 10, 9, 9);
        settle();
        mouse_capture_reanchor();  // a move or resize restarts the motion
        mouse_motion_take(&dx, &dy);
        c.eq(dx, 0, "re-anchored without motion");
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        e.window.windowID = SDL_GetWindowID(w);
        SDL_PushEvent(&e);
        settle();
        c.expect(!mouse_capture_engaged(), "released by the lost focus");
        c.expect(SDL_GetRelativeMouseMode() == SDL_FALSE, "the cursor is free and shown");
        // Asks for the desktop position, so it is compared with the warp to 40,30 and not with the
        // 10,10 of the pushed events.
        SDL_GetGlobalMouseState(&gx, &gy);
        c.eq(gx, 40, "cursor back where it was, x");
        c.eq(gy, 30, "cursor back where it was, y");
        push_motion(w, 10, 10, 4, 4);
        settle();
        mouse_motion_take(&dx, &dy);
        c.eq(dx, 0, "no motion without capture or look");
        // The whole text is compared, so a second line from the repeated mouse_set_capture would
        // fail here.
        c.eq(err.text(), std::string("[mouse] capture ENGAGED\n[mouse] capture released\n"), "the capture lines");
    });
}

TEST(Mouse, RightButtonLookAndWheel) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        render_set_scale_and_aspect(0.0, 2);
        SDL_Window* w = static_cast<SDL_Window*>(open_window());
        c.expect(w != nullptr, "the window opens");
        settle();
        // Moves the real cursor to the point the pushed press will name, because the pushed button
        // event does not move it.
        SDL_WarpMouseInWindow(w, 200, 150);
        settle();
        push_button(w, SDL_BUTTON_RIGHT, true, 200, 150);
        settle();
        c.expect(mouse_look_active(), "looking");
        c.expect(!mouse_capture_engaged(), "without the capture");
        push_motion(w, 200, 150, 30, 0);
        push_motion(w, 200, 150, 12, -5);
        settle();
        push_button(w, SDL_BUTTON_RIGHT, false, 200, 150);
        settle();
        c.expect(!mouse_look_active(), "the look ends with the button");
        // The motion is taken after the button came up: 30 + 12 = 42 and 0 - 5 = -5 must outlive
        // the look.
        int dx = 0, dy = 0;
        mouse_motion_take(&dx, &dy);
        c.eq(dx, 42, "camera turn x");
        c.eq(dy, -5, "camera turn y");
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        c.eq(mx, 200, "the cursor stays where the drag began, x");
        c.eq(my, 150, "the cursor stays where the drag began, y");
        mouse_wheel_take();
        // The rows run in order in one process, and the take after each row empties the count for
        // the next.
        const struct {
            float notches;
            int added;
        } wheel[] = {{0.5f, 0}, {2.0f, 2}, {-1.0f, -1}};
        for (const auto& wc : wheel) {
            push_wheel(wc.notches);
            settle(1);
            c.eq(mouse_wheel_take(), wc.added, "wheel " + std::to_string(wc.notches));
        }
    });
}

TEST(Mouse, LeftClicksOnTheScreensAndTheBars) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(1600, 1200);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_DUAL_SCREEN", "1");
        render_set_scale_and_aspect(0.0, 2);  // 512 x 384, stacked image 512 x 768
        SDL_Window* w = static_cast<SDL_Window*>(open_window());
        c.expect(w != nullptr, "the window opens");
        settle();
        c.eq(dual_screen_layout(), 1, "stacked");
        // The 512 x 768 image is shown at twice its size, 100 pixels in. Client x below 100 is
        // bar, and client row 768 (image row 384) starts the bottom screen.
        layout_publish_present(100, 0, 1024, 1536, 512, 768);
        StderrCapture err;
        push_button(w, SDL_BUTTON_LEFT, true, 50, 40);  // the bar left of the picture
        settle(1);
        c.expect(mouse_left_held(), "held");
        c.expect(!mouse_menu_pointer().clicked, "a bar click publishes nothing");
        push_button(w, SDL_BUTTON_LEFT, false, 50, 40);
        settle(1);
        c.expect(!mouse_left_held(), "up");
        // Client (612, 1152) is image point (256, 576), which is 192 rows into the bottom screen.
        // At two image pixels per touch point that gives (128, 96).
        push_button(w, SDL_BUTTON_LEFT, true, 100 + 512, 768 + 96 * 4);  // the middle of the bottom screen
        push_button(w, SDL_BUTTON_LEFT, false, 100 + 512, 768 + 96 * 4);
        settle(1);
        c.expect(!mouse_menu_pointer().clicked, "the bottom screen is the stylus's");
        // (120 - 100) / 2 = 10 and 40 / 2 = 20. Press and release arrive in the same round, and
        // the click must still be there afterwards.
        push_button(w, SDL_BUTTON_LEFT, true, 100 + 20, 40);
        push_button(w, SDL_BUTTON_LEFT, false, 100 + 20, 40);
        settle(1);
        c.expect(mouse_menu_pointer().clicked, "a top-screen click");
        c.eq(mouse_menu_pointer().x, 10, "pointer x");
        c.eq(mouse_menu_pointer().y, 20, "pointer y");
        // One line for each of the three presses and none for the releases.
        c.eq(err.text(),
             std::string("[mouse] click 50,40 client off-picture (letterbox bar), not published\n"
                         "[mouse] click 612,1152 client is on the BOTTOM screen, QV (128,96) -- the stylus takes it; "
                         "no top-screen point published\n"
                         "[mouse] click 10,20 fb\n"),
             "the click lines");
    });
}

}  // namespace
