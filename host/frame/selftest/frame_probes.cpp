// The frame loop's probe switches: per-frame and per-event lines under their
// tags, the placements and warps of self-test runs, the forced player states
// and the character swaps. Each switch is read once; a probe whose switch is
// unset does nothing, and a probe that names a frame the run never reaches
// never fires. Self-test-only probes stay off in ordinary runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diag/probes/door_probe.h"
#include "hal/boot/cartridge_main.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_mount.h"
#include "hal/level/level_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/host_camera.h"
#include "host/frame/input/input_step_services.h"
#include "host/frame/selftest/probe_services.h"
#include "host/frame/selftest/selftest.h"
#include "host/frame/selftest/selftest_services.h"
#include "host/frame/selftest/text_layer_summary.h"
#include "hal/sdat/snd_player.h"
#include "host/settings/env_switch.h"
#include "src/sound/sound_entries.h"
#include "host/startup/startup_state.h"
#include "platform/atomic_file.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/capture/bitmap_writer.h"
#include "host/frame/world/world_render.h"
#include "qvo/backup/backup_services.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_model_probes.h"
#include "src/save/save_data_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"

namespace {

// The Player's own state change into a probe's state (none when the player has
// no such state record).
void enter_state(void* player, void* state) {
    // The casts are unchecked, so `player` must really point at a Player and `state` at a
    // PlayerState. A null on either side leaves the player in its present state without a message.
    if (player && state) static_cast<Player*>(player)->ChangeState(static_cast<PlayerState*>(state));
}

// Positions, speeds and scales are fixed point with 12 fraction bits, so a raw 6144 prints as 1.5.
// kWorld below is the same factor for the way back, from whole world units to raw values.
constexpr double kUnit = 4096.0;
double units(s32 fx) { return fx / kUnit; }
constexpr s32 kWorld = 4096;

bool selftest(const FramePass& p) { return p.state.selftest_frames != 0; }
// The frame number is taken as a signed int so that differences such as f - 30 can go below zero
// and so that it matches the %d of the trace lines.
int frame_of(const FramePass& p) { return int(p.state.frame); }

// A list of numbers separated by commas (an empty entry is kept as "not given").
struct NumberList {
    // The two vectors grow together, so an index valid in one is valid in the other. An entry that
    // is not given holds 0 in `values`; where 0 would be a meaningful number, `given` has to be
    // asked first.
    std::vector<long> values;
    std::vector<bool> given;
};
// "5,,7" becomes the values 5, 0, 7 with given true, false, true, so later entries keep their
// places. A null text gives no entries at all, while an empty text gives one entry that is not
// given.
NumberList number_list(const char* text) {
    NumberList l;
    if (!text) return l;
    const char* at = text;
    for (;;) {
        const char* end = std::strchr(at, ',');
        const std::string item(at, end ? std::size_t(end - at) : std::strlen(at));
        char* stop = nullptr;
        const long v = std::strtol(item.c_str(), &stop, 10);
        // strtol has to stop at the terminator, so "12x" counts as not given rather than as 12.
        const bool ok = !item.empty() && stop && *stop == '\0';
        l.values.push_back(ok ? v : 0);
        l.given.push_back(ok);
        if (!end) break;
        at = end + 1;
    }
    return l;
}

// The member initialisers do the reading when sw() builds its one object. The text members keep
// the pointers env_get returned and are read again on later frames, so that text has to outlive
// the run.
struct ProbeSwitches {
    bool dump_clsn = switch_present("VORNAX_DUMP_CLSN");
    bool trace_surf = switch_present("VORNAX_TRACE_SURF");
    bool trace_water = switch_present("VORNAX_TRACE_WATER");
    NumberList tree_drop = number_list(env_get("VORNAX_TREE_DROP"));
    bool loop_probe = switch_present("VORNAX_LOOP_PROBE");
    long level_cycle = switch_number("VORNAX_LEVEL_CYCLE");
    NumberList level_select = number_list(env_get("VORNAX_LEVEL_SELECT"));
    NumberList warp_seq = number_list(env_get("VORNAX_WARP_SEQ"));
    // The switches with a separate `_set` flag are those where 0 is a usable value, such as row 0
    // here or door 0 and star 0 below. The number alone could not tell that from an unset switch.
    bool menu_warp_set = switch_present("VORNAX_MENU_WARP_TEST");
    long menu_warp = switch_number("VORNAX_MENU_WARP_TEST");
    long oob = switch_number("VORNAX_SELFTEST_OOB");
    bool void_drop_set = switch_present("VORNAX_VOID_DROP");
    long void_drop = switch_number("VORNAX_VOID_DROP");
    bool star_probe = switch_present("VORNAX_STAR_PROBE");
    bool star_drop_set = switch_present("VORNAX_STAR_DROP");
    long star_drop = switch_number("VORNAX_STAR_DROP");
    bool coin_watch = switch_present("VORNAX_COIN_WATCH");
    bool hud_watch = switch_present("VORNAX_HUD_WATCH");
    NumberList coin_poke = number_list(env_get("VORNAX_COIN_POKE"));
    bool exit_watch = switch_present("VORNAX_EXIT_WATCH");
    bool exit_enter_set = switch_present("VORNAX_EXIT_ENTER");
    NumberList exit_enter = number_list(env_get("VORNAX_EXIT_ENTER"));
    bool exit_probe = switch_present("VORNAX_EXIT_PROBE");
    bool door_drop_set = switch_present("VORNAX_DOOR_DROP");
    long door_drop = switch_number("VORNAX_DOOR_DROP");
    bool door_probe = switch_present("VORNAX_DOOR_PROBE");
    bool snd_probe_set = switch_present("VORNAX_SND_PROBE");
    long snd_probe = switch_number("VORNAX_SND_PROBE");
    const char* course_probe = env_get("VORNAX_COURSE_PROBE");
    // 0 stands for off, so a switch that is present is raised to at least 1. A value of 2 or more
    // passes through unchanged and also turns on the fixture in pause_watch.
    long pause_watch = switch_present("VORNAX_PAUSE_WATCH") ? std::max(1L, switch_number("VORNAX_PAUSE_WATCH")) : 0;
    bool cam_watch = switch_present("VORNAX_CAM_WATCH");
    bool trace_cam = switch_present("VORNAX_TRACE_CAM");
    bool fade_watch = switch_present("VORNAX_FADE_WATCH");
    bool jump_probe = switch_present("VORNAX_JUMP_PROBE");
    bool bone_probe = switch_present("VORNAX_BONE_PROBE");
    // Either bound alone turns the dump on. With no end given, the end is 1 << 30, so a start of
    // 200 alone dumps from frame 200 for as long as the run lasts.
    bool dump_range = switch_present("VORNAX_DUMP_FROM") || switch_present("VORNAX_DUMP_TO");
    long dump_from = switch_number("VORNAX_DUMP_FROM");
    long dump_to = switch_present("VORNAX_DUMP_TO") ? switch_number("VORNAX_DUMP_TO") : 1L << 30;
    bool lc_watch = switch_present("VORNAX_LC_WATCH");
    bool subbg_dump = switch_present("VORNAX_SUBBG_DUMP");
    long decel = switch_number("VORNAX_DECEL_PROBE");
    const char* force_state = env_get("VORNAX_FORCE_STATE");
    // -1 marks "no character forced"; forced_state tests for 0 or more before it uses the number.
    long force_char = switch_present("VORNAX_FORCE_CHAR") ? switch_number("VORNAX_FORCE_CHAR") : -1;
    bool lh_letgo = switch_present("VORNAX_LH_LETGO");
    const char* swap = env_get("VORNAX_SELFTEST_SWAP");
    const char* swapmove = env_get("VORNAX_SELFTEST_SWAPMOVE");
};
const ProbeSwitches& sw() {
    // Built on the first call and constant afterwards, so probes may hold references and text
    // pointers from it across frames.
    static const ProbeSwitches s;
    return s;
}

// The level change the game has asked for: whether one is pending, and the
// game's pending level, entrance, act and reason.
struct LevelExitState {
    // Five ints lie side by side without padding, which is what lets exit_probes compare two of
    // these with memcmp. A member of another size could bring in padding bytes and with them false
    // changes.
    int pending;
    int level, entrance, act, reason;
};
LevelExitState level_exit_state() {
    const LevelWords& w = game_level_words();
    return {level_change_pending(), w.pending_level, w.pending_entrance, w.pending_act, w.pending_reason};
}

// Coordinates are raw fixed-point values, not world units. Both speeds are zeroed as well, so the
// player does not carry its old motion away from the new spot.
void player_place(void* player, s32 x, s32 y, s32 z) {
    player_position_set(player, x, y, z);
    player_speeds_set(player, 0, 0);
}

// ---- Character swaps ----

// The two lines name the frame themselves when `with_frame` is false.
void swap_to(FramePass& p, int index, const char* announce, const char* verdict_label, bool with_frame) {
    StartupState& s = p.state;
    const int f = frame_of(p);
    // Only the low two bits count, so 5 selects character 1.
    const int character = index & 3;
    // The caller's two format strings must fit `with_frame`: with it true, both take the frame as
    // their first %d; with it false, neither does. A mismatch would shift the arguments under the
    // wrong conversions.
    if (with_frame)
        std::fprintf(stderr, announce, f, character);
    else
        std::fprintf(stderr, announce, character);
    // The swap goes to the game first, then the host's own note of the local character follows, so
    // the two agree. The verdict is read back from the game rather than from that note, which is
    // what makes PASS mean something.
    player_swap_character(s.player, character);
    s.local_character = character;
    const int now = game_player_character(s.player) & 3;
    const char* verdict = now == character ? "PASS" : "FAIL";
    if (with_frame)
        std::fprintf(stderr, verdict_label, f, verdict, now, character);
    else
        std::fprintf(stderr, verdict_label, verdict, now, character);
}

void swap_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    if (!p.state.player) return;
    // Swaps start at frame 30 and come 20 frames apart, so frame 70 takes entry (70 - 30) / 20 =
    // 2, the third. Entries that are not given leave their slot idle: "1,,2" swaps at frames 30
    // and 70 and does nothing at 50.
    if (w.swap && f >= 30 && (f - 30) % 20 == 0) {
        const NumberList list = number_list(w.swap);
        const std::size_t k = std::size_t((f - 30) / 20);
        if (k < list.values.size() && list.given[k])
            swap_to(p, int(list.values[k]), "[chr] f%d selftest swap -> %d\n", "[chr] f%d swap %s: param1=%d want=%d\n", true);
    }
    // The test for an empty text matters because atoi would turn it into 0 and swap to character
    // 0. The formats carry the frame as fixed text, hence `with_frame` false.
    if (w.swapmove && *w.swapmove && f == 210)
        swap_to(p, std::atoi(w.swapmove), "[chr] f210 mid-run swap -> %d\n", "[chr] f210 swapmove %s: param1=%d want=%d\n", false);
}

