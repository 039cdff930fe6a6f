// The boot choice by environment: a scene run or the level path, the hand-over
// of a title or star-select run to the level path in the same process, and the
// automation that drives the title screen and file select for unattended boots.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/boot/cartridge_main.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "src/title/engine.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"

namespace {

// The state the title's top cursor now asks for (-1 none, and without an engine).
int title_top_request() {
    const title::TitleEngineRecord* e = title::title_engine();
    return e && e->top ? e->top->requested : -1;
}

// These three are set once and never cleared in this process. The budget flag keeps its notice to
// one line, since the loop can ask scene_run_file_pick again after each step.
bool g_handed_off = false;
bool g_file_pick_handled = false;
bool g_budget_line = false;
// Null until a routine is installed; without one scene_run_file_pick declines and the session goes
// on.
FrontDoorRelaunch g_front_door = nullptr;

// The title automation's state.
int g_boot_file = -2;  // -2 not read, -1 none, 0..2
// -1 means not read yet; afterwards it is 0 or 1.
int g_skip_menu = -1;
// The automation's one-shot steps: each flag is set as its step is taken, so that step is not
// repeated on later frames.
bool g_choice_made = false;
bool g_touch_supplied = false;
bool g_file_pressed = false;

long number_of(const char* name) { return switch_number(name); }

void entering_lines(int scene) {
    const LevelWords& w = game_level_words();
    const SaveRecordView save = save_record_view();
    if (scene == 4) {
        std::fprintf(stderr, "[starsel-entry] ENTERING THE LEVEL: level %d, entrance %d, save slot %d, character %d, act %d\n",
                     w.current_level, 0, *save.slot, *save.character, w.current_act);
        std::fputs("[starsel-entry]   the act came from dScStarSel_c::Behavior's own data_0209f1f0 = FB(this, 0x115) + 1. The port chose none of it.\n",
                   stderr);
    } else {
        std::fprintf(stderr, "[title-entry] ENTERING THE ADVENTURE: level %d, entrance %d, save slot %d, character %d\n",
                     w.current_level, 0, *save.slot, *save.character);
        std::fputs("[title-entry]   level and entrance are StartFile's own LoadLevelNoReturn(1, 0, 1, 0); slot is data_0209caa0[0x328] and character is data_0209caa0[0x41], both written by the ROM's own func_02013c84/StartFile. The port chose none of them.\n",
                   stderr);
    }
}

// The hand-over check after a title-entry run: 1 after the entering lines.
int hand_over() {
    // Checked before the prep below, which stops sounds and resets state and so must not run
    // unless the Stage was really requested.
    if (!title_entry_select() || scene_pending_id() != 3) return 0;
    const int scene = scene_index_from_env();
    const int level = title_entry_level_prep();
    if (level < 0) {
        if (scene == 4)
            std::fputs("[title-entry] REFUSED: scene 3 was requested but no level is pending (data_02092110 < 0). VORNAX_SCENE_SUBLEVEL did not stage one.\n",
                       stderr);
        else
            std::fputs("[title-entry] REFUSED: scene 3 was requested but no level is pending (data_02092110 < 0). StartFile did not run, or something consumed its request. Not entering the adventure; the run ends here rather than leaving a torn -down title ticking.\n",
                       stderr);
        return 0;
    }
    // Reached only after the prep accepted a level; a refusal above leaves the latch as it was.
    scene_latch_release("the title handed off and the adventure is booting on the level path");
    entering_lines(scene);
    g_handed_off = true;
    return 1;
}

}  // namespace

int default_title_boot() {
    // Any one of the four variables, even with the value 0, turns the default title boot off. The
    // answer is fixed at the first call.
    static const int v = !env_present("VORNAX_SCENE") && !env_present("VORNAX_LEVEL") &&
                         !env_present("VORNAX_VS_MAP") && !env_present("VORNAX_BOOT_CLASSIC");
    return v;
}

int scene_index_from_env() {
    static const int v = [] {
        // strtol gives 0 for text that is not a number, so such a value selects scene 0 rather
        // than none.
        if (const char* s = env_get("VORNAX_SCENE")) return static_cast<int>(std::strtol(s, nullptr, 10));
        return default_title_boot() ? 1 : -1;
    }();
    return v;
}

int title_entry_select() {
    static const int v = [] {
        // Scene 4 needs VORNAX_STARSEL_ENTRY set to a non-zero number. Scene 1 qualifies by itself
        // on a default boot and needs VORNAX_TITLE_ENTRY when it was chosen through VORNAX_SCENE.
        const int scene = scene_index_from_env();
        if (scene == 4 && number_of("VORNAX_STARSEL_ENTRY") != 0) return 1;
        if (scene == 1 && default_title_boot()) return 1;
        if (scene == 1 && number_of("VORNAX_TITLE_ENTRY") != 0) return 1;
        return 0;
    }();
    return v;
}

