// The level model's texture animations bound from the scene's table, the
// rotation samples told to the narrow-result audit, and the C entry that copies
// one two-file animation's state into another.
#include <string>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/seats/stage_seat.h"
#include "src/stage/stage_row.h"
#include "hosting/seats/stage_services.h"
#include "hosting/models/model_services.h"
#include "render/gx/frame_triangle.h"
#include "src/framework/actor.h"
#include "hosting/init/init_services.h"
#include "src/fader/fader.h"
#include "src/g3d/g3.h"
#include "src/stage/stage.h"
#include "tests/support/game_data_fixture.h"
#include "tests/src/models/model_fixture.h"
#include "test_wraps.h"

namespace {

struct Audit {
    u32 value, narrowed;
    int kind;
    std::string name;
};
std::vector<Audit> g_audits;

// What the Stage's own teardown meets when it starts, after the seat's part:
// the skybox's and each area transformer's table word (0: none there), seen
// on its way to the game's own teardown. Areas listed in g_taken lose their
// transformer first: the table-less ones of a case, which the game's teardown
// would call through a table they do not carry.
struct TeardownSeen {
    bool ran = false;
    u32 skybox_table = 0;
    u32 transformer_tables[kStageAreas] = {};
};
TeardownSeen g_teardown;
std::vector<u32> g_taken;

}  // namespace

extern "C" {
s32 REAL_Stage_CleanupResources(Stage* stage);
s32 WRAP_Stage_CleanupResources(Stage* stage) {
    g_teardown.ran = true;
    if (const Model* sky = stage->mSkybox.get()) g_teardown.skybox_table = sky->seat;
    for (u32 a : g_taken) stage->mAreas[a].transformer = nullptr;
    for (int a = 0; a < kStageAreas; ++a)
        if (const TextureTransformer* t = stage->mAreas[a].transformer.get()) g_teardown.transformer_tables[a] = t->anim.seat;
    return REAL_Stage_CleanupResources(stage);
}
}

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
        stage_level_header_take(nullptr);
        level_data.clear();
        ModelTest::TearDown();
    }
    // The level in play, as the Stage takes its header: the header, its area
    // table and the areas' texture animation files in one block of the level's
    // data, one area per file (an empty one has no animation). The files, in
    // the areas' order (null for none).
    std::vector<void*> take_level(const std::vector<std::vector<u8>>& anims) {
        const u32 areas_at = sizeof(LevelHeader);
        u32 size = areas_at + u32(anims.size() * sizeof(LevelArea));
        for (const std::vector<u8>& a : anims) size += (u32(a.size()) + 3) & ~3u;
        auto* block = static_cast<u8*>(Memory::AllocFromHeap(size, 4, nullptr));
        EXPECT_NE(block, nullptr);
        std::memset(block, 0, size);
        auto* header = reinterpret_cast<LevelHeader*>(block);
        auto* areas = reinterpret_cast<LevelArea*>(block + areas_at);
        header->areaTable = p32_narrow(areas);
        header->areaCount = u8(anims.size());
        std::vector<void*> placed;
        u32 at = areas_at + u32(anims.size() * sizeof(LevelArea));
        for (std::size_t i = 0; i < anims.size(); ++i) {
            if (anims[i].empty()) {
                placed.push_back(nullptr);
                continue;
            }
            u8* file = block + at;
            std::memcpy(file, anims[i].data(), anims[i].size());
            file_extent_note(file, u32(anims[i].size()));
            files.push_back(file);
            areas[i].textureAnim = p32_narrow(file);
            placed.push_back(file);
            at += (u32(anims[i].size()) + 3) & ~3u;
        }
        level_data.clear();
        level_data.object("models:level", block, size);
        stage_level_header_take(header);
        EXPECT_EQ(stage_level_header(), header) << "the Stage takes the level";
        return placed;
    }
    TestGameData level_data;
};

