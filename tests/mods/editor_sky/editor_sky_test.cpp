// The editor's sky swap on a synthetic level with a Stage built as the seat
// builds it and its own sky loaded by Stage::LoadSkybox from a fixture
// cartridge: a swap that fits is built and given back (its memory rewound),
// the level's own sky and no sky come back without building, a swap after
// another allocation keeps its memory and says why, and every budget refuses
// with the sky unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "hal/cartridge/card.h"
#include "hal/cartridge/load_file.h"
#include "hal/memory/memory_helper_services.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/seats/stage_seat.h"
#include "mods/editor_sky/editor_sky.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr u32 kLevelBytes = 4096;
// The level's data: one object of the game data, mounted with the block.
u8* level_block() {
    static u8* block = static_cast<u8*>(low_alloc(kLevelBytes, 16));
    static TestGameData data;
    static const bool mounted = (data.object("level data", block, kLevelBytes), true);
    (void)mounted;
    return block;
}
// Skies 1 to 11: handles 1 to 3 of the cartridge, in turn.
u16 g_skies[12];

}  // namespace

// The skybox file table, bound under its key as a cartridge binds it.
struct SkyFiles {
    TestGameData data;
    SkyFiles() { data.bind("level.skybox_files", g_skies); }
} g_sky_files;

