// The actor base and the scene base on a synthetic tree: the clip test with
// areas, distances and the process-wide words, the actor list's lookups and
// the closest player, motion and clamping, dead spawn slots; the scene
// request, the fades around a scene change, the paused build, the soft reset
// and the level changes with their exit and return rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/fader/fader.h"
#include "src/camera/camera.h"
#include "src/framework/actor.h"
#include "src/g3d/g3.h"
#include "src/framework/actor_services.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_table.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

// ---- Fakes of the neighbouring services ----

// The faders are the game's own: the default colour fader, the soft reset's
// brightness fader and the seven stage wipes, made at each case's start as
// their static initialisers make them; their values are moved by the case
// (the frame's fader pass is not part of this program).
namespace {
constexpr u32 kHeapBytes = 1 << 20;
std::vector<std::string> g_calls;
FaderColor& g_default = *default_fader();
FaderBrightness& g_reset = *reset_fader();
// A fade of so many frames, as its speed: the whole range over the frames,
// a fixed-point quotient rounded to the nearest step.
constexpr s32 fade_speed(u32 frames) { return (2 * kFadeEnd + static_cast<s32>(frames)) / (2 * static_cast<s32>(frames)); }
void faders_fresh() {
    fader_words() = {};
    FaderColor_Construct(default_fader());
    FaderBrightness_Construct(reset_fader());
    for (int n = 0; n < kStageWipes; ++n) HalFaderWipe_Construct(stage_wipe(n));
    Scene::SetFaders(default_fader());
}
Fader* current_fader() { return static_cast<Fader*>(game_current_fader()); }
Fader* override_fader() { return p32_widen<Fader>(fader_words().override_); }
u8& g_latch = soft_reset_state().latch;
u16 g_pairs[20];
std::vector<std::pair<u32, u16>> g_table28;
u32 g_output_set = 99;  // the sound output the game last set
// The course of each level (-1: none) and each level's part (all part 1).
s8 g_courses[64];
u8 g_level_parts[64];
u8 g_wipe_table[4] = {1, 2, 3, 5};
// The exit table: level 3 leads to level 1 entrance 4, level 9 to 2/6.
ExitRow g_exit_rows[8] = {{3, 1, 4}, {9, 2, 6}, {-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}};
// The soft reset's pairs, the characters' wipes and the levels' courses and
// parts, bound as the game's data binds them.
struct FrameworkData {
    TestGameData data;
    FrameworkData() {
        std::memset(g_level_parts, 1, sizeof g_level_parts);
        data.bind("framework.soft_reset_pairs", g_pairs)
            .bind("framework.character_wipes", g_wipe_table)
            .bind("framework.exit_table", g_exit_rows)
            .bind("level.courses", g_courses)
            .bind("level.parts", g_level_parts);
    }
} g_framework_data;

// The level in play: four areas, area 2 the only one shown, as the Stage
// publishes a level's area array.
struct ShownLevel {
    LevelHeader header;
    LevelArea areas[4];
};
ShownLevel g_level;
StageArea g_stage_areas[4];
void show_area_two() {
    static TestGameData data;
    g_level = {};
    g_level.header.areaTable = static_cast<u32>(reinterpret_cast<std::uintptr_t>(g_level.areas));
    g_level.header.areaCount = 4;
    data.clear();
    data.object("actor_scene:level", &g_level, sizeof g_level);
    stage_level_header_take(&g_level.header);
    for (StageArea& a : g_stage_areas) a = {};
    g_stage_areas[2].visible = 1;
    stage_words().areaArray = g_stage_areas;
}
void hide_level() {
    stage_words().areaArray = nullptr;
    stage_level_header_take(nullptr);
}

// Actor-side: the game's clipper on the game camera's view, which looks down
// its z axis from `depth` in front of the origin through a frustum without
// side planes unless a case sets one; the players are the player table's; the
// dead spawn slots are level part 1's death table.
void camera_at_distance(s32 depth) {
    Matrix4x3& m = camera_global_view().matrix;
    m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    m.m[3][2] = -depth;
}
void open_frustum() {
    Frustum& f = global_frustum();
    f = {};
    f.near = 0;
    f.far = 0x40000000;
}
void set_player(int slot, void* p) { game_player_actor_set(slot, p); }
void clear_players() {
    for (int i = 0; i < kPlayerTableSlots; ++i) game_player_actor_set(i, nullptr);
}
u32* death_table() { return defeated_object_table() + 16; }
}  // namespace

