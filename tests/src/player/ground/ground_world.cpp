// The world the ground tests run the Player in (ground_world.h), and the
// game's data and services this program gives the Player: synthetic
// animation files, factors of 1.0 and the tables a test gives (bound under
// their keys), the driving pad, the health word, the stick's yaw, and the move
// and ground probe of the frame.
#include "tests/src/player/ground/ground_world.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hal/level/level_services.h"
#include "hosting/states/player_state_cells.h"
#include "platform/fiber.h"
#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "hosting/static_init.h"
#include "src/fader/fader.h"
#include "hosting/seats/camera_seat.h"
#include "src/camera/camera.h"
#include "src/framework/process_create.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/particle/particle_engine.h"
#include "src/player/player_entries.h"
#include "src/player/player_files.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_states.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

namespace ground {

namespace {

World g_world;
GroundTest* g_test;
// The animation file table of the game's data: a record per entry, each
// held by the world (so none is ever freed), the four characters of an
// animation sharing one synthetic file.
constexpr u32 kAnimRows = kPlayerAnimTableEntries / 4;
SharedFilePtr g_anim_file_records[kPlayerAnimTableEntries];
P32<SharedFilePtr> g_anim_files[kPlayerAnimTableEntries];
std::vector<std::unique_ptr<SharedFilePtr>> g_records;
std::vector<Sound> g_sounds;
std::vector<u32> g_effects;
std::vector<PlacedEffect> g_placed_effects;
std::vector<Sound> g_loops;
std::vector<ParamLoop> g_param_loops;
std::vector<Fade> g_fades;
std::vector<Spawned> g_spawned;
CameraCalls g_camera_calls;

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_block;

// The 78 state objects filled as the cartridge fills them, then seated; and
// the level's wipe objects as the static initialisers make them (a death's
// exit of the level installs one).
class SeatedStates : public testing::Environment {
public:
    void SetUp() override {
        for (int i = 0; i < kStageWipes; ++i) hal_fader_wipe_make(i);
        for (u32 i = 0; i < kPlayerStateObjects; ++i) {
            PlayerState* s = player_state_object_by_index(i);
            s->init = {kPlayerStateRomCells[i][0], 0};
            s->main = {kPlayerStateRomCells[i][1], 0};
            s->cleanup = {kPlayerStateRomCells[i][2], 0};
        }
        player_state_cells_check();
    }
};
const auto* const g_env = testing::AddGlobalTestEnvironment(new SeatedStates);

const KclFile* load_low(const std::vector<uint8_t>& bytes) {
    const char* why = nullptr;
    EXPECT_TRUE(kcl_check(bytes.data(), u32(bytes.size()), &why)) << (why ? why : "");
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    return static_cast<const KclFile*>(block);
}

kcl_fixture::Options level_options() {
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -2048;
    o.size_log2 = 13;
    o.top_shift = 10;
    o.depth = 2;
    return o;
}

dBgW_Kc* g_mesh;

}  // namespace

World& world() { return g_world; }

namespace {
TestGameData g_data;

// The per-character rising table in the game's order (Pello and Brusk the
// plain body, Garro's, Dinnet's).
const StateMemberFn kRisingBodies[4] = {{0x020e1c20, 0}, {0x020e1e70, 0}, {0x020e1c20, 0}, {0x020e200c, 0}};

void bind_world_tables() {
    g_data.clear();
    g_world.tables.bind(g_data);
    g_data.bind("player.anim_files", g_anim_files);
    if (g_world.has_voices) g_data.bind("player.dash_voices", g_world.voices);
    if (g_world.has_currents) g_world.currents.bind(g_data);
    if (g_world.has_jumps) {
        g_world.jumps.bind(g_data);
        g_data.bind("player.rising_bodies", kRisingBodies);
    }
    if (g_world.has_displacement)
        g_data.bind("level.displacement_vector", &g_world.displacement, sizeof g_world.displacement);
    if (g_world.has_damage) g_world.damage.bind(g_data);
    if (g_world.has_hurt_anims) g_world.hurt_anims.bind(g_data);
    if (g_world.has_attack_frames) g_data.bind("player.attack_frames", g_world.attack_frames);
}
void use(bool World::*flag, bool on = true) {
    g_world.*flag = on;
    bind_world_tables();
}
}  // namespace

void use_dash_voices() { use(&World::has_voices); }
void use_currents(bool on) { use(&World::has_currents, on); }
void use_jumps() { use(&World::has_jumps); }
void use_displacement() { use(&World::has_displacement); }
void use_damage() { use(&World::has_damage); }
void use_hurt_anims() { use(&World::has_hurt_anims); }
void use_attack_frames() { use(&World::has_attack_frames); }
TestGameData& game_data() { return g_data; }
void reset_game_data() { bind_world_tables(); }
std::vector<Sound>& sounds() { return g_sounds; }
std::vector<u32>& effects() { return g_effects; }
std::vector<PlacedEffect>& placed_effects() { return g_placed_effects; }
std::vector<Sound>& loops() { return g_loops; }
std::vector<ParamLoop>& param_loops() { return g_param_loops; }
std::vector<Fade>& fades() { return g_fades; }
std::vector<Spawned>& spawned() { return g_spawned; }
CameraCalls& camera_calls() { return g_camera_calls; }

bool played(u32 bank, u32 id) {
    for (const Sound& s : g_sounds)
        if (s.bank == bank && s.id == id) return true;
    return false;
}

namespace {
struct StackRun {
    const std::function<void()>* f;
    Fiber* back;
};
void run_on_stack(void* arg) {
    auto* run = static_cast<StackRun*>(arg);
    (*run->f)();
    fiber_switch(run->back);
}
}  // namespace

void on_game_stack(const std::function<void()>& f) {
    StackRun run{&f, fiber_from_thread()};
    Fiber* fiber = fiber_create(256 * 1024, run_on_stack, &run);
    ASSERT_NE(fiber, nullptr);
    fiber_switch(fiber);
    fiber_delete(fiber);
    // A spawn under no scene leaves the spawn globals naming a position on
    // the finished stack; the next actor built must not read it.
    actor_spawn_globals() = {};
}

namespace {
// The stick's yaw in every player's input copy, where the game reads the
// current player's.
void stick_yaw_set(u16 yaw) {
    for (PlayerInputCopy& copy : stage_words().inputCopies) copy.angle = yaw;
}
}  // namespace

void stick(u16 magnitude, u16 yaw, bool analog) {
    ControllerRecord& r = *g_world.pad;
    r.stickMagnitude = s16(magnitude);
    r.stickAngle = yaw;
    r.touchActive = analog ? 1 : 0;
    stick_yaw_set(yaw);
}

// The level mesh: a floor at 0 over x in [-512, 512], z in [-512, 1536]; a
// wall facing +z from 0 down to -512 at z = 1536; the lower floor at -512 over
// z in [1536, 3072].
std::vector<kcl_fixture::Tri> level_mesh() {
    std::vector<kcl_fixture::Tri> t;
    const double f0[3] = {-512, 0, -512}, f1[3] = {-512, 0, 1536}, f2[3] = {512, 0, 1536}, f3[3] = {512, 0, -512};
    kcl_fixture::quad(&t, f0, f1, f2, f3);
    const double w0[3] = {-512, 0, 1536}, w1[3] = {-512, -512, 1536}, w2[3] = {512, -512, 1536},
                 w3[3] = {512, 0, 1536};
    kcl_fixture::quad(&t, w0, w1, w2, w3);
    const double l0[3] = {-512, -512, 1536}, l1[3] = {-512, -512, 3072}, l2[3] = {512, -512, 3072},
                 l3[3] = {512, -512, 1536};
    kcl_fixture::quad(&t, l0, l1, l2, l3);
    return t;
}

dBgW_Kc* add_owned_mesh(const std::vector<kcl_fixture::Tri>& tris, dActor_c* owner) {
    auto* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    dBgW_Kc::SetFile(mesh, load_low(kcl_fixture::build(tris, level_options())), nullptr);
    EXPECT_EQ(dBgW::Register(mesh, owner), 1u);
    return mesh;
}

void remove_mesh(dBgW_Kc* mesh) { dBgW::Unregister(mesh); }

void use_mesh(const std::vector<kcl_fixture::Tri>& tris, const std::vector<CLPS>& attributes) {
    if (g_mesh) dBgW::Unregister(g_mesh);
    g_mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    const ClpsTable* clps = nullptr;
    if (!attributes.empty()) {
        auto* t = static_cast<ClpsTable*>(low_map(8 + 8 * attributes.size()));
        std::memcpy(t->magic, "CLPS", 4);
        t->entrySize = 8;
        t->entryCount = u16(attributes.size());
        std::memcpy(t->entries, attributes.data(), 8 * attributes.size());
        clps = t;
    }
    dBgW_Kc::SetFile(g_mesh, load_low(kcl_fixture::build(tris, level_options())), clps);
    ASSERT_EQ(dBgW::Register(g_mesh, nullptr), 1u);
}

SharedFilePtr* GroundTest::anim_record(int frames) {
    void* data = load_bca(synthetic_model::bca(frames, 64, 0, 16));
    g_records.emplace_back(new SharedFilePtr{});
    SharedFilePtr* r = g_records.back().get();
    SharedFilePtr::Construct(r, 0x8000);
    r->data = data;
    r->ref_count = 1;
    return r;
}

void anim_frames(s32 anim, int frames) {
    if (!g_test || anim < 0 || u32(anim) >= kAnimRows) return;
    const P32<void> data = g_test->anim_record(frames)->data;
    for (u32 c = 0; c < 4; ++c) g_anim_file_records[u32(anim) * 4 + c].data = data;
}

void GroundTest::SetUp() {
    ModelTest::SetUp();
    g_test = this;
    g_world = World{};
    publish_paths();  // none
    game_current_player_index_set(0);
    *g_world.pad = {};
    stick_yaw_set(0);
    for (u16& f : g_world.tables.charFactor) f = 4096;
    for (u16& f : g_world.tables.jumpFactor) f = 4096;
    bind_world_tables();
    for (u32 e = 0; e < kPlayerAnimTableEntries; ++e) {
        SharedFilePtr::Construct(&g_anim_file_records[e], 0x8000);
        g_anim_file_records[e].ref_count = 1;
        g_anim_files[e] = &g_anim_file_records[e];
    }
    for (u32 anim = 0; anim < kAnimRows; ++anim) anim_frames(s32(anim), 20);
    g_sounds.clear();
    g_effects.clear();
    g_placed_effects.clear();
    g_loops.clear();
    g_param_loops.clear();
    g_fades.clear();
    g_spawned.clear();
    g_camera_calls = {};
    collision_world_reset_for_tests();
    g_mesh = nullptr;
    use_mesh(level_mesh());
    extended_idle(true);
    level(5);
    versus(false);
    health(8);
    // A new save: none of the once-per-save hints nor the castle's talk shown yet.
    if (u32* flags = save_record_view().flag_word) *flags &= ~(0x200u | 0x7C00u | 0x10000000u);
    std::memset(&g_block, 0, sizeof g_block);
    p = new (&g_block) Player();
    p->mHarmfulY = kNoHeight;
    p->mWaterY = kNoHeight;
    p->mGroundY = 0;
    p->mFloorNormal = {0, 4096, 0};
    p->mFloorPath = 255;
    // The wall checker as resource loading sets it up.
    dBgCh_Actr::Setup(&p->mWallCheck, p, 50 * U, 50 * U, p32_narrow(p->motionAngle), p32_narrow(p->rotation));
    p->gravity = -0x4000;
    p->terminalVelocity = -0x48000;
    model_file = load_bmd(synthetic_model::bmd());
    for (int c = 0; c < 5; ++c) {
        ModelAnim* m = static_cast<ModelAnim*>(Memory::AllocFromHeap(sizeof(ModelAnim), 4, nullptr));
        m->ModelAnim::Construct();
        ASSERT_EQ(m->ModelAnim::DoSetFile(model_file, 0, -1), 1);
        p->mBodyModels[c] = m;
    }
    // The new body stands on row 0 (animation 0): it holds that row's files,
    // which the first change gives back.
    for (u32 c = 0; c < 4; ++c) ++g_anim_file_records[c].ref_count;
}

void GroundTest::TearDown() {
    for (int c = 0; c < 5; ++c)
        if (p->mBodyModels[c]) p->mBodyModels[c].get()->ModelAnim::Destroy();
    p->~Player();
    g_records.clear();
    g_test = nullptr;
    g_data.clear();
    level_object_state().camera = nullptr;
    collision_world_reset_for_tests();
    g_mesh = nullptr;
    ModelTest::TearDown();
}

void GroundTest::extended_idle(bool on) {
    u8* flags2 = save_record_view().flags2;
    *flags2 = on ? (*flags2 | 0x80) : (*flags2 & ~0x80);
}
void GroundTest::level(s8 number) { pending_level().currentLevel = number; }
void GroundTest::health(s32 units) { *game_player_health(0) = s16(units << 8); }
void GroundTest::versus(bool on) { game_mode_set(on ? 1 : 0); }

void GroundTest::with_camera() {
    static Camera* const camera = static_cast<Camera*>(low_map(sizeof(Camera)));
    std::memset(static_cast<void*>(camera), 0, sizeof(Camera));
    seat_bind(camera, camera_table());
    level_object_state().camera = camera;
}
u32 GroundTest::camera_flags() const {
    const Camera* c = as_game_camera(level_object_state().camera);
    return c ? c->mFlags : 0;
}

void GroundTest::enter(PlayerStateId s) { p->ChangeState(s); }

void GroundTest::main_once() {
    if (Player::State* s = p->mCurrentState; s && s->main.function) state_call(p, s->main);
}

void GroundTest::frame() {
    g_world.pad->pressed = u16(g_world.pad->held & ~g_world.previous_held);
    g_world.previous_held = g_world.pad->held;
    // What the actor's pre-behaviour step of the process list keeps: the
    // position the frame starts from (this program runs no process list).
    p->prevPosition = p->position;
    p->Behavior();
}
void GroundTest::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

s32 GroundTest::anim() const {
    for (u32 anim = 0; anim < kAnimRows; ++anim)
        if (p->IsPlayingAnim(s32(anim))) return s32(anim);
    return -1;
}
s32 GroundTest::anim_frame() const { return p->BodyFrame(); }
bool GroundTest::anim_once() const {
    const ModelAnim* m = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    return m && (m->anim.GetFlags() & kAnimHold) != 0;
}

fx32 GroundTest::body_speed() const {
    const ModelAnim* m = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    return m ? m->anim.speed : 0;
}

void GroundTest::until_anim_ends(int limit) {
    const ModelAnim* m = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    for (int i = 0; i < limit && m && !m->anim.IsAtEnd(); ++i) main_once();
}

}  // namespace ground

