// The named course scenarios of the course probe: at the probe frame the exit
// is snapshotted and one line gives the player's health, the coins and the
// next sublevel; then the scenario stages its event through the course hooks
// (coins, a hit, drowning, a death and its respawn, a collected star). The
// coin scenario then says what the HUD's counter shows a few frames later.
//
// Start: the frame loop's course probe, each frame once a scenario is named.
// Stop: none. State: the scenario's progress, host statics, one run a process.
// The HUD watch prints what the counters show each time it changes.
#include <cstdio>
#include <cstring>

#include "hal/level/course_hooks.h"
#include "host/frame/selftest/hud_counter.h"
#include "host/frame/selftest/probe_services.h"
#include "src/player/player_table.h"

namespace {

constexpr s32 kDrainPerFrame = 256;  // one health unit (8.8)
constexpr int kDeathWaitFrames = 270;
constexpr u32 kYellowCoin = 0, kBlueCoin = 2;
// Frames after the coins before the HUD's counter is read: the HUD has drawn
// them and the sprite list has reached the sprite memory by then.
constexpr int kHudReadFrames = 10;

enum class Kind { none, coin, hurt, hurt2, drown, death, star };

struct Scenario {
    Kind kind = Kind::none;
    bool started = false, finished = false;
    bool hud_read = false;  // coin: the counter's line was printed
    bool hurting = true;  // death: still hitting the player
    int from = 0;         // the frame the event began
};
Scenario g_run;

Kind kind_of(const char* name) {
    static const struct {
        const char* name;
        Kind kind;
    } kKinds[] = {{"coin", Kind::coin},   {"hurt", Kind::hurt},   {"hurt2", Kind::hurt2},
                  {"drown", Kind::drown}, {"death", Kind::death}, {"star", Kind::star}};
    for (const auto& k : kKinds)
        if (std::strcmp(k.name, name) == 0) return k.kind;
    return Kind::none;
}

void drown_step(int frame, void* player) {
    const s32 hp = course_drain_health(player, kDrainPerFrame);
    std::fprintf(stderr, "[drown] f%d drained 1, hp %d\n", frame, hp);
    if (hp > 0) return;
    std::fprintf(stderr, "[drown] health empty after %d frame(s)\n", frame - g_run.from + 1);
    g_run.finished = true;
}

void death_step(int frame, void* player) {
    if (g_run.hurting) {
        if (course_local_hp() > 0) {
            if (course_can_hurt(player)) course_hurt(player, 1);
            return;
        }
        g_run.hurting = false;
        g_run.from = frame;
        std::fprintf(stderr, "[death] f%d health empty; waiting for the game's own exit\n", frame);
    }
    if (course_exit_changed()) {
        std::fprintf(stderr, "[death] f%d the game's own exit fired: next sublevel %d\n", frame, course_next_level());
    } else if (frame - g_run.from < kDeathWaitFrames) {
        return;
    } else {
        std::fprintf(stderr, "[death] f%d no exit after %d frames; killing the player\n", frame, kDeathWaitFrames);
        course_kill_player();
    }
    course_respawn_health();
    g_run.finished = true;
}

// What the HUD's counters show against the game's counts.
void hud_line(int frame) {
    std::fprintf(stderr, "[hud] f%d the counters show coins %d lives %d (coins=%d)\n", frame,
                 hud_counter_shown(HudCounter::coins), hud_counter_shown(HudCounter::lives), course_coins());
}

// The frame the event begins (the number after the name's comma), or -1 for
// the first frame with a player.
int probe_frame_of(const char* value) {
    const char* comma = std::strchr(value, ',');
    if (!comma) return -1;
    int frame = 0;
    for (const char* c = comma + 1; *c; ++c) {
        if (*c < '0' || *c > '9' || frame > 100000000) return -1;
        frame = frame * 10 + (*c - '0');
    }
    return frame;
}

}  // namespace

bool course_scenario_step(const char* value, int frame, void* player) {
    char name[16];
    const std::size_t n = std::strcspn(value, ",");
    std::snprintf(name, sizeof name, "%.*s", int(n < sizeof name ? n : sizeof name - 1), value);
    if (g_run.kind == Kind::none) g_run.kind = kind_of(name);
    if (g_run.kind == Kind::none) return false;
    if (g_run.kind == Kind::coin && g_run.finished && !g_run.hud_read && frame - g_run.from >= kHudReadFrames) {
        g_run.hud_read = true;
        hud_line(frame);
    }
    if (g_run.finished || !player) return true;
    if (!g_run.started) {
        const int at = probe_frame_of(value);
        if (at >= 0 && frame < at) return true;
        g_run.started = true;
        g_run.from = frame;
        course_snapshot_exit();
        std::fprintf(stderr, "[course] probe '%s' at frame %d: hp=%d coins=%d next-sublevel=%d\n", name, frame,
                     course_local_hp(), course_coins(), course_next_level());
        switch (g_run.kind) {
        case Kind::coin:
            hud_line(frame);
            course_give_coins(player, player, 1, kYellowCoin);
            course_give_coins(player, player, 1, kBlueCoin);
            std::fprintf(stderr, "[coin] a yellow and a blue coin given: coins=%d hp=%d\n", course_coins(),
                         course_local_hp());
            g_run.finished = true;
            return true;
        case Kind::hurt:
        case Kind::hurt2:
            course_hurt(player, g_run.kind == Kind::hurt ? 1 : 2);
            g_run.finished = true;
            return true;
        case Kind::star:
            course_collect_star(0);
            g_run.finished = true;
            return true;
        default:
            break;
        }
    }
    if (g_run.kind == Kind::drown) drown_step(frame, player);
    if (g_run.kind == Kind::death) death_step(frame, player);
    return true;
}

void hud_watch_step(int frame) {
    static int last_coins = -2, last_lives = -2;
    const int coins = hud_counter_shown(HudCounter::coins), lives = hud_counter_shown(HudCounter::lives);
    if (coins == last_coins && lives == last_lives) return;
    last_coins = coins;
    last_lives = lives;
    hud_line(frame);
}

// The coin poke: yellow coins from the game's reward, the player its own
// giver. A slot without a player, or no coins, gives nothing.
void player_coins_give(int player, int count) {
    if (player < 0 || player >= 16 || count <= 0) return;
    void* p = game_player_actor(player);
    if (p) course_give_coins(p, p, count, kYellowCoin);
}
