// The particle manager over a synthetic archive: the pool by level, handles
// that live while touched and wrap past 0xFFFFFFFF, the keeper's limit of 64,
// the callbacks' lifetimes (simple family for good, scale 15 frames, clean
// and water while particles remain), self-terminating effects, and Render
// without a manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/memory/memory_helper_services.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/seats/seat_services.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/scene.h"
#include "src/g3d/g3.h"
#include "src/particle/particle_manager.h"
#include "src/particle/particle_manager_services.h"
#include "tests/render/gx/gx_fixture.h"
#include "tests/support/actor_tree.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/particle_archive.h"

namespace {

using namespace particle_fixture;

// The archive in low memory: 281 effects (the slot keepers' numbers reach 280).
alignas(16) u8 g_archive[1 << 15];
u32 g_archive_size = 0;

std::vector<u8> many_effects() {
    std::vector<EffectSpec> specs(281);
    for (auto& s : specs) {
        s.emitter_life = 30;
        s.particle_life = 8;
    }
    return archive(specs);
}

}  // namespace

struct ParticleManager : gxtest::GxTest {
    actor_tree::Tree tree;
    TestGameData archive_data;
    dPa_c::level_c* m = nullptr;
    // The texture allocators' windows as the case found them: a case that
    // sets its own gives them back, so the next Init's copies go where the
    // first case's did.
    TextureUploadWindows windows_before{};
    void SetUp() override {
        GxTest::SetUp();
        windows_before = texture_upload_windows();
        tree.start({});
        const std::vector<u8> bytes = many_effects();
        ASSERT_LE(bytes.size(), sizeof g_archive);
        std::memcpy(g_archive, bytes.data(), bytes.size());
        g_archive_size = u32(bytes.size());
        // The game's particle archive image is the object of its static data.
        archive_data.object("data_02075f14", g_archive, g_archive_size);
        m = static_cast<dPa_c::level_c*>(Memory::AllocAligned4(sizeof(dPa_c::level_c)));
        ASSERT_NE(m, nullptr);
        pending_level().currentLevel = 35;
        dPa_c::level_c::Construct(m);
        dPa_c::level_c::Init(m);
        ASSERT_NE(m->engine.get(), nullptr);
        ASSERT_EQ(m->engine->effectCount, 281);
    }
    void TearDown() override {
        if (dPa_c::manager()) dPa_c::level_c::Destroy(m);
        texture_upload_windows() = windows_before;
        tree.stop();
        GxTest::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) dPa_c::level_c::Update(m);
    }
};

TEST_F(ParticleManager, ThePoolFollowsTheLevel) {
    EXPECT_EQ(m->engine->emitterCapacity, 40);
    EXPECT_EQ(m->engine->particleCapacity, 256);
    dPa_c::level_c::Destroy(m);
    EXPECT_EQ(dPa_c::manager(), nullptr);
    for (s8 level : {36, 38, 40}) {
        pending_level().currentLevel = level;
        dPa_c::level_c::Construct(m);
        dPa_c::level_c::Init(m);
        EXPECT_EQ(m->engine->emitterCapacity, 64) << int(level);
        EXPECT_EQ(m->engine->particleCapacity, 320) << int(level);
        dPa_c::level_c::Destroy(m);
    }
    dPa_c::Render();  // no manager: nothing to draw
}

