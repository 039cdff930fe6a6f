// The front end's self-tests: a switch makes the front end run one scripted
// check after its set-up instead of the menu loop, print PASS or FAIL to the
// play log, write screenshots of the menu picture as BMP files into the
// current folder, and answer 0 (PASS), -1 (FAIL) or, for the transition test,
// 1 (boot the game).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontend/menu/menu_audio.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/lobby/service_tables.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_selftest_support.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_social_selftest.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/pause_menu.h"
#include "frontend/menu/rozu_menu.h"
#include "frontend/profile/player_profile.h"
#include "hal/sdat/playback/audio_out.h"
#include "hal/sdat/playback/mixer.h"
#include "host/frame/quit_message.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/input/bindings.h"
#include "render/input/input_services.h"
#include "render/input/pad.h"
#include "render/input/pad_backend.h"

namespace {

// One measurement mixes 96 x 1024 = 98304 frames; a peak of 32 still counts as silence and 33
// passes.
constexpr int kMixBuffers = 96;
constexpr int kMixFrames = 1024;
constexpr int kPeakAbove = 32;
constexpr int kTransitionFrames = 90;
constexpr int kMenuPagesShot = 17;

const char* verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

using menu_selftest::draw_and_present;
using menu_selftest::log_line;
using menu_selftest::pad_with;
using menu_selftest::screenshot;
using menu_selftest::sleep_frame;

using Clock = std::chrono::steady_clock;

// One step of the backdrop for this choice, as the menu loop takes it.
BackdropStatus backdrop_step(int choice) {
    // The choice is stored in the menu state as well, so a test leaves the background at the last
    // choice it stepped.
    message_pump();
    menu_state().background = choice;
    backdrop_update(choice);
    return backdrop_status();
}

// ---- Audio ----

// Mixes 96 buffers through the engine; the largest absolute sample.
int mixed_peak() {
    // Two samples per frame, so each render fills 2048 of them.
    std::vector<s16> buffer(static_cast<std::size_t>(kMixFrames) * 2);
    int peak = 0;
    for (int i = 0; i < kMixBuffers; ++i) {
        mixer_render(buffer.data(), kMixFrames);
        for (s16 s : buffer) {
            // Worked out as int, because the absolute value of -32768 is 32768, which an s16
            // cannot hold.
            const int a = s < 0 ? -static_cast<int>(s) : s;
            if (a > peak) peak = a;
        }
    }
    return peak;
}

// Plays 36 sounds one after another and asks that each starts and is audible in the mix. Rounds 0
// to 32 are the built-in songs, 33 to 35 the menu sounds; round 34, for example, plays sound 30.
int audio_selftest() {
    audio_set_master_volume(100);
    bool all = true;
    for (int n = 0; n < 36; ++n) {
        snd_chan_trace_reset();
        // Both players are stopped before each round so that the previous sound cannot supply this
        // round's peak.
        snd_player_stop(14);
        snd_player_stop(15);
        static const int kMenuSounds[3] = {0, 30, 123};
        const bool builtin = n < 33;
        const bool started = builtin ? menu_music_play_builtin(n) : menu_sfx_play(kMenuSounds[n - 33]);
        // A sound that did not start is not mixed; its peak of 0 fails the round.
        const int peak = started ? mixed_peak() : 0;
        const bool pass = started && peak > kPeakAbove;
        all = all && pass;
        log_line("[coop-menu] audio %s: %s peak=%d\n", builtin ? kMenuBuiltinSongNames[n] : "MENU SFX", verdict(pass),
                 peak);
    }
    snd_player_stop(14);
    snd_player_stop(15);
    log_line("[coop-menu] music and SFX selftest %s\n", verdict(all));
    return all ? 0 : -1;
}

// ---- Custom songs and backgrounds ----

constexpr int kBuiltinTracks = 33;
// Tested with "at least", so this is the same limit as "above 32" in the built-in songs' test.
constexpr int kCustomPeakAtLeast = 33;
constexpr int kFirstCustomBackground = 8;

// Without a music player the test has already failed and skips the songs, but still goes through
// the backgrounds. Having no custom songs is accepted; having no custom background is a failure.
int custom_media_selftest() {
    MenuState& st = menu_state();
    MenuMusicPlayer* player = menu_music_player();
    bool all = player != nullptr;
    st.volume = 100;
    audio_set_master_volume(100);
    for (int n = 0; player && n < st.custom_song_count; ++n) {
        player->volume = 100;
        // Custom songs are numbered after the 33 built-in tracks: song 2 is choice 35.
        st.music = kBuiltinTracks + n;
        snd_chan_trace_reset();
        menu_music_play_choice(*player, st);
        // A song that does not open falls back to a built-in track.
        const bool opened = player->custom_playing && st.music == kBuiltinTracks + n;
        const int peak = opened ? mixed_peak() : 0;
        const bool pass = opened && peak >= kCustomPeakAtLeast;
        all = all && pass;
        log_line("[coop-menu] custom audio %s: %s peak=%d\n", st.custom_song_names[n], verdict(pass), peak);
    }
    if (player) {
        // The player stops before its decoder is closed; then the flag and the title are cleared,
        // so the menu no longer counts the song as playing.
        snd_player_stop(15);
        song_decoder_close(player->decoder);
        player->custom_playing = false;
        st.now_playing[0] = '\0';
    }
    // Each picture through the backdrop's own loader, at 512 x 384.
    for (int n = 0; n < st.custom_background_count; ++n) {
        backdrop_update(-1);
        // One step has to yield the picture; unlike the live scenes, nothing waits here for a
        // later one.
        const bool pass = backdrop_step(kFirstCustomBackground + n).has_picture;
        all = all && pass;
        log_line("[coop-menu] custom background %s: %s\n", st.custom_background_names[n], verdict(pass));
    }
    if (st.custom_background_count == 0) {
        log_line("[coop-menu] custom background: no custom background to choose\n");
        all = false;
    } else {
        backdrop_update(-1);
        // Back to the first custom background for the screenshot below. The step stands left of &&
        // so that it runs even when an earlier check failed.
        all = backdrop_step(kFirstCustomBackground).has_picture && all;
    }
    menu_open_page(kPageMain);
    // The first item and an empty status line keep the screenshot independent of what ran before.
    st.item = 0;
    st.status[0] = '\0';
    draw_and_present(0);
    const bool shot = screenshot("custom-menu.bmp");
    if (!shot) log_line("[coop-menu] could not write custom-menu.bmp\n");
    const bool pass = all && shot;
    log_line("[coop-menu] custom media selftest %s\n", verdict(pass));
    return pass ? 0 : -1;
}

// ---- The staff roll's backdrop ----

constexpr int kStaffRollChoice = 2;
constexpr int kStaffShots = 20;
constexpr int kPicturesPerSwitch = 15;
// Both are compared with "greater than": the first camera position is taken at sample 30 or later,
// the second at 100 or later.
constexpr u32 kCursorFirst = 29, kCursorSecond = 99;
constexpr u32 kCreditChangesForLoop = 20;
// The level each staff-roll shot shows.
constexpr s32 kStaffShotLevels[kStaffShots] = {6, 7, 8, 11, 12, 13, 26, 15, 16, 18,
                                               19, 21, 22, 24, 27, 28, 30, 33, 18, 10};

// Steps a choice until 15 pictures have arrived; its header must say
// whether the staff roll plays, as the choice does.
bool staff_roll_switch(int choice) {
    backdrop_update(-1);
    const auto until = Clock::now() + std::chrono::seconds(15);
    int arrived = 0;
    u32 last = 0;
    BackdropStatus s;
    while (arrived < kPicturesPerSwitch && Clock::now() < until) {
        s = backdrop_step(choice);
        // Several steps can see the same picture, so only a changed serial counts. As `last`
        // begins at 0, a picture with serial 0 is not counted.
        if (s.has_picture && s.frame != last) {
            ++arrived;
            last = s.frame;
        }
        if (arrived < kPicturesPerSwitch) sleep_frame();
    }
    // Both sides must agree: choice 2 needs a staff shot of 0 or more, another choice a negative
    // one. Choice 0 with shot -1 passes, as false equals false.
    const bool pass = arrived >= kPicturesPerSwitch && (s.staff_shot >= 0) == (choice == kStaffRollChoice);
    log_line("[coop-menu] same-course switch %d %s\n", choice, verdict(pass));
    return pass;
}

// First switches from an ordinary scene to the staff roll, then follows the roll until it has come
// round to its first shot. Every one of the 20 shots must have been seen with a moving camera, the
// expected level and a written screenshot.
int staff_roll_selftest() {
    // A failed switch ends the test here, before the wait of up to 240 seconds.
    for (int choice : {0, kStaffRollChoice})
        if (!staff_roll_switch(choice)) return -1;

    struct Shot {
        bool sampled = false, seen = false, moving = false, written = false, level = false;
        s32 camera[3] = {0, 0, 0};
    };
    Shot shots[kStaffShots];
    bool closed = false;
    u32 visits = 0;
    const auto until = Clock::now() + std::chrono::seconds(240);
    while (!closed && Clock::now() < until) {
        const BackdropStatus s = backdrop_step(kStaffRollChoice);
        // The shot number indexes both the records and the level table, so steps without a valid
        // shot are ignored.
        if (s.staff_shot >= 0 && s.staff_shot < kStaffShots) {
            Shot& shot = shots[s.staff_shot];
            // Keeps the first camera position of the shot once; later steps compare against it and
            // do not move it.
            if (s.camera_samples > kCursorFirst && !shot.sampled) {
                shot.sampled = true;
                std::memcpy(shot.camera, s.camera, sizeof shot.camera);
            }
            // `seen` latches, so a shot that comes up again is neither counted nor written twice,
            // and `visits` ends at 20 at most.
            if (s.camera_samples > kCursorSecond && shot.sampled && !shot.seen) {
                shot.seen = true;
                ++visits;
                // A change in a single coordinate is enough to count as moving.
                shot.moving = std::memcmp(shot.camera, s.camera, sizeof shot.camera) != 0;
                shot.level = s.level == kStaffShotLevels[s.staff_shot];
                draw_and_present(visits);
                char name[32];
                std::snprintf(name, sizeof name, "staff-roll-%02d.bmp", s.staff_shot);
                shot.written = screenshot(name);
                log_line("[coop-menu] original QV credits shot %d level %d cursor=%u camera=%s\n", s.staff_shot,
                         s.level, s.camera_samples, shot.moving ? "MOVING" : "STILL");
            }
            // Shot 0 also opens the roll, so it ends the loop only after more than 20 cutscene
            // changes, that is from change 21 on, and once it has run past sample 99 again.
            closed = s.cutscene_changes > kCreditChangesForLoop && s.staff_shot == 0 && s.camera_samples > kCursorSecond;
        }
        if (!closed) sleep_frame();
    }
    // Running out of time leaves `closed` false, which fails the test even if every shot was seen.
    bool pass = closed;
    for (const Shot& shot : shots) pass = pass && shot.seen && shot.moving && shot.written && shot.level;
    menu_open_page(kPageMain);
    draw_and_present(0);
    // The screenshot stands left of && so that the picture is written for a failed run too.
    pass = screenshot("staff-roll-menu.bmp") && pass;
    log_line("[coop-menu] original QV staff roll full loop %s visits=%u\n", verdict(pass), visits);
    return pass ? 0 : -1;
}

// ---- Resource-pack switch ----

int pack_toggle_selftest() {
    // The test switches a pack in this folder, so the folder must be named outright; the usual
    // fallback folder is not used.
    const char* packs = env_get("VORNAX_RESOURCE_PACKS");
    if (!packs || !*packs) {
        log_line("[pack-test] VORNAX_RESOURCE_PACKS names no packs folder\n");
        log_line("[pack-test] RESULT %s\n", verdict(false));
        return -1;
    }
    MenuState& st = menu_state();
    // Action 30 refuses to switch packs while a game is running.
    st.in_game = 0;
    menu_open_page(kPagePacks);
    // The refresh fills the pack count and states that the checks below read.
    menu_run_action(31);
    bool pass = st.pack_count > 0;
    if (pass) {
        st.item = 0;
        menu_run_action(30);
        // The first pack must be ON at the start: one switch has to give 0 and the second 1. A
        // pack that begins OFF fails here.
        pass = st.pack_enabled[0] == 0;
        draw_and_present(0);
        pass = screenshot("pack-disabled.bmp") && pass;
        st.item = 0;
        // Runs whatever the first half's verdict was, so the pack is switched back.
        menu_run_action(30);
        pass = pass && st.pack_enabled[0] == 1;
    }
    log_line("[pack-test] RESULT %s\n", verdict(pass));
    return pass ? 0 : -1;
}

// ---- Binding capture ----

constexpr int kAttackRow = 5;  // ATTACK / QV A
constexpr int kVkY = 0x59, kVkU = 0x55, kVkEsc = 0x1B;

// One frame of the pause menu with the pad in this state.
void pause_frame(u16 buttons) {
    const PadState p = pad_with(buttons);
    pause_menu_step(true, &p);
}

// On page 7 with the Attack row selected, as in the pause menu: key Y into
// slot 0, key U into slot 1 and pad A into slot 2, then the capture's
// refusals and its meeting with the pause menu. The player's bindings are put
// back afterwards.
int bind_capture_selftest() {
    // `profile` is the live profile and `kept` a copy of it. The captures below change the live
    // one, so each path out of this function must pass the restore at the end.
    PlayerProfile& profile = player_profile_get();
    const PlayerProfile kept = profile;
    MenuState& st = menu_state();
    menu_selftest::Checks check{&bind_test_begin, &bind_test_report, &bind_test_passed};
    st.in_game = 1;
    menu_open_page(kPageControls);
    st.item = kAttackRow;
    st.binding_row = kAttackRow;

    st.binding_slot = 0;
    // Action 20 opens a capture for the selected row and slot; the key message after it supplies
    // the binding. The same pair repeats for the other slots.
    menu_run_action(20);
    menu_key_message(kMsgKeyDown, kVkY, 0);
    st.binding_slot = 1;
    menu_run_action(20);
    menu_key_message(kMsgKeyDown, kVkU, 0);
    st.binding_slot = 2;
    menu_run_action(20);
    const PadState none = pad_with(0), a = pad_with(kPadButtonA);
    // A frame with nothing pressed comes first, so that A then arrives as a new press.
    menu_input_capture_step(&none);
    // Has to be judged before the next capture step, which takes A and closes the capture. A is
    // down in `a`, yet neither gameplay query may report it while the capture is open.
    const bool blocked = binding_capture_mode() != 0 && !bindings_pad_action_down(a, kAttackRow) &&
                         !bindings_pad_key_down(a, 0);
    menu_input_capture_step(&a);
    // Pad buttons are stored negated and keys as positive codes, so one cell can hold either kind.
    check("focused capture preserves raw A and blocks gameplay",
          blocked && binding_capture_mode() == 0 && profile_binding_cell(kAttackRow, 2) == -kPadButtonA);

    PlayerProfile saved;
    // Loaded into a separate profile, to show that the bindings were stored and not just changed
    // in memory.
    player_profile_load(saved);
    check("three keyboard/controller slots saved", saved.bindings[kAttackRow][0] == kVkY &&
                                                       saved.bindings[kAttackRow][1] == kVkU &&
                                                       saved.bindings[kAttackRow][2] == -kPadButtonA);

    // Without the focus the window hands the capture no pad.
    st.binding_slot = 0;
    menu_run_action(20);
    // The same released-then-pressed sequence as before, now through the focus gate with the focus
    // lost. The capture must stay open and slot 0 must keep Y.
    for (u16 buttons : {u16(0), kPadButtonA}) {
        PadState p = pad_with(buttons);
        bool present = true;
        pad_focus_gate(&present, &p, false);
        menu_input_capture_step(present ? &p : nullptr);
    }
    check("background capture ignores controller",
          binding_capture_mode() != 0 && profile_binding_cell(kAttackRow, 0) == kVkY);
    // Closes the capture that the unfocused pad left open; the old binding must survive and the
    // status line must be empty.
    menu_key_message(kMsgKeyDown, kVkEsc, 0);
    check("capture cancellation",
          binding_capture_mode() == 0 && profile_binding_cell(kAttackRow, 0) == kVkY && st.status[0] == '\0');

    // The pause menu's own steps: a capture started there takes pad A, and
    // the A still held after it starts nothing. The pause menu keeps out of a
    // self-test's way unless VORNAX_PAUSE_SELFTEST lets it in.
    if (!switch_present("VORNAX_PAUSE_SELFTEST"))
        log_line("[bind-test] the pause menu's checks need VORNAX_PAUSE_SELFTEST\n");
    pause_menu_open_now();
    menu_open_page(kPageControls);
    st.item = kAttackRow;
    st.binding_row = kAttackRow;
    st.binding_slot = 2;
    // This time the capture starts through the menu's select key and the pad arrives through the
    // pause menu's step, so the two are tested together.
    frontend_loop_key(kMenuSelect, 30);
    pause_frame(0);
    pause_frame(0);
    pause_frame(kPadButtonA);
    // A stays down for four more frames; if the menu took it as a select, a capture would be open
    // again at the check.
    for (int i = 0; i < 4; ++i) pause_frame(kPadButtonA);
    check("held A does not reopen capture", binding_capture_mode() == 0 && pause_menu_open());
    // Releases A so that the next scene does not begin with a held button.
    pause_frame(0);

    // Start captured into a slot does not close the menu while it is held.
    st.binding_slot = 1;
    frontend_loop_key(kMenuSelect, 30);
    pause_frame(0);
    pause_frame(0);
    // The first frame with Start may fill the slot; the remaining ones hold it down, and the menu
    // must still be open after them.
    for (int i = 0; i < 4; ++i) pause_frame(kPadButtonStart);
    check("captured Start does not close pause",
          profile_binding_cell(kAttackRow, 1) == -kPadButtonStart && pause_menu_open());
    pause_frame(0);
    menu_set_status("");
    draw_and_present(0);
    const bool shot = screenshot("bindings-fixed.bmp");
    if (!shot) log_line("[bind-test] could not write bindings-fixed.bmp\n");
    if (pause_menu_open()) pause_resume();

    // Put back in memory and then saved, because the captures had already reached the stored
    // profile. This happens whether the checks passed or not.
    profile = kept;
    player_profile_save(profile);
    const bool pass = check.all() && shot;
    log_line("[bind-test] RESULT %s\n", verdict(pass));
    return pass ? 0 : -1;
}

// ---- Page screenshots ----

constexpr u32 kBackdropSerial = 90;
constexpr s32 kFacingAtLeast = 990;
constexpr u32 kTourCredits = 2, kTourSerialAbove = 44;

// The chosen scene's child stepped every 16 ms for up to 30 s until its
// serial reaches 90: the player faces the camera, or, on the staff roll with
// VORNAX_MENU_TOUR_TEST, the credits move on.
bool live_backdrop_selftest(int choice) {
    // The tour is an extra condition of the staff roll; for other scenes the switch has no effect.
    const bool tour = choice == kStaffRollChoice && switch_present("VORNAX_MENU_TOUR_TEST");
    backdrop_update(-1);
    const auto until = Clock::now() + std::chrono::seconds(30);
    BackdropStatus s;
    bool toured = false;
    for (;;) {
        s = backdrop_step(choice);
        // Latches once a single step shows at least 2 cutscene changes together with a serial
        // above 44.
        toured = toured || (s.cutscene_changes >= kTourCredits && s.frame > kTourSerialAbove);
        // A tour may run on past serial 90 until it has been seen. The deadline is tested after
        // success, so a picture arriving in the last step still counts.
        if (s.frame >= kBackdropSerial && (!tour || toured)) break;
        if (Clock::now() >= until) break;
        sleep_frame();
    }
    bool pass = s.frame >= kBackdropSerial;
    // Facing is not judged on the staff roll, where the camera moves from shot to shot.
    if (choice != kStaffRollChoice) {
        const bool facing = s.facing >= kFacingAtLeast;
        log_line("[coop-menu] Pello facing camera %s dot=%d\n", verdict(facing), s.facing);
        pass = pass && facing;
    }
    if (tour) {
        log_line("[coop-menu] tour transition selftest %s credits=%u\n", verdict(toured), s.cutscene_changes);
        pass = pass && toured;
    }
    log_line("[coop-menu] live backdrop selftest %s serial=%u\n", verdict(pass), s.frame);
    return pass;
}

// Optionally runs a live backdrop first, then writes one screenshot for each of pages 0 to 16. A
// failed backdrop fails the result but does not keep the pages from being written.
int menu_pages_selftest() {
    const char* backdrop = env_get("VORNAX_MENU_BACKDROP_SELFTEST");
    bool backdrop_pass = true;
    if (backdrop && *backdrop) {
        char* end = nullptr;
        const long n = std::strtol(backdrop, &end, 10);
        // Takes a whole number from 1 to 8 only: "3x" stops at the x, and text without digits
        // gives 0, so both are refused.
        if (*end != '\0' || n < 1 || n > 8) {
            log_line("[coop-menu] live backdrop selftest %s serial=%u\n", verdict(false), 0u);
            log_line("[coop-menu] startup selftest %s\n", verdict(false));
            return -1;
        }
        // The switch counts from 1 and the choices from 0, so "3" is choice 2, the staff roll.
        backdrop_pass = live_backdrop_selftest(static_cast<int>(n) - 1);
    }
    bool pass = backdrop_pass;
    MenuState& st = menu_state();
    for (int page = 0; page < kMenuPagesShot; ++page) {
        menu_open_page(page);
        st.item = 0;
        st.status[0] = '\0';
        if (page == kPageControls) menu_input_capture_step(nullptr);
        draw_and_present(static_cast<unsigned>(page));
        char name[32];
        std::snprintf(name, sizeof name, "rozu-menu-%02d.bmp", page);
        if (!screenshot(name)) {
            log_line("[coop-menu] could not write %s\n", name);
            // One page that cannot be written fails the run, but the remaining pages are still
            // tried.
            pass = false;
        }
    }
    menu_open_page(kPageMain);
    log_line("[coop-menu] startup selftest %s\n", verdict(pass));
    return pass ? 0 : -1;
}

// ---- The menu-to-game transition ----

int transition_selftest() {
    MenuState& st = menu_state();
    // 90 frames with a sleep of 16 ms each take at least 1.44 seconds. Nothing is checked; the
    // answer 1 sends the front end on to the game.
    for (int frame = 0; frame < kTransitionFrames; ++frame) {
        message_pump();
        backdrop_update(st.background);
        menu_audio_step(st, -1);
        draw_and_present(static_cast<unsigned>(frame));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    log_line("[coop-menu] isolated menu-to-online-game transition\n");
    return 1;
}

}  // namespace

// Runs at most one test per call. When no switch applies it answers false and leaves `*result`
// untouched, so the caller may read the result only after true.
bool menu_selftest_run(int* result) {
    using Test = int (*)();
    struct Switch {
        const char* name;
        Test run;
    };
    // The order decides: when several switches are present, the first in this table wins and the
    // others are not run.
    static const Switch kSwitches[] = {
        {"VORNAX_MENU_TRANSITION_SELFTEST", transition_selftest},
        {"VORNAX_MENU_AUDIO_SELFTEST", audio_selftest},
        {"VORNAX_MENU_CUSTOM_MEDIA_SELFTEST", custom_media_selftest},
        {"VORNAX_MENU_STAFF_ROLL_SELFTEST", staff_roll_selftest},
        {"VORNAX_BIND_CAPTURE_SELFTEST", bind_capture_selftest},
        {"VORNAX_PACK_TOGGLE_SELFTEST", pack_toggle_selftest},
        {"VORNAX_SOCIAL_SELFTEST", menu_social_selftest},
        {"VORNAX_MENU_SELFTEST", menu_pages_selftest},
    };
    const bool child = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    for (const Switch& s : kSwitches) {
        if (!switch_present(s.name)) continue;
        // With the backdrop child's switch present only the transition test is passed over; the
        // search goes on with the entries after it.
        if (s.run == transition_selftest && child) continue;
        // Raised before the test and lowered after it, so code that asks menu_selftest_active()
        // during the run gets true.
        menu_selftest_active_set(true);
        *result = s.run();
        menu_selftest_active_set(false);
        return true;
    }
    return false;
}

// Whether one of the front end's self-tests is running.
namespace {
bool g_active = false;
}  // namespace

bool menu_selftest_active() { return g_active; }
void menu_selftest_active_set(bool on) { g_active = on; }
