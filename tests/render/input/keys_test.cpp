// Key bindings and key reading: the profile's rows seeded from the settings,
// SDL key events through the game window's event pump becoming the QV key bits
// frame by frame, the press latch, the scripted keys and the bindings' labels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/binding_names.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/input/pad_learn.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        env_set("SDL_VIDEODRIVER", "dummy");
        env_unset("VORNAX_HOST_KEY");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        settings_reset_for_test(dir_.path().c_str());
        bindings_reset_for_test();
        host_key_reset_for_test();
        pad_layout_learn_reset_for_test();  // no capture of an earlier test waits for the keys
        profile_set_custom_bindings(false);
        for (int r = 0; r < kProfileBindingRows; ++r)
            for (int c = 0; c < kProfileBindingCells; ++c) profile_set_binding_cell(r, c, 0);
    }
    void TearDown() override {
        host_keys_release_all();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        settings_reset_for_test(nullptr);
    }
    // Sends key events through the window's own event pump.
    static void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static u32 qv_word() {
        window_dispatch_events();
        return buttons_to_qv_keys(keys_buttons_word(false, PadState{}));
    }
    TempDir dir_;
};

TEST_F(Keys, AFreshProfileIsSeededFromTheSettings) {
    bindings_init();
    EXPECT_EQ(profile_binding_cell(4, 0), 0x20);
    EXPECT_EQ(profile_binding_cell(4, 2), -0x1000);
    EXPECT_EQ(profile_binding_cell(0, 0), 0x57);
    EXPECT_EQ(profile_binding_cell(0, 1), 0x26);
    EXPECT_EQ(profile_binding_cell(3, 1), 0x27);
    EXPECT_EQ(profile_binding_cell(6, 2), -0x20000);  // crouch: right trigger
    EXPECT_EQ(profile_binding_cell(9, 2), 0);         // select: unbound on the pad
    EXPECT_EQ(profile_binding_cell(10, 0), 0x5A);
    EXPECT_EQ(profile_binding_cell(11, 0), 0);        // camera rows keep what the profile holds
}

TEST_F(Keys, ACustomProfileIsNotReseeded) {
    profile_set_custom_bindings(true);
    profile_set_binding_cell(4, 0, 0x4A);
    bindings_init();
    EXPECT_EQ(profile_binding_cell(4, 0), 0x4A);
    EXPECT_EQ(profile_binding_cell(0, 0), 0);
}

// Frame by frame: the key events of the frame, an optional latch of every key
// (the frame loop does that when the window regains the focus), and the QV key
// bits the frame reads.
struct Frame {
    std::vector<std::pair<SDL_Scancode, bool>> events;
    bool latch;
    u32 qv;
};

TEST_F(Keys, KeyEventsBecomeQvKeyBitsFrameByFrame) {
    const Frame frames[] = {
        {{}, false, 0x000},
        {{{SDL_SCANCODE_SPACE, true}}, false, 0x002},                                // jump -> B
        {{{SDL_SCANCODE_X, true}}, false, 0x003},                                    // + attack -> A
        {{{SDL_SCANCODE_SPACE, false}}, false, 0x001},
        {{{SDL_SCANCODE_X, false}, {SDL_SCANCODE_LCTRL, true}}, false, 0x100},       // crouch -> R
        {{{SDL_SCANCODE_LCTRL, false}, {SDL_SCANCODE_RSHIFT, true}}, false, 0x800},  // run (either shift) -> Y
        {{{SDL_SCANCODE_RSHIFT, false}, {SDL_SCANCODE_Z, true}}, false, 0x400},      // look -> X
        // The window regains the focus with Z still held: Z reads released...
        {{}, true, 0x000},
        {{{SDL_SCANCODE_SPACE, true}}, false, 0x002},  // ...a fresh key is read at once...
        {{{SDL_SCANCODE_Z, false}}, false, 0x002},     // ...Z let go clears its latch...
        {{{SDL_SCANCODE_Z, true}}, false, 0x402},      // ...and pressed again it reads held.
        {{{SDL_SCANCODE_Z, false}, {SDL_SCANCODE_SPACE, false}}, false, 0x000},
        {{{SDL_SCANCODE_Q, true}}, false, 0x000},  // an unbound key
    };
    int n = 0;
    for (const Frame& f : frames) {
        for (const auto& [sc, down] : f.events) key(sc, down);
        if (f.latch) {
            window_dispatch_events();
            host_keys_mark_held();
        }
        EXPECT_EQ(qv_word(), f.qv) << "frame " << n;
        ++n;
    }
}

TEST_F(Keys, CustomBindingsFollowTheProfileRows) {
    profile_set_custom_bindings(true);
    profile_set_binding_cell(0, 0, 0x57);       // W
    profile_set_binding_cell(0, 2, -0x0001);    // d-pad up: the pad side's
    profile_set_binding_cell(11, 0, 0x51);      // camera left: Q
    bindings_init();
    key(SDL_SCANCODE_W, true);
    window_dispatch_events();
    EXPECT_TRUE(bindings_key_action_down(0));
    EXPECT_FALSE(bindings_key_action_down(4));  // the alternative walk keys read false
    key(SDL_SCANCODE_W, false);
    key(SDL_SCANCODE_UP, true);
    window_dispatch_events();
    EXPECT_FALSE(bindings_key_action_down(0));
    EXPECT_FALSE(bindings_key_action_down(4));
    EXPECT_FALSE(bindings_row_down(11));
    key(SDL_SCANCODE_Q, true);
    window_dispatch_events();
    EXPECT_TRUE(bindings_row_down(11));
    PadState up{};
    up.buttons = 0x0001;
    EXPECT_FALSE(bindings_pad_key_down(up, 0));  // row 4 has no pad cell
    profile_set_binding_cell(4, 2, -0x0001);
    EXPECT_TRUE(bindings_pad_key_down(up, 0));
    EXPECT_FALSE(bindings_pad_key_down(up, 7));
}