// ---- The game's data and services for this program ----

using ground::g_world;


namespace ground {
void publish_paths() {
    struct LevelPaths {
        s16 nodes[3 * 64];
        PathRecord paths[64];
    };
    static LevelPaths* const low = static_cast<LevelPaths*>(low_map(sizeof(LevelPaths)));
    static TestGameData* const data = [] {
        auto* d = new TestGameData;
        d->object("path nodes", low->nodes, sizeof low->nodes).object("paths", low->paths, sizeof low->paths);
        return d;
    }();
    (void)data;
    std::memset(low, 0, sizeof(LevelPaths));
    const size_t nodes = std::min<size_t>(g_world.nodes.size(), 3 * 64), paths = std::min<size_t>(g_world.paths.size(), 64);
    std::copy_n(g_world.nodes.begin(), nodes, low->nodes);
    std::copy_n(g_world.paths.begin(), paths, low->paths);
    level_object_state().tables[2] = {reinterpret_cast<const u8*>(low->nodes), u32(nodes / 3), 0};
    level_object_state().tables[3] = {reinterpret_cast<const u8*>(low->paths), u32(paths), 0};
}
}  // namespace ground

// The sound the wraps below go on to starts from a cartridge mounted before
// the first case.
namespace {
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

// The proximity shake, noted on its way to the game's own (the linker routes
// it here first).
extern "C" {
void REAL_camera_shake_by_proximity(const Vec3* at, fx32 radius);
void WRAP_camera_shake_by_proximity(const Vec3* at, fx32 radius) {
    ground::g_camera_calls.shakes.push_back(radius);
    REAL_camera_shake_by_proximity(at, radius);
}
}

// The sounds and the particles the Player starts are recorded; the actors it
// spawns are recorded and spawned.
extern "C" {
fBase_c* REAL_Actor_Spawn(u16, u32, const Vec3*, const u16*, s8, u16);
fBase_c* WRAP_Actor_Spawn(u16 id, u32 param, const Vec3* at, const u16* rotation, s8 area,
                                               u16 slot) {
    ground::g_spawned.push_back({id, param, at ? *at : Vec3{0, 0, 0}});
    if (g_world.spawn) return g_world.spawn(id, param, at);
    return REAL_Actor_Spawn(id, param, at, rotation, area, slot);
}
u32 REAL_Sound_PlayLoopingAt(u32, u32, u32, const fx32*, s32);
u32 WRAP_Sound_PlayLoopingAt(u32 handle, u32 kind, u32 id, const fx32* at, s32 fade) {
    ground::g_loops.push_back({kind, id});
    return REAL_Sound_PlayLoopingAt(handle, kind, id, at, fade);
}
u32 REAL_Sound_PlayLoopingWithParam(u32, u32, u32, u32, u32, const fx32*, s32);
u32 WRAP_Sound_PlayLoopingWithParam(u32 handle, u32 kind, u32 id, u32 mask, u32 value,
                                                     const fx32* at, s32 fade) {
    ground::g_param_loops.push_back({kind, id, value});
    return REAL_Sound_PlayLoopingWithParam(handle, kind, id, mask, value, at, fade);
}
u32 REAL_Sound_FadeMusicTo(s32, s32, s32, fx32, u32);
u32 WRAP_Sound_FadeMusicTo(s32 song, s32 music, s32 event, fx32 rate, u32 force) {
    ground::g_fades.push_back({song, music, event, rate});
    return REAL_Sound_FadeMusicTo(song, music, event, rate, force);
}
// The one-shot sounds and effects go on to their own bodies: without the
// cartridge's sound archive each sound is dropped with its line, and without a
// level's particle engine no emitter is made.
void REAL_Sound_PlayBank0(u32 id, const fx32* at);
void WRAP_Sound_PlayBank0(u32 id, const fx32* at) {
    ground::g_sounds.push_back({0, id});
    REAL_Sound_PlayBank0(id, at);
}
void REAL_Sound_PlayCharVoice(u32 slot, u32 id, const fx32* at);
void WRAP_Sound_PlayCharVoice(u32 slot, u32 id, const fx32* at) {
    ground::g_sounds.push_back({1, id});
    REAL_Sound_PlayCharVoice(slot, id, at);
}
void REAL_Sound_PlayBank3(u32 id, const fx32* at);
void WRAP_Sound_PlayBank3(u32 id, const fx32* at) {
    ground::g_sounds.push_back({3, id});
    REAL_Sound_PlayBank3(id, at);
}
void REAL_Sound_PlayBank2(u32 id);
void WRAP_Sound_PlayBank2(u32 id) {
    ground::g_sounds.push_back({2, id});
    REAL_Sound_PlayBank2(id);
}
ParticleEmitter* REAL_dPa_c_Spawn(u32 effect, fx32 x, fx32 y, fx32 z);
ParticleEmitter* WRAP_dPa_c_Spawn(u32 effect, fx32 x, fx32 y, fx32 z) {
    ground::g_effects.push_back(effect);
    return REAL_dPa_c_Spawn(effect, x, y, z);
}
u32 REAL_dPa_c_SpawnOrMove(u32, u32, fx32, fx32, fx32, const s16*,
                                                            dPa_c::callback_c*);
u32 WRAP_dPa_c_SpawnOrMove(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z,
                                                            const s16* axis, dPa_c::callback_c* callback) {
    ground::g_effects.push_back(effect);
    if (axis) ground::g_placed_effects.push_back({effect, {x, y, z}, {axis[0], axis[1], axis[2]}});
    return REAL_dPa_c_SpawnOrMove(handle, effect, x, y, z, axis, callback);
}
u32 REAL_dPa_c_SpawnOrMoveRippleChecked(u32, u32, fx32, fx32, fx32, const s16*);
u32 WRAP_dPa_c_SpawnOrMoveRippleChecked(u32 handle, u32 effect, fx32 x, fx32 y, fx32 z,
                                                        const s16* axis) {
    ground::g_effects.push_back(effect);
    return REAL_dPa_c_SpawnOrMoveRippleChecked(handle, effect, x, y, z, axis);
}
// The manager's own kept emitters, noted by marks of their own.
#define NOTED_KEPT(mangled, mark)                      \
    u32 __real_##mangled(fx32, fx32, fx32);            \
    u32 __wrap_##mangled(fx32 x, fx32 y, fx32 z) {     \
        ground::g_effects.push_back(mark);             \
        return __real_##mangled(x, y, z);              \
    }
NOTED_KEPT(_ZN5dPa_c17KeepSimpleEmitterEiii, ground::kKeptDust)
NOTED_KEPT(_ZN5dPa_c13KeepEmitter97Eiii, ground::kKeptDust97)
NOTED_KEPT(_ZN5dPa_c17KeepSplashEmitterEiii, ground::kKeptSplash)
#undef NOTED_KEPT
}