bool skip_intro_enabled() {
    static const bool v = switch_present("VORNAX_SKIP_INTRO");
    return v;
}

int title_entry_stop() {
    // A title-entry run stops once scene 3 is pending but not yet spawned, which leaves the
    // request for hand_over to take. Other runs stop only on a file pick.
    if (title_entry_select()) return scene_pending_id() == 3 && scene_spawned_latch() == 0;
    return scene_run_file_pick();
}

int title_loop_headless() {
    const long frames = scene_frame_budget();
    if (const int r = scene_boot(nullptr, 1)) return r;
    frame_crosscheck_begin("title loop (headless)");
    int a = 0;
    while (a < frames) {
        scene_step(a, 1);
        frame_crosscheck_tick();
        // Counted before the stop test, so the report gets the number of steps run: stopping after
        // the first step reports 1.
        ++a;
        if (title_entry_stop()) break;
    }
    frame_crosscheck_end();
    // The report comes before the hand-over because a successful hand-over resets the game state.
    // In that case its result is dropped and 0 is returned.
    const int result = scene_run_report(a);
    if (hand_over()) return 0;
    return result;
}

int title_entry_handoff() { return hand_over(); }
int title_entry_handed_off() { return g_handed_off ? 1 : 0; }

int title_entry_level_prep() {
    LevelWords& w = game_level_words();
    // Returns before anything is touched, so a refused hand-over has no side effects. hand_over
    // reads the negative result as a refusal.
    if (w.pending_level < 0) return -1;
    const int before = looping_sounds_live();
    // Stopped between two counts so the log can show whether any looping sound outlived the title.
    looping_sounds_stop_all();
    const int after = looping_sounds_live();
    if (before || after) std::fprintf(stderr, "  [title-entry] looping-sound reap: %d live -> %d\n", before, after);
    ReleaseSceneFileList();
    game_state_words_reset();
    level_state_reset();
    intro_gate_arm();
    sublevel_bookkeeping();
    level_current_record(w.current_level);
    // The guard looks at pending_level, but the result is current_level as it stands after the
    // resets and the bookkeeping above.
    return w.current_level;
}

int scene_run_file_pick() {
    // Once a pick is handled the answer stays 1, whatever the pending scene says after its latch
    // was released.
    if (g_file_pick_handled) return 1;
    const int scene = scene_index_from_env();
    // Applies only to a scene named through VORNAX_SCENE whose Stage request is still unspawned.
    // Scenes 1 and 4 are left out; title_entry_select is what covers those.
    if (scene_pending_id() != 3 || scene_spawned_latch() != 0 || !env_present("VORNAX_SCENE") || scene == 1 || scene == 4)
        return 0;
    const int slot = *save_record_view().slot;
    const int level = game_level_words().pending_level;
    // With a frame budget the run only notes the request and carries on to the end of its budget.
    if (env_present("VORNAX_SCENE_FRAMES")) {
        if (!g_budget_line) {
            g_budget_line = true;
            std::fprintf(stderr,
                         "[title-entry] scene %d session asked for the Stage (file slot %d, level %d): a session would start the front door carrying the slot; this run has a frame budget, so no successor\n",
                         scene, slot, level);
        }
        return 0;
    }
    if (!g_front_door) return 0;
    // Set first, since releasing the latch may change the pending state that the test above
    // depends on.
    g_file_pick_handled = true;
    scene_latch_release("a scene session picked a file; the front door carries it");
    bool set = false;
    // Outside slots 0 to 2, or without a pending level, the front door is still started but no
    // file is passed on.
    if (level >= 0 && slot >= 0 && slot <= 2) {
        const char digit[2] = {static_cast<char>('0' + slot), 0};
        // Must be in the environment before the routine below starts the game again;
        // boot_file_autopress is what reads it. Slot 2 is passed as the text "2".
        set = env_set("VORNAX_BOOT_FILE", digit);
    }
    if (g_front_door()) {
        std::fprintf(stderr,
                     "[title-entry] scene %d session picked file slot %d (level %d): started the game again at its front door%s, this process is quitting\n",
                     scene, slot, level, set ? " with VORNAX_BOOT_FILE set" : "");
    } else {
        // Takes the variable back after a failed start. The function still returns 1, so the
        // session ends either way.
        env_unset("VORNAX_BOOT_FILE");
        std::fprintf(stderr,
                     "[title-entry] scene %d session picked file slot %d: could not start the front door (win32 %lu); quitting anyway, which lands the player back in the launcher\n",
                     scene, slot, relaunch_last_error());
    }
    return 1;
}

