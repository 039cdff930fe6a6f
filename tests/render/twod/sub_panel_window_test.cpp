// The sub-screen panel switch on a real window of a private X server: TAB and
// VORNAX_SUB_PANEL=0 take the inset panel out of what the window shows and
// keep the mouse from touching the game, and TAB brings both back.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/boot/boot_services.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/stylus.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/screen_compose.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

using namespace twodtest;

// The picture is 512 x 384 and the window's client area the same size, so a
// client point is a picture point. The classic panel is the sub screen at half
// size in the bottom-right corner: 128 x 96 at (376, 280).
constexpr int kPanelW = 512, kPanelH = 384;
constexpr int kInsideX = 440, kInsideY = 328;  // touch point (128, 96)

// A key press or release the X server hands the window, as a keyboard would.
bool panel_x_key(void* sdl_window, KeySym key, bool down) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XKeyEvent e{};
    e.type = down ? KeyPress : KeyRelease;
    e.display = d;
    e.window = info.info.x11.window;
    e.root = DefaultRootWindow(d);
    e.time = CurrentTime;
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(d, key);
    const Status sent = XSendEvent(d, e.window, True, down ? KeyPressMask : KeyReleaseMask,
                                   reinterpret_cast<XEvent*>(&e));
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

void panel_pump() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        window_dispatch_events();
        SDL_Delay(5);
    }
}

void panel_mouse(SDL_Window* w, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = kInsideX;
    e.button.y = kInsideY;
    SDL_PushEvent(&e);
}

class SubPanelWindow : public ComposeTest {
protected:
    std::vector<u32> shown;
    SDL_Window* window = nullptr;

    // The frame loop's order for one frame: the input phase (TAB and the
    // stylus), the composition, the hand-off to the window; then what the
    // window shows is read back.
    void frame() {
        panel_pump();
        touch_frame_mark();
        sub_panel_frame_input();
        std::fill(picture.begin(), picture.end(), kSentinel);
        screen_compose_pass(picture.data(), kPanelW, kPanelH);
        AlternatePicture alternate{picture.data(), PICTURE_STRIDE, kPanelW, kPanelH};
        picture_alternate_set(&alternate);
        picture_hand_off();
        panel_pump();
        shown = x_window_capture(window, kPanelW, kPanelH);
    }
    u32 shown_at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * kPanelW + x;
        return i < shown.size() ? shown[i] & 0xFFFFFFu : 0xDEADu;
    }
    bool panel_shown() const { return shown_at(kInsideX, kInsideY) == (qv_color_to_host(bgr(0, 0, 31)) & 0xFFFFFFu); }
    // A click in the middle of the panel: whether the game's touch screen
    // saw the pen go down there.
    bool click_touches(Checks& c, const std::string& what) {
        panel_mouse(window, true);
        frame();
        const HostTouchState s = host_touch_state();
        const bool down = s.down != 0;
        if (down) {
            c.eq(int{s.x}, 128, what + ": touch x");
            c.eq(int{s.y}, 96, what + ": touch y");
        }
        panel_mouse(window, false);
        frame();
        c.eq(int{host_touch_state().down}, 0, what + ": released");
        return down;
    }
    void tab(Checks& c) {
        c.expect(panel_x_key(window, XK_Tab, true), "TAB goes down");
        frame();
        c.expect(panel_x_key(window, XK_Tab, false), "TAB comes up");
        frame();
    }
    // The window, the sub screen brought up for it, a blue sub screen.
    bool open(Checks& c, XServer& x, TempDir& dir) {
        c.expect(x.ok(), x.error());
        if (!x.ok()) return false;
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_set("VORNAX_INPUT_NOFOCUSGATE", "1");  // no window manager gives the window the focus
        env_unset("VORNAX_DUAL_SCREEN");
        env_unset("VORNAX_WINDOW_SELFTEST");
        settings_reset_for_test(dir.path().c_str());
        render_set_scale_and_aspect(0.0, 2);
        window = static_cast<SDL_Window*>(window_create(0, nullptr, "VORNAX   |   panel", nullptr));
        c.expect(window != nullptr, "the window opens");
        if (!window) return false;
        SDL_SetWindowPosition(window, 0, 0);
        SDL_SetWindowSize(window, kPanelW, kPanelH);
        panel_pump();
        c.eq(dual_screen_layout(), 0, "the inset layout");
        picture_hand_off_context(window, nullptr);
        w16(0x05000400, bgr(0, 0, 31));  // engine B's backdrop
        w32(0x04001000, 0x10000);
        StdoutCapture out;
        sub_screen_bring_up(window, 2);
        c.expect(!no_interactive_window(), "a window the player can click");
        return true;
    }
};

TEST_F(SubPanelWindow, TabHidesThePanelAndItsTouchesAndBringsThemBack) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        XServer x(800, 600);
        TempDir dir;
        env_unset("VORNAX_SUB_PANEL");
        if (!open(c, x, dir)) return;
        frame();
        c.expect(sub_panel_on(), "the panel starts on");
        c.expect(panel_shown(), "the window shows the panel");
        c.eq_hex(shown_at(100, 100), kSentinel & 0xFFFFFFu, "the top screen around it");
        c.expect(click_touches(c, "panel on"), "a click on the panel touches");

        tab(c);
        c.expect(!sub_panel_on(), "TAB switched the panel off");
        c.expect(!panel_shown(), "the window no longer shows the panel");
        c.eq_hex(shown_at(kInsideX, kInsideY), kSentinel & 0xFFFFFFu, "the top screen where the panel was");
        c.expect(!click_touches(c, "panel off"), "a click where the panel was reaches nothing");

        tab(c);
        c.expect(sub_panel_on(), "TAB switched it back on");
        c.expect(panel_shown(), "the panel is back");
        c.expect(click_touches(c, "panel back"), "and it touches again");
    });
}

TEST_F(SubPanelWindow, TheSwitchStartsThePanelOffUntilTab) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        XServer x(800, 600);
        TempDir dir;
        env_set("VORNAX_SUB_PANEL", "0");
        if (!open(c, x, dir)) return;
        frame();
        c.expect(!sub_panel_on(), "the panel starts off");
        c.expect(!panel_shown(), "the window shows no panel");
        c.eq_hex(shown_at(kInsideX, kInsideY), kSentinel & 0xFFFFFFu, "the top screen where the panel would be");
        c.expect(!click_touches(c, "switched off"), "a click there reaches nothing");
        tab(c);
        c.expect(panel_shown(), "TAB shows the panel");
        c.expect(click_touches(c, "after TAB"), "and its touches");
    });
}

}  // namespace
