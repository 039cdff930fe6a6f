// The level model's texture animations bound from the scene's table, the
// rotation samples told to the narrow-result audit, and the C entry that copies
// one two-file animation's state into another.
#include <string>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/seats/stage_seat.h"
#include "hosting/seats/stage_services.h"
#include "hosting/models/model_services.h"
#include "render/gx/frame_triangle.h"
#include "src/framework/actor.h"
#include "src/g3d/g3.h"
#include "tests/src/models/model_fixture.h"

namespace {

std::vector<void*> g_table;  // the scene's texture-animation table
struct Audit {
    u32 value, narrowed;
    int kind;
    std::string name;
};
std::vector<Audit> g_audits;

}  // namespace

// What the Stage's teardown reads of the Stage (stand-ins until the Stage is
// built): a skybox and the per-area transformer words the test sets.
StageMembers g_stage_members{};
u32 g_stage_areas = 0;
StageMembers stage_members(Stage*) { return g_stage_members; }
u32 stage_level_area_count() { return g_stage_areas; }
// The Stage's own teardown after the seat's: these cases play only the seat's.
s32 Stage_CleanupResources(Stage*) { return 1; }

void* scene_texture_anim_file(u32 entry) { return entry < g_table.size() ? g_table[entry] : nullptr; }
// The diagnostics' own narrow-return hook: a note of each report while the
// case has it installed.
namespace {
void note_audit(u32 value, u32 narrowed, int kind, const char* name, const void*) {
    g_audits.push_back({value, narrowed, kind, name});
}
void arm_audit(bool on) { narrowret_hook_install(on ? note_audit : nullptr); }
}  // namespace

namespace {

using namespace modeltest;
namespace sm = synthetic_model;

using synthetic_model::bta;

class TextureAnimBinding : public ModelTest {
protected:
    void TearDown() override {
        g_table.clear();
        ModelTest::TearDown();
    }
};

TEST_F(TextureAnimBinding, EachEntryWithAFileGetsAStartedTransformerBoundByName) {
    static Model model;
    Model::Construct(&model);
    ASSERT_EQ(Model::DoSetFile(&model, load_bmd(sm::bmd()), 0, -1), 1);
    void* paletted = heap_copy(bta(12, "paletted"));
    void* direct = heap_copy(bta(30, "direct"));
    g_table = {paletted, nullptr, direct};
    u32 words[4] = {0, 0, 0, 0xAAAA};
    EXPECT_EQ(Model_BindTextureAnims(&model, words, 4), 2);
    EXPECT_EQ(words[1], 0u) << "an entry without a file stays empty";
    EXPECT_EQ(words[3], 0xAAAAu) << "an entry past the table is left alone";
    struct Want {
        u32 slot;
        void* file;
        u16 material, frames;
    };
    for (const Want& w : {Want{0, paletted, 1, 12}, Want{2, direct, 0, 30}}) {
        auto* t = p32_widen<TextureTransformer>(words[w.slot]);
        ASSERT_NE(t, nullptr) << w.slot;
        EXPECT_EQ(t->file.get(), w.file);
        EXPECT_EQ(t->anim.seat, image_model_table(ModelTable::TextureTransformer).address()) << "its class table";
        EXPECT_EQ(Animation::GetFrameCount(&t->anim), w.frames);
        EXPECT_EQ(t->anim.frame, 0);
        EXPECT_EQ(t->anim.speed, 4096);
        EXPECT_EQ(Animation::GetFlags(&t->anim), 0u) << "looping";
        u16 bound;
        std::memcpy(&bound, static_cast<u8*>(w.file) + 0x18, 2);
        EXPECT_EQ(bound, w.material) << "the record holds the model's material index";
        // The transformer drives its material.
        EXPECT_EQ(TextureTransformer::ApplyFrame(t, &model.data), 0xFFFFu);
        EXPECT_EQ(model.data.materials[w.material].scale_t, 2048);
        EXPECT_EQ(model.data.materials[w.material].teximage_param >> 30, 1u);
    }
    Model::Destroy(&model);
}

TEST_F(TextureAnimBinding, NoTableEntriesBindNothing) {
    static Model model;
    Model::Construct(&model);
    ASSERT_EQ(Model::DoSetFile(&model, load_bmd(sm::bmd()), 0, -1), 1);
    u32 words[2] = {0, 0};
    EXPECT_EQ(Model_BindTextureAnims(&model, words, 2), 0);
    EXPECT_EQ(words[0] | words[1], 0u);
    Model::Destroy(&model);
}

// What the Stage's per-frame helpers use of the game: a bound transformer
// steps one frame, the freeze bytes stop the step, and the skybox is moved and
// drawn through its own table.
TEST_F(TextureAnimBinding, TheFrameHelpersStepTransformersAndMoveAndDrawAModel) {
    static Model model;
    Model::Construct(&model);
    ASSERT_EQ(Model::DoSetFile(&model, load_bmd(sm::bmd()), 0, -1), 1);
    g_table = {heap_copy(bta(12, "paletted"))};
    u32 word = 0;
    ASSERT_EQ(Model_BindTextureAnims(&model, &word, 1), 1);
    auto* t = p32_widen<TextureTransformer>(word);
    ASSERT_NE(t, nullptr);
    Animation_Advance(word);
    Animation_Advance(word);
    EXPECT_EQ(t->anim.frame, 2 * 4096);
    Animation_Advance(0);  // an area without a transformer

    u8* freeze = actor_freeze_bytes();
    EXPECT_FALSE(game_freeze_active());
    for (int k = 0; k < 3; ++k) {
        freeze[k] = 1;
        EXPECT_TRUE(game_freeze_active()) << "freeze byte " << k;
        freeze[k] = 0;
    }

    model_translation_set(&model, 0x1000, -0x2000, 0x3000);
    EXPECT_EQ(model.transform.m[3][0], 0x1000);
    EXPECT_EQ(model.transform.m[3][1], -0x2000);
    EXPECT_EQ(model.transform.m[3][2], 0x3000);
    EXPECT_EQ(model.transform.m[0][0], 4096) << "the rotation part is left alone";
    gx_reset();
    G3::InitDefaultState(31);
    Model_Render(&model);
    int n = 0;
    raster_frame_triangles(&n);
    EXPECT_EQ(n, 4) << "the model's two quads";
    // The one-model objects' draw: the same shapes under the camera matrix.
    const FrameTriangle* drawn = raster_frame_triangles(&n);
    const std::vector<FrameTriangle> through_table(drawn, drawn + n);
    gx_reset();
    G3::InitDefaultState(31);
    Model_RenderAtGlobalPos(&model);
    const FrameTriangle* direct = raster_frame_triangles(&n);
    ASSERT_EQ(n, 4);
    for (int k = 0; k < n; ++k)
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(direct[k].v[v].x, through_table[k].v[v].x) << k;
            EXPECT_EQ(direct[k].v[v].y, through_table[k].v[v].y) << k;
        }
    Model::Destroy(&model);
}