// With the manager gone (a level without particles, or one torn down), the
// kept emitters, the cleaned spawn and the spawns under the manager's own
// callbacks answer no handle and touch nothing.
TEST_F(ParticleManager, KeptEmittersWithoutAManagerAnswerNone) {
    dPa_c::level_c::Destroy(m);
    ASSERT_EQ(dPa_c::manager(), nullptr);
    const fx32 x = 0, y = 0, z = 0;
    const u32 handles[] = {
        dPa_c::KeepSimpleEmitter(x, y, z),          dPa_c::KeepEmitter97(x, y, z),
        dPa_c::KeepSplashEmitter(x, y, z),          dPa_c::KeepSplashEmitter223(x, y, z),
        dPa_c::KeepBubbleEmitter(x, y, z),          dPa_c::KeepRippleEmitter(x, y, z),
        dPa_c::KeepEmitter280(x, y, z),             dPa_c::KeepEmitter279(x, y, z),
        dPa_c::KeepScaledEmitter79(x, y, z, 1, 2),  dPa_c::KeepScaledEmitter80(x, y, z, 1, 2),
        dPa_c::KeepScaledEmitter81(x, y, z, 1, 2),  dPa_c::KeepScaledEmitter82(x, y, z, 1, 2),
        SpawnParticles(0, 35, x, y, z, nullptr),
        dPa_c::SpawnOrMoveWaterChecked(0, 35, x, y, z, nullptr),
        dPa_c::SpawnOrMoveRippleChecked(0, 35, x, y, z, nullptr),
        dPa_c::SpawnOrMoveFitWater(0, 35, x, y, z, nullptr),
        dPa_c::SpawnOrMoveFitWaterHigh(0, 35, x, y, z, nullptr),
        dPa_c::SpawnOrMoveLavaChecked(0, 35, x, y, z, nullptr),
        dPa_c::SpawnOrMoveClipped(0, 35, x, y, z, nullptr, 1),
    };
    for (u32 h : handles) EXPECT_EQ(h, 0u);
}

// The level boot's particle check and the Stage's set-up both initialise the
// manager: the second Init takes a pool again and gives the first one back.
TEST_F(ParticleManager, ASecondInitGivesBackWhatTheFirstTook) {
    Heap* heap = Memory::defaultHeapPtr().get();
    ASSERT_NE(heap, nullptr);
    const u32 after_first = heap_total_free(heap);
    const u8* first_pool = m->pool.get();
    dPa_c::level_c::Init(m);
    EXPECT_EQ(heap_total_free(heap), after_first);
    EXPECT_EQ(m->pool.get(), first_pool) << "the pool freed first is the one taken again";
    ASSERT_NE(m->engine.get(), nullptr);
    EXPECT_EQ(m->engine->effectCount, 281);
    EXPECT_EQ(dPa_c::manager(), m);
}

// The manager's callbacks dispatch through their classes' tables in the game's
// image: table c of the run at console 0x0208F3A4 + 16 c, which the
// construction seats with the classes' bodies.
TEST_F(ParticleManager, TheCallbacksPointAtTheirClassesTablesInTheImage) {
    using namespace dPa_c;
    const struct {
        const callback_c* callback;
        CallbackClass c;
    } rows[] = {
        {&m->slot1.callback, kSimpleClass},      {&m->slot3.callback, kSplashClass},
        {&m->slot5.callback, kBubbleClass},      {&m->slot6.callback, kFitWaterSimpleClass},
        {&m->slot9.callback, kScaleClass},       {&m->checkYogan, kYoganClass},
        {&m->fitWater, kFitWaterClass},          {&m->fitWaterHigh, kFitWaterClass},
        {&m->checkWater, kCheckWaterClass},      {&m->checkWaterRipple, kCheckWaterRippleClass},
        {&m->clip, kClipClass},                  {&m->cleanParticle, kCleanClass},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.c));
        const u32* table = image_particle_table(r.c);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(static_cast<const void*>(r.callback->table.get()), static_cast<const void*>(table));
        EXPECT_NE(table[0], 0u);
        EXPECT_NE(table[1], 0u);
    }
    edStarKiraCallback_c kira;
    edStarKiraCallback_Construct(&kira);
    EXPECT_EQ(static_cast<const void*>(kira.table.get()), static_cast<const void*>(image_particle_table(kStarKiraClass)));
    // The run's tables lie 16 bytes apart; there are 13 of them.
    for (int c = 1; c < kCallbackClasses; ++c)
        EXPECT_EQ(reinterpret_cast<const u8*>(image_particle_table(c)) - reinterpret_cast<const u8*>(image_particle_table(0)),
                  16 * c);
    EXPECT_EQ(image_particle_table(-1), nullptr);
    EXPECT_EQ(image_particle_table(kCallbackClasses), nullptr);
    // Classes that share a body share its words.
    EXPECT_EQ(image_particle_table(kSimpleClass)[0], image_particle_table(kSplashClass)[0]) << "the simple Apply";
    EXPECT_NE(image_particle_table(kSimpleClass)[1], image_particle_table(kSplashClass)[1]) << "a Keep of its own";
}