TEST_F(TextureAnimBinding, EachEntryWithAFileGetsAStartedTransformerBoundByName) {
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(load_bmd(sm::bmd()), 0, -1), 1);
    const std::vector<void*> anims = take_level({bta(12, "paletted"), {}, bta(30, "direct")});
    void* paletted = anims[0];
    void* direct = anims[2];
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
        EXPECT_EQ(t->anim.GetFrameCount(), w.frames);
        EXPECT_EQ(t->anim.frame, 0);
        EXPECT_EQ(t->anim.speed, 4096);
        EXPECT_EQ(t->anim.GetFlags(), 0u) << "looping";
        u16 bound;
        std::memcpy(&bound, static_cast<u8*>(w.file) + 0x18, 2);
        EXPECT_EQ(bound, w.material) << "the record holds the model's material index";
        // The transformer drives its material.
        EXPECT_EQ(t->ApplyFrame(&model.data), 0xFFFFu);
        EXPECT_EQ(model.data.materials[w.material].scale_t, 2048);
        EXPECT_EQ(model.data.materials[w.material].teximage_param >> 30, 1u);
    }
    model.Model::Destroy();
}

TEST_F(TextureAnimBinding, NoTableEntriesBindNothing) {
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(load_bmd(sm::bmd()), 0, -1), 1);
    u32 words[2] = {0, 0};
    EXPECT_EQ(Model_BindTextureAnims(&model, words, 2), 0);
    EXPECT_EQ(words[0] | words[1], 0u);
    model.Model::Destroy();
}

// What the Stage's per-frame helpers use of the game: a bound transformer
// steps one frame, the freeze bytes stop the step, and the skybox is moved and
// drawn through its own table.
TEST_F(TextureAnimBinding, TheFrameHelpersStepTransformersAndMoveAndDrawAModel) {
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(load_bmd(sm::bmd()), 0, -1), 1);
    take_level({bta(12, "paletted")});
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
    model.Model::Destroy();
}

// A transformer of another class: its table's word 1 (destroy and free) gives
// its storage back to the heap, counted.
int g_foreign_frees = 0;
void* foreign_destroy_and_free(void* self) {
    ++g_foreign_frees;
    Memory::FreeToHeap(self, nullptr);
    return self;
}

// The Stage the level runs in, made as the game makes it, current, over the
// fader globals as the start-up builds them (no fader current: the Stage's own
// teardown puts the default one back); the seat's teardown view reset.
Stage* current_stage() {
    __sinit_02074edc();
    fader_words() = {};
    ProcessUnit<Stage_row>::seat();
    Stage* stage = Stage::Create();
    EXPECT_NE(stage, nullptr);
    stage_current_slot() = stage;
    g_teardown = {};
    g_taken.clear();
    return stage;
}
void drop_stage(Stage* stage) {
    stage_current_slot() = nullptr;
    g_taken.clear();
    stage->Destroy();
    Memory::operator_delete(stage);
}