void front_door_relaunch_install(FrontDoorRelaunch routine) { g_front_door = routine; }
FrontDoorRelaunch front_door_relaunch_routine() { return g_front_door; }

void title_elems_trace(int frame) {
    static const long at = switch_number("VORNAX_TITLE_ELEMS", -1);
    if (!env_present("VORNAX_TITLE_ELEMS") || frame != at) return;
    TitleView t{};
    if (!title_view(&t)) {
        std::fprintf(stderr, "[elems] f%d: no scene global\n", frame);
        return;
    }
    std::fprintf(stderr, "[elems] f%d: top-state %d, element-machine %d, choice %d\n", frame, t.top_state,
                 t.element_state, t.choice);
    for (int slot = 0; slot < 24; ++slot) {
        TitleElement e{};
        // Slots without an element are skipped, so the printed numbers can have gaps.
        if (!title_element(slot, &e)) continue;
        std::fprintf(stderr, "[elems]   slot %2d  id %3u  box x %4d..%-4d y %4d..%-4d  centre (%d,%d)\n", slot, e.id, e.x0,
                     e.x1, e.y0, e.y1, (e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2);
    }
}

void boot_file_autopress(int frame) {
    title_elems_trace(frame);
    if (g_boot_file == -2) {
        // Set before the value is parsed, so a rejected value counts as none and is not looked at
        // again on the next frame.
        g_boot_file = -1;
        if (const char* v = env_get("VORNAX_BOOT_FILE")) {
            // Exactly one character is accepted: "1" passes, while "01" and "3" are ignored.
            const bool ok = default_title_boot() && v[0] >= '0' && v[0] <= '2' && v[1] == 0;
            std::fprintf(stderr, "[boot-file] VORNAX_BOOT_FILE=%s: %s\n", v,
                         ok ? "the title presses that file's button once the file select is up"
                            : "ignored (not a default title boot, or not 0..2)");
            if (ok) g_boot_file = v[0] - '0';
            // Removed whether it was accepted or not, so the choice applies to this boot alone.
            env_unset("VORNAX_BOOT_FILE");
        }
    }
    if (g_skip_menu < 0) g_skip_menu = switch_present("VORNAX_SKIP_MENU") ? 1 : 0;
    const bool chosen = g_boot_file >= 0;
    if (!(g_skip_menu || chosen)) return;
    // With only the menu skip the work ends once the choice is made; with a chosen file it goes on
    // until that file is pressed.
    if (!(!g_choice_made || (chosen && !g_file_pressed))) return;
    if (scene_index_from_env() != 1) return;
    TitleView t{};
    if (!title_view(&t)) return;
    // The branches form one chain, so at most one step is taken per call and the next one is
    // judged on a fresh view. Each also waits until the title's own frame count is past 7.
    if (!g_choice_made && t.top_state == 11 && !g_touch_supplied && t.frame > 7) {
        g_touch_supplied = true;
        title_touch_supply(128, 96);
        std::fprintf(stderr,
                     "[skip-menu] f%d: the title screen is waiting for a touch (top-state 11, its own frame %d). Supplying one at (128,96) through the same poll a real stylus goes through; src/func_ov007_020b0a20.c's own gate decides whether to take it.\n",
                     frame, t.frame);
    } else if (!g_choice_made && t.top_state == 0 && t.request == -1 && t.verdict == 0 && t.word10 != 0 && t.frame > 7) {
        g_choice_made = true;
        title::func_ov007_020aec94(9);
        const int asked = title_top_request();
        std::fprintf(stderr,
                     "[skip-menu] f%d: chose %d through the ROM's own func_ov007_020aec94, which asked its own top-state machine for %d. The file select comes up on the chain's own transition; A, B and C are the player's. (router word %d, reported not gated on -- see title_router_word)\n",
                     frame, 9, asked, t.router);
    } else if (g_choice_made && chosen && t.top_state == 0 && t.request == -1 && t.element_state == 5 &&
               t.element_request == -1 && t.frame > 7) {
        // Needs the earlier choice and an idle file select: top-state 0, element state 5 and no
        // request outstanding in either machine.
        g_file_pressed = true;
        title::func_ov007_020b6134(u32(g_boot_file));
        const int asked = title_top_request();
        std::fprintf(stderr,
                     "[boot-file] f%d: the file select is up; pressed file %c through the ROM's own func_ov007_020b6134(%d) (top-state now asks for %d)\n",
                     frame, 'A' + g_boot_file, g_boot_file, asked);
    }
}
