// The level model's texture animations bound from the scene's table, the
// rotation samples told to the narrow-result audit, and the C entry that copies
// one two-file animation's state into another.
#include <string>
#include <vector>

#include "hosting/seats/stage_frame_services.h"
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
bool g_armed = false;

}  // namespace

void* scene_texture_anim_file(u32 entry) { return entry < g_table.size() ? g_table[entry] : nullptr; }
bool narrowret_armed() { return g_armed; }
void narrowret_audit(u32 value, u32 narrowed, int kind, const char* name, const void*) {
    g_audits.push_back({value, narrowed, kind, name});
}

namespace {

using namespace modeltest;
namespace sm = synthetic_model;

// A BTA of `frames` frames with one material record naming `material`: scale
// s and t constant, rotation, translations constant.
std::vector<u8> bta(u16 frames, const char* material) {
    const u32 records = 0x18, values = records + 28, name = values + 32;
    std::vector<u8> b(name + 16, 0);
    auto put16 = [&](u32 at, u16 w) { std::memcpy(&b[at], &w, 2); };
    auto put32 = [&](u32 at, u32 w) { std::memcpy(&b[at], &w, 4); };
    put16(0, frames);
    put32(4, values);       // scales
    put32(8, values + 8);   // rotations
    put32(12, values + 12); // translations
    put16(0x10, 1);
    put32(0x14, records);
    put16(records, 0xFFFF);
    put32(records + 4, name);
    for (int c = 0; c < 5; ++c) put16(records + 8 + c * 4, 1);  // one value each
    put16(records + 8 + 1 * 4 + 2, 1);                          // scale t: the second scale
    put32(values, 4096);
    put32(values + 4, 2048);
    std::strcpy(reinterpret_cast<char*>(&b[name]), material);
    return b;
}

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
    Model::Destroy(&model);
}

TEST(RotationSamples, EachIsToldToTheAuditWhenItIsArmed) {
    const u16 turns[2] = {0x100, 0x300};
    const u8 rot[4] = {1, 1, 0, 0};
    const s32 scales[2] = {10, 20};
    g_audits.clear();
    g_armed = false;
    EXPECT_EQ(bca_sample(rot, turns, 3, 1, true), 0x200);
    EXPECT_TRUE(g_audits.empty()) << "nothing is told while the audit is off";
    g_armed = true;
    EXPECT_EQ(bca_sample(rot, turns, 3, 1, true), 0x200);
    EXPECT_EQ(bca_sample(rot, scales, 3, 1, false), 15);
    g_armed = false;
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