// The Stage's teardown (its slot 3, here through the at-exit dispatch) gives
// the skybox and the area transformers a table whose word 1 is the host's
// freeing body; the game's teardown then destroys them through that word and
// their storage goes back to the heap. A transformer with another table is
// left alone.
TEST_F(TextureAnimBinding, TheStageTeardownGivesTheSkyboxAndTransformersAFreeingBodyThatReturnsTheirStorage) {
    auto free_bytes = [&] { return slot_call<heap_slot::GetTotalFreeSize>(heap); };
    static Model level;
    Model::Construct(&level);
    ASSERT_EQ(Model::DoSetFile(&level, load_bmd(sm::bmd()), 0, -1), 1);
    void* sky_file = load_bmd(sm::bmd());
    g_table = {heap_copy(bta(12, "paletted")), nullptr, heap_copy(bta(30, "direct")), heap_copy(bta(8, "paletted"))};
    const u32 before = free_bytes();

    auto* sky = static_cast<Model*>(Memory::AllocFromHeap(sizeof(Model), 4, nullptr));
    ASSERT_NE(sky, nullptr);
    Model::Construct(sky);
    ASSERT_EQ(Model::DoSetFile(sky, sky_file, 0, -1), 1);
    u32 words[4] = {};
    ASSERT_EQ(Model_BindTextureAnims(&level, words, 4), 3);
    const u32 transformer_table = image_model_table(ModelTable::TextureTransformer).address();
    const u32 foreign_table = image_model_table(ModelTable::TextureSequence).address();
    EXPECT_EQ(p32_widen<TextureTransformer>(words[0])->anim.seat, transformer_table);
    EXPECT_EQ(p32_widen<TextureTransformer>(words[2])->anim.seat, transformer_table);
    p32_widen<TextureTransformer>(words[3])->anim.seat = foreign_table;
    const u32 sky_table = sky->seat;
    u32 sky_words[8];
    std::memcpy(sky_words, p32_widen<u32>(sky_table), sizeof sky_words);

    g_stage_members = {nullptr, sky, words};
    g_stage_areas = 4;
    stage_table_fill();
    alignas(8) static u8 stage[0x100];
    const u32 address = stage_table().address();
    std::memcpy(stage, &address, 4);
    stage_current_slot() = reinterpret_cast<Stage*>(stage);
    testing::internal::CaptureStderr();
    stage_slot3_at_exit();
    const std::string err = testing::internal::GetCapturedStderr();
    stage_current_slot() = nullptr;
    g_stage_members = {};
    g_stage_areas = 0;

    EXPECT_NE(err.find("(skybox given the ROM's D0 at slot 1 (cdecl face); 2 area transformer(s) given the ROM's D0 "
                       "at slot 1;"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[stage] slot 3: area 3's transformer "), std::string::npos) << err;
    EXPECT_EQ(p32_widen<TextureTransformer>(words[3])->anim.seat, foreign_table) << "left alone";
    ASSERT_NE(sky->seat, sky_table) << "the skybox carries the host's copy";
    const u32* copy = p32_widen<u32>(sky->seat);
    for (int k = 0; k < 8; ++k)
        if (k != 1) EXPECT_EQ(copy[k], sky_words[k]) << "skybox table word " << k;
    EXPECT_EQ(p32_widen<TextureTransformer>(words[0])->anim.seat, p32_widen<TextureTransformer>(words[2])->anim.seat);
    const u32* tcopy = p32_widen<u32>(p32_widen<TextureTransformer>(words[0])->anim.seat);
    EXPECT_EQ(tcopy[0], p32_widen<u32>(transformer_table)[0]);

    // The game's teardown: slot 1 of each.
    slot_call<model_slot::DestroyAndFree>(static_cast<ModelBase*>(sky));
    for (u32 a : {0u, 2u})
        reinterpret_cast<void* (*)(void*)>(static_cast<std::uintptr_t>(tcopy[1]))(p32_widen<void>(words[a]));
    Memory::FreeToHeap(p32_widen<void>(words[3]), nullptr);
    EXPECT_EQ(free_bytes(), before) << "the skybox, its node buffer and the transformers went back to the heap";
    Model::Destroy(&level);
}

// Transformers that carry no table give the teardown nothing to copy: none is
// pointed at an unfilled copy.
TEST_F(TextureAnimBinding, TheStageTeardownLeavesTransformersWithoutATableAlone) {
    alignas(8) static u32 blank[2][5] = {};  // two transformers whose table word is 0
    u32 words[3] = {p32_narrow(blank[0]), 0, p32_narrow(blank[1])};
    g_stage_members = {nullptr, nullptr, words};
    g_stage_areas = 3;
    stage_table_fill();
    alignas(8) static u8 stage[0x100];
    const u32 address = stage_table().address();
    std::memcpy(stage, &address, 4);
    stage_current_slot() = reinterpret_cast<Stage*>(stage);
    testing::internal::CaptureStderr();
    stage_slot3_at_exit();
    const std::string err = testing::internal::GetCapturedStderr();
    stage_current_slot() = nullptr;
    g_stage_members = {};
    g_stage_areas = 0;
    EXPECT_NE(err.find("(skybox absent; 0 area transformer(s) given the ROM's D0 at slot 1;"), std::string::npos)
        << err;
    EXPECT_EQ(blank[0][0], 0u);
    EXPECT_EQ(blank[1][0], 0u);
}

TEST(RotationSamples, EachIsToldToTheAuditWhenItIsArmed) {
    const u16 turns[2] = {0x100, 0x300};
    const u8 rot[4] = {1, 1, 0, 0};
    const s32 scales[2] = {10, 20};
    g_audits.clear();
    arm_audit(false);
    EXPECT_EQ(bca_sample(rot, turns, 3, 1, true), 0x200);
    EXPECT_TRUE(g_audits.empty()) << "nothing is told while the audit is off";
    arm_audit(true);
    EXPECT_EQ(bca_sample(rot, turns, 3, 1, true), 0x200);
    EXPECT_EQ(bca_sample(rot, scales, 3, 1, false), 15);
    arm_audit(false);
    ASSERT_EQ(g_audits.size(), 1u) << "only the rotation sample";
    EXPECT_EQ(g_audits[0].value, 0x200u);
    EXPECT_EQ(g_audits[0].narrowed, 0x200u);
    EXPECT_EQ(g_audits[0].kind, 3);
    EXPECT_EQ(g_audits[0].name, "func_020456a0");
}

TEST(RecordCopy, TheFirstAnimationsWordsGoToBothAndTheFilesFallBackToTheSources) {
    static ModelAnim2 source, model;
    source.anim = {1, 0x40000000u | (20u << 12), 3 * 4096, 2048};
    source.anim2 = {1, 7u << 12, 1, 1};
    static u8 a, b, c;  // 32-bit pointer fields: the files lie low
    source.bca = &a;
    source.bca2 = &b;
    model.anim.seat = model.anim2.seat = 9;
    cshim_Record_Copy(&model, &source, nullptr, &c);
    for (const Animation* anim : {&model.anim, &model.anim2}) {
        EXPECT_EQ(anim->count_mode, source.anim.count_mode);
        EXPECT_EQ(anim->frame, 3 * 4096);
        EXPECT_EQ(anim->speed, 2048);
        EXPECT_EQ(anim->seat, 9u) << "the seat word is the model's own";
    }
    EXPECT_EQ(model.bca.get(), &a) << "no file: the source's";
    EXPECT_EQ(model.bca2.get(), &c);
}

}  // namespace