// ---- Forced states ----

void forced_state(FramePass& p) {
    // The named states are mostly entered at frame 10 and then observed or released at fixed later
    // frames. The comparisons form one chain, so the last branch is reached by unknown names
    // alone, and it reports them just once, at frame 0.
    const char* name = sw().force_state;
    void* player = p.state.player;
    if (!name || !player) return;
    const int f = frame_of(p);
    const std::string st(name);
    if (st == "squish") {
        if (f == 10) enter_state(player, player_probe_state(ProbeState::Bounce));
        u32 step = 0;
        s32 scale = 0;
        // From frame 10 on, a line is printed for as long as player_bounce_view finds something to
        // show; when it returns false the frame passes silently.
        if (f >= 10 && player_bounce_view(player, &step, &scale))
            std::fprintf(stderr, "[squish] f%d step=%u scaleY=%.3f\n", f, step, units(scale));
    } else if (st == "walljump") {
        if (f == 0) {
            // The forced character wins over the one the player already has. The swap comes before
            // the dump so that the rows are dumped with the player already changed to that
            // character, ten frames ahead of the wall jump.
            const int character = sw().force_char >= 0 ? int(sw().force_char & 3) : game_player_character(player) & 3;
            if (sw().force_char >= 0) {
                player_swap_character(player, character);
                p.state.local_character = character;
            }
            player_character_rows_dump(player, character);
        }
        if (f == 10) enter_state(player, player_probe_state(ProbeState::WallJump));
    } else if (st == "climb") {
        // The player is seated at a tree before the climb state is entered, so the state starts
        // with the tree already chosen. Finding none is logged, and the state is entered all the
        // same.
        if (f == 10) {
            if (!player_seat_nearest_tree(player))
                std::fprintf(stderr, "[climb] f%d no tree cylinder near the player\n", f);
            enter_state(player, player_probe_state(ProbeState::Climb));
        }
    } else if (st == "ledgehang") {
        if (f == 10) enter_state(player, player_probe_state(ProbeState::LedgeHang));
        if (sw().lh_letgo && f == 30) static_cast<Player*>(player)->LetGoOfLedge();
        // Getting here is the result: a crash in the earlier frames would have ended the process
        // before this line. The run then stops with code 0 and does not wait for its frame limit.
        if (f == 56) {
            std::fprintf(stderr, "[lh] 45 frames of hang survived, no fault\n");
            std::fflush(stdout);
            std::fflush(stderr);
            std::exit(0);
        }
    } else if (st == "swing") {
        if (f == 10) enter_state(player, player_probe_state(ProbeState::Swing));
        // The release comes 30 frames after the swing starts, and the outcome is read at frame
        // 151, which leaves 111 frames for the pin to clear. The run ends there with code 0.
        if (f == 40) player_versus_release_set(player);
        if (f == 151) {
            u32 step = 0;
            bool pinned = false;
            s32 speed = 0;
            player_swing_view(player, &step, &pinned, &speed);
            std::fprintf(stderr, "[swing] final: step=%u pin=%s aspd=%d\n", step,
                         pinned ? "STUCK SET (victim still pinned)" : "cleared (victim released)", speed);
            std::fflush(stdout);
            std::fflush(stderr);
            std::exit(0);
        }
    } else if (f == 0) {
        std::fprintf(stderr, "[force] unknown VORNAX_FORCE_STATE '%s'\n", name);
    }
}