TEST_F(Keys, TheCaptureStoresIntoTheProfileAndLatchesEveryKey) {
    bindings_init();
    key(SDL_SCANCODE_SPACE, true);
    EXPECT_EQ(qv_word(), 0x002u);
    bindings_capture_store(0x4A);  // the front end's stand-in names no cell: nothing is written
    EXPECT_TRUE(profile_custom_bindings());
    EXPECT_EQ(qv_word(), 0x000u);  // Space latched
}

TEST_F(Keys, ScriptedKeysCoverTheirFrames) {
    env_set("VORNAX_HOST_KEY", "20@100,58@200-200,20,5A@x");
    StderrCapture err;
    struct {
        int frame;
        u32 qv;
    } cases[] = {{99, 0}, {100, 0x002}, {103, 0x002}, {104, 0}, {199, 0}, {200, 0x001}, {201, 0}};
    for (const auto& c : cases) {
        host_key_set_frame(c.frame);
        EXPECT_EQ(qv_word(), c.qv) << "frame " << c.frame;
    }
    std::string log = err.text();
    EXPECT_NE(log.find("[hostkey] VORNAX_HOST_KEY=20@100,58@200-200,20,5A@x -- scripted keys enter at key_live's own "
                       "seam\n"),
              std::string::npos);
    EXPECT_NE(log.find("[hostkey] f100 vk 20 down\n"), std::string::npos);
    EXPECT_NE(log.find("[hostkey] f104 vk 20 up\n"), std::string::npos);
    EXPECT_NE(log.find("[hostkey] f200 vk 58 down\n"), std::string::npos);
    EXPECT_NE(log.find("[hostkey] f201 vk 58 up\n"), std::string::npos);
    env_unset("VORNAX_HOST_KEY");
}

TEST(HostScript, EntriesAndMasks) {
    EXPECT_TRUE(host_script_covers("20@100", 0x20, 100));
    EXPECT_TRUE(host_script_covers("20@100", 0x20, 103));
    EXPECT_FALSE(host_script_covers("20@100", 0x20, 104));
    EXPECT_TRUE(host_script_covers("20@100-100", 0x20, 100));
    EXPECT_FALSE(host_script_covers("20@100-100", 0x20, 101));
    EXPECT_FALSE(host_script_covers("20", 0x20, 0));
    EXPECT_FALSE(host_script_covers("@5", 0, 5));
    EXPECT_FALSE(host_script_covers("2g@5", 0x2, 5));
    EXPECT_EQ(host_script_mask("1000@10-20,4@15,8@30", 15), 0x1004u);
    EXPECT_EQ(host_script_mask("1000@10-20,,4@15", 21), 0u);
    EXPECT_EQ(host_script_mask("", 0), 0u);
}

TEST(PadMask, TriggersMatchAbove100) {
    PadState s{};
    s.right_trigger = 100;
    EXPECT_FALSE(pad_mask_matches(0x20000, s));
    s.right_trigger = 101;
    EXPECT_TRUE(pad_mask_matches(0x20000, s));
    EXPECT_FALSE(pad_mask_matches(0x10000, s));
    s.buttons = 0x2000;
    EXPECT_TRUE(pad_mask_matches(0x3000, s));
    EXPECT_FALSE(pad_mask_matches(0, s));
}

TEST(BindingWord, QvKeyBits) {
    EXPECT_EQ(buttons_to_qv_keys(0x0001), 0x001u);
    EXPECT_EQ(buttons_to_qv_keys(0x0002), 0x002u);
    EXPECT_EQ(buttons_to_qv_keys(0x0400), 0x100u);
    EXPECT_EQ(buttons_to_qv_keys(0x0800), 0x800u);
    EXPECT_EQ(buttons_to_qv_keys(0x4000), 0x200u);
    EXPECT_EQ(buttons_to_qv_keys(0x8000), 0x400u);
    EXPECT_EQ(buttons_to_qv_keys(0x33FC), 0x000u);
}

TEST(BindingNames, CellLabels) {
    const struct {
        int cell;
        const char* label;
    } cases[] = {
        {0, "UNBOUND"},        {-0x1000, "PAD A"},      {-0x0001, "PAD DPAD UP"}, {-0x20000, "PAD RT"},
        {-0x0040, "PAD L STICK"}, {-0x3000, "PAD 3000"}, {0x57, "KEY W"},          {0x7B, "KEY F12"},
        {0x20, "KEY SPACE"},   {0x08, "KEY BACKSPACE"}, {0x10, "KEY SHIFT"},      {0x31, "KEY 31"},
        {0xBA, "KEY BA"},
    };
    char buffer[32];
    for (const auto& c : cases) EXPECT_STREQ(binding_cell_label(c.cell, buffer, sizeof buffer), c.label);
    EXPECT_STREQ(binding_key_name(0x31, buffer, sizeof buffer), "1");
    EXPECT_STREQ(binding_key_name(0x7B, buffer, sizeof buffer), "F12");
    EXPECT_STREQ(binding_key_name(0x90, buffer, sizeof buffer), "key 0x90");
}

}  // namespace
