// CommonModel's table words: the set-file slot binds the file's shared data,
// the ModelBase destructor gives back only the model's own file, the deleting
// form also its storage.
#include <gtest/gtest.h>

#include "hosting/seats/census.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/synthetic_model.h"

namespace {

using modeltest::ModelTest;

TEST_F(ModelTest, CommonModelsTableWordsBindTheSharedDataAndFreeOnlyWhatTheModelOwns) {
    auto* model = static_cast<CommonModel*>(Memory::AllocFromHeap(sizeof(CommonModel), 4, nullptr));
    ASSERT_NE(model, nullptr);
    model->Construct();
    void* file = load_bmd(synthetic_model::bmd());

    model->DoSetFile(file, 0, -1);
    ASSERT_NE(model->shared.get(), nullptr) << "the set-file slot bound the file's shared data";

    // The complete form keeps the storage and the shared data.
    const u32 free_before = heap_total_free(heap);
    EXPECT_EQ(destroy_entry<&CommonModel::Destroy>(model), model);
    EXPECT_EQ(heap_total_free(heap), free_before);
    EXPECT_NE(model->shared.get(), nullptr);

    // A model holding a file of its own gives it back; the deleting form
    // returns the model's storage as well.
    void* own = Memory::AllocFromHeap(256, 4, nullptr);
    model->private_file = own;
    const u32 free_with_own = heap_total_free(heap);
    deleting_destructor<&CommonModel::Destroy>(model);
    EXPECT_GE(heap_total_free(heap), free_with_own + 256 + u32(sizeof(CommonModel)));
}

}  // namespace