// ---- Placements, warps and the level select ----

void dump_collision(void* player, int f) {
    // Slots and wall words are printed as raw hex, while radius, height and speeds go through
    // units(). Without a collision record the function says so and prints none of them.
    PlayerCollisionView v{};
    if (!player_collision_view(player, &v)) {
        std::fprintf(stderr, "[dump] f%d no collision record\n", f);
        return;
    }
    std::fprintf(stderr, "[dump] f%d slots %08x %08x %08x %08x\n", f, v.slots[0], v.slots[1], v.slots[2], v.slots[3]);
    std::fprintf(stderr, "[dump] f%d cylinder r=%.2f h=%.2f speed=(%.2f,%.2f,%.2f)\n", f, units(v.radius), units(v.height),
                 units(v.speed[0]), units(v.speed[1]), units(v.speed[2]));
    std::fprintf(stderr, "[dump] f%d wall %08x %08x %08x %08x\n", f, v.wall[0], v.wall[1], v.wall[2], v.wall[3]);
}

// `views` is one of the level's list functions for doors, exits or stars: it fills the array up to
// the size passed and returns the count. The loop runs to that count, so it must not exceed 64.
void list_marks(const char* tag, const char* kind, int (*views)(LevelMarkView*, int)) {
    LevelMarkView marks[64];
    const int n = views(marks, 64);
    std::fprintf(stderr, "[%s] %d %s(s) in the level\n", tag, n, kind);
    for (int i = 0; i < n; ++i)
        std::fprintf(stderr, "[%s]   #%d id=%u param=%d at (%.1f,%.1f,%.1f)\n", tag, marks[i].index, marks[i].id,
                     marks[i].param, units(marks[i].pos[0]), units(marks[i].pos[1]), units(marks[i].pos[2]));
}

// `index` is the position in the list as fetched now, not the mark's own index field. The list is
// fetched again on each call, so a caller that asks every frame sees current positions. When the
// result is false, `out` is left untouched.
bool mark_at(int (*views)(LevelMarkView*, int), long index, LevelMarkView* out) {
    LevelMarkView marks[64];
    const int n = views(marks, 64);
    if (index < 0 || index >= n) return false;
    *out = marks[index];
    return true;
}

