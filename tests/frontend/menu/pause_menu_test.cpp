// The pause menu through the frame's own input step: scripted pad buttons
// (VORNAX_HOST_PAD) and keys (VORNAX_HOST_KEY) frame by frame, each run in a
// fresh process. Opening on a fresh press only, the hold of the game without
// a session and none in one, the navigation and RESUME, a held button kept
// from the game until released, the title-screen-only actions, saving the
// options; the mods' HUD lines over the game picture; and the page drawn over a synthetic game picture, checked against
// the expected picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/pause_menu.h"
#include "frontend/menu/rozu_menu.h"
#include "hosting/seats/player_services.h"
#include "host/frame/world/world_render_services.h"
#include "mods/lua/mod_host.h"
#include "src/player/player.h"
#include "hal/online/comms_config.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/capture/bitmap_writer.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/picture/picture_geometry.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// The scripts spell these masks in hexadecimal without a prefix, so "10@10-14" holds 0x0010 from
// frame 10 to frame 14 and "1000@50" presses 0x1000 in frame 50 alone.
constexpr u16 kStart = 0x0010, kDown = 0x0002, kUp = 0x0001, kA = 0x1000;

// A frame driver over the real input step: frame n reads the scripts at n.
class Frames {
public:
    // Set the script variables, and write any settings.json, before building a Frames: the
    // constructor points the settings at the folder. The pad backend is turned off so that a pad
    // plugged into the machine does not add to the scripted buttons.
    explicit Frames(const std::string& folder) : pass_(state_) {
        env_set("VORNAX_PAD_BACKEND", "none");
        settings_reset_for_test(folder.c_str());
        // Most tests need no more than a player pointer that is not null, and an int's address
        // gives one. The HUD test puts a real Player here through state().
        state_.player = &player_;
        state_.camera_mode = 2;
        pass_.focused = true;
    }
    // Runs frame n; the console key word the game gets.
    u16 run(int n) {
        // The frame number goes to the state and to the host keys before the input step, because
        // the scripts are looked up by it. The key word is built last, from what the input step
        // left in the pass.
        state_.frame = n;
        host_key_set_frame(n);
        host_input_step(pass_);
        key_words_build(pass_);
        return pass_.key_word;
    }
    StartupState& state() { return state_; }

private:
    // Members are built in the order they are declared, so state_ has to stay above pass_, which
    // is constructed from it.
    int player_ = 0;
    StartupState state_;
    FramePass pass_;
};

std::string folder_for(const char* name) {
    // The process id keeps two runs at the same time out of each other's folder: "hold" in process
    // 1234 gives vornax-pause-hold-1234. Each test removes its own folder as its last step.
    const std::string f = (std::filesystem::temp_directory_path() /
                           ("vornax-pause-" + std::string(name) + "-" + std::to_string(::getpid())))
                              .string();
    std::filesystem::create_directories(f);
    return f;
}

TEST(PauseMenu, OpensOnAFreshPressHoldsTheGameAndResumes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Start held 10-14, down at 20, up at 24, A held 30-39, A again at 50.
        env_set("VORNAX_HOST_PAD", "10@10-14,2@20,1@24,1000@30-39,1000@50");
        const std::string folder = folder_for("hold");
        Frames f(folder);
        // The capture starts before the first frame, so that both the opened and the resumed line
        // are in it when the log is read at the end.
        StderrCapture err;
        // The word of a frame with no button down is the measure for "nothing reaches the game".
        // Later frames are compared with it and not with zero, so the test does not depend on what
        // an idle word looks like.
        const u16 idle = f.run(1);
        for (int n = 2; n < 10; ++n) f.run(n);
        c.expect(!pause_menu_open(), "closed before the press");
        c.eq(f.run(10), idle, "the opening frame gives the game nothing");
        c.expect(pause_menu_open(), "open on the press");
        c.expect(host_menu_hold(), "the game is held without a session");
        c.eq(menu_state().page, int{kPagePaused}, "page 14");
        // Frames 11 to 14 still hold the button and 15 to 19 have it released, so this loop covers
        // both the held press and the open menu with nothing pressed.
        for (int n = 11; n < 20; ++n) {
            c.eq(f.run(n), idle, "the held key and the open menu give the game nothing");
            c.expect(pause_menu_open(), "holding the key does not close the menu");
        }
        f.run(20);
        c.eq(menu_state().item, 1, "down moves to OPTIONS");
        for (int n = 21; n < 24; ++n) f.run(n);
        f.run(24);
        c.eq(menu_state().item, 0, "up moves back to RESUME");
        for (int n = 25; n < 30; ++n) f.run(n);
        // RESUME is the selected item again after the move up, so the press of A in frame 30 acts
        // on it at once.
        f.run(30);
        c.expect(!pause_menu_open(), "A on RESUME closes the menu");
        c.expect(!host_menu_hold(), "the game runs again");
        // A closed the menu in frame 30 but stays down until 39. Without the hold-back, the game
        // would see the rest of that same press as its own input.
        for (int n = 31; n < 40; ++n) c.eq(f.run(n), idle, "the A that resumed is kept from the game while held");
        // These frames have A released, which ends the hold-back; only after that can the press at
        // 50 count as a new one.
        for (int n = 40; n < 50; ++n) f.run(n);
        c.expect(f.run(50) != idle, "a new press of A reaches the game");
        const std::string log = err.text();
        c.contains(log, "[pause] opened frame=", "opened line");
        // The leading space and the line end pin the whole field, so that a value such as 01 or 10
        // would not match.
        c.contains(log, " network=0\n", "no session");
        c.contains(log, "[pause] resumed frame=", "resumed line");
        std::filesystem::remove_all(folder);
    });
}

