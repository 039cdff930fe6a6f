// Faders: the brightness, colour, dummy and mesh-wipe faders stepped frame by
// frame with the registers they leave, the hand-over between faders, the host
// colour fade with its override, and the stage wipes with and without a mesh.
// The wipes' meshes are synthetic models of a cartridge of the tests' own,
// loaded and drawn by the models' own bodies; each load and draw is noted on
// its way there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "hosting/static_init.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/fader/fader_services.h"
#include "src/fader/wipe.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/twod/g2_blend.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/synthetic_model.h"
#include "test_wraps.h"

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Draw {
    Matrix4x3 m;
};
std::vector<Draw> g_draws;
const u16 kMeshIds[2][7] = {{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26}};
std::vector<u32> g_loaded_ids;

}  // namespace

// The backdrop colour and the mesh file ids, bound under their keys as a
// cartridge binds them.
namespace {
const u16 kBackdrop[1] = {0x1234};
struct FaderData {
    TestGameData data;
    FaderData() { data.bind("fader.backdrop_colour", kBackdrop).bind("fader.wipe_mesh_files", kMeshIds); }
} g_fader_data;
}  // namespace
extern "C" {
s32 REAL_Model_LoadAndSetFile(Model* model, u32 file_id, s32 fog, s32 polygon_id);
s32 WRAP_Model_LoadAndSetFile(Model* model, u32 file_id, s32 fog, s32 polygon_id) {
    g_loaded_ids.push_back(file_id);
    return REAL_Model_LoadAndSetFile(model, file_id, fog, polygon_id);
}
void REAL_ModelBase_DrawShapes(ModelData* data, const Matrix4x3* m, const fx32* scale);
void WRAP_ModelBase_DrawShapes(ModelData* data, const Matrix4x3* m, const fx32* scale) {
    g_draws.push_back({*m});
    REAL_ModelBase_DrawShapes(data, m, scale);
}
}

// The cartridge of the wipes' meshes: overlay 0's handles 0x10 to 0x16 and
// 0x20 to 0x26 name a synthetic model each, but for 0x13, whose file is no
// model.
namespace {
void mount_mesh_cart() {
    static const FixtureCart* cart = [] {
        std::vector<CartFile> files = {{"BUILDTIME", Bytes(40, 'x')}, {"wipe/broken.bmd", Bytes(64, 0)}};
        for (const auto& row : kMeshIds)
            for (u16 handle : row)
                if (handle != 0x13) files.push_back({"wipe/m" + std::to_string(handle) + ".bmd", synthetic_model::bmd()});
        return mount_world_cart(files, HandleTable::FromCart, [](FixtureCart& c) {
            c.handles.assign(0x27, 0);
            for (const auto& row : kMeshIds)
                for (u16 handle : row)
                    c.handles[handle] = u16(c.id_of(handle == 0x13 ? std::string("wipe/broken.bmd")
                                                                   : "wipe/m" + std::to_string(handle) + ".bmd"));
        });
    }();
    (void)cart;
}
}  // namespace

namespace {

// Runs the body on a low stack, as the program runs game code.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        512 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

u16 reg16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
u16 palette0(u32 base) {
    u16 v;
    std::memcpy(&v, reinterpret_cast<const void*>(std::uintptr_t{base}), 2);
    return v;
}

class FaderTest : public modeltest::ModelTest {
protected:
    void SetUp() override {
        mount_mesh_cart();
        ModelTest::SetUp();
        Memory::gameHeapPtr() = heap;
        ASSERT_TRUE(io_init());
        for (u32 a : {0x04000050u, 0x04000054u, 0x04001050u, 0x04001054u, 0x0400006Cu, 0x0400106Cu}) io_write(a, 0, 2);
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x05000000}), 0, 2);
        std::memset(reinterpret_cast<void*>(std::uintptr_t{0x05000400}), 0, 2);
        fader_words() = {};
        g_draws.clear();
        g_loaded_ids.clear();
    }
    void TearDown() override {
        // The heap is made again for the next test: what was noted about the
        // files in it goes.
        heap_range_released(modeltest::heap_region(), modeltest::heap_region() + modeltest::kHeapBytes);
        Memory::gameHeapPtr() = nullptr;
        ModelTest::TearDown();
    }
};