void level_cycle(FramePass& p) {
    const ProbeSwitches& w = sw();
    if (w.level_cycle <= 0) return;
    const int f = frame_of(p);
    // Frame 0 is excluded because it divides evenly by any interval and would warp at once. With
    // an interval of 300 the warps fall on frames 300, 600, 900 and so on.
    if (f == 0 || f % w.level_cycle != 0) return;
    static int taken = 0;
    const int rows = debug_row_count();
    // An explicit list of rows, or every row in turn.
    const int count = w.level_select.values.empty() ? rows : int(w.level_select.values.size());
    // Leaves before the modulo below, which would divide by zero if there were no rows.
    if (count <= 0) return;
    // `taken` counts warps already tried, refused ones included, and wraps round: with the list
    // "3,7" the third warp has taken = 2, and 2 % 2 = 0 gives row 3 again.
    const int row = w.level_select.values.empty() ? taken % rows : int(w.level_select.values[std::size_t(taken % count)]);
    // Printed before the warp, so the free heap and the actor count describe the level being left.
    // Comparing these lines between rounds of the same rows shows whether memory returns to its
    // former level.
    std::fprintf(stderr, "[cycle] %d of %d at frame %d: heap free %u, actors %d\n", taken + 1, count, f, game_heap_free(),
                 level_live_actor_count());
    ++taken;
    if (!debug_row_warp(row)) std::fprintf(stderr, "[cycle] row %d could not be taken\n", row);
}

// A warp to a level: through its row of the debug level select when it has
// one (the row's own entrance and fade), else the game's level load at
// entrance 0.
bool level_warp(int level) {
    // The range check also keeps the narrowing to s8 in the direct load from changing the number.
    if (level < 0 || level > 51) return false;
    for (int row = 0; row < debug_row_count(); ++row) {
        int l = -1, entrance = 0;
        // The first row that names the level wins, with that row's entrance. If its warp is
        // refused the answer is false; the direct load is reserved for levels that no row names.
        if (debug_row(row, &l, &entrance) && l == level) return debug_row_warp(row) != 0;
    }
    LoadLevelNoReturn(s8(level), 0, 1, 0);
    return true;
}

void warp_sequence(FramePass& p) {
    // Pairs of frame and level ("frame,level,frame,level,...").
    const NumberList& l = sw().warp_seq;
    const int f = frame_of(p);
    // "100,6,400,12" warps to level 6 at frame 100 and to level 12 at frame 400. The bound i + 1
    // leaves out a last frame without a level, and pairs with a missing half are skipped without
    // disturbing the rest.
    for (std::size_t i = 0; i + 1 < l.values.size(); i += 2) {
        if (!l.given[i] || !l.given[i + 1] || l.values[i] != f) continue;
        const int level = int(l.values[i + 1]);
        const bool ok = level_warp(level);
        std::fprintf(stderr, "[warpseq] f%d warp to level %d: %s\n", f, level, ok ? "started" : "REFUSED");
    }
}

void menu_warp(FramePass& p) {
    const ProbeSwitches& w = sw();
    if (!w.menu_warp_set || frame_of(p) != 30) return;
    int level = -1, entrance = 0;
    const int row = int(w.menu_warp);
    // The range is tested before debug_row is asked, and debug_row can still refuse a row inside
    // it. Both cases end in the same message, and the menu stays as it was.
    if (row < 0 || row >= debug_row_count() || !debug_row(row, &level, &entrance)) {
        std::fprintf(stderr, "[mwtest] row %d is not a level row of the level select (%d rows)\n", row, debug_row_count());
        return;
    }
    const char* name = level_name(level);
    std::fprintf(stderr, "[mwtest] f%d row %d: level %d entrance %d %s\n", frame_of(p), row, level, entrance,
                 name ? name : "(unnamed)");
    // As the menu takes a row: the menu closes for the level's hand-off, then
    // the row's warp runs.
    p.state.menu_open = false;
    std::fprintf(stderr, "[menu] closed for the level handoff\n");
    if (!debug_row_warp(row)) std::fprintf(stderr, "[mwtest] the row could not be taken\n");
}

void oob_probe(FramePass& p) {
    static bool done = false;
    const long at = sw().oob;
    // A value of 0 or less means off, so the probe cannot be set for frame 0. The frame must match
    // exactly: with no player in that frame, nothing happens and `done` stays false.
    if (done || at <= 0 || frame_of(p) != at || !p.state.player) return;
    done = true;
    void* state = player_probe_state(ProbeState::DeadPit);
    std::fprintf(stderr, "[oob] f%d ChangeState -> ST_DEAD_PIT (%p), step 1: the ROM's HitDeathPlane path\n", frame_of(p), state);
    // The state is entered before the death-plane call, so that call finds the player already in
    // it. The exit words are read straight afterwards in the same frame, so the line shows what
    // the game has requested by then.
    enter_state(p.state.player, state);
    player_hit_death_plane(p.state.player);
    const LevelExitState e = level_exit_state();
    std::fprintf(stderr, "[oob] after HitDeathPlane: next sublevel %d entrance %d reason %d\n", e.level, e.entrance, e.reason);
}

// The door probe's hold: the player is kept on its mark until the game moves
// it on, for at most 240 frames.
struct DoorHold {
    // `holding` here and the flag given to door_probe_hold_set must change together; the start and
    // both ends of a hold set the pair.
    bool holding = false;
    int frames = 0;
    s32 mark[3] = {};
};
DoorHold g_door;