TEST(PauseMenu, ThePadsPauseButtonClosesItAgain) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Two presses of the same button, each two frames long: the first opens the menu and the
        // second closes it.
        env_set("VORNAX_HOST_PAD", "10@10-11,10@20-21");
        const std::string folder = folder_for("toggle");
        Frames f(folder);
        for (int n = 1; n < 20; ++n) f.run(n);
        c.expect(pause_menu_open(), "open");
        f.run(20);
        c.expect(!pause_menu_open(), "closed by the second press");
        // In frame 21 the button is still down from the closing press. A menu that looked at the
        // button's state, and not at the change from up to down, would open again here.
        for (int n = 21; n < 30; ++n) f.run(n);
        c.expect(!pause_menu_open(), "holding it does not reopen the menu");
        std::filesystem::remove_all(folder);
    });
}

TEST(PauseMenu, InANetworkSessionTheGameRunsOnUnderneath) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_PAD", "10@5");
        env_set("VORNAX_COMMS_ROLE", "parent");
        // The port comes from the process id and lies between 43000 and 46999, which makes a clash
        // between test processes unlikely. Process 12345 gives 12345 % 4000 = 345, so port 43345.
        env_set("VORNAX_COMMS_PORT", std::to_string(43000 + ::getpid() % 4000).c_str());
        // The transport reads its role and port from the environment, so both are set first, and
        // it is installed before the frames run so that the session exists when the menu opens in
        // frame 5.
        c.expect(loopback_configure(), "the transport is installed");
        const std::string folder = folder_for("online");
        Frames f(folder);
        StderrCapture err;
        for (int n = 1; n < 8; ++n) f.run(n);
        c.expect(pause_menu_open(), "open");
        // The menu is open at this point, so it is the session alone that makes the difference
        // from the first test, where the same press holds the game.
        c.expect(!host_menu_hold(), "nothing holds the game");
        c.contains(err.text(), " network=1\n", "the session is named");
        std::filesystem::remove_all(folder);
    });
}

TEST(PauseMenu, MusicAndBackgroundsWaitForTheTitleScreen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_PAD", "10@5");
        const std::string folder = folder_for("media");
        Frames f(folder);
        for (int n = 1; n < 8; ++n) f.run(n);
        c.expect(pause_menu_open(), "open");
        // Each action gets a frame of its own, from 8 + 5 = 13 to 8 + 8 = 16. The status is
        // emptied before each one, so a message left by the previous action cannot make the next
        // check pass.
        for (int action : {5, 6, 7, 8}) {
            menu_set_status("");
            frontend_vars().pending_action = action;
            f.run(8 + action);
            c.eq(std::string(menu_state().status), std::string("Set menu music/background on the title screen."),
                 "action " + std::to_string(action));
        }
        c.expect(pause_menu_open(), "still open");
        std::filesystem::remove_all(folder);
    });
}