// The interface sound, the music volume's reset, the sound output, the
// cutscene script's end and the sound groups' limits: noted on their way to
// the game's own bodies (the linker routes them here first). The scene's
// teardown stops the game's looping sounds; none play here.
extern "C" {
void REAL_Sound_PlayBank2(u32 id);
void WRAP_Sound_PlayBank2(u32 id) {
    g_calls.push_back("sound " + std::to_string(id));
    REAL_Sound_PlayBank2(id);
}
void REAL_Sound_ResetMusicVolume();
void WRAP_Sound_ResetMusicVolume() {
    g_calls.push_back("music volume");
    REAL_Sound_ResetMusicVolume();
}
void REAL_Sound_SetOutputMode(u32 mode);
void WRAP_Sound_SetOutputMode(u32 mode) {
    g_output_set = mode;
    REAL_Sound_SetOutputMode(mode);
}
void REAL_EndTarkoScriptNow();
void WRAP_EndTarkoScriptNow() {
    g_calls.push_back("end script");
    REAL_EndTarkoScriptNow();
}
void REAL_Table28_SetHalfword(u32 group, u16 limit);
void WRAP_Table28_SetHalfword(u32 group, u16 limit) {
    g_table28.push_back({group, limit});
    REAL_Table28_SetHalfword(group, limit);
}
}

namespace {

// ---- Processes ----

int g_inits = 0;
s32 g_child_init = 1;

struct TestActor : dActor_c {
    s32 InitResources() {
        ++g_inits;
        return 1;
    }
};
struct PendingChild : dBase_c {
    s32 InitResources() { return g_child_init; }
};

void destroy_actor(TestActor* a) { a->~TestActor(); }
const ActorSeat& test_actor_seat() {
    static const ActorSeat seat = [] {
        ActorSeat s{};
        dactor_seat_defaults(s);
        s.put<slot::InitResources>(entry<slot::InitResources, &TestActor::InitResources>);
        s.put<slot::CompleteDestructor>(census_wrapper<&destroy_actor>);
        s.put<slot::DeletingDestructor>(deleting_destructor<&destroy_actor>);
        return s;
    }();
    return seat;
}
const ProcessSeat& child_seat() {
    static const ProcessSeat seat = [] {
        ProcessSeat s{};
        dbase_seat_defaults(s);
        s.put<slot::InitResources>(entry<slot::InitResources, &PendingChild::InitResources>);
        return s;
    }();
    return seat;
}

fBase_c* make_actor() {
    void* block = Memory::operator_new(sizeof(TestActor));
    auto* a = new (block) TestActor();
    seat_bind(a, test_actor_seat());
    return a;
}
fBase_c* make_scene() {
    void* block = Memory::operator_new(sizeof(dScene_c));
    auto* s = new (block) dScene_c();
    seat_bind(s, dscene_seat());
    return s;
}
fBase_c* make_child() {
    void* block = Memory::operator_new(sizeof(PendingChild));
    auto* c = new (block) PendingChild();
    seat_bind(c, child_seat());
    return c;
}

SpawnInfo g_scene_profile{&make_scene, 0, 0, 0, 0, 0, 0, 0};
// Flags 0x1 | 0x2, height 2.0, radius 80.0, far 800.0, near 400.0 (stored / 8).
SpawnInfo g_actor_profile{&make_actor, 10, 10, 0x3, 0x2000, 80 << 12, 800 << 12, 400 << 12};
SpawnInfo g_child_profile{&make_child, 5, 5, 0, 0, 0, 0, 0};

struct Framework : ::testing::Test {
    static u8* region() {
        static u8* r = static_cast<u8*>(low_map(kHeapBytes));
        return r;
    }
    dScene_c* scene = nullptr;
    s8 level_before = -1;
    // A level in play (its part is part 1, whose death table the actors read).
    static void in_level(s8 level) { game_level_words().current_level = level; }

