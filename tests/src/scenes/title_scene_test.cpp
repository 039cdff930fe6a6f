// The title scene over the real title engine (on the engine tests' synthetic
// tables), whose entry points are noted on their way: its start prepares the
// displays, installs its callback and its draw-nothing fader and starts the
// engine with one empty step; each frame it feeds the engine the local
// player's touch and keys and acts on the engine's answer (the title again, a
// save file, the versus entry with its heap, the minigame menu); its cleanup
// keeps the resume word the engine's teardown gives and the scene state byte
// for the next title. The answer a frame's step gives is the engine's exit
// word, which the cases set in the engine's record as its screens leave it when
// the player has chosen (the exit flag with the code, or code 1 alone).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "hal/level/level_services.h"
#include "hal/online/mp_frame_step.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/graph_callback.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/scenes/file_select.h"
#include "src/scenes/title_scene.h"
#include "src/sound/sound_entries.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "tests/src/title/engine/engine_tables.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_bank_builder.h"
#include "diag/probes/message_bank.h"
#include "hosting/p32.h"
#include "platform/low_stack.h"
#include "test_wraps.h"

namespace {
// The local player's received record, where the scene reads its touch and
// keys.
MpReceiveRecord& received() { return mp_game_data().receive[GetLocalPlayerIndex()]; }
std::vector<u32> g_released;
// A loaded message bank's bytes, in the program's own low storage as the
// game's heap would hold them.
alignas(4) u8 g_bank_bytes[256];

// What the scene asked of the engine, in order, and what it handed it.
struct EngineCalls {
    struct StepArgs {
        s32 x, y;
        u32 down, w4, keys;
    };
    std::vector<std::string> calls;
    const title::TitleServiceTable* init_services = nullptr;
    u32* init_resume = nullptr;
    StepArgs last_step{};
    u32 last_answer = 0;
};
EngineCalls g_engine;
}  // namespace

// The system layer's handle release, as the scene asks it.
void OS_ReleaseHandleIfRegistered(u32 handle) { g_released.push_back(handle); }

// The title engine's entry points, noted on their way to the engine's own
// bodies (the linker routes the scene's calls here first).
extern "C" {
u32 REAL_title_TitleEngine_Init(const title::TitleServiceTable*, u32*);
u32 WRAP_title_TitleEngine_Init(const title::TitleServiceTable* services, u32* resume) {
    g_engine.calls.push_back("init");
    g_engine.init_services = services;
    g_engine.init_resume = resume;
    return REAL_title_TitleEngine_Init(services, resume);
}
u32 REAL_title_TitleEngine_Step(s32, s32, u32, u32, u32);
u32 WRAP_title_TitleEngine_Step(s32 x, s32 y, u32 down, u32 w4, u32 keys) {
    g_engine.calls.push_back("step");
    g_engine.last_step = {x, y, down, w4, keys};
    g_engine.last_answer = REAL_title_TitleEngine_Step(x, y, down, w4, keys);
    return g_engine.last_answer;
}
u32 REAL_title_TitleEngine_Render();
u32 WRAP_title_TitleEngine_Render() {
    g_engine.calls.push_back("render");
    return REAL_title_TitleEngine_Render();
}
u32 REAL_title_TitleEngine_DrawHook();
u32 WRAP_title_TitleEngine_DrawHook() {
    g_engine.calls.push_back("draw hook");
    return REAL_title_TitleEngine_DrawHook();
}
u32 REAL_title_TitleEngine_Teardown();
u32 WRAP_title_TitleEngine_Teardown() {
    g_engine.calls.push_back("teardown");
    return REAL_title_TitleEngine_Teardown();
}
}

namespace {

constexpr u32 kPowerControl = 0x04000304, kSubDispcnt = 0x04001000;

// Runs the body on a stack below 4 GiB, as the game's code runs in the
// program: the engine keeps the addresses of its locals in 32-bit fields.
template <class F> void on_title_stack(F&& body) {
    using Body = std::remove_reference_t<F>;
    run_on_low_stack(
        256 * 1024, [](void* f) { return (*static_cast<Body*>(f))(), 0; }, &body);
}

bool inside_versus_arena(const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return a >= kVersusHeapBegin && a < kVersusHeapEnd;
}

struct TitleScene : ::testing::Test {
    static constexpr u32 kHeapBytes = engine_fixture::kEngineHeapBytes;
    dScQVNT_c* scene = nullptr;
    bool started = false;