TEST_F(FaderTest, BrightnessFaderStepsMasterBrightnessOfBothEngines) {
    static FaderBrightness f;
    FaderBrightness_Construct(&f, true);
    EXPECT_FALSE(slot_call<fader_slot::SetForwardTime>(&f, 4u));
    EXPECT_EQ(f.speed, 1024);
    struct Step {
        s32 value;
        u16 master;
    } steps[] = {{1024, 0x8004}, {2048, 0x8008}, {3072, 0x800C}, {4096, 0x8010}};
    for (const Step& s : steps) {
        slot_call<fader_slot::AdvanceFade>(&f);
        EXPECT_EQ(f.value, s.value);
        EXPECT_EQ(reg16(0x0400006C), s.master) << s.value;
        EXPECT_EQ(reg16(0x0400106C), s.master) << s.value;
    }
    // Fully black: the backdrop colour went into colour 0 of both palettes.
    EXPECT_EQ(palette0(0x05000000), 0x1234);
    EXPECT_EQ(palette0(0x05000400), 0x1234);
    EXPECT_TRUE(slot_call<fader_slot::IsAtEnd>(&f));

    // Back toward the start: SetBackwardTime(2) is -2048 a frame, ending cleared.
    EXPECT_FALSE(slot_call<fader_slot::SetBackwardTime>(&f, 2u));
    EXPECT_EQ(f.speed, -2048);
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(reg16(0x0400006C), 0x8008);
    EXPECT_TRUE(slot_call<fader_slot::IsBetweenStartAndEnd>(&f));
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(reg16(0x0400006C), 0);
    EXPECT_TRUE(slot_call<fader_slot::IsAtStart>(&f));
    // Nothing moves: no register write.
    io_write(0x0400006C, 0x5555, 2);
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(reg16(0x0400006C), 0x5555);
}

TEST_F(FaderTest, SetForwardTimeZeroReachesBlackInOneAdvance) {
    static FaderBrightness f;
    FaderBrightness_Construct(&f, true);
    slot_call<fader_slot::SetForwardTime>(&f, 0u);
    EXPECT_EQ(f.speed, 4096);
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(f.value, 4096);
    EXPECT_EQ(reg16(0x0400006C), 0x8010);
    EXPECT_EQ(reg16(0x0400106C), 0x8010);
}

TEST_F(FaderTest, ColourFaderWritesBlendBrightnessByKind) {
    struct Case {
        u16 kind;
        s32 to;
        u16 bldcnt, bldy;
    } cases[] = {
        {1, 2048, 0xBF, 8},   // toward white: +8
        {0, 2048, 0xFF, 8},   // toward black: -8
        {1, 4096, 0xBF, 16},
        {0, 256, 0, 0},       // level (-16 * 256) >> 12 = -1: still darkening
    };
    for (const Case& c : cases) {
        static FaderColor f;
        FaderColor_Construct(&f, true);
        f.fadeKind = c.kind;
        f.speed = c.to;
        slot_call<fader_slot::AdvanceFade>(&f);
        EXPECT_EQ(f.value, c.to);
        if (c.to == 256) {
            EXPECT_EQ(reg16(0x04000050), 0xFF);
            EXPECT_EQ(reg16(0x04000054), 1);
            continue;
        }
        for (u32 base : {0x04000050u, 0x04001050u}) {
            EXPECT_EQ(reg16(base), c.bldcnt) << c.kind << " " << c.to;
            EXPECT_EQ(reg16(base + 4), c.bldy) << c.kind << " " << c.to;
        }
    }
    // Back to 0: both BLDCNT cleared.
    static FaderColor f;
    FaderColor_Construct(&f, true);
    f.value = 2048;
    f.speed = -4096;
    io_write(0x04000050, 0xBF, 2);
    io_write(0x04001050, 0xBF, 2);
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(reg16(0x04000050), 0);
    EXPECT_EQ(reg16(0x04001050), 0);
}

TEST_F(FaderTest, DummyArrivesInOneFrameAndWritesNothing) {
    static dFdDummy_c f;
    dFdDummy_Construct(&f);
    EXPECT_EQ(f.value, 4096);
    slot_call<fader_slot::SetBackwardTime>(&f, 60u);
    EXPECT_EQ(f.speed, -4096);
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(reg16(0x0400006C), 0);
    EXPECT_EQ(reg16(0x04000050), 0);
}