    void SetUp() override {
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Heap* heap = ExpandingHeap::CreateInPlace(region(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        Memory::gameHeapPtr() = heap;
        Memory::defaultHeapPtr() = heap;
        ProcessManager::SeatLists();
        process_create_reset_for_tests();
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        actor_wide_range() = 0;
        std::memset(actor_freeze_bytes(), 0, 3);
        actor_flag_mask() = 0;
        actor_run_all() = 0;
        g_calls.clear();
        faders_fresh();
        g_latch = 0;
        frustum_before = global_frustum();
        view_before = camera_global_view().matrix;
        open_frustum();
        camera_at_distance(0);
        game_player_count_set(0);
        clear_players();
        std::memset(defeated_object_table(), 0, 48 * sizeof(u32));
        game_current_character_byte_set(2);
        show_area_two();
        level_before = game_level_words().current_level;
        std::memset(g_courses, 0xFF, sizeof g_courses);
        g_inits = 0;
        g_child_init = 1;
        profile_table().get()[0] = &g_scene_profile;
        profile_table().get()[1] = &g_scene_profile;
        profile_table().get()[5] = &g_actor_profile;
        profile_table().get()[6] = &g_child_profile;
        scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(game_current_scene(), scene);
        g_calls.clear();
    }
    Frustum frustum_before{};
    Matrix4x3 view_before{};
    void TearDown() override {
        global_frustum() = frustum_before;
        camera_global_view().matrix = view_before;
        // Nothing of this heap stays reachable for the next program's tests.
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        actor_closest_player_cache_clear();
        Memory::gameHeapPtr() = nullptr;
        Memory::defaultHeapPtr() = nullptr;
        game_player_count_set(1);
        clear_players();
        hide_level();
        game_current_character_byte_set(0);
        game_level_words().current_level = level_before;
    }
    // The spawn globals keep 32-bit addresses: the position and rotation live
    // in static storage.
    TestActor* spawn(Vec3 pos, s8 area = -1, s16 slot = -1) {
        static Vec3 at;
        static u16 rot[3] = {0, 0x4000, 0};
        at = pos;
        return static_cast<TestActor*>(Actor::Spawn(5, 0, &at, rot, area, u16(slot)));
    }
};

// ---- The actor base ----

TEST_F(Framework, AnActorTakesItsSpawnGlobalsAndProfileRecord) {
    TestActor* a = spawn({1 << 12, 2 << 12, 3 << 12}, 2, 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position.y, 2 << 12);
    EXPECT_EQ(a->rotation[1], 0x4000);
    EXPECT_EQ(a->motionAngle[1], 0x4000);
    EXPECT_EQ(a->area, 2);
    EXPECT_EQ(a->spawnSlot, 7);
    EXPECT_EQ(a->clipHeightOffset, 0x2000);
    EXPECT_EQ(a->clipRadius, 10 << 12);
    EXPECT_EQ(a->clipFarDist, 100 << 12);
    EXPECT_EQ(a->clipNearDist, 50 << 12);
    EXPECT_EQ(a->actorFlags, 0x3u | 0x38u);  // the profile's flags, then 0x38 after init
    EXPECT_EQ(g_inits, 1);
}

TEST_F(Framework, TheClipTestDecidesBehaviourAndDrawing) {
    TestActor* a = spawn({0, 0, 0}, 3);
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(a));  // area 3 is not shown
    EXPECT_EQ(a->actorFlags & 0x38u, 0x38u);
    EXPECT_EQ(a->cameraPosition.x, 0x7FFFFFFF);
    EXPECT_FALSE(slot_call<slot::BeforeRender>(a));

    a->area = 2;
    camera_at_distance((100 << 12) - 1);  // inside the far distance, beyond the near one
    a->position = {1 << 12, 0, 0};
    a->prevPosition = {0, 0, 0};
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(a));
    EXPECT_EQ(a->cameraPosition.z, -((100 << 12) - 1)) << "the actor's centre in the camera's view";
    EXPECT_EQ(a->actorFlags & 0x38u, 0x10u);
    EXPECT_EQ(a->prevPosition.x, 1 << 12);
    EXPECT_TRUE(slot_call<slot::BeforeRender>(a));

