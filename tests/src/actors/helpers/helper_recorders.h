// The recorders of the course helpers' tests: the actors, sounds, effects,
// kept emitters, ground probes and sprites the helpers ask for (noted through
// the linker's wraps of the program on their way to the real bodies), a
// level's particle manager, the seated players, and the villain's scripted
// neighbours.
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
// The effects spawned and the emitter each made (null without a level's
// particle manager).
struct Dust {
    u32 effect;
    Vec3 at;
    ParticleEmitter* emitter;
};
extern std::vector<Dust> g_dust;
struct Spawned {
    u16 id;
    u32 param;
    Vec3 at;
    s8 area;
};
extern std::vector<Spawned> g_spawned;
// The kept emitters asked for: the handle given, the handle answered.
struct Kept {
    u32 handle, effect;
    Vec3 at;
    u32 answered;
};
extern std::vector<Kept> g_kept;
// The villain's probes of the ground and its own pieces' calls.
struct VillainScript {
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

// A level's particle manager for the scope's life, on a game heap of its own,
// over a synthetic archive of 320 effects, each of scale 1.0 and never ending
// on its own; the manager is taken down and the heap forgotten at its end.
class ParticleLevel {
public:
    ParticleLevel();
    ~ParticleLevel();
    ParticleLevel(const ParticleLevel&) = delete;
    ParticleLevel& operator=(const ParticleLevel&) = delete;

private:
    struct Data;
    Data* data_;
};

}  // namespace course_rec