TEST_F(FaderTest, MeshWipeDrawsAShrinkingMeshAndCoversTheMainScreen) {
    static FaderWipe f;
    FaderWipe_Construct(&f);
    f.value = 0;
    f.fadeKind = 1;
    slot_call<fader_slot::SetForwardTime>(&f, 2u);
    io_write(0x04000050, 0xBF, 2);
    slot_call<fader_slot::AdvanceFade>(&f);
    // Half way: the main BLDCNT cleared, the mesh drawn at scale 16.0 (the
    // matrix's scale entries), the sub screen brightened by 8.
    ASSERT_EQ(g_draws.size(), 1u);
    const s32 scale = 2048 * 32;
    const Matrix4x3& m = g_draws[0].m;
    s32 largest = 0;
    for (s32 v : {m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2]})
        largest = std::max(largest, std::abs(v));
    EXPECT_EQ(largest, scale);
    EXPECT_EQ(reg16(0x04000050), 0);
    EXPECT_EQ(reg16(0x04001050), 0xBF);
    EXPECT_EQ(reg16(0x04001054), 8);
    slot_call<fader_slot::AdvanceFade>(&f);
    EXPECT_EQ(g_draws.size(), 1u);  // at the end: no mesh, the main screen black
    EXPECT_EQ(reg16(0x04000050), 0xFF);
    EXPECT_EQ(reg16(0x04000054), 16);
}

TEST_F(FaderTest, SetFadersHandsTheOldFadersEndOrStartToTheNewOne) {
    static FaderColor a, b, c;
    FaderColor_Construct(&a);       // at its end
    FaderColor_Construct(&b, true); // at its start
    FaderColor_Construct(&c, true);
    Scene::SetFaders(&a);
    EXPECT_EQ(game_current_fader(), &a);
    Scene::SetFaders(&b);  // a is fully faded: b starts at its end
    EXPECT_EQ(b.value, 4096);
    b.value = 1000;
    Scene::SetFaders(&c);  // b is between: c keeps its value
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(fader_words().currentSecond, fader_words().current);

    // An idle window wipe counts as at its start.
    Scene::SetFaders(global_wipe());
    static FaderColor d;
    FaderColor_Construct(&d);
    Scene::SetFaders(&d);
    EXPECT_EQ(d.value, 0);
}

TEST_F(FaderTest, ColourFadeOverrideIsDroppedWhenItArrives) {
    __sinit_02074edc();
    CaptureStderr();
    StartColorFade(2, false, 1);
    const std::string line = GetCapturedStderr();
    EXPECT_EQ(line, "[fade] color start: frames=2 dir=in color=white interp=4096 speed=-2048\n");
    EXPECT_EQ(fader_words().override_, fader_words().current);
    CaptureStderr();
    FaderPhaseTwo();
    EXPECT_EQ(default_fader()->value, 0);  // advanced twice: as current and as override
    EXPECT_EQ(fader_words().override_, 0u);
    EXPECT_EQ(reg16(0x04000050), 0);
    EXPECT_EQ(reg16(0x04001050), 0);
    GetCapturedStderr();

    Scene::SetDefaultFader();
    EXPECT_EQ(default_fader()->speed, 0);
}

TEST_F(FaderTest, ReadMasterBrightnessReadsTheMainBlend) {
    struct Case {
        u16 bldcnt, bldy;
        int result, level, direction;
    } cases[] = {{0xBF, 8, 1, 8, 1}, {0xFF, 20, 1, 16, 0}, {0xFF, 0, 0, -1, -1}, {0x7F, 8, 0, -1, -1}};
    for (const Case& c : cases) {
        io_write(0x04000050, c.bldcnt, 2);
        io_write(0x04000054, c.bldy, 2);
        int level = -1, direction = -1;
        EXPECT_EQ(ReadMasterBrightness(&level, &direction), c.result) << c.bldcnt;
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(direction, c.direction);
    }
}