    // Outside the bottom plane (the clipper's fourth) the actor is as far as
    // can be, and the clipper remembers that plane in the actor's word.
    global_frustum().bottom = {4096, 0, 0};
    a->lastClipPlane = 0;
    a->position = {400 << 12, 0, 0};  // its centre 50 units along the plane's normal, beyond its radius
    a->actorFlags &= ~0x1u;
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(a));
    EXPECT_EQ(a->lastClipPlane, 3);
    EXPECT_FALSE(slot_call<slot::BeforeRender>(a)) << "beyond the far distance";
    a->actorFlags |= 0x1u;
    open_frustum();
    a->position = {1 << 12, 0, 0};

    camera_at_distance(150 << 12);  // beyond the far distance
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(a));  // flag 0x1: no behaviour far away
    EXPECT_FALSE(slot_call<slot::BeforeRender>(a));    // flag 0x2: not drawn far away
    a->actorFlags &= ~0x1u;
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(a));  // only 0x2: behaves, still not drawn
    EXPECT_FALSE(slot_call<slot::BeforeRender>(a));
    actor_wide_range() = 1;  // 1.5 far distances is inside the doubled range
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(a));
    EXPECT_TRUE(slot_call<slot::BeforeRender>(a));
    actor_wide_range() = 0;

    camera_at_distance(0);
    actor_freeze_bytes()[1] = 1;
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(a));
    actor_freeze_bytes()[1] = 0;
    actor_flag_mask() = 0x20000000;
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(a));
    actor_run_all() = 1;
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(a));
}

TEST_F(Framework, LookupsFindActorsInConstructionOrder) {
    TestActor* a = spawn({0, 0, 0});
    TestActor* b = spawn({0, 0, 0});
    EXPECT_EQ(dActor_c::FindWithUniqueId(b->serialId), b);
    EXPECT_EQ(dActor_c::FindWithUniqueId(0xDEAD), nullptr);
    EXPECT_EQ(dActor_c::FindWithActorId(5, nullptr), a);
    EXPECT_EQ(dActor_c::FindWithActorId(5, a), b);
    EXPECT_EQ(dActor_c::FindWithActorId(5, b), nullptr);
    EXPECT_EQ(dActor_c::NextInList(nullptr), a);
    EXPECT_EQ(dActor_c::NextInList(a), b);
    a->MarkForDestruction();
    EXPECT_EQ(dActor_c::FindWithUniqueId(a->serialId), a);  // marked actors stay in the list
    ProcessManager::StepFrame();
    ProcessManager::StepFrame();
    EXPECT_EQ(dActor_c::NextInList(nullptr), b);
    EXPECT_EQ(dActor_c::FindWithActorId(5, nullptr), b);
}

TEST_F(Framework, TheClosestPlayerPrefersTheLowerSeatOnTies) {
    TestActor* a = spawn({0, 0, 0});
    TestActor* p0 = spawn({10 << 12, 0, 0});
    TestActor* p1 = spawn({0, 0, 10 << 12});
    set_player(0, p0);
    set_player(1, p1);
    game_player_count_set(2);
    EXPECT_EQ(static_cast<void*>(a->ClosestPlayer()), p0);
    EXPECT_EQ(static_cast<void*>(closest_player_cache().farthest.get()), p0);
    p1->position.z = 4 << 12;
    EXPECT_EQ(static_cast<void*>(a->ClosestPlayer()), p0);  // still cached
    actor_closest_player_cache_clear();
    EXPECT_EQ(static_cast<void*>(a->ClosestPlayer()), p1);
    EXPECT_TRUE(a->IsClosestPlayerNear(5));
    EXPECT_FALSE(a->IsClosestPlayerNear(4));
}

