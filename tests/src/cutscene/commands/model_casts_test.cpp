// Cast members with models, from a synthetic cartridge: an animated cast and
// a simple one load their files in InitResources and give them back in
// CleanupResources; alpha 0 hides a model without stopping its animation; a
// cast whose model file is damaged is not created.
#include <gtest/gtest.h>

#include "hal/cartridge/load_file.h"
#include "hal/display/texture_upload.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/tarko_script.h"
#include "tests/src/cutscene/commands/cutscene_world.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/synthetic_model.h"

using namespace cutscene_world;

namespace {

FixtureCart& cart() {
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"demo/cast.bmd", synthetic_model::bmd()},
                                              {"demo/cast.bca", synthetic_model::bca(8, 0x100, 0, 0x1000)},
                                              {"demo/cast.btp", synthetic_model::btp()},
                                              {"demo/broken.bmd", Bytes(64, 0x5A)}});
    return *c;
}

// The casts' file references, one object of the game data; cast 18 (animated)
// and cast 20 (simple) share the model, cast 21's model is damaged.
struct CastFiles {
    SharedFilePtr model, broken, anim, tex;
} g_files;
P32<SharedFilePtr> g_anims[1], g_tex_anims[1];

struct ModelCasts : World {
    TestGameData data;
    void SetUp() override {
        World::SetUp();
        FixtureCart& c = cart();
        modeltest::ensure_texture_memory();
        texture_upload_windows_reset();
        g_files.model = {u16(c.id_of("demo/cast.bmd")), 0, 0, nullptr};
        g_files.broken = {u16(c.id_of("demo/broken.bmd")), 0, 0, nullptr};
        g_files.anim = {u16(c.id_of("demo/cast.bca")), 0, 0, nullptr};
        g_files.tex = {u16(c.id_of("demo/cast.btp")), 0, 0, nullptr};
        g_anims[0] = &g_files.anim;
        g_tex_anims[0] = &g_files.tex;
        data.object("cast files", &g_files, sizeof g_files)
            .bind("cutscene.cast_18.model", &g_files.model, sizeof(SharedFilePtr))
            .bind("cutscene.cast_18.animations", g_anims)
            .bind("cutscene.cast_18.texture_animations", g_tex_anims)
            .bind("cutscene.cast_20.model", &g_files.model, sizeof(SharedFilePtr))
            .bind("cutscene.cast_21.model", &g_files.broken, sizeof(SharedFilePtr));
    }
    void TearDown() override {
        data.clear();
        World::TearDown();
    }
};

TEST_F(ModelCasts, ModelsAreLoadedAndGivenBack) {
    Script s;
    s.command(18, 0, 0, 13, {0}).command(20, 0, 0, 13, {31}).command(18, 0, 6, 9).command(20, 0, 6, 9);
    start(s.place());
    CutsceneObject* animated = cast(18);
    CutsceneObject* simple = cast(20);
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(simple, nullptr);
    ASSERT_NE(animated->animated.get(), nullptr);
    EXPECT_EQ(animated->simple.get(), nullptr);
    ASSERT_NE(simple->simple.get(), nullptr);
    EXPECT_EQ(simple->animated.get(), nullptr);
    EXPECT_EQ(animated->animated.get()->followGround, 1);
    EXPECT_EQ(g_files.model.ref_count, 2);  // one reference per model
    EXPECT_EQ(g_files.anim.ref_count, 1);
    EXPECT_EQ(g_files.tex.ref_count, 1);
    EXPECT_NE(animated->animated.get()->texSeq.get(), nullptr);
    // Alpha 0 hides the animated model; its animation still runs.
    const fx32 frame0 = animated->animated.get()->anim.frame;
    frames(3);
    EXPECT_EQ(animated->alpha, 0);
    EXPECT_NE(animated->animated.get()->anim.frame, frame0);
    // The script ends: both are cleaned up and every file given back.
    frames(8);
    EXPECT_FALSE(cutscene_running());
    EXPECT_EQ(g_files.model.ref_count, 0);
    EXPECT_EQ(g_files.anim.ref_count, 0);
    EXPECT_EQ(g_files.tex.ref_count, 0);
}

TEST_F(ModelCasts, ACastWhoseModelCannotLoadIsNotCreated) {
    Script s;
    s.command(21, 0, 8, 13, {31});
    testing::internal::CaptureStderr();
    start(s.place());
    ASSERT_NE(cast(21), nullptr);
    const u32 serial = cast(21)->serialId;
    frames(3);
    const std::string err = testing::internal::GetCapturedStderr();
    // InitResources failed on the refused file: the first cast member was
    // taken out, with nothing held of the file.
    EXPECT_NE(err.find("the model is refused"), std::string::npos) << err;
    dActor_c* first = dActor_c::FindWithUniqueId(serial);
    EXPECT_TRUE(!first || first->shouldBeKilled);
    EXPECT_EQ(g_files.broken.ref_count, 0);
}

// A file list whose entry names no file reference of the game data: the cast
// is not built, and the one line says so.
TEST_F(ModelCasts, AFileListOutsideTheGameDataBuildsNoCast) {
    static SharedFilePtr stray;
    static P32<SharedFilePtr> stray_list[1];
    stray_list[0] = &stray;
    data.bind("cutscene.cast_18.texture_animations", stray_list);
    Script s;
    s.command(18, 0, 8, 13, {31});
    testing::internal::CaptureStderr();
    start(s.place());
    frames(3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[cutscene] cast 18: a file list names no file reference of the game data; the cast is not built\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(g_files.model.ref_count, 0);
    EXPECT_EQ(stray.ref_count, 0);
}

}  // namespace
