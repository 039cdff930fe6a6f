// The once-a-frame sound drain and the probes its switches arm, and the drain
// of the sound queue the level and scene bring-ups run between their steps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_consumer.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hal/sdat/sseq.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"

namespace {

// One call requested by the switch: play id when the drain count equals frame.
struct SysProbe {
    long frame;
    u32 id;
};

struct Probes {
    bool read = false;
    long coin_every = 0;
    long break_at = 0;
    bool break_done = false;
    bool sys_armed = false;
    SysProbe sys[16] = {};
    int sys_count = 0;
    long slow_ms = 0;
};

struct Drain {
    // Raised before the probes run, so the first drain is number 1 and a probe set for frame 0
    // does not fire.
    long drains = 0;
    bool first_done = false;
    Probes probes;
};
Drain g;

fx32* local_player_position() {
    void* player = game_player_actor(GetLocalPlayerIndex());
    return player ? player_sound_position(player) : nullptr;
}

// Reads frame:id pairs parted by commas, spaces or tabs. "120:0x45,300:7" gives {120, 0x45} and
// {300, 7}. Base 0 accepts hex with 0x and reads a leading zero as octal. The first malformed pair
// ends the parse but keeps those before it, and anything past 16 pairs is ignored.
void parse_sysprobe(const char* text) {
    const char* at = text;
    while (*at && g.probes.sys_count < 16) {
        while (*at == ',' || *at == ' ' || *at == '\t') ++at;
        if (!*at) break;
        char* end = nullptr;
        const long frame = std::strtol(at, &end, 0);
        // strtol leaves end at the start when it finds no digits, so this catches a missing number
        // as well as a missing colon.
        if (end == at || *end != ':') break;
        at = end + 1;
        const unsigned long id = std::strtoul(at, &end, 0);
        if (end == at) break;
        at = end;
        g.probes.sys[g.probes.sys_count++] = SysProbe{frame, static_cast<u32>(id)};
    }
}

// Runs on the first drain only, so later changes to the switches have no effect until
// sound_drain_reset_for_tests.
void read_probes() {
    Probes& p = g.probes;
    p.read = true;
    p.coin_every = switch_number("VORNAX_SND_COINPROBE");
    if (p.coin_every >= 1)
        std::fprintf(stderr,
                     "[coinprobe] armed: the ROM's own Sound::PlayBank3(0x11/0x12, player+0x74) every %d frames\n",
                     static_cast<int>(p.coin_every));
    p.break_at = switch_number("VORNAX_SND_BREAKPROBE");
    if (p.break_at >= 1)
        std::fprintf(stderr,
                     "[breakprobe] armed for frame %d: the ROM's own _ZN10StarMarker7CollectEv on a live STAR_MARKER container\n",
                     static_cast<int>(p.break_at));
    if (const char* sys = env_get("VORNAX_SND_SYSPROBE")) {
        p.sys_armed = true;
        parse_sysprobe(sys);
        std::fprintf(stderr, "[sysprobe] armed: %d call(s) of the ROM's own func_02012790\n", p.sys_count);
    }
    p.slow_ms = switch_number("VORNAX_SND_SLOW_MS");
}

void run_probes() {
    const Probes& p = g.probes;
    const int frame = static_cast<int>(g.drains);
    // The >= 1 test also keeps the remainder from dividing by zero. With coin_every 30 the sounds
    // play on drains 30, 60, 90 and so on.
    if (p.coin_every >= 1 && g.drains % p.coin_every == 0) {
        if (fx32* position = local_player_position()) {
            // Positions carry 12 fraction bits, so the shift prints whole units: 6144 shows as 1.
            std::fprintf(stderr, "[coinprobe] frame %d: player camera-space (%d,%d,%d)\n", frame, position[0] >> 12,
                         position[1] >> 12, position[2] >> 12);
            Sound::PlayBank3(17, position);
            Sound::PlayBank3(18, position);
        } else {
            std::fprintf(stderr, "[coinprobe] frame %d: no local player yet\n", frame);
        }
    }
    if (p.break_at >= 1 && !g.probes.break_done && g.drains == p.break_at) {
        g.probes.break_done = true;
        StarMarkerFound found = {};
        if (star_marker_find_live(&found)) {
            std::fprintf(stderr,
                         "[breakprobe] frame %d: STAR_MARKER %p state %d at (%d,%d,%d), camera-space (%d,%d,%d) -- running the break\n",
                         frame, found.actor, found.state, found.position[0] >> 12, found.position[1] >> 12,
                         found.position[2] >> 12, found.camera[0] >> 12, found.camera[1] >> 12, found.camera[2] >> 12);
            star_marker_collect(found.actor);
        } else {
            std::fprintf(stderr, "[breakprobe] frame %d: no STAR_MARKER with mState != 0 on the behaviour list\n",
                         frame);
        }
        // This second sound does not depend on the search above: it plays at the player even when
        // no live marker was found.
        if (fx32* position = local_player_position()) {
            std::fprintf(stderr,
                         "[breakprobe] frame %d: and the same break call, func_02012694(0x53), at the player's own +0x74 so the 3D cull cannot be the answer\n",
                         frame);
            Sound::PlayBank3(0x53, position);
        }
    }
    for (int i = 0; i < p.sys_count; ++i) {
        // Entries need not be sorted, and several may name the same frame; the whole list is
        // walked on each drain.
        if (p.sys[i].frame != g.drains) continue;
        std::fprintf(stderr, "[sysprobe] frame %d: func_02012790(0x%x)\n", frame, p.sys[i].id);
        Sound::PlayBank2(p.sys[i].id);
    }
}

// Called once, after the first snd_census and before that drain's audio_push.
void first_drain_requests() {
    const long stress = switch_number("VORNAX_SND_QUEUE_STRESS");
    if (stress > 0) {
        const int n = static_cast<int>(stress);
        std::fprintf(stderr, "[snd] queue stress: pushing %d commands with no consumer tick...\n", n);
        // The commands are queued back to back with no consumer step in between, so a count above
        // the pool size tests what happens when the nodes run out.
        for (int i = 0; i < n; ++i) SndCmd_StopUnused(static_cast<u32>(i));
        std::fprintf(stderr, "[snd] queue stress: all %d pushed, no deadlock (pool is %d nodes)\n", n,
                     static_cast<int>(kSndPoolNodes));
    }
    if (const char* music = env_get("VORNAX_SND_MUSIC")) {
        // atoi gives 0 for text that is not a number, so such a value requests music 0.
        const int id = std::atoi(music);
        std::fprintf(stderr, "[snd] VORNAX_SND_MUSIC=%s: Sound::LoadAndSetMusic_Layer1(%d)\n", music, id);
        Sound::LoadAndSetMusic_Layer1(id);
        // An extra consumer step, so the music request is handled before this drain's audio_push
        // and not a frame later.
        snd_census();
    }
}

// std::clock counts processor time by the C standard, so time spent sleeping may not show in these
// figures.
double ms_since(std::clock_t start) { return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

}  // namespace

void snd_queue_drain() { SndCmd::FlushAndWait(); }

// One drain runs in a fixed order. Probes queue their sounds, the active player mask is published,
// Snd_Main runs, snd_census consumes, and audio_push renders the result. Moving audio_push earlier
// would delay new commands by a drain.
void snd_frame_drain() {
    sound_init_hosted();
    ++g.drains;
    if (!g.probes.read) read_probes();
    run_probes();

    const bool timed = g.probes.slow_ms > 0;
    const std::clock_t start = timed ? std::clock() : 0;
    // Written before Snd_Main so that it sees the current players; skipped while there is no
    // status block.
    if (SndStatusBlock* status = snd_queue_status_block()) status->active_players = sseq_active_players();

    const std::clock_t frame_start = timed ? std::clock() : 0;
    Snd_Main();
    const double frame_ms = timed ? ms_since(frame_start) : 0;

    const std::clock_t census_start = timed ? std::clock() : 0;
    snd_census();
    const double census_ms = timed ? ms_since(census_start) : 0;

    if (!g.first_done) {
        g.first_done = true;
        first_drain_requests();
    }

    const std::clock_t push_start = timed ? std::clock() : 0;
    audio_push();
    const double push_ms = timed ? ms_since(push_start) : 0;

    if (timed) {
        // The total also covers the mask update and the first drain's requests, so it can exceed
        // the sum of the three parts printed. The probes run before the clock starts and are not
        // counted.
        const double total = ms_since(start);
        if (total >= static_cast<double>(g.probes.slow_ms))
            std::fprintf(stderr, "[snd-slow] drain %.1f ms: sound_frame %.1f consumer %.1f out_push %.1f\n", total,
                         frame_ms, census_ms, push_ms);
    }
}

// Puts the drain count back to 0 and lets the switches and the first-drain requests be read again.
void sound_drain_reset_for_tests() { g = Drain{}; }