TEST(PauseMenu, SavingTheOptionsKeepsTheMovementModAndAppliesTheCamera) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_PAD", "10@5");
        const std::string folder = folder_for("save");
        // The data folder is moved inside the test's folder too, so that nothing the save writes
        // there can land in the user's own data.
        env_set("XDG_DATA_HOME", (folder + "/data").c_str());
        // The file holds the movement mod and no camera mode. It is written before the Frames
        // object, whose constructor points the settings at this folder.
        std::FILE* s = std::fopen((folder + "/settings.json").c_str(), "wb");
        std::fputs("{\n  \"MovementMod\": \"zumel\"\n}\n", s);
        std::fclose(s);
        Frames f(folder);
        for (int n = 1; n < 8; ++n) f.run(n);
        c.expect(pause_menu_open(), "open");
        MenuState& st = menu_state();
        // The page to return to is set by hand because the test jumps straight to the camera page
        // and does not walk there through the menu.
        st.return_page = kPageOptions;
        st.page = kPageCamera;
        // The driver starts the game with camera mode 2, so a 1 in the game's state afterwards can
        // only have come from this save.
        st.camera_mode = 1;
        // Setting the pending action takes the place of choosing the item on the page; the next
        // frame carries it out.
        frontend_vars().pending_action = 4;
        f.run(8);
        c.eq(std::string(st.status), std::string(""), "saved");
        c.eq(st.page, int{kPageOptions}, "back on the return page");
        c.eq(f.state().camera_mode, 1, "the game's camera mode took the new value");
        // Resetting the settings on the same folder makes the two checks below read what was
        // written to disk, not values left in memory.
        settings_reset_for_test(folder.c_str());
        c.eq(settings_movement_mod(), 1, "the movement mod stays on");
        c.eq(settings_camera_mode(), 1, "the camera mode is saved");
        std::filesystem::remove_all(folder);
    });
}

TEST(PauseMenu, AButtonHeldThroughItsCaptureDoesNotStartAnother) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Start at 5; Enter in the window at 10 starts a capture on the
        // controls page; A is held at 11-12 (not taken: it was down when the
        // capture began), pressed again at 15 (taken) and held to 30. A
        // shoulder button is held throughout, so that the pad is there in
        // every frame.
        env_set("VORNAX_HOST_PAD", "10@5,1000@11-12,1000@15-30,200@1-40");
        const std::string folder = folder_for("capture");
        env_set("XDG_DATA_HOME", (folder + "/data").c_str());
        Frames f(folder);
        for (int n = 1; n < 8; ++n) f.run(n);
        c.expect(pause_menu_open(), "open");
        MenuState& st = menu_state();
        // The page is opened first and the row chosen afterwards, so that opening the page cannot
        // undo the choice. Slot 2 counts from zero and is the third column.
        menu_open_page(kPageControls);
        st.item = 5;  // ATTACK / QV A
        st.binding_row = 5;
        st.binding_slot = 2;
        for (int n = 8; n < 10; ++n) f.run(n);
        // The key is handed in before frame 10 runs, and that frame's step turns it into the start
        // of the capture.
        frontend_loop_key(kMenuSelect, 30);  // the window's Enter
        f.run(10);
        c.eq(binding_capture_mode(), 3, "Enter on a row starts a capture");
        for (int n = 11; n < 15; ++n) f.run(n);
        c.eq(binding_capture_mode(), 3, "A held from before is not taken");
        f.run(15);
        c.eq(binding_capture_mode(), 0, "the new press of A is taken");
        // A pad button is stored as its negated mask, so A, 0x1000, becomes -0x1000. The sign
        // keeps it apart from keyboard keys, which share the same cells.
        c.eq(profile_binding_cell(5, 2), -0x1000, "pad A in the third slot");
        // A is down through frame 30 on the very row that starts a capture when selected. If the
        // press that was just taken also counted as a selection, mode 3 would come back in one of
        // these frames.
        for (int n = 16; n < 31; ++n) {
            f.run(n);
            c.eq(binding_capture_mode(), 0, "held A starts no second capture");
        }
        c.expect(pause_menu_open(), "still open");
        std::filesystem::remove_all(folder);
    });
}

// ---- The mods' HUD lines over the game ----

alignas(8) u8 g_player_block[kPlayerBlockBytes];