void door_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    if (w.door_probe && f == 1) list_marks("door", "door", level_door_views);
    if (w.door_probe) door_probe_print(f, static_cast<const Player*>(p.state.player));
    if (!w.door_drop_set || !p.state.player) return;
    // The hold can start at frame 5 alone. If the player or the requested door is missing then,
    // the probe places nobody for the rest of the run.
    if (f == 5 && !g_door.holding && g_door.frames == 0) {
        LevelMarkView d{};
        if (!mark_at(level_door_views, w.door_drop, &d)) {
            std::fprintf(stderr, "[door] f%d no door #%ld in the level\n", f, w.door_drop);
            return;
        }
        // The position is copied once, so the hold stays on this spot even if the door's mark
        // moves later. star_probes differs here, as it looks its mark up again every frame.
        std::memcpy(g_door.mark, d.pos, sizeof g_door.mark);
        g_door.holding = true;
        door_probe_hold_set(true);
        std::fprintf(stderr, "[door] f%d placed on door #%d at (%.1f,%.1f,%.1f)\n", f, d.index, units(d.pos[0]),
                     units(d.pos[1]), units(d.pos[2]));
    }
    if (!g_door.holding) return;
    // Tested before the placement below: once a level change is pending the door has done its
    // work, and putting the player back on the mark would interfere with the exit.
    if (level_exit_state().pending) {
        std::fprintf(stderr, "[door] f%d the door took the player after %d frame(s) on the mark\n", f, g_door.frames);
        g_door.holding = false;
        door_probe_hold_set(false);
        return;
    }
    // The count rises before the placement, so with a player present throughout, frames 5 to 244
    // make the 240 placements and frame 245 gives up.
    if (++g_door.frames > 240) {
        std::fprintf(stderr, "[door] f%d gave up after 240 frames on the mark\n", f);
        g_door.holding = false;
        door_probe_hold_set(false);
        return;
    }
    // Repeated each frame of the hold, speeds zeroed too, so that gravity or input cannot carry
    // the player off the mark while the door reacts.
    player_place(p.state.player, g_door.mark[0], g_door.mark[1], g_door.mark[2]);
}

void exit_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    if (w.exit_probe && f == 1) list_marks("exit", "exit", level_exit_views);
    // "index" or "index,frame": placement at that exit at the frame (default 5).
    if (w.exit_enter_set && p.state.player && !w.exit_enter.values.empty()) {
        const long index = w.exit_enter.values[0];
        // "3" places the player at exit 3 on frame 5 and "3,40" does so on frame 40. "3," falls
        // back to frame 5, since its second entry is there but not given.
        const long at = w.exit_enter.values.size() > 1 && w.exit_enter.given[1] ? w.exit_enter.values[1] : 5;
        if (f == at) {
            LevelMarkView x{};
            if (mark_at(level_exit_views, index, &x)) {
                player_place(p.state.player, x.pos[0], x.pos[1], x.pos[2]);
                std::fprintf(stderr, "[exit] f%d placed at exit #%d (to level %u entrance %d)\n", f, x.index, x.id, x.param);
            } else {
                std::fprintf(stderr, "[exit] f%d no exit #%ld in the level\n", f, index);
            }
        }
    }
    if (w.exit_watch) {
        const LevelExitState e = level_exit_state();
        static LevelExitState last{};
        static bool seen = false;
        // `seen` forces the first line even when the state is all zero and so equals the fresh
        // `last`. After that a line appears only when one of the five numbers changes.
        if (!seen || std::memcmp(&e, &last, sizeof e) != 0) {
            std::fprintf(stderr, "[exitwatch] f%d pending=%d level=%d entrance=%d act=%d reason=%d\n", f, e.pending, e.level,
                         e.entrance, e.act, e.reason);
            last = e;
            seen = true;
        }
    }
}

void star_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    if (w.star_probe && f == 1) list_marks("star", "power star", level_star_views);
    // The first four frames are left alone, then the player is put on the star in every later
    // frame that has a player, without a limit. This hold also works outside self-test runs.
    if (!w.star_drop_set || !p.state.player || f < 5) return;
    LevelMarkView s{};
    // The star is looked up again each frame, so the hold follows one that moves. When the list no
    // longer reaches that index the hold lapses quietly; the message is kept to frame 5 to avoid
    // repeating it.
    if (!mark_at(level_star_views, w.star_drop, &s)) {
        if (f == 5) std::fprintf(stderr, "[star] f%d no star #%ld in the level\n", f, w.star_drop);
        return;
    }
    if (f == 5)
        std::fprintf(stderr, "[star] f%d holding the player on star #%d (%u)\n", f, s.index, s.id);
    player_place(p.state.player, s.pos[0], s.pos[1], s.pos[2]);
}

void coin_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    // "frame,count[,player]": coins given through the game's writer.
    const NumberList& poke = w.coin_poke;
    // "120,5,1" gives five coins to player 1 at frame 120; without the third number player 0 gets
    // them. player_coins_give does the remaining checks and gives nothing for a count of 0 or
    // less, a slot outside 0 to 15, or a slot without a player.
    if (poke.values.size() >= 2 && poke.given[0] && poke.values[0] == f) {
        const int who = poke.values.size() > 2 && poke.given[2] ? int(poke.values[2]) : 0;
        player_coins_give(who, int(poke.values[1]));
        std::fprintf(stderr, "[coinpoke] f%d gave player %d %ld coin(s)\n", f, who, poke.values[1]);
    }
    if (w.hud_watch) hud_watch_step(f);
    if (!w.coin_watch) return;
    // -1 marks a slot not yet reported, so its first count is printed even when it is 0; the line
    // then shows the earlier count as 0.
    static s32 last[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Clamped to 1..16: slot 0 is watched even when the game reports no players, and the index
    // never leaves the 16 entries of `last`.
    const int players = std::min(16, std::max(1, int(game_player_count())));
    for (int i = 0; i < players; ++i) {
        const s32* c = player_coin_count(i);
        if (!c || *c == last[i]) continue;
        std::fprintf(stderr, "[coinwatch] f%d player %d coins %d -> %d\n", f, i, last[i] < 0 ? 0 : last[i], *c);
        last[i] = *c;
    }
}

