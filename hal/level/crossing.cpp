// The level-to-scene crossing (the game destroyed the Stage for a non-level
// scene; its frames run until it hands a level back) and the star-select
// interlude inside a level change.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_crossing.h"
#include "hal/level/level_mount.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/process_list_pass.h"
#include "host/settings/env_switch.h"
#include "src/framework/framework.h"
#include "src/scenes/star_select.h"

namespace {

// True only while the Stage's teardown is being pumped; it is false again before the scene's own
// frames begin.
bool g_crossing_running = false;
// The last scene refused, so a request that stands for many frames is logged once. -1 equals no
// u16 scene number.
int g_last_unhosted = -1;

// One frame of the game without a level: the installed routine, else a full
// scene step, then the editor channel's turn (a scene's frames, the star
// select's among them, answer the editor as a level's do). Non-zero when the
// window was closed, or when the game's request for its title ended this
// session: as on the level loop, the title is not started in this process but
// at the front door of a fresh copy once the game's fade covers the picture,
// and this frame is the session's last.
int crossing_frame(int frame) {
    int closed = 0;
    if (auto routine = level_mount_registry().crossing_frame)
        closed = routine(frame);
    else
        scene_step(frame, 1);
    // Runs after the scene's step, so the editor is answered from the state this frame has just
    // produced.
    editor_channel_pump();
    if (quit_to_title(frame)) closed = 1;
    return closed;
}

// A budget switch; without it 1800 under the window self-test, else none (-1).
long frame_budget(const char* name) {
    // An explicit switch wins over the self-test's default. Callers treat a negative budget as no
    // limit, while 0 means not a single frame is run.
    if (switch_present(name)) return switch_number(name);
    if (switch_present("VORNAX_WINDOW_SELFTEST")) return 1800;
    return -1;
}

// One round of teardown work: a list pass between two tree passes. One round may not finish the
// job, so callers repeat it until their own condition holds or their limit is reached.
void pump_rounds() {
    k1_tree_pass();
    k1_list_pass();
    k1_tree_pass();
}

}  // namespace

// What the interlude's trace reads of the live star select: the stars shown,
// the open ones, the selection and the act it makes, and its input phase,
// cursor row and choice.
bool starsel_grid(StarselGrid* out) {
    if (!out) return false;
    const auto* s = static_cast<const dScStarSel_c*>(game_current_scene());
    // The cast above is unchecked, so the profile id has to match before a star select field is
    // read. On failure the caller's struct is left as it was.
    if (!s || s->profileId != kStarSelectScene) return false;
    *out = {};
    out->icons = s->starCount;
    out->mask = s->selectableMask;
    out->current = s->selected;
    // The selection counts from 0 and the act from 1, so selection 2 makes act 3.
    out->act = u32(s->selected) + 1;
    out->state[0] = s->inputPhase;
    out->state[1] = s->cursorRow;
    out->state[2] = s->choice;
    return true;
}

bool crossing_running() { return g_crossing_running; }
bool starsel_interlude_running() { return level_mount_registry().interlude_running != 0; }

int stage_marked_for_scene() {
    const u16 scene = scene_pending_id();
    // A pending level means an ordinary level change, which does not go through the crossing.
    if (game_level_words().pending_level >= 0) return 0;
    // Scene 3 is the one that boots a level and scene 4 the star select, which has its own
    // interlude below; these requests, like scene 1 and no scene, are not crossings.
    if (scene == 1 || scene == 3 || scene == 4 || scene == kNoScene) return 0;
    void* stage = stage_current();
    if (!stage || !stage_marked_for_destruction(stage)) return 0;
    // Tested last, so the refusal is logged only for a Stage that really is marked for
    // destruction.
    if (!scene_is_hosted(scene)) {
        if (g_last_unhosted != scene) {
            g_last_unhosted = scene;
            std::fprintf(stderr,
                         "[cross] the ROM marked the Stage for scene %u, which this build does not host: NOT crossing (the spawn would be declined and the session stranded); the Stage's teardown stops at the named slot-3 abort as before\n",
                         scene);
        }
        return 0;
    }
    return 1;
}

