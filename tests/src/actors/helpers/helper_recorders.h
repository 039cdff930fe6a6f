// The recorders of the course helpers' tests: the actors, sounds, effects,
// kept emitters and sprites the helpers start (through the linker's wraps of
// the program), the seated players, and the villain's and the lower screen's
// scripted neighbours.
#pragma once

#include <utility>
#include <vector>

#include "hosting/types.h"
#include "src/actors/enemy/course_actor_helpers.h"
#include "src/framework/actor.h"
#include "src/particle/particle_engine.h"

namespace course_rec {

inline constexpr fx32 U = 4096;

extern std::vector<u32> g_sounds;
struct Dust {
    u32 effect;
    Vec3 at;
};
extern std::vector<Dust> g_dust;
extern ParticleEmitter* g_emitter;
struct Spawned {
    u16 id;
    u32 param;
    Vec3 at;
    s8 area;
};
extern std::vector<Spawned> g_spawned;
struct Kept {
    u32 handle, effect;
    Vec3 at;
};
extern std::vector<Kept> g_kept;
// Handles 1 and 2 are these two emitters.
extern ParticleEmitter g_kept_emitters[2];
// The villain's ground under the probe and its own pieces' calls.
struct VillainScript {
    bool ground = false, mesh = false;
    fx32 groundHeight = 0;
    Vec3 probeFrom{};
    int probes = 0, landings = 0, fallOffs = 0, matrices = 0;
    std::vector<std::pair<u32, u32>> animations;
    s32 landing = 0;
};
extern VillainScript g_villain;
// The markers drawn.
// A marker sprite set of one entry (its last), as the module data gives one.
extern const u32 g_marker_sprites[2];
struct Drawn {
    s32 list;
    const void* def;
    s32 x, y, palette, priority, sx, sy, angle, mode;
};
extern std::vector<Drawn> g_drawn;
extern u8 g_action_byte;
extern bool g_has_action_byte;

// Every record emptied.
void clear_records();

}  // namespace course_rec
