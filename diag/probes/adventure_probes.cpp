/*
 * Diagnostic probes, switched on by environment variables, that push the running game into chosen
 * situations and print what happened to standard error. Several take the current frame number and
 * act when it matches the variable's list or start frame; they keep their progress in
 * function-local statics, so they rely on being called as the frames advance. Some arm or spawn
 * actors near the player, one hits the player, and others print state changes. The approach check
 * needs no player or level: it tests the angle stepping against fixed cases and returns its number
 * of failures.
 */
#include "diag/probes/adventure_probes.h"

#include <cstdio>
#include <cstdlib>

#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "diag/probes/trace_probes.h"
#include "hal/level/level_diagnostics.h"
#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "platform/env.h"
#include "src/framework/fx_math.h"
#include "src/message/text_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/actors/enemy/enemy_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/save/save_data.h"
#include "diag/probes/message_bank.h"
#include "diag/actors/actor_audits.h"

namespace {

constexpr long kDefaultFrame = 120;

// Gives null when no player is on the list, so callers must test it.
Player* player_on_list() { return static_cast<Player*>(actor_list_find_class_count(kPlayerClass).actor); }
bool match_over() { return vs_probe_state().result >= 0; }

// Uses the player's position, yaw and area. The lift is in raw position units: 50 << 12 adds
// 204800 to y.
dActor_c* spawn_at(u32 id, u32 param, const Player* p, s32 lift) {
    return DebugSpawnActor(id, param, p->position.x, p->position.y + lift, p->position.z, p->rotation[1], p->area);
}

}  // namespace

// Arms a star already on the list if there is one. Otherwise it spawns one and comes back two
// frames later through `pending`: a trigger at frame 120 arms the spawned star at 122, even though
// 122 is not listed.
void probe_star_trigger(int frame) {
    static int pending = -1;
    const char* list = env_get("VORNAX_STAR_TRIGGER");
    if (!list || match_over()) return;
    const bool listed = probe_frame_listed(list, frame, 1, kDefaultFrame);
    if (!listed && frame != pending) return;
    Player* player = player_on_list();
    if (!player) {
        std::fprintf(stderr, "  [startrig] f%d no player to collect with\n", frame);
        return;
    }
    fBase_c* star = nullptr;
    fBase_c* first = nullptr;
    StarView view{};
    probe_each_actor([&](fBase_c* a) {
        StarView v{};
        if (a->profileId != kPowerStarClass || !star_view(a, &v)) return true;
        if (!first) {
            first = a;
            view = v;
        }
        // A star in state 4 or 8 is preferred, and returning false asks the walk to stop there.
        // Failing that, the first star seen is used, and `view` still describes it.
        if (v.state == 4 || v.state == 8) {
            star = a;
            view = v;
            return false;
        }
        return true;
    });
    if (!star) star = first;
    if (star) {
        if (frame == pending) pending = -1;
        star_arm_touch(star, player->serialId);
        std::fprintf(stderr,
                     "  [startrig] f%d armed the touch: star %p (kind=%d state=%d idx=%u) +0x134 = player uid 0x%x, +0x130 |= 0x400000; func_ov002_020e930c runs the real collect handler this frame\n",
                     frame, static_cast<void*>(star), view.kind, view.state, view.index, player->serialId);
        return;
    }
    // On the return visit a missing star ends the attempt; spawning again here could repeat every
    // two frames.
    if (frame == pending) {
        std::fprintf(stderr, "  [startrig] f%d the spawned star is not on the list; nothing armed\n", frame);
        pending = -1;
        return;
    }
    dActor_c* spawned = spawn_at(kPowerStarClass, 0, player, 0);
    pending = frame + 2;
    std::fprintf(stderr,
                 "  [startrig] f%d no live PowerStar: spawned one (%p) through the level's own debug spawn; arming its touch at f%d\n",
                 frame, static_cast<void*>(spawned), pending);
}

