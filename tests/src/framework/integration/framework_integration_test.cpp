// The game framework linked as the program links it, with no doubles: the
// pieces reach each other's real bodies. A class registered with the actor
// class registry is created by id through the spawn gate and the factory; the
// gate refuses what is not registered and ids of 512 and above; the soft
// reset fades out through the real scene base and the frame's closing step until
// the title is requested; actors are culled by their area and by their
// distance through the save-data query and the global clipper the camera's
// projection sets; the window wipe made by the static initialiser closes,
// line by line through the H-blank walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "diag/actors/spawn_gate.h"
#include "hal/threads/irq.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/init/init_services.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "src/camera/camera_helpers.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/framework/actor_services.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/g3d/g3.h"
#include "tests/support/game_heap.h"

namespace {

constexpr u16 kSceneId = 1, kBootSceneId = 0, kProbeId = 300, kUnregisteredId = 301;

// ---- A test class on the framework's 388-byte shape ----

int g_constructed = 0;
std::vector<u32> g_behaved;  // serial ids, in behaviour order

struct ProbeActor : ActorRecord388 {
    s32 InitResources() { return 1; }
    s32 Behavior() {
        g_behaved.push_back(serialId);
        return 1;
    }
};
ActorSeat& probe_seat() {
    static ActorSeat seat{};
    return seat;
}
void destroy_probe(ProbeActor* a) { a->~ProbeActor(); }
// The class's seat builder, run by the registry.
void seat_probe() {
    ActorSeat& s = probe_seat();
    dactor_seat_defaults(s);
    s.put<slot::InitResources>(entry<slot::InitResources, &ProbeActor::InitResources>);
    s.put<slot::Behavior>(entry<slot::Behavior, &ProbeActor::Behavior>);
    s.put<slot::CompleteDestructor>(census_wrapper<&destroy_probe>);
    s.put<slot::DeletingDestructor>(deleting_destructor<&destroy_probe>);
}
fBase_c* probe_create() {
    ++g_constructed;
    return FrameworkFactory<ProbeActor, &probe_seat>();
}

// Clip ranges of the class: far 800 units, near 400, radius 10.
SpawnInfo g_probe_info{nullptr, kProbeId, 7, kActorNoBehaveFar | kActorNoDrawFar, 0, 10 << 12, 800 << 12, 400 << 12};

// ---- Scenes on the scene base ----

fBase_c* scene_create() {
    void* block = Memory::operator_new(sizeof(dScene_c));
    if (!block) return nullptr;
    auto* s = new (block) dScene_c();
    seat_bind(s, dscene_seat());
    return s;
}
SpawnInfo g_scene_info{nullptr, kSceneId, 0, 0, 0, 0, 0, 0};
SpawnInfo g_boot_info{nullptr, kBootSceneId, 0, 0, 0, 0, 0, 0};

const ActorClassRow kRows[] = {
    {kBootSceneId, "BOOT_SCENE", &g_boot_info, &scene_create, nullptr},
    {kSceneId, "PROBE_SCENE", &g_scene_info, &scene_create, nullptr},
    {kProbeId, "PROBE_ACTOR", &g_probe_info, &probe_create, &seat_probe},
    {0, "", nullptr, nullptr, nullptr},
};

struct Framework : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 20;
    static u8* region() { return game_heap::region<kHeapBytes>(); }
    Heap* heap = nullptr;
    dScene_c* scene = nullptr;

