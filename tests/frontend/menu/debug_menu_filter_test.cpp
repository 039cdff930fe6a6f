// The debug menu's close-button filter over a run of frames: the button that
// closed the menu is hidden from the game while held, the filter disarms on
// its release (or on a frame without a pad), and a new press passes.
#include <gtest/gtest.h>

#include "frontend/menu/menu_services.h"
#include "host/frame/input/input_step_services.h"

namespace {

constexpr u16 kB = 0x2000, kA = 0x1000;

struct Frame {
    bool present;
    u16 buttons;
    u16 game_sees;
};

void run(const char* what, bool closed_by_button, std::initializer_list<Frame> frames) {
    SCOPED_TRACE(what);
    // The debug menu's close by its button arms the filter.
    *debug_menu_release_flag() = closed_by_button;
    int n = 0;
    for (const Frame& f : frames) {
        PadState pad{};
        pad.buttons = f.buttons;
        debug_menu_release_filter(f.present, &pad);
        EXPECT_EQ(pad.buttons, f.game_sees) << "frame " << n;
        ++n;
    }
}

TEST(DebugMenuFilter, TheClosingButtonWaitsForItsRelease) {
    run("held for three frames, then released and pressed again", true,
        {{true, kB, 0}, {true, kB | kA, kA}, {true, kB, 0}, {true, 0, 0}, {true, kB, kB}, {true, kB, kB}});
    EXPECT_FALSE(*debug_menu_release_flag());
    run("closed another way: the button reaches the game", false, {{true, kB, kB}, {true, kB | kA, kB | kA}});
    run("no pad in the frame after closing: disarmed at once", true, {{false, 0, 0}, {true, kB, kB}});
    EXPECT_FALSE(*debug_menu_release_flag());
}

}  // namespace
