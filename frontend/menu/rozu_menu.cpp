/*
 * Runs the co-op menu in the game's window before the game boots, and answers whether to boot,
 * quit or fail. Start-up changes the render scale, opens the window, allocates the picture and
 * creates the song decoder, then imports missing game data and enters the loop. Each frame turns
 * pad, mouse and key input into one action number, lets a ready lobby session replace it, runs it,
 * then draws and presents. The steps meet in the shared MenuState and FrontEndVars, so they belong
 * on one thread. clean_up puts back the previous picture, scale and aspect.
 */
#include "frontend/menu/rozu_menu.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "frontend/first_run/first_run.h"
#include "frontend/lobby/lobby_client.h"
#include "frontend/menu/lobby_hand_off.h"
#include "frontend/menu/menu_audio.h"
#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/profile/player_profile.h"
#include "frontend/profile/save_slots.h"
#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/sseq.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/quit_message.h"
#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "host/startup/startup_error.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "platform/message_box.h"
#include "render/input/host_key.h"
#include "render/input/pad_backend.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "render/window/window_services.h"

namespace {

constexpr const char* kWindowTitle = "Vornax Co-op";
// Room for the largest picture, so a change of picture_width or picture_height while the menu runs
// needs no new allocation.
constexpr std::size_t kPicturePixels = static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS;

// A switch from this list sends start-up straight to the boot. The backdrop child's own switch is
// in it, so a child leaves rozu_menu_main there, before a window is opened.
const char* const kSkipList[] = {
    "VORNAX_CLASSIC_MENU",  "VORNAX_SCENE",           "VORNAX_MENU_BACKDROP_CHILD",
    "VORNAX_LEVEL",         "VORNAX_VS_MAP",          "VORNAX_WINDOW_SELFTEST",
    "VORNAX_SCENE_FRAMES",  "VORNAX_DUMP_LEVEL_NAMES", "VORNAX_BOOT_FILE",
};

FrontEndVars& g_vars = frontend_vars();
// Points into the Session on rozu_menu_main's stack, so clean_up must null it before that function
// returns.
MenuMusicPlayer* g_music = nullptr;
MenuFrameHook g_frame_hook;
// The menu picture as the hand-off presents it, sized as the menu draws it.
AlternatePicture g_presented{};

// The size is read again for each hand-off: g_presented is registered by address, and a stale copy
// would present a resized picture with its old width and height.
void presented_refresh() { g_presented = {g_vars.menu_picture, PICTURE_STRIDE, picture_width, picture_height}; }

// Hands a drawn menu frame to the window (and to a test's hook first).
void hand_off(unsigned frame) {
    if (g_frame_hook) g_frame_hook(g_vars.menu_picture, frame);
    presented_refresh();
    picture_hand_off();
}

// Where the menu can be shown: a desktop display the window can open on.
// VORNAX_HEADLESS says there is none, whatever the environment holds.
bool menu_window_possible() { return !switch_present("VORNAX_HEADLESS") && display_available(); }

// Without a window there is no menu to choose from: the game boots when its
// data is there, else the import runs once and its outcome is told on the
// play log (and in a box where one can be shown).
int front_end_without_window() {
    if (first_run_assets_present()) return 1;
    char status[kStatusLineBytes] = "";
    bool quit = false;
    FirstRunUi ui;
    ui.status_line = status;
    // No window loop runs here to receive a quit message, so the request is kept in a local flag
    // and becomes answer 0 below.
    ui.post_quit = [&quit] { quit = true; };
    if (first_run_extract(nullptr, ui)) return 1;
    if (quit) return 0;
    // The play log has standard error by now: a user at a terminal is shown the
    // same line as well, not only where the log lies.
    const std::string line = std::string("[coop-menu] ") + status + "\n";
    startup_error_line(line.c_str());
    if (display_available() && !switch_present("VORNAX_NO_DIALOG")) message_box_error(kWindowTitle, status);
    return -1;
}

// Draining the window's messages; true when the quit message was among them.
bool pump() { return message_pump(); }

void present(u32* picture) {
    (void)picture;
    // The argument is not needed, because g_presented already describes the menu picture that the
    // import was given to draw in.
    presented_refresh();
    picture_hand_off();
}

// The first run's progress screen: the menu page with the import's title.
void draw_progress(u32* picture, unsigned tick, const char* title) {
    static const char* const dots[4] = {"", ".", "..", "..."};
    char text[96];
    // The dots step every 15 ticks and start over after 60: tick 47 gives 47 / 15 = 3, so three
    // dots, and tick 60 gives none.
    std::snprintf(text, sizeof text, "%s%s", title, dots[(tick / 15) % 4]);
    menu_draw_frame(picture, tick, text);
}

// The import with the menu's window kept alive; the menu does not own the
// input while it runs.
bool require_game_files() {
    if (first_run_assets_present()) return true;
    g_vars.menu_active = false;
    FirstRunUi ui;
    ui.pump = pump;
    ui.draw_progress = draw_progress;
    ui.present = present;
    // A quit during the import is posted as a message, so the next pump in menu_loop finds it and
    // the front end answers 0.
    ui.post_quit = post_quit_message;
    // The import writes into the menu's own status line, so its outcome is on the page when the
    // menu is next drawn.
    ui.status_line = menu_state().status;
    bool ok = first_run_extract(g_vars.menu_picture, ui);
    g_vars.menu_active = true;
    return ok;
}

// Gives a JSON fragment, not an object: it starts with a comma and has no braces, as in
// ,"player_id":"p","palette":"x","character":2. It has to be placed after another field.
std::string member_text(const PlayerProfile& p, int character) {
    return ",\"player_id\":\"" + p.player_id + "\",\"palette\":\"" + palette_plan_entry(p, character) +
           "\",\"character\":" + std::to_string(character);
}

}  // namespace