TEST_F(FaderTest, StageWipesLoadTheirMeshesAndFallBackWithoutOne) {
    for (int i = 0; i < kStageWipes; ++i) hal_fader_wipe_make(i);
    CaptureStderr();
    run_low([] { LoadStageWipeMeshes(5); });
    std::string out = GetCapturedStderr();
    EXPECT_EQ(g_loaded_ids, (std::vector<u32>{0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26}));
    EXPECT_THAT(out, HasSubstr("  [wipe] level 5 boot: 7/7 wipe meshes loaded"));
    EXPECT_EQ(stage_wipe_meshes_loaded(), 7);

    g_loaded_ids.clear();
    CaptureStderr();
    run_low([] { LoadStageWipeMeshes(2); });  // file 0x13 is no model: wipe 3 keeps the colour fade
    out = GetCapturedStderr();
    EXPECT_EQ(g_loaded_ids[3], 0x13u);
    EXPECT_THAT(out, HasSubstr("  [wipe] mesh for wipe 3 (ov0 file 0x0013, level 2) NOT loaded"));
    EXPECT_THAT(out, HasSubstr("6/7 wipe meshes loaded (Stage::InitResources' FaderWipe::LoadAndSetFile loop) (7 mesh(es) still held were freed first)"));

    // Wipe 3 in the pass: no mesh, a colour fade of both engines, told once.
    InstallStageWipeAtStart(3);
    HalFaderWipe* w3 = stage_wipe(3);
    w3->fadeKind = 0;
    slot_call<fader_slot::SetForwardTime>(w3, 2u);
    CaptureStderr();
    FaderPhaseTwo();
    FaderPhaseTwo();
    out = GetCapturedStderr();
    EXPECT_EQ(w3->value, 4096);
    EXPECT_EQ(reg16(0x04000050), 0xFF);
    EXPECT_EQ(reg16(0x04001054), 16);
    const std::string told = "  [wipe] wipe 3 has no mesh on level 2";
    EXPECT_EQ(out.find(told), out.rfind(told));
    EXPECT_NE(out.find(told), std::string::npos);

    // Wipe 6 with its mesh: the pass records it and the host draws it afterwards.
    InstallStageWipeAtStart(6);
    slot_call<fader_slot::SetForwardTime>(stage_wipe(6), 4u);
    FaderPhaseTwo();
    EXPECT_TRUE(g_draws.empty());
    DrawPendingWipeMesh();
    ASSERT_EQ(g_draws.size(), 1u);
    DrawPendingWipeMesh();
    EXPECT_EQ(g_draws.size(), 1u);

    // Outside the pass a stage wipe snaps to its target.
    slot_call<fader_slot::SetBackwardTime>(stage_wipe(6), 4u);
    CaptureStderr();
    EXPECT_TRUE(slot_call<fader_slot::AdvanceFade>(stage_wipe(6)));
    GetCapturedStderr();
    EXPECT_EQ(stage_wipe(6)->value, 0);

    CaptureStderr();
    FreeStageWipeMeshes();
    out = GetCapturedStderr();
    EXPECT_THAT(out, HasSubstr("  [wipe] level 2's 6 wipe mesh(es) freed with the level"));
    for (int i = 0; i < kStageWipes; ++i) {
        EXPECT_EQ(stage_wipe(i)->value, 4096);
        EXPECT_EQ(stage_wipe(i)->speed, 0);
    }
    for (int i = kStageWipes - 1; i >= 0; --i) hal_fader_wipe_destroy(i);
}

TEST_F(FaderTest, ReleaseStageWipeOverrideDropsOnlyWipeSix) {
    for (int i = 0; i < kStageWipes; ++i) hal_fader_wipe_make(i);
    fader_words().override_ = p32_narrow(stage_wipe(6));
    actor_wide_range() = 1;
    io_write(0x04000050, 0xBF, 2);
    EXPECT_EQ(ReleaseStageWipeOverride(), nullptr);
    EXPECT_EQ(fader_words().override_, 0u);
    EXPECT_EQ(reg16(0x04000050), 0);
    EXPECT_EQ(actor_wide_range(), 0);
    fader_words().override_ = p32_narrow(stage_wipe(4));
    actor_wide_range() = 1;
    EXPECT_EQ(ReleaseStageWipeOverride(), stage_wipe(6));
    EXPECT_EQ(fader_words().override_, p32_narrow(stage_wipe(4)));
    EXPECT_EQ(actor_wide_range(), 0);
}

}  // namespace

namespace {

// The local view's fade-out starts on the current fader unless it is fading.
TEST_F(FaderTest, ThePlayerViewFadesOutUnlessAFadeRuns) {
    __sinit_02074edc();
    FaderColor* f = default_fader();
    struct Case {
        s32 value;
        bool starts;
    };
    for (const Case& c : {Case{0, true}, Case{kFadeEnd, true}, Case{2048, false}, Case{1, false}}) {
        SCOPED_TRACE(c.value);
        fader_words() = {};
        f->value = c.value;
        f->speed = -77;
        FadeOutPlayerView(30);
        EXPECT_EQ(f->speed, c.starts ? FxDiv(kFadeEnd, 30 << 12) : -77);
    }
    // From the start it reaches the covered screen on frame 30.
    fader_words() = {};
    f->value = 0;
    FadeOutPlayerView(30);
    int frames = 0;
    while (f->value != kFadeEnd && frames < 40) {
        slot_call<fader_slot::AdvanceFade>(static_cast<Fader*>(f));
        ++frames;
    }
    EXPECT_EQ(frames, 30);
}

}  // namespace