TEST_F(Framework, MotionFollowsTheYawAndIsClamped) {
    TestActor* a = spawn({0, 0, 0});
    a->motionAngle[1] = 0x4000;
    a->horzSpeed = 2 << 12;
    a->gravity = -(1 << 12);
    a->terminalVelocity = -(3 << 12) / 2;
    a->velocity.y = 0;
    a->Move(nullptr);
    EXPECT_EQ(a->velocity.x, 2 << 12);
    EXPECT_EQ(a->velocity.z, 0);
    EXPECT_EQ(a->velocity.y, -(1 << 12));
    a->Move(nullptr);
    EXPECT_EQ(a->velocity.y, -(3 << 12) / 2);  // held at the terminal velocity
    EXPECT_EQ(a->position.x, 4 << 12);
    a->horzSpeed = 0;
    const s32 displacement[6] = {0, 0, 0, 5 << 12, 7 << 12, 9 << 12};
    a->UpdateVelocity();
    a->ApplyVelocity(displacement);
    EXPECT_EQ(a->position.x, 9 << 12);  // the displacement's x and z, not its y
    EXPECT_EQ(a->position.z, 9 << 12);
    a->position = {40000 << 12, -(40000 << 12), 0};
    a->velocity = {0, 0, 0};
    a->ApplyVelocity(nullptr);
    EXPECT_EQ(a->position.x, 32000 << 12);
    EXPECT_EQ(a->position.y, -(32000 << 12));
    EXPECT_EQ(dActor_c::ReflectAngle(4096, 0, 0x1000), 0xF000);
    EXPECT_EQ(dActor_c::ReflectAngle(0, 4096, 0x1000), 0x7000);
    Vec3 aim;
    slot_call<slot::OnAimedAtWithEggReturnVec>(a, &aim);
    EXPECT_EQ(aim.y, a->position.y + 81920);
}

TEST_F(Framework, AnActorInADeadSpawnSlotInitsOnceAndLeaves) {
    in_level(6);
    death_table()[1] = 1u << 3;  // slot 35
    TestActor* a = spawn({0, 0, 0}, -1, 35);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_inits, 1);
    EXPECT_TRUE(a->shouldBeKilled);
    const u32 id = a->serialId;
    ProcessManager::StepFrame();
    ProcessManager::StepFrame();
    EXPECT_EQ(dActor_c::FindWithUniqueId(id), nullptr);
    EXPECT_EQ(g_inits, 1);
    g_actor_profile.actorFlags |= kActorSpawnWhenDead;
    TestActor* b = spawn({0, 0, 0}, -1, 35);
    g_actor_profile.actorFlags &= ~kActorSpawnWhenDead;
    EXPECT_FALSE(b->shouldBeKilled);
}

// The death table has 512 bits: slots past it are never dead and never read
// past the table (the table is a global, so AddressSanitizer sees a read past it).
TEST_F(Framework, SpawnSlotsPastTheDeathTableAreNeverDead) {
    in_level(6);
    std::memset(death_table(), 0xFF, 16 * sizeof(u32));
    const struct {
        s16 slot;
        bool dead;
    } cases[] = {{-1, false}, {0, true}, {511, true}, {512, false}, {543, false}, {0x7FFF, false}};
    for (const auto& c : cases) {
        g_actor_profile.actorFlags |= kActorSpawnWhenDead;  // built all the same, to ask
        TestActor* a = spawn({0, 0, 0}, -1, c.slot);
        g_actor_profile.actorFlags &= ~kActorSpawnWhenDead;
        ASSERT_NE(a, nullptr) << c.slot;
        EXPECT_EQ(a->IsSpawnSlotDead(), c.dead) << c.slot;
    }
}