// Returns 1 when a scene hands back a level. Otherwise it does not return: a Stage that won't go
// away aborts the process, and a closed window or a spent budget exits it.
int level_to_scene_crossing() {
    LevelWords& w = game_level_words();
    void* stage = stage_current();
    std::fprintf(stderr,
                 "[cross] the ROM marked the Stage %p for destruction with scene %u pending and no level change (level %d, %d live actor(s)): crossing to the scene in this process\n",
                 stage, scene_pending_id(), w.current_level, level_live_actor_count());
    g_crossing_running = true;
    int rounds = 0;
    // The Stage is looked up again each round, because it goes away inside these passes. The limit
    // of 32 keeps a stuck teardown from hanging the session.
    while (stage_current() && rounds < 32) {
        pump_rounds();
        ++rounds;
    }
    g_crossing_running = false;
    // Running a new scene beside a Stage that still stands would mix two owners of the scene tree,
    // so the process stops here.
    if (stage_current()) {
        std::fprintf(stderr,
                     "FATAL: [cross] the Stage %p was not destroyed by its own teardown after %d rounds (frozen by the quarantine, or a cleanup that never finished); the level cannot be left for scene %u\n",
                     stage_current(), rounds, scene_pending_id());
        std::abort();
    }
    crossing_mark_set(true);
    const int live = level_live_actor_count();
    ProcessTree* tree = ProcessManager::SceneTree();
    std::fprintf(stderr,
                 "[cross] the Stage's own teardown ran in %d round(s): Stage destroyed, %d live actor(s) left, scene tree head %p, spawned latch %u, pending scene %u\n",
                 rounds, live, static_cast<void*>(tree->root.get()), scene_spawned_latch(), scene_pending_id());
    // The Stage can be gone while actors or a tree root remain; either one calls for the host's
    // teardown, so that the scene starts on an empty tree.
    if (live > 0 || tree->root) {
        level_teardown();
        std::fprintf(stderr, "[cross] the port's own teardown took the %d the ROM's cascade did not reach: %s, scene tree head %p\n",
                     live, "converged", static_cast<void*>(tree->root.get()));
    }
    const long budget = frame_budget("VORNAX_CROSSING_FRAMES");
    if (budget >= 0)
        std::fprintf(stderr,
                     "[cross] BACKSTOP ARMED: a scripted run gives the scene %d frames. That is a harness rule, not the game's: a session has no cap.\n",
                     int(budget));
    // These three hold the last logged values and serve the trace alone; the hand-back test reads
    // the live words.
    u16 last_scene = scene_pending_id();
    u8 last_latch = scene_spawned_latch();
    int last_level = w.pending_level;
    bool closed = false;
    int i = 0;
    // A negative budget makes the first test true on every pass, so the loop ends by a hand-back
    // or a closed window.
    for (; budget < 0 || i < budget; ++i) {
        closed = crossing_frame(i) != 0;
        crossing_screenshot(i);
        if (scene_pending_id() != last_scene || scene_spawned_latch() != last_latch || w.pending_level != last_level) {
            last_scene = scene_pending_id();
            last_latch = scene_spawned_latch();
            last_level = w.pending_level;
            std::fprintf(stderr, "[cross] f%d pending scene %u, spawned latch %u, level request %d\n", i, last_scene,
                         last_latch, last_level);
        }
        // All three must hold: scene 3 asked for, not yet spawned, and a level chosen. Scene 3
        // with a level of -1 keeps the loop running.
        if (scene_pending_id() == 3 && scene_spawned_latch() == 0 && w.pending_level >= 0) {
            std::fprintf(stderr,
                         "[cross] the scene handed the game back at crossing frame %d: level %d, entrance %u (the ROM's own StartFile / LoadLevelNoReturn); the level boots into a new Stage\n",
                         i, w.pending_level, w.pending_entrance);
            intro_gate_arm();
            return 1;
        }
        // Tested after the hand-back, so a frame that both hands over a level and closes the
        // window still returns 1.
        if (closed) break;
    }
    std::fprintf(stderr,
                 "[cross] %s at crossing frame %d (pending scene %u, latch %u, level request %d): no level to return to, so the session ends here\n",
                 closed ? "the window was closed" : "the scripted-run backstop fired", i, scene_pending_id(),
                 scene_spawned_latch(), w.pending_level);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}