// The Stage's teardown (its slot 3, here through the at-exit dispatch) gives
// the skybox and the area transformers a table whose word 1 is the host's
// freeing body; the game's own teardown then destroys them through that word
// and their storage goes back to the heap. A transformer with another table is
// left alone, and goes through its own table's word 1.
TEST_F(TextureAnimBinding, TheStageTeardownGivesTheSkyboxAndTransformersAFreeingBodyThatReturnsTheirStorage) {
    auto free_bytes = [&] { return slot_call<heap_slot::GetTotalFreeSize>(heap); };
    static Model level;
    level.Model::Construct();
    ASSERT_EQ(level.Model::DoSetFile(load_bmd(sm::bmd()), 0, -1), 1);
    void* sky_file = load_bmd(sm::bmd());
    take_level({bta(12, "paletted"), {}, bta(30, "direct"), bta(8, "paletted")});
    Stage* stage = current_stage();
    ASSERT_NE(stage, nullptr);
    const u32 before = free_bytes();

    auto* sky = static_cast<Model*>(Memory::AllocFromHeap(sizeof(Model), 4, nullptr));
    ASSERT_NE(sky, nullptr);
    sky->Model::Construct();
    ASSERT_EQ(sky->Model::DoSetFile(sky_file, 0, -1), 1);
    u32 words[4] = {};
    ASSERT_EQ(Model_BindTextureAnims(&level, words, 4), 3);
    const u32 transformer_table = image_model_table(ModelTable::TextureTransformer).address();
    static u32 foreign[8] = {};
    foreign[1] = p32_narrow(reinterpret_cast<const void*>(&foreign_destroy_and_free));
    const u32 foreign_table = p32_narrow(foreign);
    EXPECT_EQ(p32_widen<TextureTransformer>(words[0])->anim.seat, transformer_table);
    EXPECT_EQ(p32_widen<TextureTransformer>(words[2])->anim.seat, transformer_table);
    p32_widen<TextureTransformer>(words[3])->anim.seat = foreign_table;
    const u32 sky_table = sky->seat;
    u32 sky_words[8];
    std::memcpy(sky_words, p32_widen<u32>(sky_table), sizeof sky_words);
    stage->mSkybox = sky;
    for (int a = 0; a < 4; ++a) stage->mAreas[a].transformer = p32_widen<TextureTransformer>(words[a]);
    g_foreign_frees = 0;

    testing::internal::CaptureStderr();
    stage_slot3_at_exit();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("(skybox given the ROM's D0 at slot 1 (cdecl face); 2 area transformer(s) given the ROM's D0 "
                       "at slot 1;"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[stage] slot 3: area 3's transformer "), std::string::npos) << err;
    ASSERT_TRUE(g_teardown.ran) << "the game's own teardown ran after the seat's";
    EXPECT_EQ(g_teardown.transformer_tables[3], foreign_table) << "left alone";
    ASSERT_NE(g_teardown.skybox_table, sky_table) << "the skybox carries the host's copy";
    const u32* copy = p32_widen<u32>(g_teardown.skybox_table);
    for (int k = 0; k < 8; ++k)
        if (k != 1) EXPECT_EQ(copy[k], sky_words[k]) << "skybox table word " << k;
    EXPECT_EQ(g_teardown.transformer_tables[0], g_teardown.transformer_tables[2]);
    EXPECT_EQ(g_teardown.transformer_tables[1], 0u);
    EXPECT_EQ(p32_widen<u32>(g_teardown.transformer_tables[0])[0], p32_widen<u32>(transformer_table)[0]);

    // The game's teardown destroyed each through its table's word 1.
    EXPECT_EQ(g_foreign_frees, 1);
    EXPECT_EQ(stage->mSkybox.get(), nullptr);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(stage->mAreas[a].transformer.get(), nullptr) << "area " << a;
    EXPECT_EQ(free_bytes(), before) << "the skybox, its node buffer and the transformers went back to the heap";
    drop_stage(stage);
    level.Model::Destroy();
}

// Transformers that carry no table give the teardown nothing to copy: none is
// pointed at an unfilled copy. (The game's teardown, which would call through
// the table they lack, does not meet them.)
TEST_F(TextureAnimBinding, TheStageTeardownLeavesTransformersWithoutATableAlone) {
    alignas(8) static u32 blank[2][5] = {};  // two transformers whose table word is 0
    take_level({{}, {}, {}});
    Stage* stage = current_stage();
    ASSERT_NE(stage, nullptr);
    stage->mAreas[0].transformer = reinterpret_cast<TextureTransformer*>(blank[0]);
    stage->mAreas[2].transformer = reinterpret_cast<TextureTransformer*>(blank[1]);
    g_taken = {0, 2};
    testing::internal::CaptureStderr();
    stage_slot3_at_exit();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("(skybox absent; 0 area transformer(s) given the ROM's D0 at slot 1;"), std::string::npos)
        << err;
    EXPECT_TRUE(g_teardown.ran);
    EXPECT_EQ(blank[0][0], 0u);
    EXPECT_EQ(blank[1][0], 0u);
    drop_stage(stage);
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
    model.CopyAnimState(&source, nullptr, &c);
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
