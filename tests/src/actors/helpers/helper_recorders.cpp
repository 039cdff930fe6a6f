// The recorders of the course helpers' tests (helper_recorders.h) and the
// wraps and neighbours that feed them.
#include "tests/src/actors/helpers/helper_recorders.h"

#include <algorithm>
#include <cstring>

#include "src/actors/enemy/enemy_services.h"
#include "src/actors/enemy/gorrak.h"
#include "src/actors/enemy/villain_services.h"
#include "src/collision/bg_check.h"
#include "src/framework/process_create.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "src/particle/particle_manager.h"
#include "tests/render/gx/gx_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/particle_archive.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

namespace course_rec {

std::vector<u32> g_sounds;
std::vector<Dust> g_dust;
std::vector<Spawned> g_spawned;
std::vector<Kept> g_kept;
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

struct ParticleLevel::Data {
    TestGameData archive_data;
    dPa_c::level_c* manager = nullptr;
    Heap* heap = nullptr;
    P32<Heap> game_heap_before, default_heap_before;
};

namespace {
// The archive's image, as the game's static data holds it.
alignas(16) u8 g_archive[1 << 15];
}  // namespace

// The manager is made on a heap of its own, as the Stage's set-up makes it on
// the level's; the heaps in use before are current again while it lives (so
// the sound, which takes its own heap out of the current one when it starts,
// finds what it would without the particles).
ParticleLevel::ParticleLevel() : data_(new Data) {
    gxtest::ensure_texture_memory();
    InitTexVramAllocators(0x80000, 0x18000);
    data_->game_heap_before = Memory::gameHeapPtr();
    data_->default_heap_before = Memory::defaultHeapPtr();
    data_->heap = game_heap::install(game_heap::region<1u << 19>(), 1u << 19);
    EXPECT_NE(data_->heap, nullptr);
    std::vector<particle_fixture::EffectSpec> effects(320);
    for (auto& e : effects) {
        e.scale = 4096;
        e.emitter_life = 30;
        e.particle_life = 8;
    }
    const std::vector<u8> bytes = particle_fixture::archive(effects);
    EXPECT_LE(bytes.size(), sizeof g_archive);
    std::memcpy(g_archive, bytes.data(), std::min(bytes.size(), sizeof g_archive));
    data_->archive_data.object("data_02075f14", g_archive, u32(std::min(bytes.size(), sizeof g_archive)));
    data_->manager = static_cast<dPa_c::level_c*>(Memory::AllocAligned4(sizeof(dPa_c::level_c)));
    EXPECT_NE(data_->manager, nullptr);
    if (data_->manager) {
        dPa_c::level_c::Construct(data_->manager);
        dPa_c::level_c::Init(data_->manager);
        EXPECT_EQ(dPa_c::manager(), data_->manager);
    }
    Memory::gameHeapPtr() = data_->game_heap_before;
    Memory::defaultHeapPtr() = data_->default_heap_before;
}

ParticleLevel::~ParticleLevel() {
    // Taken down on its own heap, which is forgotten again after.
    Memory::gameHeapPtr() = data_->heap;
    Memory::defaultHeapPtr() = data_->heap;
    if (data_->manager && dPa_c::manager() == data_->manager) dPa_c::level_c::Destroy(data_->manager);
    Memory::gameHeapPtr() = data_->game_heap_before;
    Memory::defaultHeapPtr() = data_->default_heap_before;
    delete data_;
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

// Each goes on to its own body: without the cartridge's sound archive each
// sound is dropped with its line; without a current scene each spawn is
// refused; without a level's particle manager no emitter is made.
extern "C" {
void REAL_Sound_PlayBank3(u32 id, const fx32* at);
void WRAP_Sound_PlayBank3(u32 id, const fx32* at) {
    g_sounds.push_back(id);
    REAL_Sound_PlayBank3(id, at);
}
ParticleEmitter* REAL_dPa_c_Spawn(u32 effect, fx32 x, fx32 y, fx32 z);
ParticleEmitter* WRAP_dPa_c_Spawn(u32 effect, fx32 x, fx32 y, fx32 z) {
    ParticleEmitter* made = REAL_dPa_c_Spawn(effect, x, y, z);
    g_dust.push_back({effect, {x, y, z}, made});
    return made;
}
fBase_c* REAL_Actor_Spawn(u16, u32, const Vec3*, const u16*, s8, u16);
fBase_c* WRAP_Actor_Spawn(u16 id, u32 param, const Vec3* at, const u16* rotation, s8 area,
                                               u16 slot) {
    g_spawned.push_back({id, param, *at, area});
    return REAL_Actor_Spawn(id, param, at, rotation, area, slot);
}
u32 REAL_SpawnParticles(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis);
u32 WRAP_SpawnParticles(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z, const s16* axis) {
    const u32 answered = REAL_SpawnParticles(handle, effect, x, y, z, axis);
    g_kept.push_back({handle, effect, {x, y, z}, answered});
    return answered;
}
void REAL_OAM_DrawSprite(s32 list, const void* def, s32 x, s32 y, s32 palette, s32 priority,
                                             s32 sx, s32 sy, s32 angle, s32 mode);
void WRAP_OAM_DrawSprite(s32 list, const void* def, s32 x, s32 y, s32 palette, s32 priority,
                                             s32 sx, s32 sy, s32 angle, s32 mode) {
    g_drawn.push_back({list, def, x, y, palette, priority, sx, sy, angle, mode});
    REAL_OAM_DrawSprite(list, def, x, y, palette, priority, sx, sy, angle, mode);
}
u32 REAL_dBgCh_Gnd_Check(dBgCh_Gnd* probe);
u32 WRAP_dBgCh_Gnd_Check(dBgCh_Gnd* probe) {
    ++g_villain.probes;
    g_villain.probeFrom = probe->point;
    return REAL_dBgCh_Gnd_Check(probe);
}
}