// The looping-sound table: how many sounds it keeps alive, and the first one's
// id, handle and whether its handle still has a player.
void loop_probe(int f) {
    const LoopingSoundTable* t = looping_sound_table();
    const LoopingSoundEntry* first = nullptr;
    int live = 0;
    // The test of `t` sits in the loop condition, so a null table falls through to the "no looping
    // sound" line. An entry whose owner is 0 is free; otherwise the owner is what the line prints
    // as the sound's id.
    for (int i = 0; t && i < 64; ++i) {
        if (t->entries[i].owner == 0) continue;
        ++live;
        if (!first) first = &t->entries[i];
    }
    if (!first) {
        std::fprintf(stderr, "[loop-probe] f%d no looping sound\n", f);
        return;
    }
    std::fprintf(stderr, "[loop-probe] f%d %d looping sound(s); first id=%u handle player=%p %s, refreshed=%u\n", f, live,
                 first->owner, static_cast<void*>(first->handle.player.get()), first->handle.player.get() ? "live" : "ended",
                 first->refreshed);
}

}  // namespace

// Step 5 of the pass: the probes of the first frame and of every frame. The
// collision dump, the drops, the looping-sound probe, the level cycle, the
// warps, the swaps and the forced states belong to self-test runs; the
// sound, star, exit and death-plane probes run wherever their switch is set.
void frame_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    void* player = p.state.player;
    // This call and the three below come before the self-test gate, so a placement by the star or
    // exit switch also moves the player in an ordinary run.
    if (w.snd_probe_set && f == w.snd_probe) course_sound_probe();
    star_probes(p);
    exit_probes(p);
    oob_probe(p);
    if (!selftest(p)) return;
    if (w.dump_clsn && f == 1 && player) dump_collision(player, f);
    // "frame,x,y,z" in world units.
    const NumberList& drop = w.tree_drop;
    // All four numbers are expected; a list of another length is ignored. World units are scaled
    // up here, so 100 becomes 409600. Coordinates must stay within -524288 to 524287 to fit an s32
    // after the multiplication.
    if (drop.values.size() == 4 && drop.given[0] && drop.values[0] == f && player) {
        player_place(player, s32(drop.values[1] * kWorld), s32(drop.values[2] * kWorld), s32(drop.values[3] * kWorld));
        std::fprintf(stderr, "[tree-drop] f%d dropped at (%ld,%ld,%ld)\n", f, drop.values[1], drop.values[2], drop.values[3]);
    }
    // Present with 0 or less, the switch means frame 20; 90 means frame 90.
    if (w.void_drop_set && player && f == (w.void_drop > 0 ? w.void_drop : 20)) {
        s32 x = 0, y = 0, z = 0;
        // The present x and z are kept and only the height changes, so the player falls at the
        // place where it stood. The new height, -20000 x 4096 = -81920000, still fits an s32.
        player_position_get(player, &x, &y, &z);
        // Below the fall-out height, where the level has no floor.
        player_place(player, x, s32(-20000) * kWorld, z);
        std::fprintf(stderr, "[void] f%d dropped the player below the level at (%.1f,%.1f,%.1f)\n", f, units(x), -20000.0,
                     units(z));
    }
    if (w.loop_probe && f % 30 == 0) loop_probe(f);
    level_cycle(p);
    warp_sequence(p);
    menu_warp(p);
    swap_probes(p);
    forced_state(p);
}

// Step 7.1: the named course scenario.
void course_probes(FramePass& p) {
    const char* name = sw().course_probe;
    if (!name || !*name) return;
    // These are the names accepted as probes, a wider set than the scenarios: course_scenario_step
    // knows coin, hurt, hurt2, drown, death and star. The others get past this check and then
    // receive the "no scenario" line.
    static const char* const kKnown[] = {"coin", "hurt", "hurt2", "drown", "death", "deathloop",
                                         "star", "starbox", "tarko", "stardance"};
    // The value is the probe's name, optionally a comma and a frame number.
    static const bool known = [name] {
        // Length and text must both match, so "starbox,90" gives n = 7 and is not taken for
        // "star", which has 4 letters.
        const std::size_t n = std::strcspn(name, ",");
        for (const char* k : kKnown)
            if (std::strlen(k) == n && std::strncmp(k, name, n) == 0) return true;
        return false;
    }();
    // One flag serves both messages. They exclude each other, because `known` is settled once and
    // a name cannot change sides later.
    static bool told = false;
    if (!known) {
        if (!told) std::fprintf(stderr, "[course] unknown probe '%s'\n", name);
        told = true;
        return;
    }
    // Called on every pass, with a null player too: the scenario keeps its own progress and waits
    // for its start frame or for a player. False means that the name has no scenario.
    if (!course_scenario_step(name, frame_of(p), p.state.player) && !told) {
        told = true;
        std::fprintf(stderr, "[course] probe '%s' has no scenario in this build\n", name);
    }
}

// Step 8.1: the door probe's list and hold.
void versus_door_probes(FramePass& p) { door_probes(p); }

