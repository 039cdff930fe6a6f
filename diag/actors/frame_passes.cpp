#include "diag/actors/frame_passes.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "diag/actors/frame_counts.h"
#include "host/frame/process_list_pass.h"
#include "host/settings/env_switch.h"
#include "src/framework/process_list.h"
#include "diag/actors/actor_audits.h"
#include "diag/actors/pound_probe.h"
#include "src/collision/hit_cylinder.h"
#include "hosting/seats/stage_camera_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/level_common_seats.h"

namespace {

// The per-frame counters.
struct FrameCounts {
    u32 rom_calls;
    u32 renders;
};

FrameCounts g_frame = {};
K1Totals g_totals = {};
int g_in_pass = 0;
bool g_census_lines = false;

// The lists by kind, with the names the check's lines give them.
const char* const kShortNames[kWalkKinds] = {"scene tree", "init", "behaviour", "render", "cleanup"};

// A list holds at most this many nodes as far as the check walks it.
constexpr u32 kNodeBound = 4096;
// A check whose finding could repeat every frame prints at most this often.
constexpr int kRepeatFrames = 120;


}  // namespace

ProcessList* process_list_of_kind(int kind) {
    switch (kind) {
    case kWalkCreate: return ProcessManager::CreateList();
    case kWalkBehavior: return ProcessManager::BehaviorList();
    case kWalkRender: return ProcessManager::RenderList();
    case kWalkCleanup: return ProcessManager::CleanupList();
    default: return nullptr;
    }
}

namespace {

// Where an owner was seen on the lists this frame: an open-addressed table of
// owner words, each slot stamped with the frame's round for its group (the
// stepping lists cleanup, create and behaviour share one; the render list has
// its own), so that a new frame empties the table without clearing it.
struct Placed {
    u32 owner;
    int kind;
};
struct Seen {
    u32 owner;
    u32 stamp;
    int kind;
};
constexpr int kSeenBits = 15;  // room for the four lists at their bound, at most half full
std::vector<Seen> g_seen;
u32 g_round = 0;

// Notes the owners of a list; the first owner found already noted in its
// group (when none was found before) goes to *a (where it was) and *b (here).
void note_list(int kind, u32 stamp, bool* found, Placed* a, Placed* b) {
    u32 n = 0;
    for (ProcessListNode* node = process_list_of_kind(kind)->head; node && n < kNodeBound; node = node->next, ++n) {
        const u32 owner = node->owner.raw;
        if (owner == 0) continue;
        u32 i = (owner * 2654435761u) >> (32 - kSeenBits);
        for (;; i = (i + 1) & ((1u << kSeenBits) - 1)) {
            Seen& slot = g_seen[i];
            if (slot.stamp < g_round) {
                slot = {owner, stamp, kind};
                break;
            }
            if (slot.owner == owner && slot.stamp == stamp) {
                if (!*found) {
                    *a = {owner, slot.kind};
                    *b = {owner, kind};
                }
                *found = true;
                break;
            }
        }
    }
}

// When a repeating finding was last printed.
struct Repeat {
    bool ever = false;
    int last = 0;
};
bool due(Repeat& r, int frame) {
    if (r.ever && frame >= r.last && frame - r.last < kRepeatFrames) return false;
    r.ever = true;
    r.last = frame;
    return true;
}

// The exactly-once check of a frame that walked the lists: every list walked
// once, and no actor on two lists at once (nor twice on one).
void check_once(int frame, const char* label, const ProcessWalkCounts& counts) {
    static Repeat last_list, last_actor;
    bool list_fault = false;
    for (int k = 0; k < kWalkKinds; ++k) list_fault |= counts.walks[k] != 1;
    if (list_fault) {
        ++g_totals.list_walk_frames;
        if (due(last_list, frame))
            for (int k = 0; k < kWalkKinds; ++k)
                if (counts.walks[k] != 1)
                    std::fprintf(stderr, "[k1loop] %s f%d the %s list was walked %u times, not once\n", label, frame,
                                 kShortNames[k], counts.walks[k]);
    }

    if (g_seen.empty() || g_round > 0xFFFFFF00u) {
        g_seen.assign(std::size_t{1} << kSeenBits, Seen{0, 0, 0});
        g_round = 0;
    }
    g_round += 2;
    const u32 stepping = g_round, rendering = g_round + 1;
    Placed a{}, b{};
    bool twice = false;
    note_list(kWalkCleanup, stepping, &twice, &a, &b);
    note_list(kWalkCreate, stepping, &twice, &a, &b);
    note_list(kWalkBehavior, stepping, &twice, &a, &b);
    note_list(kWalkRender, rendering, &twice, &a, &b);
    if (!twice) return;
    ++g_totals.actor_twice_frames;
    if (!due(last_actor, frame)) return;
    const auto* actor = reinterpret_cast<const fBase_c*>(static_cast<std::uintptr_t>(a.owner));
    if (a.kind == b.kind)
        std::fprintf(stderr, "[k1loop] %s f%d actor %p id %u sits twice on the %s list\n", label, frame,
                     static_cast<const void*>(actor), actor->profileId, kShortNames[a.kind]);
    else
        std::fprintf(stderr, "[k1loop] %s f%d actor %p id %u sits on the %s and the %s list at once\n", label, frame,
                     static_cast<const void*>(actor), actor->profileId, kShortNames[a.kind], kShortNames[b.kind]);
}

void add_dispatches(ProcessWalkCounts& counts) {
    for (int k = 0; k < kWalkKinds; ++k) g_totals.dispatches[k] += counts.dispatches[k];
    counts = {};
}

}  // namespace