// Call this inside a level change, before the new level boots. It lends the scene tree to the star
// select, runs it to its end and then puts the Stage back as root and current scene.
void starsel_interlude(u16 scene_at_start) {
    // Only a switch that is present with the value 0 turns the interlude off; an absent one leaves
    // it on.
    static const bool off = switch_present("VORNAX_STARSEL_PAINTING") && switch_number("VORNAX_STARSEL_PAINTING") == 0;
    if (off) return;
    // A reference, not a copy: the loop below sees the star select's request for scene 3 through
    // it.
    u16& pending = scene_pending_id();
    if (pending != 4 && scene_at_start != 4) return;
    // The request may have moved on since the level change began; it is set back to 4 so that the
    // star select is what spawns.
    if (pending != 4) pending = 4;
    LevelWords& w = game_level_words();
    const long budget = frame_budget("VORNAX_STARSEL_FRAMES");
    std::fprintf(stderr,
                 "[starsel] at the seam: pending scene %u, spawned latch %u, level request %d -- running the star select in this process %s\n",
                 pending, scene_spawned_latch(), w.pending_level,
                 budget >= 0 ? "with a scripted-run backstop" : "until it is done");
    if (budget >= 0)
        std::fprintf(stderr,
                     "[starsel] BACKSTOP ARMED: this run gives the star select %d frames and then boots the level anyway. That is a harness rule, not the game's: a session has no cap.\n",
                     int(budget));
    ProcessTree* tree = ProcessManager::SceneTree();
    auto* stage = static_cast<fBase_c*>(stage_current());
    // The root is released only if it is the Stage's own node; another root is left alone. The
    // Stage itself is not destroyed and is hung back in at the end.
    if (stage && tree->root.get() == &stage->treeNode) {
        std::fprintf(stderr, "[starsel] tree root released for the scene (was the Stage node %p)\n",
                     static_cast<void*>(&stage->treeNode));
        tree->root = nullptr;
    }
    level_mount_registry().interlude_running = 1;
    // A kill request left from earlier would look like the star select finishing, so it is cleared
    // before the first frame.
    scene_kill_clear();

    // The frame at which scene 3 was first asked for; -1 means not yet.
    int asked_at = -1;
    bool closed = false;
    u16 last_pad = starsel_pad_word();
    StarselGrid last_grid{};
    bool grid_seen = false;
    int i = 0;
    for (; budget < 0 || i < budget; ++i) {
        if (crossing_frame(i) != 0) {
            std::fprintf(stderr, "[starsel] the window was closed at frame %d; the interlude stops\n", i);
            closed = true;
            break;
        }
        if (i % 300 == 0)
            std::fprintf(stderr, "  [starsel] f%d pending %u latch %u act %d pad %04x/%04x\n", i, pending,
                         scene_spawned_latch(), w.pending_act, starsel_pad_word(), starsel_pad_pressed());
        StarselGrid grid{};
        // Logged on the first successful read and then when a value differs from the last one;
        // frames without a live star select are passed over.
        if (starsel_grid(&grid) && (!grid_seen || std::memcmp(&grid, &last_grid, sizeof grid) != 0)) {
            grid_seen = true;
            last_grid = grid;
            std::fprintf(stderr, "  [starsel] f%d grid icons %u mask %02x cur %u (act %u) state %02x/%02x/%02x\n", i,
                         grid.icons, grid.mask, grid.current, grid.act, grid.state[0], grid.state[1], grid.state[2]);
        }
        if (starsel_pad_word() != last_pad) {
            std::fprintf(stderr, "  [starsel] f%d PadData held %04x -> %04x\n", i, last_pad, starsel_pad_word());
            last_pad = starsel_pad_word();
        }
        if (asked_at < 0 && pending == 3) {
            asked_at = i;
            std::fprintf(stderr,
                         "[starsel] the star select asked for SCENE 3 at frame %d; the act it chose is data_0209f1f0 = %d (dScStarSel_c::Behavior's own FB(this,0x115) + 1; the port chose none of it)\n",
                         i, w.pending_act);
        }
        // Asking for scene 3 is not the end, as the fade still has to run. The loop goes on while
        // no kill is requested and the latch is set. Asked at frame 120 and killed at 150, it
        // stops at 150 and logs 30 frames.
        if (asked_at >= 0 && !(!scene_kill_requested() && scene_spawned_latch())) {
            std::fprintf(stderr,
                         "[starsel] the cartridge is finished with the star select at frame %d, %d frames after the ask: dScene_c::BeforeBehavior ran the installed fader's 0x1e-frame fade-out and marked the scene for destruction (shouldBeKilled latched %u, latch %u). The boot half runs now.\n",
                         i, i - asked_at, scene_kill_requested() ? 1u : 0u, scene_spawned_latch());
            break;
        }
    }
    // The breaks above leave i below the budget, so reaching it means that the loop ran out. With
    // no budget this is false.
    const bool ran_out = budget >= 0 && i >= budget;

    // Covers a closed window, a spent budget and a select that asked but was never marked for
    // destruction. If no scene is live, there is nothing to take down.
    if ((asked_at < 0 || !scene_kill_requested()) && scene_live()) {
        std::fprintf(stderr,
                     "[starsel] the star select is being TORN DOWN unfinished (asked at %d, pending %u, latch %u, shouldBeKilled %u, %s). The port marks it the way fBase_c::MarkForDestruction does and runs the frames the reap needs; the course must not boot under a live star select.\n",
                     asked_at, pending, scene_spawned_latch(), scene_kill_requested() ? 1u : 0u,
                     closed ? "the window was closed" : ran_out ? "the backstop fired" : "the select never asked");
        scene_kill_request();
        // A live scene raises this count as it is dispatched, so a frame that leaves it unchanged
        // shows that the scene is gone. From 500, readings of 501 and 501 end the loop on the
        // second frame.
        u32 last = scene_before_behavior_count();
        int f = 0;
        bool reaped = false;
        // At most 64 frames, and none at all if the window was already closed.
        for (; f < 64 && !closed; ++f) {
            // The frame numbers carry on from the main loop, so the routine doesn't see a number
            // twice.
            closed = crossing_frame(i + 1 + f) != 0;
            const u32 now = scene_before_behavior_count();
            if (now == last) {
                reaped = true;
                break;
            }
            last = now;
        }
        if (reaped)
            std::fprintf(stderr,
                         "[starsel] the star select was reaped out of the behaviour list %d frame(s) after the mark; the course boots with no scene over it\n",
                         f + 1);
        else
            std::fputs("[starsel] WARNING: the star select was still being dispatched 64 frames after the mark; the course boots with a scene the port could not reap\n",
                       stderr);
    }

    int rounds = 0;
    // Empties the tree of what the scene left behind before the Stage goes back in; 16 rounds at
    // most, so a root that stays cannot hang the level change.
    while (tree->root && rounds < 16) {
        pump_rounds();
        ++rounds;
    }
    std::fprintf(stderr, "[starsel] scene reap pump: %d round(s), tree root now %p, live actors %d\n", rounds,
                 static_cast<void*>(tree->root.get()), level_live_actor_count());
    level_mount_registry().interlude_running = 0;
    // Looked up again, because many frames have run since the pointer was first taken.
    stage = static_cast<fBase_c*>(stage_current());
    std::fprintf(stderr, "[starsel] tree root after the scene: %p; spawn parent %p -- restoring the Stage (%p / node %p)\n",
                 static_cast<void*>(tree->root.get()), game_current_scene(), static_cast<void*>(stage),
                 stage ? static_cast<void*>(&stage->treeNode) : nullptr);
    if (stage) {
        // Both the tree root and the current scene pointed at the star select's side during the
        // interlude, so both are set back to the Stage. Without a Stage they are left as they are.
        tree->root = &stage->treeNode;
        scene_current_set(stage);
    }
    if (ran_out)
        std::fprintf(stderr,
                     "[starsel] the star select did not finish inside %d frames (asked at %d, pending %u, latch %u, shouldBeKilled %u); the level boots with the act as it stands rather than hanging\n",
                     int(budget), asked_at, pending, scene_spawned_latch(), scene_kill_requested() ? 1u : 0u);
    // Done last, when the Stage is back in place, on every path that ran the interlude, whether
    // the select finished or was cut short.
    scene_latch_release("the star-select interlude is over");
}
