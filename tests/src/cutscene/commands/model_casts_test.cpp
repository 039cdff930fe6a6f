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
#include "tests/support/synthetic_model.h"

using namespace cutscene_world;

namespace {

FixtureCart& cart() {
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"demo/cast.bmd", synthetic_model::bmd()},
                                              {"demo/cast.bca", synthetic_model::bca(8, 0x100, 0, 0x1000)},
                                              {"demo/broken.bmd", Bytes(64, 0x5A)}});
    return *c;
}

bool g_files_on = false;
SharedFilePtr g_model, g_broken, g_anim;
P32<SharedFilePtr> g_anims[1];
CutsceneCastFiles g_animated_files, g_simple_files, g_broken_files;

struct ModelCasts : World {
    void SetUp() override {
        World::SetUp();
        FixtureCart& c = cart();
        modeltest::ensure_texture_memory();
        texture_upload_windows_reset();
        g_model = {u16(c.id_of("demo/cast.bmd")), 0, 0, nullptr};
        g_broken = {u16(c.id_of("demo/broken.bmd")), 0, 0, nullptr};
        g_anim = {u16(c.id_of("demo/cast.bca")), 0, 0, nullptr};
        g_anims[0] = &g_anim;
        g_animated_files = {&g_model, g_anims, 1, nullptr, 0};
        g_simple_files = {&g_model, nullptr, 0, nullptr, 0};
        g_broken_files = {&g_broken, nullptr, 0, nullptr, 0};
        g_files_on = true;
    }
    void TearDown() override {
        g_files_on = false;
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
    EXPECT_EQ(g_model.ref_count, 2);  // one reference per model
    EXPECT_EQ(g_anim.ref_count, 1);
    // Alpha 0 hides the animated model; its animation still runs.
    const fx32 frame0 = animated->animated.get()->anim.frame;
    frames(3);
    EXPECT_EQ(animated->alpha, 0);
    EXPECT_NE(animated->animated.get()->anim.frame, frame0);
    // The script ends: both are cleaned up and every file given back.
    frames(8);
    EXPECT_FALSE(cutscene_running());
    EXPECT_EQ(g_model.ref_count, 0);
    EXPECT_EQ(g_anim.ref_count, 0);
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
    EXPECT_EQ(g_broken.ref_count, 0);
}

}  // namespace

const CutsceneCastFiles* cutscene_cast_files(u32 cast, bool) {
    if (!g_files_on) return nullptr;
    if (cast == 18) return &g_animated_files;
    if (cast == 20) return &g_simple_files;
    if (cast == 21) return &g_broken_files;
    return nullptr;
}