bool k1_split_enabled() {
    static const bool on = switch_present("VORNAX_K1_SPLIT");
    return on;
}

int k1_in_pass() { return g_in_pass; }
void k1_in_pass_set(int level) { g_in_pass = level; }

void k1_census_first_use() {
    static const bool done = [] {
        g_census_lines = switch_present("VORNAX_K1_CENSUS");
        std::atexit(&k1_census_print);
        return true;
    }();
    (void)done;
}

void k1_count_rom_frame(int level) {
    ++g_frame.rom_calls;
    ++g_totals.rom_calls;
    ++(level ? g_totals.rom_level : g_totals.rom_scene);
}

void k1_count_render_pass() {
    ++g_frame.renders;
    ++g_totals.renders;
}

const K1Totals& k1_totals() { return g_totals; }

void k1_frame_census(int frame, const char* label) {
    k1_census_first_use();
    u32 ticks = 0, scene_passes = 0;
    k1_pass_census_take(&ticks, &scene_passes);
    g_totals.ticks += ticks;
    g_totals.scene_passes += scene_passes;
    const u32 rom = g_frame.rom_calls, renders = g_frame.renders;
    const bool host = ticks || renders || scene_passes;
    if (rom > 1 || ticks > 1 || renders > 1 || scene_passes > 1 || (rom && host)) {
        ++g_totals.double_walk_frames;
        std::fprintf(stderr, "[k1loop] %s f%d WALKED TWICE: func_02044120 %u, tick %u, render %u, scene pass %u\n", label,
                     frame, rom, ticks, renders, scene_passes);
    }
    const char* kind = rom ? "rom" : host ? "split" : "none";
    ++(rom ? g_totals.frames_rom : host ? g_totals.frames_split : g_totals.frames_none);
    ProcessWalkCounts& counts = process_walk_counts();
    if (g_census_lines)
        std::fprintf(stderr, "[k1c] %s f%d %s tree %u init %u beh %u ren %u cln %u\n", label, frame, kind,
                     counts.dispatches[kWalkTree], counts.dispatches[kWalkCreate], counts.dispatches[kWalkBehavior],
                     counts.dispatches[kWalkRender], counts.dispatches[kWalkCleanup]);
    if (rom || host) check_once(frame, label, counts);
    add_dispatches(counts);
    g_frame = {};
}

void k1_teardown_roll() {
    u32 ticks = 0, scene_passes = 0;
    k1_pass_census_take(&ticks, &scene_passes);
    g_totals.teardown_ticks += ticks;
    g_totals.teardown_scene_passes += scene_passes;
    add_dispatches(process_walk_counts());
    g_frame = {};
}

void k1_census_print() {
    static bool printed = false;
    if (printed) return;
    printed = true;
    const K1Totals& t = g_totals;
    std::fprintf(stderr,
                 "[k1loop] actor frame: func_02044120 %u call(s) (level %u, scene %u); frames ROM %u / host split %u / no walk %u; double-walk frames %u; host split calls tick %u render %u scene pass %u (teardown convergence tick %u scene pass %u); dispatches tree %llu init %llu behaviour %llu render %llu cleanup %llu\n",
                 t.rom_calls, t.rom_level, t.rom_scene, t.frames_rom, t.frames_split, t.frames_none,
                 t.double_walk_frames, t.ticks, t.renders, t.scene_passes, t.teardown_ticks, t.teardown_scene_passes,
                 static_cast<unsigned long long>(t.dispatches[kWalkTree]),
                 static_cast<unsigned long long>(t.dispatches[kWalkCreate]),
                 static_cast<unsigned long long>(t.dispatches[kWalkBehavior]),
                 static_cast<unsigned long long>(t.dispatches[kWalkRender]),
                 static_cast<unsigned long long>(t.dispatches[kWalkCleanup]));
    if (t.list_walk_frames || t.actor_twice_frames)
        std::fprintf(stderr, "[k1loop] frames with a list not walked once %u; frames with an actor on two lists %u\n",
                     t.list_walk_frames, t.actor_twice_frames);
    std::fflush(stderr);
}

// The host frame pass around the game's frame step.
void k1_host_pass(int level) {
    k1_census_first_use();
    pound_probe();
    pound_watch();
    vt_audit();
    list_trace("cleanup", ProcessManager::CleanupList());
    list_trace("pending", ProcessManager::CreateList());
    list_trace("behaviour", ProcessManager::BehaviorList());
    k1_in_pass_set(level);
    ProcessManager::StepFrame();
    k1_in_pass_set(0);
    k1_count_rom_frame(level);
}

// The render pass of the split frame.
void host_render_pass() {
    k1_count_render_pass();
    static const bool game_cylinder_pass = switch_present("VORNAX_CYLINDER_PASS");
    // The game's own pass consumes the collider list: the host's then finds
    // it empty.
    if (game_cylinder_pass) dCc_c::CheckAll();
    process_phase() = kPhaseRender;
    ProcessList::ForEach(ProcessManager::RenderList());
    process_phase() = kPhaseIdle;
}

// The in-pass flag by the name the camera's gated slots read it.
bool k1_whole_frame_raised() { return k1_in_pass() != 0; }

// The list pass's spawn watch: the level-common seats' watch of the actors VORNAX_SPAWN_ACTOR
// names, with the game's frame counter as the tick number.
void debug_spawn_watch() { spawn_watch(static_cast<int>(game_frame_counter())); }