void probe_feather_trigger(int frame) {
    const char* list = env_get("VORNAX_FEATHER_TRIGGER");
    if (!probe_frame_listed(list, frame, 1, kDefaultFrame) || match_over()) return;
    Player* player = player_on_list();
    fBase_c* feather = actor_list_find_class_count(kWingFeatherClass).actor;
    // The null tests come first, so the arming call gets two real actors. If it refuses, the same
    // "nothing armed" line is printed.
    if (player && feather && feather_arm_collect(feather, player->serialId)) {
        std::fprintf(stderr,
                     "  [feathertrig] f%d armed the collect: feather %p +0x148 = player uid 0x%x; WingFeather::Behavior runs the real InitWingFeathers this frame\n",
                     frame, static_cast<void*>(feather), player->serialId);
        return;
    }
    std::fprintf(stderr,
                 "  [feathertrig] f%d nothing armed (player=%p feather=%p) -- the block's feather must already be live\n",
                 frame, static_cast<void*>(player), static_cast<void*>(feather));
}

// The variable is a frame with an optional parameter: "300:0x12" spawns at frame 300 with
// parameter 18. Base 0 lets the parameter be decimal or hexadecimal; without the colon it is 0.
void probe_key_spawn(int frame) {
    static bool done = false;
    const char* text = env_get("VORNAX_KEY_SPAWN_AT");
    if (done || !text) return;
    char* end = nullptr;
    const long at = std::strtol(text, &end, 10);
    const u32 param = end && *end == ':' ? static_cast<u32>(std::strtoul(end + 1, nullptr, 0)) : 0;
    // Text that is no number parses as 0 and is rejected here. Later frames pass too, so the spawn
    // waits until a player exists.
    if (at < 1 || frame < at) return;
    Player* player = player_on_list();
    if (!player) return;
    // Set only once a player was found, which keeps the retry alive until then and limits the
    // spawn to one.
    done = true;
    std::fprintf(stderr, "  [rkey] f%d spawning RABBIT_KEY param 0x%x at the player (mIsNoControl=%d kind=%d, d660=%d)\n",
                 frame, param, player->mIsNoControl, player->mSpecialKind, probe_game_words().d660);
    spawn_at(kRabbitKeyClass, param, player, 50 << 12);
}

// Works like the key probe, but takes just a frame number and spawns at the player's own height
// with parameter 0.
void probe_pilfro_spawn(int frame) {
    static bool done = false;
    const char* text = env_get("VORNAX_PILFRO_SPAWN_AT");
    if (done || !text) return;
    const long at = std::strtol(text, nullptr, 10);
    if (at < 1 || frame < at) return;
    Player* player = player_on_list();
    if (!player) return;
    done = true;
    std::fprintf(stderr, "  [pilfro] f%d spawning PILFRO param 0 at the player (%d,%d,%d) floor %d\n", frame,
                 probe_units(player->position.x), probe_units(player->position.y), probe_units(player->position.z),
                 probe_units(player->mGroundY));
    spawn_at(kPilfroClass, 0, player, 0);
}

void probe_mercy_hit(int frame) {
    if (!probe_frame_listed(env_get("VORNAX_MERCY_HIT"), frame)) return;
    Player* p = static_cast<Player*>(game_player_actor(0));
    if (!p) {
        std::fprintf(stderr, "[mercyhit] f%d no slot-0 player\n", frame);
        return;
    }
    // Read before the hit, so the printed gate shows the state Hurt starts from and not one it may
    // have changed.
    const bool gate = p->CanBeHurt();
    Vec3 source = p->position;
    // Moves a copy of the position, 32768 raw units along x, so the hit comes from beside the
    // player and the player itself is not moved.
    source.x += 8 << 12;
    const s32 hurt = p->Hurt(&source, 1, 0xC000, 1, 0, 1);
    std::fprintf(stderr, "[mercyhit] f%d gate=%d Hurt=%d noctl=%u anim=%u\n", frame, gate ? 1 : 0, hurt, p->mIsNoControl,
                 static_cast<u32>(p->mAnimRow) >> 2);
}