namespace {

void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        512 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

class EditorSky : public modeltest::ModelTest {
  protected:
    static inline FixtureCart* cart = nullptr;
    Stage* stage = nullptr;
    static void SetUpTestSuite() {
        if (cart) return;
        static TempDir root;
        cart = new FixtureCart;
        cart->build({{"BUILDTIME", Bytes(40, 'x')},
                     {"sky/a.bmd", synthetic_model::bmd()},
                     {"sky/b.bmd", synthetic_model::bmd()},
                     {"sky/c.bmd", synthetic_model::bmd()}});
        cart->handles = {0, u16(cart->id_of("sky/a.bmd")), u16(cart->id_of("sky/b.bmd")), u16(cart->id_of("sky/c.bmd"))};
        for (int i = 1; i < 12; ++i) g_skies[i] = u16(1 + (i - 1) % 3);
        io_init();
        mount_fixture_cart(*cart, root, HandleTable::FromCart);
    }
    void SetUp() override {
        ModelTest::SetUp();
        seat_model_tables();
        Memory::gameHeapPtr() = heap;
        process_create_reset_for_tests();
        ProcessManager::SeatLists();
        scene_reset_for_tests();
        stage_words_reset_for_tests();
        stage_current_slot() = nullptr;
        editor_sky_reset_for_tests();
        pending_level().currentLevel = 4;
    }
    void TearDown() override {
        stage_current_slot() = nullptr;
        stage_level_header_take(nullptr);
        // The heap is made again for the next test: what was noted about the
        // files in it goes.
        heap_range_released(modeltest::heap_region(), modeltest::heap_region() + modeltest::kHeapBytes);
        Memory::gameHeapPtr() = nullptr;
        ModelTest::TearDown();
    }
    // A level whose own sky is `sky`, its Stage built and its sky loaded.
    void level_with_sky(u32 sky) {
        std::memset(level_block(), 0, kLevelBytes);
        auto* h = reinterpret_cast<LevelHeader*>(level_block());
        h->flags = sky << 4;
        stage_level_header_take(h);
        run_low([&] {
            stage = Stage::Create();
            stage_current_slot() = stage;
            stage->LoadSkybox();
        });
    }
    bool set(int index, std::string* reason) {
        bool ok = false;
        run_low([&] { ok = editor_sky_set(index, reason); });
        return ok;
    }
};

TEST_F(EditorSky, ASwapThatFitsIsBuiltAndGivenBack) {
    level_with_sky(1);
    Model* stock = stage->mSkybox.get();
    ASSERT_NE(stock, nullptr);
    editor_sky_arm();
    EXPECT_EQ(editor_sky_current(), 1);
    const SkyMemoryMarks level_marks = sky_memory_marks();
    std::string why;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(set(2, &why)) << why;
    Model* first = stage->mSkybox.get();
    EXPECT_NE(first, stock);
    EXPECT_EQ(editor_sky_current(), 2);
    const SkyMemoryMarks after_first = sky_memory_marks();
    EXPECT_NE(after_first, level_marks);  // the sky's textures went into texture memory
    // A second foreign sky with nothing loaded between: the first is destroyed
    // and its memory rewound before the second is built in the same place.
    ASSERT_TRUE(set(3, &why)) << why;
    EXPECT_EQ(sky_memory_marks(), after_first);
    EXPECT_EQ(editor_sky_counts().built, 2);
    EXPECT_EQ(editor_sky_counts().rewinds, 1);
    EXPECT_EQ(editor_sky_counts().abandoned, 0);
    // No sky, then the level's own sky: nothing is built.
    ASSERT_TRUE(set(0, &why));
    EXPECT_EQ(stage->mSkybox.get(), nullptr);
    EXPECT_EQ(editor_sky_current(), 0);
    ASSERT_TRUE(set(1, &why));
    EXPECT_EQ(stage->mSkybox.get(), stock);
    EXPECT_EQ(editor_sky_counts().built, 2);
    // The editor's own model comes back without building.
    ASSERT_TRUE(set(3, &why));
    EXPECT_EQ(editor_sky_counts().built, 2);
    run_low([] { editor_sky_stats(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[editor] sky 2 loaded (file 2); texture arenas "), std::string::npos) << err;
    EXPECT_NE(err.find("(rewinds 1, abandoned 0)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[editor] sky stats: 2 model(s) built, 1 rewind(s), 0 abandoned, drawing 3, arenaA "), std::string::npos) << err;
    // Another sky index than the range: refused with the sky unchanged.
    EXPECT_FALSE(set(12, &why));
    EXPECT_EQ(why, "the sky is 0 for none, or 1 to 11");
    EXPECT_EQ(editor_sky_current(), 3);
}

TEST_F(EditorSky, ASwapAfterAnotherAllocationKeepsItsMemoryAndSaysWhy) {
    level_with_sky(0);
    editor_sky_arm();
    EXPECT_EQ(editor_sky_current(), 0);
    std::string why;
    ASSERT_TRUE(set(2, &why)) << why;
    Model* first = stage->mSkybox.get();
    ASSERT_NE(first, nullptr);
    const u32 first_seat = first->seat;
    // An object spawn that loads a model of its own.
    run_low([] {
        auto* other = static_cast<Model*>(Memory::AllocFromHeap(sizeof(Model), 4, nullptr));
        other->Model::Construct();
        Model::LoadAndSetFile(other, 3, 0, 0);
    });
    const SkyMemoryMarks before = sky_memory_marks();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(set(4, &why)) << why;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[editor] sky 2 left in place: something else loaded after it, so its memory cannot be reclaimed safely\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(editor_sky_counts().abandoned, 1);
    EXPECT_EQ(editor_sky_counts().rewinds, 0);
    EXPECT_EQ(first->seat, first_seat);  // not destroyed
    EXPECT_NE(stage->mSkybox.get(), first);
    // Nothing was given back: the new sky went on top of everything.
    const SkyMemoryMarks now = sky_memory_marks();
    EXPECT_GE(now.a_cursor, before.a_cursor);
    EXPECT_NE(now, before);
}

TEST_F(EditorSky, EveryBudgetRefusesWithTheSkyUnchanged) {
    struct Case {
        const char* what;
        std::function<void()> use_up;
        const char* reason;
    };
    const Case cases[] = {
        {"arena A", [] { TextureUploadWindows& w = texture_upload_windows(); w.a_begin = w.a_end - 0x5FFF; },
         "this level has used too much texture memory to fit another sky; the sky is unchanged"},
        {"arena B", [] { TextureUploadWindows& w = texture_upload_windows(); w.b_begin = w.b_end + 16; },
         "this level has used too much texture memory to fit another sky; the sky is unchanged"},
        {"palette", [] { TextureUploadWindows& w = texture_upload_windows(); w.cleared[0] = w.third - 0x3FF0; },
         "this level has used too much palette memory to fit another sky; the sky is unchanged"},
        {"92 models", [] { model_file_table().count = 92; },
         "this level has registered too many models to fit another sky; the sky is unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        level_with_sky(1);
        editor_sky_arm();
        Model* stock = stage->mSkybox.get();
        c.use_up();
        const SkyMemoryMarks before = sky_memory_marks();
        std::string why;
        EXPECT_FALSE(set(5, &why));
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(stage->mSkybox.get(), stock);
        EXPECT_EQ(editor_sky_current(), 1);
        EXPECT_EQ(sky_memory_marks(), before);
        EXPECT_EQ(editor_sky_counts().built, 0);
        model_file_table().count = 0;
    }
}

TEST_F(EditorSky, RefusalsBeforeAnyLevel) {
    std::string why;
    EXPECT_FALSE(set(1, &why));
    EXPECT_EQ(why, "the editor channel is not armed");
    EXPECT_EQ(editor_sky_current(), -1);
    editor_sky_arm();
    EXPECT_FALSE(set(1, &why));
    EXPECT_EQ(why, "no level is up");
    EXPECT_EQ(editor_sky_current(), -1);
}

}  // namespace