// ---- The scene base ----

TEST_F(Framework, TheSceneRequestKeepsTheFirstOfTwoEqualAndTheLastOfTwoDifferent) {
    EXPECT_TRUE(Scene::SetSceneToSpawn(5, 11));
    EXPECT_FALSE(Scene::SetSceneToSpawn(5, 12));
    EXPECT_EQ(scene_state().pendingParam, 11u);
    EXPECT_EQ(Scene::StartSceneFade(6, 13, 1), 1u);
    EXPECT_EQ(scene_state().pendingId, 6);
    EXPECT_EQ(scene_state().pendingParam, 13u);
    EXPECT_EQ(g_default.fadeKind, 1);
    EXPECT_EQ(Scene::StartSceneFade(6, 14, 0), 0u);
    EXPECT_EQ(g_default.fadeKind, 1);
}

TEST_F(Framework, ASceneFadesOutThenIsMarked) {
    g_default.value = 4096;
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(scene));  // no request: fades in
    EXPECT_EQ(g_default.speed, -fade_speed(30)) << "in over 30 frames";
    g_default.value = 0;
    Scene::SetSceneToSpawn(7, 0);
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_EQ(g_default.speed, fade_speed(30)) << "out over 30 frames";
    g_default.value = 2000;  // fading
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_FALSE(scene->shouldBeKilled);
    g_default.value = 4096;
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_TRUE(scene->shouldBeKilled);
    scene_state().latch = 1;
    slot_call<slot::AfterCleanupResources>(scene, kOutcomeNotYet);
    EXPECT_EQ(scene_state().latch, 1);
    slot_call<slot::AfterCleanupResources>(scene, kOutcomeDone);
    EXPECT_EQ(scene_state().latch, 0);
}

TEST_F(Framework, APausedBuildWaitsForItsLastPendingChild) {
    g_child_init = -1;
    fBase_c* done = CreateProcessById(6, &scene->treeNode, 0, 2);
    g_child_init = 1;
    ASSERT_EQ(done->state, kProcessPending);
    scene->flags |= kPauseDescendants | kHideDescendants;
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_EQ(HasPendingDescendant(scene), done);
    EXPECT_NE(scene->flags & kPauseDescendants, 0);
    ProcessList::StepPending(done);  // InitResources now answers 1
    ASSERT_NE(done->state, kProcessPending);
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_EQ(scene->flags & (kPauseDescendants | kHideDescendants), 0);
}

TEST_F(Framework, TheSoftResetFadesOutAndRequestsTheTitle) {
    g_latch = 1;
    g_reset.value = 4096;
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_EQ(g_reset.value, 0);
    EXPECT_EQ(g_reset.speed, fade_speed(16)) << "out over 16 frames";
    EXPECT_EQ(reset_fade(), &g_reset);
    g_reset.value = 3000;
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_FALSE(scene->shouldBeKilled);
    g_reset.value = 4096;
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(scene));
    EXPECT_EQ(scene_state().pendingId, 1);
    EXPECT_EQ(g_default.speed, 4096);
    EXPECT_TRUE(scene->shouldBeKilled);
    EXPECT_EQ(g_latch, 1);  // the boot scene clears it
}

TEST_F(Framework, TheBootSceneResetsTheGameState) {
    profile_table().get()[0] = &g_scene_profile;
    process_create_reset_for_tests();
    ProcessManager::SeatLists();
    profile_table().get()[0] = &g_scene_profile;
    auto* boot = static_cast<dScene_c*>(CreateProcessById(0, nullptr, 0, 1));
    ASSERT_NE(boot, nullptr);
    ASSERT_EQ(boot->profileId, 0);
    g_latch = 1;
    mg_menu_page() = mg_menu_save_pending() = 9;
    for (int i = 0; i < 10; ++i) {
        g_pairs[2 * i] = u16(i);
        g_pairs[2 * i + 1] = u16(100 + i);
    }
    g_table28.clear();
    Sound::SetOutputMode(1);  // the option the player chose
    g_output_set = 99;
    g_default.value = 0;
    g_calls.clear();
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(boot));  // then the ordinary step
    EXPECT_EQ(g_latch, 0);
    EXPECT_EQ(mg_menu_page() | mg_menu_save_pending(), 0) << "the menu's two state bytes";
    ASSERT_EQ(g_table28.size(), 10u);
    EXPECT_EQ(g_table28[9], (std::pair<u32, u16>{9, 109}));
    EXPECT_EQ(g_output_set, 1u) << "the chosen output is set again";
    EXPECT_EQ(g_calls.front(), "end script");
}