// Returns -1 when switched off or already run, otherwise the number of failed cases, so 0 means
// that all passed.
int probe_approach_check() {
    static bool done = false;
    if (done || !probe_switch("VORNAX_ALCHECK")) return -1;
    done = true;
    struct Case {
        const char* label;
        // Start angle, target angle and step per call; `frames` is the most calls the case may
        // take. The angles are 16-bit and wrap, so -32768 and 32768 are the same direction.
        s16 x, t, step;
        int frames;
    } const cases[] = {
        {"SIGN  read sub-2, sign yaw 0", 0, -32768, 2048, 16},
        {"SIGN  read sub-2, sign yaw 0", 16384, -32768, 2048, 16},
        {"SIGN read sub-2, yaw 0", -16384, -32768, 2048, 16},
        {"SIGN  read sub-2, sign yaw 512", 4096, -32256, 2048, 16},
        {"GNARL free sub-0, player at 180", 0, 32767, 800, 41},
    };
    std::fprintf(stderr, "[alcheck] linked _Z14ApproachLinearRsss:\n");
    int failed = 0;
    for (const Case& c : cases) {
        u16 value = static_cast<u16>(c.x);
        int calls = 0;
        bool arrived = false;
        // The limit of 4000 calls ends the loop when the stepping never reports arrival; such a
        // case counts as failed.
        while (calls < 4000 && !arrived) {
            ++calls;
            arrived = StepAngleToward(&value, static_cast<u16>(c.t), c.step) != 0;
        }
        const bool ok = arrived && calls <= c.frames;
        failed += ok ? 0 : 1;
        std::fprintf(stderr, "[alcheck]   %-34s x=%6d t=%6d step=%4d : ROM %2d fr, linked %s -> %s\n", c.label, c.x, c.t,
                     c.step, c.frames, arrived ? "converged" : "NEVER CONVERGED", ok ? "ok" : "FAIL");
    }
    std::fprintf(stderr, "[alcheck] RESULT: %s (%d of %d failed)\n", failed ? "FAIL" : "PASS", failed, 5);
    return failed;
}

void probe_trace_cannon(int frame) {
    if (!probe_switch("VORNAX_TRACE_CANNON")) return;
    // Starts at -1, so the first call prints the state as it is without calling it a flip; after
    // that only changes are printed.
    static int last = -1;
    const int now = IsCannonOpenInCurLevel() ? 1 : 0;
    if (now == last) return;
    const bool flipped = last == 0 && now == 1;
    last = now;
    std::fprintf(stderr, "[cannon] f%d IsCannonOpenInCurLevel=%d%s\n", frame, now, flipped ? "  <-- FLIPPED OPEN" : "");
}

void probe_trace_msg(int frame) {
    // Runs before this probe's own switch is tested, so the star trace does not depend on
    // VORNAX_TRACE_MSG.
    probe_trace_star(frame);
    if (!probe_switch("VORNAX_TRACE_MSG")) return;
    static bool was_active = false;
    const bool active = (text_flags_word() & 0x80000000u) != 0;
    // Also prints the first inactive frame after an active one, so the trace shows the message
    // closing.
    if (active || was_active)
        std::fprintf(stderr, "[msg] f%d active=%d state=%d\n", frame, active ? 1 : 0, message_box_state().state);
    was_active = active;
}

// The cannon of the current level's course, as the probes open and read it: one bit per course in
// the save data's cannon word, set by the game's own routine (the one the cannon buddies run after
// their talk).
void OpenCannonInCurLevel() { MarkCourseVisited(); }

bool IsCannonOpenInCurLevel() {
    const u32* word = save_cannon_word();
    const int course = GetCourseOfLevel(game_current_level());
    // The range test comes before the shift, since shifting a 32-bit word by a negative count or
    // by 32 or more is undefined. Course 3, for example, reads the bit of value 8; a missing word
    // or a course out of range reads as closed.
    return word != nullptr && course >= 0 && course < 32 && ((*word >> course) & 1u) != 0;
}

// The bring-up's cannon probe (VORNAX_CANNONS_OPEN, read once).
void cannons_open_probe() {
    // Only the variable is read once. While it is on, each call opens the cannon of the level
    // current at that moment.
    static const bool on = env_present("VORNAX_CANNONS_OPEN");
    if (!on) return;
    OpenCannonInCurLevel();
    std::fprintf(stderr,
                 "[probe] VORNAX_CANNONS_OPEN: OpenCannonInCurLevel() for level %d -- cannon-unlock bit set through the matched save path\n",
                 static_cast<int>(game_current_level()));
}
