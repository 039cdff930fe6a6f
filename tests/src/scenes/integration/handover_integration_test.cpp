// The scene hand-over linked as the program links it, with no doubles: scenes
// on the real scene base request their successors, fade out through the
// frame's fader pass, are destroyed by the tree pass, and the next scene is
// created by Scene::SpawnIfNecessary once the outgoing scene's cleanup has
// lowered the latch; the real registry creates them by id.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "hosting/actors/actor_registry.h"
#include "hosting/init/init_services.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/framework/actor_services.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/g3d/g3.h"
#include "src/scenes/scene_handover.h"
#include "src/stage/stage_services.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u16 kTitle = 1, kStarSelect = 4, kGameOver = 8, kFlaky = 6;

// Every scene made, in order: its profile id and parameter.
struct Made {
    u16 id;
    u32 param;
    bool operator==(const Made&) const = default;
};
std::vector<Made> g_made;
int g_flaky_refusals = 0;  // creations of kFlaky still to refuse

fBase_c* scene_create() {
    void* block = Memory::operator_new(sizeof(dScene_c));
    if (!block) return nullptr;
    auto* s = new (block) dScene_c();
    seat_bind(s, dscene_seat());
    g_made.push_back({s->profileId, s->param});
    return s;
}
fBase_c* flaky_create() {
    if (g_flaky_refusals > 0) {
        --g_flaky_refusals;
        return nullptr;
    }
    return scene_create();
}

SpawnInfo g_title_info{nullptr, kTitle, 0, 0, 0, 0, 0, 0};
SpawnInfo g_star_info{nullptr, kStarSelect, 0, 0, 0, 0, 0, 0};
SpawnInfo g_over_info{nullptr, kGameOver, 0, 0, 0, 0, 0, 0};
SpawnInfo g_flaky_info{nullptr, kFlaky, 0, 0, 0, 0, 0, 0};

const ActorClassRow kRows[] = {
    {kTitle, "SCENE_TITLE", &g_title_info, &scene_create, nullptr},
    {kStarSelect, "SCENE_STAR_SELECT", &g_star_info, &scene_create, nullptr},
    {kGameOver, "SCENE_GAMEOVER", &g_over_info, &scene_create, nullptr},
    {kFlaky, "SCENE_VS_MENU", &g_flaky_info, &flaky_create, nullptr},
    {0, "", nullptr, nullptr, nullptr},
};

struct Handover : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 20;
    static u8* region() { return game_heap::region<kHeapBytes>(); }

    void SetUp() override {
        ASSERT_TRUE(io_init());
        ASSERT_NE(game_heap::install(region(), kHeapBytes), nullptr);
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        soft_reset_state() = {};
        __sinit_02074edc();
        wipe_record_init();
        seat_wipe_class_table();
        fader_words() = {};
        g_made.clear();
        g_flaky_refusals = 0;
        testing::internal::CaptureStdout();
        actor_registry_install_rows(kRows);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }

    // The scene runner's frame: the game's frame, then the spawn while a scene
    // is pending and the latch is down.
    fBase_c* frame() {
        gx_reset_arm();
        CheckSoftResetLatch();
        ProcessManager::StepFrame();
        if (scene_state().pendingId != kNoPendingScene && scene_state().latch == 0) return Scene::SpawnIfNecessary();
        return nullptr;
    }
    // Frames until a scene is spawned (at most `limit`); the scene or null.
    fBase_c* run_until_spawn(int limit = 200) {
        for (int i = 0; i < limit; ++i)
            if (fBase_c* s = frame()) return s;
        return nullptr;
    }
    // The host's scene boot: the first request, then one spawn.
    fBase_c* boot(u16 id) {
        Scene::SetSceneToSpawn(id, 0);
        return Scene::SpawnIfNecessary();
    }
};

TEST_F(Handover, TheBootSpawnsTheFirstSceneAndRaisesTheLatch) {
    fBase_c* title = boot(kTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->profileId, kTitle);
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    EXPECT_EQ(scene_state().latch, 1);
    EXPECT_EQ(Scene::SpawnIfNecessary(), nullptr) << "nothing pending";
}