    void SetUp() override {
        ASSERT_TRUE(io_init());
        ASSERT_NE(io_range_held(0), nullptr) << "the versus arena is console main memory";
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        engine_fixture::reset_engine_tables();
        scene_reset_for_tests();
        soft_reset_state() = {};
        FaderColor_Construct(default_fader());
        file_select_summary() = {};
        file_select_pending_music() = {-1, 0};
        received() = MpReceiveRecord{};
        g_released.clear();
        message_bank_forget();
        g_engine = {};
        scene = static_cast<dScQVNT_c*>(dScQVNT_c_factory());
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        if (started) cleanup();
        FileSelect::FreeRecords();
        game_current_graphics_block_set(nullptr);
        game_heap::uninstall();
    }
    // The scene's start; a scene started before is cleaned up first, as the
    // program only starts a title scene after the last one's cleanup.
    void start() {
        if (started) cleanup();
        g_engine.calls.clear();
        s32 answer = 0;
        on_title_stack([&] { answer = scene->InitResources(); });
        ASSERT_EQ(answer, 1);
        started = true;
    }
    // The scene's cleanup, which tears the engine down.
    void cleanup() {
        s32 answer = 0;
        on_title_stack([&] { answer = scene->CleanupResources(); });
        started = false;
        ASSERT_EQ(answer, 1);
    }
    // One frame whose engine step answers `result`: the engine's exit words
    // as its screens leave them once the player has chosen `result` (0: none).
    void frame(u32 result) {
        title::TitleEngineRecord* e = title::title_engine();
        ASSERT_NE(e, nullptr) << "the engine runs";
        e->exit_code = result;
        e->exit_flag = result != 0 && result != 1 ? 1 : 0;
        s32 answer = 0;
        on_title_stack([&] { answer = scene->Behavior(); });
        ASSERT_EQ(answer, 1);
        EXPECT_EQ(g_engine.last_answer, result) << "the engine's step answered its exit word";
    }
    static void give_records() {
        FileSelect::FreeRecords();
        auto* block = static_cast<u8*>(Memory::AllocFromHeap(kFileCount * kFileRecordBytes, 4,
                                                             static_cast<Heap*>(Memory::default_heap())));
        ASSERT_NE(block, nullptr);
        for (u32 f = 0; f < kFileCount; ++f) std::memset(block + f * kFileRecordBytes, int(0x40 + f), kFileRecordBytes);
        FileSelect::SetRecords(block);
    }
};

TEST_F(TitleScene, TheFactoryLaysOutTheCallbackAndTheDrawNothingFader) {
    EXPECT_EQ(scene->graphCallback.seat, p32_narrow(&title_graph_callback_seat()));
    EXPECT_EQ(scene->fader.seat, p32_narrow(&fader_dummy_seat()));
    EXPECT_EQ(scene->fader.value, 4096);
    EXPECT_EQ(scene->fader.speed, 0);
    EXPECT_EQ(scene->fader.fadeKind, 0);
    EXPECT_EQ(scene->flags & 0x05, 0x05);
    EXPECT_EQ(*reinterpret_cast<const u32*>(scene), p32_narrow(&image_scene_table(kTitleScene)));
}

TEST_F(TitleScene, ItsStartPreparesTheDisplaysAndStartsTheEngineWithOneEmptyStep) {
    io_write(kPowerControl, 0, 2);
    io_write(kSubDispcnt, 0, 4);
    game_frame_step_word() = 2;
    file_select_pending_music() = {44, 3};
    file_select_summary().resume = 0x15;
    start();
    EXPECT_EQ(io_read(kPowerControl, 2) & 0x020E, 0x020Eu);
    EXPECT_EQ(io_read(kSubDispcnt, 4) & 0x10000u, 0x10000u);
    EXPECT_EQ(game_frame_step_word(), 1u);
    EXPECT_EQ(file_select_pending_music().id, -1);
    EXPECT_EQ(game_current_graphics_block(), &scene->graphCallback);
    EXPECT_EQ(fader_words().current, p32_narrow(&scene->fader));
    const std::vector<std::string> want = {"init", "step"};
    EXPECT_EQ(g_engine.calls, want);
    EXPECT_EQ(g_engine.init_services, &front_end_services());
    EXPECT_EQ(g_engine.init_resume, &file_select_summary().resume);
    EXPECT_EQ(g_engine.last_step.x, 0);
    EXPECT_EQ(g_engine.last_step.y, 0);
    EXPECT_EQ(g_engine.last_step.down, 0u);
    EXPECT_EQ(g_engine.last_step.w4, 0u);
    EXPECT_EQ(g_engine.last_step.keys, 0u);
    ASSERT_NE(title::title_engine(), nullptr) << "the engine made its record";
    EXPECT_EQ(front_end_services().system_command.get(), &FileSelect::SystemCommand);
    EXPECT_EQ(front_end_services().alloc.get(), &FrontEndAlloc);
}

TEST_F(TitleScene, ItsStartReleasesTheGameDatasTwoHandlesAndTakesTheMessageBanksBase) {
    static const u32 kHandles[2] = {0x0209A100, 0x0209A1C0};
    {
        TestGameData data;
        data.bind("title.system_handles", kHandles);
        const std::vector<u8> bank = message_bank_builder::bank({{1, 255}, {2, 3, 255}});
        ASSERT_LE(bank.size(), sizeof g_bank_bytes);
        std::memcpy(g_bank_bytes, bank.data(), bank.size());
        StdoutCapture quiet;
        ASSERT_TRUE(message_bank_adopt(g_bank_bytes, u32(bank.size()), 0x431));
        start();
        EXPECT_EQ(g_released, (std::vector<u32>{0x0209A100, 0x0209A1C0}));
        // The texts begin 8 bytes past the 36-byte info section at 32.
        EXPECT_EQ(MessageTextBase(), p32_narrow(g_bank_bytes + 40 + 36)) << "where the bank's texts begin";
    }
    cleanup();
    message_bank_forget();
    start();
    EXPECT_EQ(MessageTextBase(), 0u) << "no bank loaded: no base";
    cleanup();
    g_released.clear();
    start();
    EXPECT_TRUE(g_released.empty()) << "a build that names no handles releases none";
}

TEST_F(TitleScene, AfterASoftResetTheStateByteIsOneWhenTheEngineStarts) {
    struct Row {
        u8 latch;
        u8 before;
        u8 want;
    };
    for (const Row& row : {Row{1, 2, 1}, Row{0, 2, 2}, Row{0, 0, 0}}) {
        soft_reset_state().latch = row.latch;
        file_select_summary().sceneState = row.before;
        start();
        EXPECT_EQ(file_select_summary().sceneState, row.want) << "latch " << int(row.latch);
        EXPECT_EQ(soft_reset_state().latch, 0) << "the soft reset's state is cleared";
        cleanup();
    }
}

TEST_F(TitleScene, TheResultsChooseTheNextScene) {
    struct Row {
        u32 result;
        u16 pending;  // the scene asked for
        s32 slot;     // the current slot chosen, -1 when none
    };
    const Row rows[] = {
        {0, kNoPendingScene, -1}, {1, kNoPendingScene, -1}, {2, 1, -1}, {3, 3, 0},
        {4, 3, 1},                {5, 3, 2},                {7, 5, -1}, {8, kNoPendingScene, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        start();
        give_records();
        scene_state().pendingId = kNoPendingScene;
        default_fader()->fadeKind = 0;
        FileSelect::CurrentSlot() = 9;
        frame(row.result);
        EXPECT_EQ(scene_state().pendingId, row.pending);
        if (row.pending != kNoPendingScene) EXPECT_EQ(default_fader()->fadeKind, 0x7FFF) << "a white fade";
        if (row.slot >= 0) {
            EXPECT_EQ(FileSelect::CurrentSlot(), row.slot);
            EXPECT_EQ(FileSelect::CurrentRecord()[0], 0x40 + row.slot) << "the chosen record is the current one";
        } else {
            EXPECT_EQ(FileSelect::CurrentSlot(), 9);
        }
        EXPECT_EQ(fader_words().current, p32_narrow(&scene->fader))
            << "the draw-nothing fader is current again after every frame";
        cleanup();
    }
}

TEST_F(TitleScene, AFileChosenWithoutRecordsStartsNothing) {
    start();
    FileSelect::FreeRecords();  // whatever the engine's file read gave
    scene_state().pendingId = kNoPendingScene;
    testing::internal::CaptureStderr();
    frame(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[title] file 1 chosen with no file records loaded; the adventure does not start\n");
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
}

TEST_F(TitleScene, TheVersusEntryBuildsItsHeapOncePerTitleStartAndAgainAfterTheNext) {
    Heap* game = static_cast<Heap*>(Memory::default_heap());
    start();
    EXPECT_EQ(versus_heap(), nullptr);
    frame(kTitleVersus);
    Heap* first = versus_heap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first), kVersusHeapBegin) << "its record heads the arena";
    EXPECT_TRUE(inside_versus_arena(first->arena.get()));
    EXPECT_EQ(first->arena.get() + first->size, reinterpret_cast<u8*>(std::uintptr_t{kVersusHeapEnd}));
    EXPECT_EQ(Memory::default_heap(), game) << "the previous current heap is back";
    EXPECT_EQ(scene_state().pendingId, 6);
    void* block = Memory::AllocFromHeap(4000, 4, first);
    EXPECT_TRUE(inside_versus_arena(block));
    frame(kTitleVersus);
    EXPECT_EQ(versus_heap(), first) << "not built twice in one title scene";

    // Back to the title: the scene is cleaned up, and the next one's start
    // destroys the heap; the next versus entry builds it again, empty.
    cleanup();
    EXPECT_EQ(versus_heap(), first) << "the cleanup leaves the heap";
    start();
    EXPECT_EQ(versus_heap(), nullptr);
    frame(kTitleVersus);
    ASSERT_NE(versus_heap(), nullptr);
    EXPECT_GT(heap_total_free(versus_heap()), kVersusHeapBytes - 256) << "the block of the old heap is gone";
    EXPECT_EQ(Memory::default_heap(), game);
}

TEST_F(TitleScene, AMusicChangeQueuedWithZeroFramesStartsOnTheNextFrame) {
    start();
    sound_entry_state().music_.levelMusicId = -1;
    file_select_pending_music() = {56, 0};
    frame(0);
    EXPECT_EQ(file_select_pending_music().id, -1);
    EXPECT_EQ(sound_entry_state().music_.levelMusicId, 56);

    file_select_pending_music() = {55, 2};
    frame(0);
    EXPECT_EQ(file_select_pending_music().id, 55) << "one frame of two";
    EXPECT_EQ(sound_entry_state().music_.levelMusicId, 56);
    frame(0);
    EXPECT_EQ(file_select_pending_music().id, -1);
    EXPECT_EQ(sound_entry_state().music_.levelMusicId, 55);
}

TEST_F(TitleScene, EachFrameFeedsTheEngineTheLocalPlayersTouchAndKeys) {
    start();
    received().stylus_x = 200;
    received().stylus_y = 150;
    received().touch = 1;
    received().unused_0a = 7;  // the record's fourth touch word
    received().keys = 0x0401;
    frame(0);
    EXPECT_EQ(g_engine.last_step.x, 200);
    EXPECT_EQ(g_engine.last_step.y, 150);
    EXPECT_EQ(g_engine.last_step.down, 1u);
    EXPECT_EQ(g_engine.last_step.w4, 7u);
    EXPECT_EQ(g_engine.last_step.keys, 0x0401u);
}

TEST_F(TitleScene, TheCallbacksSlotTwoRunsTheDrawHookAndAnswersZero) {
    start();
    g_engine.calls.clear();
    s32 slot2 = -1, rendered = 0;
    on_title_stack([&] {
        slot2 = graphics_block_call_int(game_current_graphics_block(), 2);
        graphics_block_call(game_current_graphics_block(), 1);
        graphics_block_call(game_current_graphics_block(), 3);
    });
    EXPECT_EQ(slot2, 0);
    const std::vector<std::string> want = {"draw hook"};
    EXPECT_EQ(g_engine.calls, want);
    on_title_stack([&] { rendered = scene->Render(); });
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(g_engine.calls.back(), "render");
}

TEST_F(TitleScene, CleanupKeepsTheResumeWordAndFreesTheRecords) {
    // The engine takes the last title's resume word (its face bit and
    // variants) at its start; its teardown gives the word of the face it
    // showed with those variants, which the scene keeps.
    file_select_summary().resume = 0x1B;
    start();
    const title::TitleEngineRecord* e = title::title_engine();
    ASSERT_NE(e, nullptr);
    const u32 engine_word = title::resume_word(e->face.resume_bit, e->face.variants[0], e->face.variants[1]);
    EXPECT_EQ(engine_word & 0x1E, 0x1Au) << "the variants the last title left";
    give_records();
    file_select_summary().resume = 0;
    file_select_summary().sceneState = 1;
    cleanup();
    EXPECT_EQ(file_select_summary().resume, engine_word) << "the teardown's word";
    EXPECT_EQ(file_select_summary().sceneState, 2);
    EXPECT_EQ(file_select_summary().records.get(), nullptr);
    EXPECT_EQ(game_current_graphics_block(), nullptr);
    EXPECT_EQ(fader_words().current, p32_narrow(default_fader()));
    EXPECT_EQ(g_engine.calls.back(), "teardown");
    EXPECT_EQ(title::title_engine(), nullptr) << "the engine is gone";
}

TEST_F(TitleScene, TheVerdictWordIsTheEnginesExitCode) {
    auto* record = static_cast<title::TitleEngineRecord*>(Memory::operator_new(sizeof(title::TitleEngineRecord)));
    ASSERT_NE(record, nullptr);
    title::title_engine_words().record = record;
    record->exit_code = 6;
    ASSERT_EQ(title_verdict_word(scene), reinterpret_cast<s32*>(&record->exit_code));
    title::title_engine_words().record = nullptr;
    EXPECT_EQ(title_verdict_word(scene), nullptr);
}

}  // namespace