bool frontend_lobby_request(int action) {
    MenuState& st = menu_state();
    if (action == 16 || action == 17) {
        if (!require_game_files()) return false;
        PlayerProfile& p = player_profile_get();
        // A typed name that is not valid leaves the profile's earlier name in place, and that
        // earlier name is then the one saved and sent.
        if (profile_name_valid(st.user_name)) p.user_name = st.user_name;
        if (!player_profile_save(p)) throw ProfileError("Could not save your player profile");
        // Room code and name travel as one text, such as ABC123|Player. The save slot is exported
        // just for a create (16); a join (17) sends an empty save.
        std::string text = std::string(st.room_code) + "|" + p.user_name;
        std::string save = action == 16 ? shared_save_export(menu_save_path().c_str(), st.save_slot) : std::string();
        // Menu actions 16, 17, 18 and 19 become lobby requests 1, 2, 3 and 4.
        return lobby_submit(action == 16 ? 1 : 2, text, save, member_text(p, st.character));
    }
    if (action == 18 || action == 19) return lobby_submit(action == 18 ? 3 : 4, "", "", "");
    return false;
}

// Step 8: the lobby's view into the menu; a session ready to boot makes the
// action 2 or 3.
int frontend_lobby_view_step(const LobbyView& view, int action) {
    MenuState& st = menu_state();
    // The view's room decides the page: a room pulls the menu to the lobby page from wherever it
    // is. Without a room the lobby page is left for the main one, but not while the lobby is busy.
    if (!view.room.empty()) {
        if (st.page != kPageLobby) menu_open_page(kPageLobby);
        std::snprintf(st.room_code, sizeof st.room_code, "%.6s", view.room.c_str());
        st.is_host = view.is_host;
        st.lobby_busy = view.busy;
        // Seven names at most are shown; with nine members the count is cut to 7, which also
        // bounds the copy loop below.
        st.member_count = static_cast<int>(std::min<std::size_t>(view.members.size(), 7));
        for (int i = 0; i < st.member_count; ++i)
            std::snprintf(st.member_names[i], sizeof st.member_names[i], "%s", view.members[i].c_str());
    } else if (st.page == kPageLobby && !view.busy) {
        menu_open_page(kPageMain);
    }
    // A message from the lobby wins over the standing hint, which is set again on each frame that
    // has no message.
    if (!view.message.empty() && (st.page == kPageHost || st.page == kPageJoin || st.page == kPageLobby)) {
        std::snprintf(st.status, sizeof st.status, "%.100s", view.message.c_str());
    } else if (st.page == kPageLobby) {
        menu_set_status(st.is_host ? "Share this room code. Start when everyone has joined."
                                   : "Choose your character before joining. Wait for the host.");
    }
    if (view.session.valid) {
        std::string why;
        // Once the session is held, its boot action replaces whatever the player chose this frame.
        // If holding it fails, the reason goes over the status set above and the player's action
        // goes on unchanged.
        if (frontend_hold_session(view.session, &why)) return view.is_host ? 2 : 3;
        std::snprintf(st.status, sizeof st.status, "%.100s", why.c_str());
    }
    return action;
}

