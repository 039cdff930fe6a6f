// The models' entries outside the seats: the three words of CommonModel's
// table and the model-file relocation alias; and the polygon id of a whole
// model, the animation's mode bits and frame count and the file animations'
// constructors.
#include <gtest/gtest.h>

#include <string>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/census.h"
#include "src/files/shared_file.h"
#include "src/models/bmd.h"
#include "tests/src/models/model_fixture.h"

namespace {

using modeltest::ModelTest;

CommonModel* new_common_model() {
    auto* m = static_cast<CommonModel*>(Memory::AllocFromHeap(sizeof(CommonModel), 4, nullptr));
    EXPECT_NE(m, nullptr);
    m->Construct();
    return m;
}

// The table's destroy word and its deleting word, as the table gives them.
constexpr auto destroy_word = destroy_entry<&CommonModel::Destroy>;
constexpr auto deleting_word = deleting_destructor<&CommonModel::Destroy>;

TEST_F(ModelTest, CommonModelTableSetsTheSharedFileAndDestroysWhatItOwns) {
    Memory::gameHeapPtr() = heap;
    CommonModel* model = new_common_model();
    void* file = load_bmd(synthetic_model::bmd());
    EXPECT_EQ(model->DoSetFile(file, 0, -1), 1);
    EXPECT_NE(model->shared.get(), nullptr);
    void* unrelocated = heap_copy(synthetic_model::bmd());
    CommonModel* refused = new_common_model();
    EXPECT_EQ(refused->DoSetFile(unrelocated, 0, -1), 0) << "a file not checked is refused";
    EXPECT_EQ(refused->shared.get(), nullptr);

    // The model's own file goes with the destructor; the shared data stays.
    const u32 free_before = heap_total_free(heap);
    model->private_file = Memory::AllocFromHeap(256, 4, nullptr);
    EXPECT_EQ(destroy_word(model), model);
    EXPECT_EQ(model->private_file.get(), nullptr);
    EXPECT_EQ(heap_total_free(heap), free_before);
    EXPECT_NE(model_shared_data(file), nullptr);

    // The deleting entry frees the model itself into the game heap.
    CommonModel* doomed = new_common_model();
    const u32 game_free = heap_total_free(heap);
    EXPECT_EQ(deleting_word(doomed), doomed);
    EXPECT_GT(heap_total_free(heap), game_free);
    Memory::gameHeapPtr() = nullptr;
}

TEST_F(ModelTest, RelocationChecksTheFileAgainstItsLoadedSize) {
    void* file = heap_copy(synthetic_model::bmd());
    EXPECT_FALSE(bmd_is_relocated(file));
    bmd_relocate_checked(file, file_extent(file), "model file");
    EXPECT_TRUE(bmd_is_relocated(file));
    bmd_relocate_checked(file, file_extent(file), "model file");  // once relocated, it is taken as it is
    EXPECT_TRUE(bmd_is_relocated(file));

    // A file whose size was never noted cannot be checked: it is refused.
    void* unknown = heap_copy(synthetic_model::bmd());
    file_extent_forget(unknown);
    testing::internal::CaptureStderr();
    bmd_relocate_checked(unknown, file_extent(unknown), "model file");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bmd_is_relocated(unknown));
    EXPECT_NE(err.find("model file"), std::string::npos) << err;
}

TEST_F(ModelTest, ThePolygonIdSetsEveryMaterialOfTheModel) {
    auto* model = static_cast<Model*>(Memory::AllocFromHeap(sizeof(Model), 4, nullptr));
    ASSERT_NE(model, nullptr);
    model->Model::Construct();
    void* file = load_bmd(synthetic_model::bmd());
    ASSERT_EQ(model->Model::DoSetFile(file, 0, -1), 1);
    const u32 n = bmd_header(model->data.file.get())->material_count;
    ASSERT_GT(n, 0u);
    for (u32 i = 0; i < n; ++i) model->data.materials[i].polygon_attr |= 0x001F00C0u;  // alpha and other bits
    Model::SetPolygonId(&model->data, 45);
    for (u32 i = 0; i < n; ++i) {
        EXPECT_EQ((model->data.materials[i].polygon_attr >> 24) & 63, 45u) << i;
        EXPECT_EQ(model->data.materials[i].polygon_attr & 0x001F00C0u, 0x001F00C0u) << "the other bits stay";
    }
    model->Model::Destroy();
}

TEST(AnimationCountWord, ModeBitsAndFrameCount) {
    struct Case {
        u32 frames, mode;
    };
    for (const Case c : {Case{30, 0}, Case{30, kAnimHold}, Case{0x3FFFF, 0xC0000000u}, Case{1, 0x80000000u}}) {
        Animation anim{};
        anim.Start(c.frames, c.mode, 4096, 0);
        EXPECT_EQ(anim.GetFlags(), c.mode) << c.frames;
        EXPECT_EQ(u32{anim.GetFrameCount()}, c.frames & 0xFFFF) << c.frames;
    }
}

TEST(FileAnimations, ConstructWithNoFileAtFrameZero) {
    TextureSequence sequence;
    TextureTransformer transformer;
    MaterialChanger changer;
    std::memset(&sequence, 0x5A, sizeof sequence);
    std::memset(&transformer, 0x5A, sizeof transformer);
    std::memset(&changer, 0x5A, sizeof changer);
    TextureSequence_Construct(&sequence);
    TextureTransformer_Construct(&transformer);
    MaterialChanger_Construct(&changer);
    for (const auto* a : {&sequence.anim, &transformer.anim, &changer.anim}) {
        EXPECT_EQ(a->frame, 0);
        EXPECT_EQ(a->speed, 4096);
    }
    EXPECT_EQ(sequence.file.get(), nullptr);
    EXPECT_EQ(transformer.file.get(), nullptr);
    EXPECT_EQ(changer.file.get(), nullptr);
}

}  // namespace