TEST_F(Framework, BecomingCurrentInstallsTheDefaultFader) {
    Scene::SetFaders(stage_wipe(3));
    reset_fade_set(&g_reset);
    EXPECT_TRUE(slot_call<slot::BeforeInitResources>(scene));
    EXPECT_EQ(current_fader(), &g_default);
    EXPECT_EQ(reset_fade(), nullptr);
    EXPECT_EQ(g_calls.back(), "music volume");
}

// ---- Level changes ----

struct LevelTest : Framework {
    void SetUp() override {
        Framework::SetUp();
        for (int l = 0; l < 40; ++l) g_courses[l] = l < 30 ? l % 16 : 29;
        g_courses[20] = 7;
        g_courses[21] = 7;
        g_courses[22] = 6;
    }
};

TEST_F(LevelTest, DeathWithoutLivesRequestsGameOver) {
    pending_level().currentLevel = 3;
    pending_level().lives = 0;
    ExitLevelAfterDeath();
    EXPECT_EQ(scene_state().pendingId, 8);
    EXPECT_EQ(current_fader(), stage_wipe(4)) << "wipe 4 installed";
    EXPECT_EQ(stage_wipe(4)->value, 0) << "at its start";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"sound 24"}));
}

TEST_F(LevelTest, DeathWithLivesLeadsThroughTheExitTable) {
    PendingLevelState& s = pending_level();
    s.lives = 3;
    s.currentStart = 2;
    s.currentLevel = 3;
    ExitLevelAfterDeath();
    EXPECT_EQ(s.pendingLevel, 1);
    EXPECT_EQ(s.pendingEntrance, 4);
    EXPECT_EQ(s.pendingExitKind, 2);
    EXPECT_EQ(s.exitLevel, -1);
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    s.currentLevel = 5;  // no row
    ExitLevel(1);
    EXPECT_EQ(s.pendingLevel, 1);
    EXPECT_EQ(s.pendingEntrance, 13);
    EXPECT_EQ(current_fader(), stage_wipe(6));
    s.currentLevel = 34;  // course 29 and the fixed exit
    SetExitEntrance(0);
    EXPECT_EQ(s.pendingLevel, 1);
    EXPECT_EQ(s.pendingEntrance, 13);
    s.lives = 0;
    ExitLevel(0);  // kind 0 exits even without lives
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    ExitLevelAfterStar();
    EXPECT_EQ(current_fader(), stage_wipe(3)) << "character 2's wipe";
}