TEST_F(ParticleManager, AKeptEmitterLivesWhileTouchedAndEndsAFrameAfter) {
    const u32 h = dPa_c::SpawnOrMove(0, 3, 8 << 12, 0, 0, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    ParticleEmitter* e = dPa_c::GetEmitter(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->position.x, 1 << 12);                              // game position >> 3
    EXPECT_EQ(m->engine->effects.get()[3].base->emitterLife, 0);    // kept emitters have no life limit
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dPa_c::SpawnOrMove(h, 7, 16 << 12, 0, 0, nullptr, nullptr), h);  // another effect: moved
        frames(1);
    }
    EXPECT_EQ(dPa_c::GetEmitter(h), e);
    EXPECT_EQ(e->position.x, 2 << 12);
    frames(1);  // touched by the last call
    frames(1);  // untouched: ends
    EXPECT_EQ(dPa_c::GetEmitter(h), nullptr);
    EXPECT_NE(e->state & kEmitterTerminate, 0u);
    EXPECT_EQ(m->engine->effects.get()[3].base->emitterLife, 30);  // restored
    // A dead handle starts a new kept emitter with a new handle.
    EXPECT_EQ(dPa_c::SpawnOrMove(h, 3, 0, 0, 0, nullptr, nullptr), h + 1);
}