namespace {

// What one run of the menu must give back: the render settings and alternate picture found at the
// start, and the music player it owns.
struct Session {
    double saved_aspect = 0;
    int saved_scale = 0;
    void* previous_picture = nullptr;
    MenuMusicPlayer music;
    bool audio_used = false;
};

// Also called after a partial start, so the decoder and the picture are each tested first. The
// sample hook is removed before the decoder is destroyed, so the mixer is not left with
// custom_song_mix while its song goes away.
void clean_up(Session& s) {
    backdrop_shutdown();
    snd_set_sample_hook(nullptr);
    if (s.music.decoder) {
        song_decoder_close(s.music.decoder);
        if (s.audio_used) {
            snd_player_stop(14);
            snd_player_stop(15);
            snd_chan_trace_reset();
            snd_pitch_dump_reset();
        }
        song_decoder_destroy(s.music.decoder);
        s.music.decoder = nullptr;
    }
    g_music = nullptr;
    if (g_vars.menu_picture) {
        void* current = picture_alternate_set(s.previous_picture);
        // If another picture was registered in the meantime, it is put back rather than replaced.
        // Either way the menu's pixels are freed after g_presented has been taken out of use.
        if (current != &g_presented) picture_alternate_set(current);
        g_presented = {};
        std::free(g_vars.menu_picture);
        g_vars.menu_picture = nullptr;
    }
    render_set_scale_and_aspect(s.saved_aspect, s.saved_scale);
}

// Step 9's own actions. Returns 1 to boot, 0 to quit, -2 to go on.
int run_action(int action, Session& s, unsigned& frame) {
    MenuState& st = menu_state();
    // menu_run_action gets the first try at each nonzero action; the switch sees what it did not
    // take. An exception from here is caught in menu_loop and shown as status text.
    if (action != 0 && menu_run_action(action)) return -2;
    switch (action) {
    case 5:
        // Choice -2 goes to -1, and -1 stays. From 0 up the choice cycles through 33 songs plus
        // the custom ones: with 2 custom songs, 34 becomes (34 + 1) % 35 = 0.
        if (st.music == -2)
            st.music = -1;
        else if (st.music >= 0)
            st.music = (st.music + 1) % (33 + st.custom_song_count);
        menu_music_play_choice(s.music, st);
        s.audio_used = true;
        return -2;
    case 6:
    case 7:
        // The selection is remembered before the custom lists change, since the choice is kept as
        // an index and an index can mean another file afterwards.
        custom_media_remember_selection(st);
        custom_media_add(action == 6, g_vars.menu_window, st);
        // -999 matches no choice this code sets, so the player's record of its last choice no
        // longer equals the current one after the lists changed.
        s.music.last_choice = -999;
        backdrop_update(-1);
        return -2;
    case 8:
        custom_media_remember_selection(st);
        custom_media_refresh(st);
        menu_set_status("Custom files refreshed.");
        s.music.last_choice = -999;
        backdrop_update(-1);
        return -2;
    case 1:
    case 2:
    case 3:
        // Without the game files the boot is dropped and the menu goes on. The files are checked
        // before session_env_reset, so a failed import leaves the session environment alone.
        if (!require_game_files()) return -2;
        session_env_reset(action);
        menu_draw_frame(g_vars.menu_picture, frame, "GETTING READY");
        hand_off(frame++);
        // The input that chose the start may still be down. Held keys are marked and the mouse
        // flags cleared so that it is not carried over into the game as a new press.
        host_keys_mark_held();
        g_vars.mouse_click_pending = false;
        g_vars.mouse_button_held = false;
        g_vars.menu_active = false;
        std::fprintf(stderr, "[coop-menu] start action %d, same process and window\n", action);
        return 1;
    case 4: menu_save_settings(); return -2;
    case 9: g_vars.menu_active = false; return 0;
    default: return -2;
    }
}

// Returns 1 to boot or 0 to quit, and loops until one of them is reached. Messages are drained
// first, so a quit already waiting ends the loop before another frame is drawn.
int menu_loop(Session& s) {
    unsigned frame = 0;
    u32 previous_word = 0;
    for (;;) {
        if (pump()) return 0;
        PadState pad{};
        bool have_pad = pad_get_state(&pad);
        u32 word = 0;
        // Without focus the word stays 0, so a pad used in another program does not move the menu.
        // The left stick is folded into the same direction bits as the buttons, beyond a dead zone
        // of 16000 each way.
        if (have_pad && input_window_has_focus()) {
            word = pad.buttons;
            if (pad.left_y > 16000) word |= 0x0001;
            if (pad.left_y < -16000) word |= 0x0002;
            if (pad.left_x < -16000) word |= 0x0004;
            if (pad.left_x > 16000) word |= 0x0008;
        }
        bool capturing = false;
        try {
            capturing = menu_input_capture_step(have_pad ? &pad : nullptr);
        } catch (const std::exception& e) {
            std::snprintf(menu_state().status, kMenuStatusBytes, "%.100s", e.what());
        }
        if (capturing) {
            menu_draw_frame(g_vars.menu_picture, frame, nullptr);
            hand_off(frame++);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The word is recorded during capture too; otherwise a button just captured for a
            // binding would count as a fresh press on the first normal frame.
            previous_word = word;
            continue;
        }
        // A press acts once, on the frame it appears: with 0x0001 held before and 0x0005 now,
        // fresh is 0x0004 and key 2 is sent.
        u32 fresh = word & ~previous_word;
        previous_word = word;
        static const u32 masks[6] = {0x0001, 0x0002, 0x0004, 0x0008, 0x1000, 0x2000};
        for (int k = 0; k < 6; ++k)
            if (fresh & masks[k]) frontend_loop_key(k, k == 4 ? 30 : k == 5 ? 123 : 0);
        if (g_vars.mouse_click_pending) {
            MenuCanvas c{};
            c.pixels = g_vars.menu_picture;
            c.width = picture_width;
            c.height = picture_height;
            c.stride = PICTURE_STRIDE;
            // The hit test gets the current picture size, so the item found matches the layout
            // being drawn. A click on an item selects it and then acts as the select key, with
            // sound 30.
            int hit = menu_hit_test(c, g_vars.mouse_x, g_vars.mouse_y);
            if (hit >= 0) {
                menu_state().item = hit;
                frontend_loop_key(kMenuSelect, 30);
            }
            g_vars.mouse_click_pending = false;
        }
        // Taken and cleared together, so an action runs for one frame and is not repeated by the
        // next.
        int action = g_vars.pending_action;
        g_vars.pending_action = 0;

        LobbyView view;
        // The lobby request has its own try block: when the profile cannot be saved, the error is
        // shown and the frame still takes its lobby snapshot.
        try {
            frontend_lobby_request(action);
        } catch (const std::exception& e) {
            std::snprintf(menu_state().status, kMenuStatusBytes, "%.100s", e.what());
        }
        view = lobby_snapshot();
        action = frontend_lobby_view_step(view, action);
        try {
            // -2 keeps the menu going, while 0 and 1 end the loop and become the front end's
            // answer.
            int result = run_action(action, s, frame);
            if (result >= 0) return result;
        } catch (const std::exception& e) {
            std::snprintf(menu_state().status, kMenuStatusBytes, "%.100s", e.what());
        }

        const MenuState& st = menu_state();
        // Backgrounds numbered 8 and up do not wait for the game data; the lower ones are updated
        // once the data is present.
        if (st.background >= 8 || first_run_assets_present()) backdrop_update(st.background);
        menu_audio_step(menu_state(), g_vars.pending_sound);
        s.audio_used = true;
        g_vars.pending_sound = -1;
        menu_draw_frame(g_vars.menu_picture, frame, nullptr);
        hand_off(frame++);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

}  // namespace

void menu_frame_hook_set(MenuFrameHook hook) { g_frame_hook = std::move(hook); }

MenuMusicPlayer* menu_music_player() { return g_music; }

// Each return is an answer to main. The order matters: the switches that skip the menu are read
// before render settings change or a window opens, so those paths have nothing to undo.
int rozu_menu_main() {
    const bool child = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    if (!child) {
        const char* folder = env_get("VORNAX_MODS");
        std::string error;
        // An unset or empty VORNAX_MODS means the folder "mods". A failure here is logged and
        // start-up goes on.
        if (!mods_init(folder && *folder ? folder : "mods", settings_movement_mod(), &error))
            std::fprintf(stderr, "[mods] %s\n", error.c_str());
    }
    if (!switch_present("VORNAX_MENU_TRANSITION_SELFTEST") || child)
        for (const char* name : kSkipList)
            if (switch_present(name)) return 1;

    if (!menu_window_possible()) return front_end_without_window();

    Session s;
    // Saved before the menu sets its own scale of 4 and aspect, because clean_up restores from
    // these two values. The max below keeps a picture height of 0 from dividing by zero.
    s.saved_scale = ppu_get_render_scale();
    s.saved_aspect = settings_aspect();
    render_set_scale_and_aspect(static_cast<double>(picture_width) / std::max(1, picture_height), 4);

    MenuState& st = menu_state();
    menu_load_settings();
    menu_load_mods();
    custom_media_refresh(st);
    save_slot_summary(menu_save_path().c_str(), st.slots);

    void* surface = nullptr;
    unsigned long error = 0;
    g_vars.menu_window = window_create(0, &surface, kWindowTitle, &error);
    if (!g_vars.menu_window) {
        // Nothing but the render settings needs undoing yet, so they are restored here without
        // clean_up.
        render_set_scale_and_aspect(s.saved_aspect, s.saved_scale);
        char line[128];
        std::snprintf(line, sizeof line, "[coop-menu] the menu's window did not open (error %lu)\n", error);
        startup_error_line(line);
        return -1;
    }
    g_vars.menu_present_handle = surface;
    g_vars.menu_picture = static_cast<u32*>(std::calloc(kPicturePixels, sizeof(u32)));
    if (!g_vars.menu_picture) {
        std::fprintf(stderr, "[coop-menu] could not allocate the menu screen\n");
        clean_up(s);
        return -1;
    }
    picture_hand_off_context(g_vars.menu_window, surface);
    presented_refresh();
    // The earlier alternate picture is kept for clean_up to put back.
    s.previous_picture = picture_alternate_set(&g_presented);
    g_vars.menu_active = true;

    // Mixing the process id into the tick count gives two copies started at the same moment
    // different seeds.
    s.music.seed = static_cast<u32>(SDL_GetTicks()) ^ static_cast<u32>(getpid());
    s.music.volume = 80;
    s.music.decoder = song_decoder_create();
    g_music = &s.music;
    snd_set_sample_hook(custom_song_mix);
    backdrop_update(-1);

    int result = 0;
    // A self-test takes the place of the loop: its result is returned to main after the same
    // teardown.
    if (menu_selftest_run(&result)) {
        clean_up(s);
        return result;
    }

    // The game data comes first: where it is missing, the import runs at once
    // and the menu opens on its outcome.
    if (!first_run_assets_present()) require_game_files();

    result = menu_loop(s);
    g_vars.menu_active = false;
    clean_up(s);
    return result;
}