TEST_F(Handover, ASecondRequestInOneFrameWinsAndTheFirstIsLost) {
    ASSERT_NE(boot(kTitle), nullptr);
    frame();
    EXPECT_TRUE(Scene::StartSceneFade(kStarSelect, 11, 0));
    EXPECT_TRUE(Scene::StartSceneFade(kGameOver, 22, 0x7FFF));
    fBase_c* next = run_until_spawn();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->profileId, kGameOver);
    const std::vector<Made> want = {{kTitle, 0}, {kGameOver, 22}};
    EXPECT_EQ(g_made, want);
    EXPECT_EQ(default_fader()->fadeKind, 0x7FFF) << "the winning request's colour";
}

TEST_F(Handover, ARepeatedRequestIsRefusedAndLeavesTheColour) {
    ASSERT_NE(boot(kTitle), nullptr);
    frame();
    ASSERT_TRUE(Scene::StartSceneFade(kStarSelect, 5, 0x7FFF));
    EXPECT_EQ(Scene::StartSceneFade(kStarSelect, 9, 0), 0u);
    EXPECT_EQ(default_fader()->fadeKind, 0x7FFF);
    EXPECT_EQ(scene_state().pendingParam, 5u) << "the refused request changes nothing";
}

TEST_F(Handover, TheNextSceneWaitsForTheOutgoingScenesCleanup) {
    fBase_c* title = boot(kTitle);
    ASSERT_NE(title, nullptr);
    frame();
    ASSERT_TRUE(Scene::StartSceneFade(kStarSelect, 0, 0));
    // While the title fades out and is cleaned up nothing is created.
    int frames = 0;
    fBase_c* next = nullptr;
    while (!next && frames < 200) {
        ASSERT_EQ(g_made.size(), 1u);
        ASSERT_EQ(scene_state().latch, 1) << "the latch is up until the title's cleanup ends";
        next = frame();
        ++frames;
    }
    ASSERT_NE(next, nullptr);
    EXPECT_GE(frames, 30) << "a 30-frame fade-out first";
    EXPECT_EQ(g_made.size(), 2u);
    EXPECT_EQ(g_made.back().id, kStarSelect);
}

TEST_F(Handover, AFailedCreationKeepsTheRequestAndIsRetriedNextFrame) {
    ASSERT_NE(boot(kTitle), nullptr);
    frame();
    g_flaky_refusals = 2;
    ASSERT_TRUE(Scene::StartSceneFade(kFlaky, 3, 0));
    // Until the title is gone no creation is tried; then two refusals.
    int tries_seen = 0;
    fBase_c* made = nullptr;
    for (int i = 0; i < 200 && !made; ++i) {
        const int before = g_flaky_refusals;
        made = frame();
        if (g_flaky_refusals != before) {
            ++tries_seen;
            EXPECT_EQ(scene_state().pendingId, kFlaky) << "the request stays";
            EXPECT_EQ(scene_state().latch, 0) << "the latch stays down";
        }
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tries_seen, 2);
    EXPECT_EQ(made->profileId, kFlaky);
    EXPECT_EQ(made->param, 3u);
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    EXPECT_EQ(scene_state().latch, 1);
}

TEST_F(Handover, TheTitleRequestingItselfMakesAFreshTitle) {
    fBase_c* title = boot(kTitle);
    ASSERT_NE(title, nullptr);
    frame();
    ASSERT_TRUE(Scene::StartSceneFade(kTitle, 0, 0));
    fBase_c* fresh = run_until_spawn();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->profileId, kTitle);
    ASSERT_EQ(g_made.size(), 2u);
    EXPECT_EQ(g_made[0].id, kTitle);
    EXPECT_EQ(g_made[1].id, kTitle);
    frame();
    EXPECT_EQ(game_current_scene(), fresh);
    EXPECT_EQ(fresh->state, kProcessCreated) << "the fresh title runs";
}

TEST_F(Handover, ASceneWhoseInitFailsDestroysItselfAndLeavesNothingPending) {
    fBase_c* title = boot(kTitle);
    ASSERT_NE(title, nullptr);
    // The shared bodies of the scene tables: the init outcome 1 marks the scene.
    CallAfterInitResources(title, kOutcomeFailed);
    EXPECT_TRUE(title->shouldBeKilled);
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    EXPECT_EQ(DefaultSlotReturnOne(title), 1);
    EXPECT_EQ(ReturnOneNoObject(), 1);
    EXPECT_EQ(ReturnTrueByte(title), 1);
}

}  // namespace