// Step 8.6: the trace probes (coins, camera inputs, jump and bone timing).
void trace_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    coin_probes(p);
    if (w.cam_watch || w.trace_cam) {
        CameraProbeView c{};
        if (w.cam_watch && camera_probe_view(&c))
            std::fprintf(stderr, "[camw] f%d eye(%.1f,%.1f,%.1f) at(%.1f,%.1f,%.1f) head=%04x pitch=%04x angle=%04x\n", f,
                         units(c.eye[0]), units(c.eye[1]), units(c.eye[2]), units(c.at[0]), units(c.at[1]), units(c.at[2]),
                         c.head, c.pitch, c.angle);
        // Independent of the view above: this line shows the inputs the host camera works from,
        // while [camw] shows the resulting eye and target. With both switches on, the pair can be
        // compared frame by frame.
        if (w.trace_cam) {
            const HostCameraKeys& k = host_camera_keys();
            const ZumelCam& z = zumel_cam();
            std::fprintf(stderr, "[cam-in] f%d mode=%d yaw=%04x pitch=%d dist=%.1f keys=%04x side=%d look=%d\n", f,
                         p.state.camera_mode, k.yaw, k.pitch, units(k.distance), k.camera_key_word, z.side,
                         z.look ? 1 : 0);
        }
    }
    if ((w.jump_probe || w.bone_probe) && p.state.player) {
        PlayerAnimProbeView a{};
        if (player_anim_probe_view(p.state.player, &a)) {
            if (w.jump_probe)
                std::fprintf(stderr, "[jp] f%d state-frame=%d vy=%.2f %s\n", f, a.state_frame, units(a.vertical_speed),
                             a.airborne ? "air" : "ground");
            if (w.bone_probe) {
                std::fprintf(stderr, "[bone] f%d anim frame=%.1f of %u\n", f, units(a.anim_frame), a.anim_length);
                // The shift drops the 12 fraction bits and leaves the whole key number: a raw
                // 22528 is frame 5.5 in the line above and key 5 here.
                std::fprintf(stderr, "[bkf] f%d key=%d\n", f, a.anim_frame >> 12);
                std::fprintf(stderr, "[bref] f%d bone0 rot=(%d,%d,%d)\n", f, a.bone_rotation[0], a.bone_rotation[1],
                             a.bone_rotation[2]);
            }
        }
    }
    if (w.lc_watch) {
        // The host's current level, the game's own level word, and the
        // course, part and act the save data gives them.
        const int host_level = level_current();
        const int level = game_current_level();
        // Host level and game level stand side by side so that a disagreement shows. Course and
        // part are derived from the game's level, not from the host's.
        const int now[5] = {host_level, level, GetCourseOfLevel(level), int(GetLevelPart(level)), game_current_act()};
        static int last[5];
        static bool seen = false;
        if (!seen || std::memcmp(now, last, sizeof now) != 0) {
            std::fprintf(stderr, "[lcwatch] f%d host level=%d game level=%d course=%d part=%d act=%d\n", f, now[0], now[1],
                         now[2], now[3], now[4]);
            std::memcpy(last, now, sizeof now);
            seen = true;
        }
    }
}

// Step 8.6: the pause watch, with the sub screen's text layer at each change;
// from a value of 2 the opening-seen bit is set once.
void pause_watch(FramePass& p) {
    const long mode = sw().pause_watch;
    if (mode == 0) return;
    static bool fixture_done = false;
    // The flag is set before the word is touched, so the bit is forced once per process and the
    // game may clear it later without it being set again. The line records the bit's earlier
    // value, which tells whether the fixture changed anything.
    if (mode >= 2 && !fixture_done) {
        fixture_done = true;
        u32& word = data_0209caa0()[2];
        const bool was = (word & 0x80) != 0;
        word |= 0x80;
        std::fprintf(stderr, "[pause] fixture: data_0209caa0[2] |= 0x80 (the opening-seen bit) -- it was %s\n",
                     was ? "already set" : "clear");
    }
    bool paused = false;
    int state = 0;
    static int last_state = -1;
    static bool last_paused = false;
    // The view is called first because it fills the two values compared after it; if it fails, the
    // last known pair is kept. The text layer is summarised on a change only, so its hash belongs
    // to the moment of that change.
    if (pause_state_view(&paused, &state) && (state != last_state || paused != last_paused)) {
        // The sub screen's text layer, where the pause menu writes its pages.
        const TextLayerSummary sub = text_layer_summary(1);
        std::fprintf(stderr, "[pause] f%d %s state=%d sub-text marked=%u/%u hash=%08x\n", frame_of(p),
                     paused ? "PAUSED" : "running", state, sub.marked, sub.entries, sub.hash);
        last_state = state;
        last_paused = paused;
    }
}

// Step 8.6: the deceleration probe's lines: the speed each frame from the
// threshold on, and the frame the player stopped.
void deceleration_probe(FramePass& p) {
    const long mode = sw().decel;
    if (mode == 0 || !p.state.player) return;
    const int f = frame_of(p);
    // The threshold doubles as the release frame for the count below: mode 4 uses 170, any other
    // non-zero mode 80. A stop at frame 95 in mode 1 reads as 15 frames after release.
    const int threshold = mode == 4 ? 170 : 80;
    static bool stopped = false;
    if (stopped || f < threshold) return;
    PlayerFrameView v{};
    if (!player_frame_view(p.state.player, &v)) return;
    std::fprintf(stderr, "[decel] f%d spd=%d pos=(%.1f,%.1f,%.1f)\n", f, v.forward_speed, units(v.x), units(v.y), units(v.z));
    // The first zero speed ends the probe for good, even if the player moves again. A player
    // already at rest on the threshold frame is reported as stopped after 0 frames.
    if (v.forward_speed == 0) {
        stopped = true;
        std::fprintf(stderr, "[decel] stopped at frame %d (%d frames after release)\n", f, f - threshold);
    }
}

// The play log's surface and water lines.
void surface_trace_lines(FramePass& p) {
    const ProbeSwitches& w = sw();
    if ((!w.trace_surf && !w.trace_water) || !p.state.player) return;
    const int f = frame_of(p);
    PlayerFrameView v{};
    PlayerSurfaceView s{};
    // Fetched whichever switch is on, since the [surf] and [water] lines both need it. The water
    // line does not depend on the frame view, so it can appear without the position line.
    const bool have_surface = player_surface_view(p.state.player, &s);
    if (w.trace_surf && player_frame_view(p.state.player, &v)) {
        std::fprintf(stderr, "[pre%03d] pos=(%.1f,%.1f,%.1f) spd=%d vy=%d\n", f, units(v.x), units(v.y), units(v.z),
                     v.forward_speed, v.vertical_speed);
        if (have_surface)
            std::fprintf(stderr, "[surf] f%d %s kind=%08x floor=%.2f\n", f, s.on_ground ? "ground" : "air", s.floor_kind,
                         units(s.floor_y));
    }
    if (w.trace_water && have_surface)
        std::fprintf(stderr, "[water] f%d %s surface=%.2f %s\n", f, s.water ? "known" : "none", units(s.water_y),
                     s.in_water ? "IN" : "out");
}