TEST_F(ParticleManager, HandlesWrapPastTheTopAndTheKeeperHoldsSixtyFour) {
    m->keeper.lastHandle = 0xFFFFFFFE;
    EXPECT_EQ(dPa_c::SpawnOrMove(0, 1, 0, 0, 0, nullptr, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(dPa_c::SpawnOrMove(0, 1, 0, 0, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(dPa_c::GetEmitter(0), nullptr);
    dPa_c::level_c::Destroy(m);
    pending_level().currentLevel = 36;  // 64 emitters
    dPa_c::level_c::Construct(m);
    dPa_c::level_c::Init(m);
    for (int i = 0; i < 64; ++i) ASSERT_NE(dPa_c::SpawnOrMove(0, 1, 0, 0, 0, nullptr, nullptr), 0u) << i;
    EXPECT_EQ(dPa_c::SpawnOrMove(0, 1, 0, 0, 0, nullptr, nullptr), 0u);
}

TEST_F(ParticleManager, TheCallbacksDecideHowLongAnUntouchedEmitterLives) {
    // The simple family keeps its emitter for the whole level.
    const u32 dust = dPa_c::KeepSimpleEmitter(0, 0, 0);
    ASSERT_NE(dust, 0u);
    EXPECT_EQ(m->slot1.handle, dust);
    EXPECT_NE(dPa_c::GetEmitter(dust)->state & kEmitterPaused, 0u);  // emits only when moved
    // The scale callback keeps it 15 more frames.
    const u32 jet = dPa_c::KeepScaledEmitter81(0, 0, 0, 0x2000, 0x100);
    ASSERT_NE(jet, 0u);
    EXPECT_EQ(dPa_c::GetEmitter(jet)->scale, 0x2000);
    EXPECT_EQ(dPa_c::GetEmitter(jet)->speedAlong, 0x100);
    frames(15);
    EXPECT_NE(dPa_c::GetEmitter(jet), nullptr);
    frames(1);
    EXPECT_EQ(dPa_c::GetEmitter(jet), nullptr);
    frames(100);
    EXPECT_NE(dPa_c::GetEmitter(dust), nullptr);
    // The clip callback also keeps its emitter, touched or not.
    const u32 ambient = dPa_c::SpawnOrMoveClipped(0, 5, 0, 0, 0, nullptr, 0);
    frames(10);
    EXPECT_NE(dPa_c::GetEmitter(ambient), nullptr);
    // The water check ends an untouched emitter once it has no particles.
    const u32 drip = dPa_c::SpawnOrMoveWaterChecked(0, 6, 0, 0, 0, nullptr);
    frames(1);
    ASSERT_NE(dPa_c::GetEmitter(drip), nullptr);
    frames(40);
    EXPECT_EQ(dPa_c::GetEmitter(drip), nullptr);
}

TEST_F(ParticleManager, SelfTerminatingEffects) {
    EffectBase* b = dPa_c::SetSelfTerminating(9);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->flags & (1u << 14), 0u);
    EXPECT_EQ(dPa_c::Spawn(9, 0, 0, 0), nullptr);  // plays, but is not handed out
    ASSERT_NE(dPa_c::SpawnOrMove(0, 9, 0, 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(b->flags & (1u << 14), 0u);
    EXPECT_NE(dPa_c::Spawn(9, 0, 0, 0), nullptr);
}

namespace {

// The emitters of an effect in the engine's active list.
std::vector<const ParticleEmitter*> emitters_of(const ParticleEngine* en, u32 effect) {
    std::vector<const ParticleEmitter*> found;
    const EffectEntry* entry = en->effects.get() + effect;
    for (const ParticleLink* l = en->active.first.get(); l; l = l->next.get()) {
        const auto* em = reinterpret_cast<const ParticleEmitter*>(l);
        if (em->effect.get() == entry) found.push_back(em);
    }
    return found;
}

TEST_F(ParticleManager, TheEnemyGroundEffectStartsAboveTheFloor) {
    // The synthetic scene's floor lies at height 0 under (8, 8).
    static const std::vector<uint8_t> bytes = kcl_fixture::build(kcl_fixture::test_scene());
    alignas(16) static u8 file[1 << 16];
    ASSERT_LE(bytes.size(), sizeof file);
    std::memcpy(file, bytes.data(), bytes.size());
    const char* why = nullptr;
    ASSERT_TRUE(kcl_check(file, u32(bytes.size()), &why)) << why;
    kcl_relocate(file);
    collision_world_reset_for_tests();
    static dBgW_Kc mesh;
    dBgW_Kc::SetFile(&mesh, reinterpret_cast<const KclFile*>(file), nullptr);
    ASSERT_EQ(dBgW::Register(&mesh, nullptr), 1u);

    constexpr fx32 U = 4096;
    struct Case {
        const char* what;
        Vec3 point;
        bool snap;
        fx32 want_y;
    };
    for (const Case& c : {Case{"snapped to the floor", {8 * U, 5 * U, 8 * U}, true, 40 * U},
                          Case{"a point below the floor within reach", {8 * U, -49 * U, 8 * U}, true, 40 * U},
                          Case{"no floor under the point", {500 * U, 5 * U, 500 * U}, true, 45 * U},
                          Case{"not snapped", {8 * U, 5 * U, 8 * U}, false, 45 * U}}) {
        SCOPED_TRACE(c.what);
        const size_t before = emitters_of(m->engine.get(), 178).size();
        Vec3 p = c.point;
        dEnemyBase_c::EffectAtGround(&p, c.snap);
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.y, c.want_y);
        EXPECT_EQ(p.z, c.point.z);
        const std::vector<const ParticleEmitter*> now = emitters_of(m->engine.get(), 178);
        ASSERT_EQ(now.size(), before + 1);
        bool at_point = false;
        for (const ParticleEmitter* em : now) {
            at_point |= em->position.x == p.x >> 3 && em->position.y == p.y >> 3 && em->position.z == p.z >> 3;
        }
        EXPECT_TRUE(at_point);
    }
    collision_world_reset_for_tests();
}

}  // namespace

namespace {

TEST_F(ParticleManager, TheTrackerInitCopiesTheMarksAndTheRefreshWritesTheCursorsBackOnce) {
    dPa_c::level_c::Destroy(m);
    TextureUploadWindows& w = texture_upload_windows();
    // Area A from 0: the fixture maps no texture banks, and a texture copy to
    // offset 0 of no bank is dropped (with its line) rather than written.
    w = {0, 0x20000, 0x20800, 0x60000, {0x40, 0}, 0x17F00};
    dPa_c::level_c::Construct(m);
    dPa_level_c_Init(m);
    ASSERT_NE(m->engine.get(), nullptr);
    dPa_c::TextureCursors& c = dPa_c::texture_cursors();
    EXPECT_TRUE(c.fresh);
    EXPECT_EQ(c.imageStart, 0u);
    EXPECT_EQ(c.paletteLow, 0x40u);
    EXPECT_EQ(c.paletteHigh, 0x17F00u);
    // As the allocators leave them after 0x600 bytes of compressed images and
    // palettes from both ends.
    c.image = 0x600;
    c.paletteLow = 0x58;
    c.paletteHigh = 0x17E00;
    particle_cached_words_refresh();
    EXPECT_EQ(w.a_begin, 0x600u);
    EXPECT_EQ(w.b_begin, 0x20800u + 0x300u) << "area B grows by half of the compressed images";
    EXPECT_EQ(w.cleared[0], 0x58u);
    EXPECT_EQ(w.third, 0x17E00u);
    EXPECT_EQ(w.a_end, 0x20000u);
    EXPECT_EQ(w.b_end, 0x60000u);
    // A second refresh without an Init writes nothing again.
    particle_cached_words_refresh();
    EXPECT_EQ(w.b_begin, 0x20B00u);
    // The update entry steps the manager as Update does.
    const u32 h = dPa_c::SpawnOrMove(0, 3, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(dPa_c::GetEmitter(h), nullptr);
    dPa_level_c_Update(m);
    dPa_level_c_Update(m);
    EXPECT_EQ(dPa_c::GetEmitter(h), nullptr) << "untouched for a frame: ended";
}

// The top-down allocation of the particle textures takes texture memory from
// the allocator's tops (not offset 0 for everything).
TEST_F(ParticleManager, TheTopDownAllocationTakesFromTheTops) {
    TextureUploadWindows& w = texture_upload_windows();
    w = {0, 0x20000, 0x20000, 0x60000, {0, 0}, 0x18000};
    const u32 first = TexVram::AllocTop(0x800);
    const u32 second = TexVram::AllocTop(0x800);
    EXPECT_EQ(first, 0x60000u - 0x800u);
    EXPECT_EQ(second, first - 0x800u);
    EXPECT_EQ(tex_vram_marks().areaALow, 0u);
}

}  // namespace

namespace {

// The clip callback against the global clipper: a particle near the viewer is
// left alone; one outside the view far below it ends.
TEST_F(ParticleManager, TheClipCallbackLeavesNearParticlesAloneAndEndsThoseFarBelowTheView) {
    const s32 identity[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
    std::memcpy(game_camera_matrix(), identity, sizeof identity);
    std::memcpy(game_camera_matrix_inverse(), identity, sizeof identity);
    Clipper::SetPerspective(&global_frustum(), 0x1555, 0x1000, 0x1000, 0x1000000);
    u32 near = 0, below = 0;
    for (int f = 0; f < 3; ++f) {
        near = dPa_c::SpawnOrMoveClipped(near, 5, 0, 0, -10 << 12, nullptr, 1);
        below = dPa_c::SpawnOrMoveClipped(below, 6, 0, -200 << 12, -100 << 12, nullptr, 1);
        frames(1);
    }
    ParticleEmitter* n = dPa_c::GetEmitter(near);
    ParticleEmitter* b = dPa_c::GetEmitter(below);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(n->particles.count, 0u);
    ASSERT_NE(b->particles.count, 0u);
    // One particle a frame, living 8 frames: the near emitter keeps all it
    // made; below the view each frame's particle ends at the next frame's
    // check, leaving only the newest.
    EXPECT_EQ(n->particles.count, 3u) << "near the viewer: left alone";
    for (ParticleLink* l = n->particles.first.get(); l; l = l->next.get())
        EXPECT_EQ(reinterpret_cast<const Particle*>(l)->offset.y, 0);
    EXPECT_EQ(b->particles.count, 1u) << "outside the view, far below: ended";
}

}  // namespace
