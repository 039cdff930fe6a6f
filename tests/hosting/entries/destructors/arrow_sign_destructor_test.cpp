// The arrow sign's complete destructor entry: the shadow model leaves the
// shadow list (its neighbours stay linked) and gives its private file back,
// then the dBgActor_c part runs (the moving mesh back to the plain world's
// table, the model's buffers freed); the memory itself is left in place.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/seat_services.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "src/collision/bgw.h"
#include "src/framework/arrow_sign.h"
#include "src/framework/heap.h"
#include "tests/src/models/model_fixture.h"

namespace {

void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

class ArrowSignDestructor : public modeltest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        seat_model_tables();  // the shadow model's set-file word
        shadow_list_locked() = false;
        collision_world_reset_for_tests();
    }
    void TearDown() override {
        collision_world_reset_for_tests();
        ModelTest::TearDown();
    }
    // A sign as its factory leaves it: the actor base, the mesh, the model and
    // the shadow constructed.
    static ArrowSignRight* new_sign() {
        auto* s = static_cast<ArrowSignRight*>(low_map(sizeof(ArrowSignRight)));
        std::memset(static_cast<void*>(s), 0, sizeof(ArrowSignRight));
        seat_bind(static_cast<dActor_c*>(s), dactor_seat());
        s->profileId = 300;
        s->area = -1;
        dBgActor_c_ConstructMembers(s);
        Model::Construct(model_member(s));
        ShadowModel::Construct(&s->shadow);
        return s;
    }
};

TEST_F(ArrowSignDestructor, TheShadowGoesFirstThenTheBgActorPart) {
    run_low([&] {
        ShadowModel* before = static_cast<ShadowModel*>(low_map(sizeof(ShadowModel)));
        ShadowModel* after = static_cast<ShadowModel*>(low_map(sizeof(ShadowModel)));
        ShadowModel::Construct(before);
        ShadowModel::Construct(after);
        ArrowSignRight* s = new_sign();
        const u32 free_at_start = cshim_Heap_TotalFree(heap);
        // The shadow holds a private file of its own (a block of the heap).
        s->shadow.private_file = Memory::AllocFromHeap(256, 4, nullptr);
        ASSERT_NE(s->shadow.private_file.get(), nullptr);
        ASSERT_EQ(Model::DoSetFile(model_member(s), load_bmd(synthetic_model::bmd()), 0, 0), 1);
        ASSERT_NE(model_member(s)->node_buffer.get(), nullptr);
        const u32 free_loaded = cshim_Heap_TotalFree(heap);
        ASSERT_LT(free_loaded, free_at_start);
        ShadowList_Add(after, &s->shadowMatrix, 1, 2, 3, 4);
        ShadowList_Add(&s->shadow, &s->shadowMatrix, 1, 2, 3, 4);
        ShadowList_Add(before, &s->shadowMatrix, 1, 2, 3, 4);
        ASSERT_EQ(shadow_list_head(), before);
        ASSERT_EQ(before->next.get(), &s->shadow);

        cshim_ArrowSignRight_Dtor(s);

        EXPECT_EQ(shadow_list_head(), before);
        EXPECT_EQ(before->next.get(), after) << "the neighbours close up";
        EXPECT_EQ(after->prev.get(), before);
        EXPECT_EQ(s->shadow.next.get(), nullptr);
        EXPECT_EQ(s->shadow.prev.get(), nullptr);
        EXPECT_EQ(s->shadow.private_file.get(), nullptr);
        EXPECT_EQ(*reinterpret_cast<const u32*>(&s->mesh), dbgw_seat().address()) << "the dBgActor_c part ran";
        EXPECT_EQ(model_member(s)->node_buffer.get(), nullptr);
        EXPECT_GT(cshim_Heap_TotalFree(heap), free_loaded) << "the shadow's and the model's blocks went back";
        List_UnlinkAll();
    });
}

}  // namespace