namespace {

// The sub engine's background video memory (bank C as the sub BG, 128 KiB)
// and the sub engine's display registers.
constexpr u32 kSubBgVram = 0x06200000;
constexpr u32 kSubBgVramBytes = 0x20000;

// A failed write is reported with the reason atomic_replace gives and the frame goes on; callers
// get no result.
void write_file(const char* name, const void* bytes, std::size_t size) {
    std::string error;
    if (!atomic_replace(name, bytes, size, &error))
        std::fprintf(stderr, "[subbg] could not write %s: %s\n", name, error.c_str());
    else
        std::fprintf(stderr, "[subbg] wrote %s (%zu bytes)\n", name, size);
}

// The main engine's font: the characters the font loads put at engine A's BG3
// character base; null and 0 while that memory is not held or holds nothing.
const u8* main_font_bytes(std::size_t* size) {
    *size = 0;
    const u32 base = G2::GetBG3CharPtr();
    // The address is read directly as a host pointer below, so the whole span must be backed
    // first; reading memory that is not held would fault.
    if (!base || !io_span_is_backed(base, kFontCopyBytes)) return nullptr;
    const u8* font = reinterpret_cast<const u8*>(std::uintptr_t{base});
    // Memory that is held but still entirely zero counts as no font. The scan stops at the first
    // non-zero byte, so a loaded font costs little here.
    if (std::all_of(font, font + kFontCopyBytes, [](u8 b) { return b == 0; })) return nullptr;
    *size = kFontCopyBytes;
    // This points into the live video memory and is not a copy, so it has to be used before the
    // game loads something else there.
    return font;
}

// The two files are independent: one missing block does not stop the other, and the register line
// is printed in either case.
void subbg_dump(int f) {
    if (io_span_is_backed(kSubBgVram, kSubBgVramBytes))
        write_file("subbg_vram.bin", reinterpret_cast<const void*>(std::uintptr_t{kSubBgVram}), kSubBgVramBytes);
    else
        std::fprintf(stderr, "[subbg] the sub engine's video memory is not held; subbg_vram.bin not written\n");
    std::size_t font_size = 0;
    const u8* font = main_font_bytes(&font_size);
    if (font && font_size)
        write_file("mainfont.bin", font, font_size);
    else
        std::fprintf(stderr, "[subbg] no main font is loaded; mainfont.bin not written\n");
    // The display control register is read as 4 bytes and the rest as 2, which are their widths in
    // the hardware.
    std::fprintf(stderr, "[subbg] f%d DISPCNT %08x BG0-3CNT %04x %04x %04x %04x BG0 scroll %04x,%04x BLDCNT %04x MASTER_BRIGHT %04x\n",
                 f, u32(io_read(0x04001000, 4)), u32(io_read(0x04001008, 2)), u32(io_read(0x0400100A, 2)),
                 u32(io_read(0x0400100C, 2)), u32(io_read(0x0400100E, 2)), u32(io_read(0x04001010, 2)),
                 u32(io_read(0x04001012, 2)), u32(io_read(0x04001050, 2)), u32(io_read(0x0400106C, 2)));
}

}  // namespace

// Step 10.1: the fade registers, the picture dumps and the sub screen's dump.
void frame_tail_probes(FramePass& p) {
    const ProbeSwitches& w = sw();
    const int f = frame_of(p);
    if (w.fade_watch) {
        // Entries 0 to 2 belong to the main engine and 3 to 5 to the sub engine in the same order,
        // so the line pairs n with n + 3 as main/sub.
        const u32 now[6] = {u32(io_read(0x04000050, 2)), u32(io_read(0x04000054, 2)), u32(io_read(0x0400006C, 2)),
                            u32(io_read(0x04001050, 2)), u32(io_read(0x04001054, 2)), u32(io_read(0x0400106C, 2))};
        static u32 last[6];
        static bool seen = false;
        // Without `seen`, a first reading of six zeros would equal the fresh `last` and go
        // unreported.
        if (!seen || std::memcmp(now, last, sizeof now) != 0)
            std::fprintf(stderr, "[fadew] f%d BLDCNT %04x/%04x BLDY %04x/%04x MASTER_BRIGHT %04x/%04x\n", f, now[0], now[3],
                         now[1], now[4], now[2], now[5]);
        std::memcpy(last, now, sizeof now);
        seen = true;
    }
    // Both ends are included: 10 to 12 writes three pictures.
    if (w.dump_range && f >= w.dump_from && f <= w.dump_to) {
        char name[32];
        // Padding to three digits keeps names in order up to frame 999: 7 gives
        // walk_frame_007.bmp, 1234 gives walk_frame_1234.bmp. Even the longest int fits the 32
        // bytes.
        std::snprintf(name, sizeof name, "walk_frame_%03d.bmp", f);
        u32* picture = host_picture();
        // A missing picture counts as a failed write and never reaches the writer. The next frame
        // in the range tries again with its own name.
        if (!picture || !ppu_write_bmp(name, picture)) std::fprintf(stderr, "[dump] could not write %s\n", name);
    }
    static bool subbg_done = false;
    // Taken on the first pass at frame 60 or later, not at 60 exactly. The flag is set before the
    // dump, so a failed file is not tried again.
    if (w.subbg_dump && !subbg_done && f >= 60) {
        subbg_done = true;
        subbg_dump(f);
    }
}