TEST(GameLayers, TheModsHudLinesShowOverTheGameButNotUnderThePauseMenu) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_PAD", "10@20");
        const std::string folder = folder_for("hud");
        // The mods folder needs the list of enabled mods before mods_init reads it; one mod is
        // named here.
        std::filesystem::create_directories(folder + "/mods");
        std::FILE* e = std::fopen((folder + "/mods/enabled.txt").c_str(), "wb");
        std::fputs("speed-coordinates\n", e);
        std::fclose(e);
        std::string error;
        c.expect(mods_init((folder + "/mods").c_str(), 0, &error), "the mods start: " + error);
        Player* player = new (g_player_block) Player();
        player->position.x = 3 * 4096;
        Frames f(folder);
        f.state().player = player;
        f.run(1);
        const int w = picture_width, h = picture_height;
        // The buffer has room for the largest picture, and its rows are PICTURE_STRIDE pixels
        // apart whatever the current width. One flat colour fills it, so a pixel that differs from
        // the copy was drawn by the layers.
        std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0xFF204060u);
        const std::vector<u32> game = picture;
        frontend_game_layers_draw(picture.data(), PICTURE_STRIDE);
        int right = 0, left = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are stepped by the stride, not by w. With w = 640, columns 0 to 319 count
                // as left and 320 to 639 as right.
                const std::size_t i = static_cast<std::size_t>(y) * PICTURE_STRIDE + x;
                if (picture[i] == game[i]) continue;
                (x >= w / 2 ? right : left) += 1;
            }
        // The lower bound is loose so that small changes to the text or font do not break the
        // test, while the left half must stay untouched to the pixel.
        c.expect(right > 200, "the panel and its four lines on the right: " + std::to_string(right));
        c.eq(left, 0, "nothing on the left half");
        for (int n = 2; n < 24; ++n) f.run(n);
        c.expect(pause_menu_open(), "the pause menu is open");
        // The HUD lines from the first drawing are wiped by putting the flat picture back;
        // otherwise they would look like lines drawn under the menu.
        picture = game;
        frontend_game_layers_draw(picture.data(), PICTURE_STRIDE);
        c.expect(picture == game, "no HUD line under the pause menu");
        // The Player was made by placement new in static storage, so nothing else ends its life;
        // its destructor has to be called by hand.
        player->~Player();
        std::filesystem::remove_all(folder);
    });
}

// ---- The page over the game picture ----

std::uint64_t picture_hash(const u32* picture, int width, int height, int stride) {
    // An order-dependent hash in the manner of FNV-1a, but taking a whole pixel per step instead
    // of a byte. The multiplication wraps at 64 bits. The expected value below depends on both
    // constants and on the row-by-row order.
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The mask drops the top byte, so two pictures that differ only in alpha hash the
            // same. Pixels between the width and the stride are not read either.
            h ^= picture[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFFu;
            h *= 1099511628211ull;
        }
    return h;
}

TEST(PauseMenu, ThePageOverASyntheticGamePictureIsTheExpectedPicture) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_PAD", "10@5");
        const std::string folder = folder_for("picture");
        Frames f(folder);
        for (int n = 1; n < 8; ++n) f.run(n);
        c.expect(pause_menu_open(), "open");
        // Scale and aspect are fixed before the size is read, since the expected hash holds for
        // one picture size only.
        render_set_scale_and_aspect(4.0 / 3.0, 2);
        const int w = picture_width, h = picture_height;
        c.expect(w > 0 && h > 0 && w <= PICTURE_STRIDE, "a picture size");
        // The synthetic game picture: diagonal colour bands and a grid.
        std::vector<u32> picture(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The band depends on x + y, which makes the stripes run diagonally. At x = 100, y
                // = 50 it is 150 / 24 = 6, and 6 % 6 = 0, the first colour. The grid lines then
                // replace the band colour on every 32nd column and row.
                const u32 band = static_cast<u32>((x + y) / 24 % 6);
                static const u32 colours[6] = {0x2060C0, 0x40A040, 0xC0A020, 0xA03030, 0x6040A0, 0x208080};
                u32 p = colours[band];
                if (x % 32 == 0 || y % 32 == 0) p = 0xF0F0F0;
                picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFF000000u | p;
            }
        const std::vector<u32> game = picture;
        pause_menu_draw(picture.data(), PICTURE_STRIDE);
        // Checked apart from the hash, so that a page that draws nothing at all is told from one
        // that draws something different.
        c.expect(picture != game, "the page is drawn");
        const std::uint64_t got = picture_hash(picture.data(), w, h, PICTURE_STRIDE);
        // A deliberate change to the page's look, font or layout changes this value. The failure
        // message below prints the new hash and writes the picture, so it can be looked at before
        // the number is replaced.
        const std::uint64_t expected = 0xb70fcc12b88219f3ull;
        if (got != expected) {
            const std::string path = testing::TempDir() + "pause-menu-actual.bmp";
            ppu_write_bmp(path.c_str(), picture.data());
            char line[160];
            std::snprintf(line, sizeof line, "the pause menu shows another picture (%d x %d, hash 0x%016llx); it is written to ",
                          w, h, static_cast<unsigned long long>(got));
            // The path is appended as a string and not formatted into the fixed line, so a long
            // temporary folder cannot cut it short.
            c.expect(false, line + path);
        }
        std::filesystem::remove_all(folder);
    });
}

}  // namespace