TEST_F(LevelTest, AFallOutOfTheLevelExitsByItsKindOrEndsTheGame) {
    struct Case {
        u8 lives;
        u32 kind;
        s8 level;       // the pending level (-1 none)
        u8 entrance;
        u16 scene;      // the pending scene
    };
    const Case cases[] = {
        {3, 2, 1, 4, kNoPendingScene},  // a pit with lives left: the exit table's row
        {3, 0, 1, 4, kNoPendingScene},  // a death floor
        {0, 0, 1, 4, kNoPendingScene},  // a death floor leads out even without lives
        {0, 2, -1, 0, 8},               // a pit without lives: the game over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lives) * 10 + int(c.kind));
        PendingLevelState& s = pending_level();
        s.pendingLevel = -1;
        s.pendingEntrance = 0;
        scene_state().pendingId = kNoPendingScene;
        s.currentLevel = 3;
        s.lives = c.lives;
        g_calls.clear();
        Scene::SetFaders(default_fader());
        ExitLevelAfterFall(c.kind);
        EXPECT_EQ(s.pendingLevel, c.level);
        EXPECT_EQ(s.pendingEntrance, c.entrance);
        EXPECT_EQ(scene_state().pendingId, c.scene);
        EXPECT_EQ(current_fader(), stage_wipe(6)) << "wipe 6 installed";
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(LevelTest, TheStartParameterIsForcedOutsideTheCourses) {
    PendingLevelState& s = pending_level();
    s.currentLevel = 1;
    g_courses[30] = 15;
    g_courses[31] = 19;
    g_courses[32] = -1;
    LoadLevelNoReturn(30, 0, 3, 0);
    EXPECT_EQ(s.pendingStart, 1);
    LoadLevelNoReturn(31, 0, 3, 0);
    EXPECT_EQ(s.pendingStart, 3);
    LoadLevelNoReturn(32, 0, 3, 0);
    EXPECT_EQ(s.pendingStart, 1);
    s.playMode = 1;
    LoadLevelNoReturn(32, 0, 3, 0);
    EXPECT_EQ(s.pendingStart, 3);
    s.currentStart = 2;
    s.playMode = 0;
    LoadLevelNoReturn(31, 0, -1, 0);
    EXPECT_EQ(s.pendingStart, 2);
    EXPECT_EQ(s.exitLevel, -1);
    EXPECT_EQ(s.returnLevel, -1);
}

TEST_F(LevelTest, AReturnLevelOfTheSameCourseIsBootedInstead) {
    PendingLevelState& s = pending_level();
    // Leaving a level of course 7 with a rule: the exit level is remembered.
    s.currentLevel = 20;
    Scene::SetFaders(stage_wipe(2));
    g_default.speed = 77;
    LoadLevelWithReturnRule(22, 1, 0, 0, 2);
    EXPECT_EQ(s.exitLevel, 20);
    EXPECT_EQ(s.returnRule, 2);
    EXPECT_EQ(current_fader(), &g_default) << "the default fader, at rest";
    EXPECT_EQ(g_default.speed, 0);
    // From course 6 without a rule: the target is remembered as the return.
    s.currentLevel = 22;
    Scene::SetFaders(stage_wipe(2));
    LoadLevelWithReturnRule(21, 5, 0, 0, -1);
    EXPECT_EQ(current_fader(), stage_wipe(2)) << "a level was pending already: the fader stays";
    EXPECT_EQ(s.returnLevel, 21);
    EXPECT_EQ(s.returnEntrance, 5);
    // A ruled change to another level of course 7 boots the remembered one.
    LoadLevelWithReturnRule(20, 9, 0, 0, 1);
    EXPECT_EQ(s.pendingLevel, 21);
    EXPECT_EQ(s.pendingEntrance, 5);
    // A ruled change to another course forgets it.
    LoadLevelWithReturnRule(9, 0, 0, 0, 1);
    EXPECT_EQ(s.pendingLevel, 9);
    EXPECT_EQ(s.returnLevel, -1);
}

TEST_F(LevelTest, TheStageWipeOutStartsOnlyWhenTheFaderRests) {
    g_default.value = 2000;
    StartStageWipeOut();
    EXPECT_EQ(override_fader(), nullptr);
    g_default.value = 4096;
    stage_wipe(6)->value = 4096;
    StartStageWipeOut();
    EXPECT_EQ(override_fader(), stage_wipe(6));
    EXPECT_EQ(stage_wipe(6)->value, 0);
    EXPECT_EQ(stage_wipe(6)->speed, fade_speed(30)) << "out over 30 frames";
    fader_words().override_ = 0;
    EXPECT_FALSE(IsRunningScript(reinterpret_cast<void*>(0x1234)));
    EXPECT_TRUE(IsRunningScript(nullptr));
}

}  // namespace