    void SetUp() override {
        ASSERT_TRUE(io_init());
        heap = game_heap::install(region(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        soft_reset_state() = {};
        actor_wide_range() = 0;
        // The static initialisers' fader steps: the two fader globals, the
        // window wipe and its table.
        __sinit_02074edc();
        wipe_record_init();
        seat_wipe_class_table();
        fader_words() = {};
        g_constructed = 0;
        g_behaved.clear();
        spawn_census_clear();
        // The camera at the origin looking down -z (its matrix, as the camera
        // keeps it); its projection sets the global clipper.
        const s32 identity[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
        std::memcpy(game_camera_matrix(), identity, sizeof identity);
        alignas(Camera) static u8 storage[sizeof(Camera)];
        auto* camera = reinterpret_cast<Camera*>(storage);
        camera->mAspect = 0x1555;
        camera->mNear = 0x1000;
        camera->mFar = 0x1388000;
        camera->SetProjection(0x0E39);
        {
            testing::internal::CaptureStdout();
            actor_registry_install_rows(kRows);
            EXPECT_NE(testing::internal::GetCapturedStdout().find("[reg] 3 actor classes registered, the gate is armed"),
                      std::string::npos);
        }
        scene = static_cast<dScene_c*>(CreateProcessById(kSceneId, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(game_current_scene(), scene);
    }
    void TearDown() override {
        dWipe_c* w = global_wipe();
        if (w->running) w->StopWindowEffect();
        actor_list_head() = actor_list_tail() = nullptr;
        Memory::gameHeapPtr() = nullptr;
        Memory::defaultHeapPtr() = nullptr;
    }

    ProbeActor* spawn(Vec3 at, s8 area = -1) {
        static Vec3 position;
        position = at;
        return static_cast<ProbeActor*>(static_cast<dActor_c*>(Actor::Spawn(kProbeId, 0x55, &position, nullptr, area, 0xFFFF)));
    }
    bool behaved(const dActor_c* a) const {
        for (u32 id : g_behaved)
            if (id == a->serialId) return true;
        return false;
    }
    // One game frame as the host frame runs it: the frame's closing step
    // (phase 2, whose fader pass moves the faders), then the latch check and
    // the tick.
    void frame() {
        gx_reset_arm();
        tick();
    }
    void tick() {
        CheckSoftResetLatch();
        ProcessManager::StepFrame();
    }
};

// ---- Creation by id ----

TEST_F(Framework, ARegisteredClassIsCreatedByIdThroughTheGateAndItsFactory) {
    const u32 free_before = heap_total_free(heap);
    ProbeActor* a = spawn({1 << 12, 2 << 12, -(100 << 12)});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_constructed, 1);
    EXPECT_EQ(a->profileId, kProbeId);
    EXPECT_EQ(a->param, 0x55u);
    EXPECT_EQ(*reinterpret_cast<u32*>(a), probe_seat().address()) << "the class's own table";
    EXPECT_EQ(a->nodeA.priority, kProbeId) << "the record's priorities";
    EXPECT_EQ(a->nodeB.priority, 7);
    EXPECT_EQ(a->clipFarDist, 100 << 12) << "the record's clip ranges, stored divided by 8";
    EXPECT_EQ(a->position.y, 2 << 12);
    EXPECT_EQ(a->GetParent(), scene);
    EXPECT_GE(free_before - heap_total_free(heap), sizeof(ProbeActor));
    EXPECT_EQ(spawn_census_spawned(kProbeId), 1u);
    // It behaves from the next frame, and leaves through the cleanup.
    frame();
    EXPECT_TRUE(behaved(a));
    const u32 serial = a->serialId;
    a->MarkForDestruction();
    frame();
    frame();
    EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr);
    EXPECT_EQ(spawn_step(), 0);
    EXPECT_EQ(spawn_profile_word(), 0xFFFF);
}

TEST_F(Framework, TheGateRefusesWhatIsNotRegisteredAndIdsOf512AndAbove) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Actor::Spawn(kUnregisteredId, 0, nullptr, nullptr, -1, 0xFFFF), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("  [spawn] actor 0x12d not registered, skipped"), std::string::npos) << out;
    EXPECT_NE(err.find("  [spawn-declined] actor 0x12d not registered"), std::string::npos) << err;
    // A record in the table at 600 is refused all the same: the gate stops
    // every id of 512 and above before any factory runs.
    profile_table().get()[600] = &g_probe_info;
    g_probe_info.factory = &probe_create;
    EXPECT_EQ(CreateProcessById(600, &scene->treeNode, 0, 2), nullptr);
    EXPECT_EQ(g_constructed, 0);
    EXPECT_EQ(spawn_step(), 0);
    EXPECT_EQ(spawn_profile_word(), 0xFFFF);
    profile_table().get()[600] = nullptr;
}

// ---- The soft reset ----

TEST_F(Framework, TheSoftResetFadesOutThroughTheFaderPassAndRequestsTheTitle) {
    frame();  // the scene runs
    soft_reset_state().latch = 1;  // the reset combination, as the latch check takes it
    int frames = 0;
    while (scene_state().pendingId != 1 && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_EQ(scene_state().pendingId, 1) << "the title is requested";
    EXPECT_LE(frames, 20) << "16 frames of fade-out, give or take the steps around it";
    EXPECT_EQ(reset_fade(), reset_fader());
    EXPECT_EQ(reset_fader()->value, kFadeEnd);
    EXPECT_EQ(io_read(0x0400006C, 2), 0x8010u) << "the main screen fully dark";
    EXPECT_EQ(io_read(0x0400106C, 2), 0x8010u) << "the sub screen fully dark";
    EXPECT_EQ(scene->state, kProcessDying) << "marked, and taken out by the tree pass";

    // The boot scene performs the reset: the latch clears and the wipe is reset.
    dWipe_c* w = global_wipe();
    w->kind = 3;
    w->state = 2;
    auto* boot = static_cast<dScene_c*>(CreateProcessById(kBootSceneId, nullptr, 0, 1));
    ASSERT_NE(boot, nullptr);
    frame();
    EXPECT_EQ(soft_reset_latch(), 0);
    EXPECT_EQ(w->state, 0);
    EXPECT_EQ(w->kind, 0);
}

// ---- Culling ----

TEST_F(Framework, AnActorInAHiddenAreaIsCulled) {
    // No level publishes an area table here, so no area is shown.
    ProbeActor* hidden = spawn({0, 0, 0}, 3);
    ProbeActor* everywhere = spawn({0, 0, 0}, -1);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(everywhere, nullptr);
    frame();
    frame();
    EXPECT_FALSE(behaved(hidden));
    EXPECT_EQ(hidden->actorFlags & 0x38u, 0x38u);
    EXPECT_EQ(hidden->cameraPosition.x, 0x7FFFFFFF);
    EXPECT_FALSE(slot_call<slot::BeforeRender>(hidden)) << "not drawn";
    EXPECT_TRUE(behaved(everywhere));
}

TEST_F(Framework, AnActorBeyondItsFarDistanceIsCulledAndTheWideRangeByteDoublesIt) {
    ProbeActor* near = spawn({0, 0, -(400 << 12)});       // 400 units: inside 800
    ProbeActor* far = spawn({0, 0, -(5000 << 12)});       // 5000 units away
    ProbeActor* half = spawn({0, 0, -(1200 << 12)});      // 1.5 far distances
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(half, nullptr);
    frame();
    g_behaved.clear();
    frame();
    EXPECT_TRUE(behaved(near));
    EXPECT_FALSE(behaved(far));
    EXPECT_NE(far->actorFlags & kActorBeyondFar, 0u);
    EXPECT_FALSE(slot_call<slot::BeforeRender>(far)) << "not drawn beyond the far distance";
    EXPECT_FALSE(behaved(half));

    // The wide-range byte doubles every far distance; the stage wipe's release
    // clears the same byte, and the actor is beyond again.
    actor_wide_range() = 1;
    g_behaved.clear();
    frame();
    EXPECT_TRUE(behaved(half));
    EXPECT_FALSE(behaved(far));
    ReleaseStageWipeOverride();
    g_behaved.clear();
    frame();
    EXPECT_FALSE(behaved(half));
}

// ---- The window wipe ----

TEST_F(Framework, TheWindowWipeClosesLineByLineThroughTheHBlankWalk) {
    dWipe_c* w = global_wipe();
    EXPECT_EQ(w->seat, wipe_seat().address()) << "made by the static initialiser";
    io_write(kRegIme, 1, 4);  // interrupts on, as the system layer leaves them
    irq_flag_restore(0);
    Scene::SetFaders(w);
    EXPECT_EQ(game_current_fader(), w);
    w->kind = 2;  // a circle
    FaderOps::SetForwardTime(w, 30);
    ASSERT_EQ(w->state, 3);
    ASSERT_TRUE(irq_handler_installed(1)) << "the H-blank step is installed";

    int frames = 0;
    bool shaped = false;
    while (frames < 100) {
        gx_reset_arm();  // the frame's closing step advances the wipe
        ++frames;
        if (w->state != 3) break;  // arrived: the effect is stopped
        // The table the lines show this frame (the game writes only the other).
        std::vector<u32> shown(wipe_table(wipe_displayed_buffer()), wipe_table(wipe_displayed_buffer()) + kWipeLines);
        hblank_frame_walk();
        u32 lines[kWipeLines];
        ASSERT_TRUE(hblank_window_lines(0, lines)) << "frame " << frames;
        for (int y = 1; y < kWipeLines; ++y) ASSERT_EQ(lines[y], shown[y]) << "frame " << frames << " line " << y;
        if (lines[1] != lines[96]) shaped = true;
        tick();
    }
    EXPECT_TRUE(shaped) << "the lines follow the circle";
    EXPECT_EQ(w->state, 4) << "closed";
    EXPECT_EQ(frames, 53) << "a circle closes on its 53rd advance";
    EXPECT_EQ(w->running, 0);
    EXPECT_FALSE(irq_handler_installed(1)) << "the H-blank step is removed";
    EXPECT_EQ(io_read(0x04000054, 2) & 0x1F, 16u) << "the main screen is fully dark";
    // With no scene pending, the scene's behaviour in the same frame opens the
    // closed wipe again.
    tick();
    EXPECT_EQ(w->state, 1) << "opening";
    EXPECT_EQ(w->running, 1);
    EXPECT_TRUE(irq_handler_installed(1));
}

}  // namespace
