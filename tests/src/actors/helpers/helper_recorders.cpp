// The recorders of the course helpers' tests (helper_recorders.h) and the
// wraps and neighbours that feed them.
#include "tests/src/actors/helpers/helper_recorders.h"

#include "src/actors/enemy/enemy_services.h"
#include "src/actors/enemy/gorrak.h"
#include "src/actors/enemy/villain_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/process_create.h"
#include "tests/support/world_cart_environment.h"

namespace course_rec {

std::vector<u32> g_sounds;
std::vector<Dust> g_dust;
ParticleEmitter* g_emitter;
std::vector<Spawned> g_spawned;
std::vector<Kept> g_kept;
ParticleEmitter g_kept_emitters[2];
VillainScript g_villain;
const u32 g_marker_sprites[2] = {0, 0xFFFF0000u};
std::vector<Drawn> g_drawn;
u8 g_action_byte;
bool g_has_action_byte = true;

void clear_records() {
    g_sounds.clear();
    g_dust.clear();
    g_spawned.clear();
    g_kept.clear();
}

}  // namespace course_rec

using namespace course_rec;

s32 Gorrak_LandingTest(Gorrak*) {
    ++g_villain.landings;
    return g_villain.landing;
}
void Gorrak_ChangeAnimation(Gorrak*, u32 index, u32 flags) { g_villain.animations.push_back({index, flags}); }
void Gorrak_FallOff(Gorrak*) { ++g_villain.fallOffs; }
void Gorrak_UpdateMatrices(Gorrak*) { ++g_villain.matrices; }
u8* player_action_param_byte(Player*) { return g_has_action_byte ? &g_action_byte : nullptr; }

// The sound the wraps below go on to starts from a cartridge mounted before
// the first case.
namespace {
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

extern "C" {
void __real__ZN5Sound9PlayBank3EjPKi(u32 id, const fx32* at);
void __wrap__ZN5Sound9PlayBank3EjPKi(u32 id, const fx32* at) {
    g_sounds.push_back(id);
    __real__ZN5Sound9PlayBank3EjPKi(id, at);
}
ParticleEmitter* __wrap__ZN5dPa_c5SpawnEjiii(u32 effect, fx32 x, fx32 y, fx32 z) {
    g_dust.push_back({effect, {x, y, z}});
    return g_emitter;
}
fBase_c* __wrap__ZN5Actor5SpawnEtjPK4Vec3PKtat(u16 id, u32 param, const Vec3* at, const u16*, s8 area, u16) {
    g_spawned.push_back({id, param, *at, area});
    return nullptr;
}
// Handles 1 and 2 are the two kept emitters; the call keeps the handle.
u32 __wrap__Z14SpawnParticlesjjiiiPKs(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16*) {
    g_kept.push_back({handle, effect, {x, y, z}});
    return handle;
}
void __wrap__ZN3OAM10DrawSpriteEiPKviiiiiiii(s32 list, const void* def, s32 x, s32 y, s32 palette, s32 priority,
                                            s32 sx, s32 sy, s32 angle, s32 mode) {
    g_drawn.push_back({list, def, x, y, palette, priority, sx, sy, angle, mode});
}
u32 __wrap__Z21cshim_dBgCh_Gnd_CheckP9dBgCh_Gnd(dBgCh_Gnd* probe) {
    ++g_villain.probes;
    g_villain.probeFrom = probe->point;
    if (!g_villain.ground) return 0;
    probe->height = g_villain.groundHeight;
    probe->info.ownerId = g_villain.mesh ? 17 : 0xFFFFFFFFu;
    return 1;
}
ParticleEmitter* __wrap__ZN5dPa_c10GetEmitterEj(u32 handle) {
    return handle == 1 || handle == 2 ? &g_kept_emitters[handle - 1] : nullptr;
}
}
