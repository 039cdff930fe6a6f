// The complete destructors and seat members reached by name: the arrow
// sign's shadow leaves the shadow list (its neighbours stay linked) and gives
// its private file back before the dBgActor_c part runs; the collision meshes
// end on the mesh base's table; the faders' destructors leave their memory
// alone; the window wipe's SetToStart and the plain particle callback's Apply
// reach their class's own bodies; the arrow sign draws through the shared
// actor render.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/seat_services.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/framework/arrow_sign.h"
#include "src/framework/heap.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"
#include "tests/src/models/model_fixture.h"

namespace {

// Runs the body on a 256 KiB low stack. The callback is a plain function taking a void pointer, so
// the std::function travels by address and is cast back inside. The const_cast serves only that
// parameter, as the callback restores the const.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

class ArrowSignDestructor : public modeltest::ModelTest {
protected:
    // The lock flag and the collision world are shared between tests, so both are put into a known
    // state here. The base fixture is set up first and, in TearDown, taken down last.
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
        // Zeroed first, so that a field no later step writes reads as null or zero. The seat,
        // profile id and area are then filled in by hand in place of a full actor constructor.
        std::memset(static_cast<void*>(s), 0, sizeof(ArrowSignRight));
        seat_bind(static_cast<dActor_c*>(s), dactor_seat());
        s->profileId = 300;
        s->area = -1;
        dBgActor_c_ConstructMembers(s);
        model_member(s)->Model::Construct();
        s->shadow.Construct();
        return s;
    }
};

// Places the sign's shadow between two others in the list and gives the sign heap blocks, so that
// one Destroy call must show both the unlinking and the freeing.
TEST_F(ArrowSignDestructor, TheShadowGoesFirstThenTheBgActorPart) {
    run_low([&] {
        ShadowModel* before = static_cast<ShadowModel*>(low_map(sizeof(ShadowModel)));
        ShadowModel* after = static_cast<ShadowModel*>(low_map(sizeof(ShadowModel)));
        before->Construct();
        after->Construct();
        ArrowSignRight* s = new_sign();
        // Taken after the sign is built and before it is given any block, so the drop to
        // free_loaded comes from the private file and the model's buffers alone.
        const u32 free_at_start = heap_total_free(heap);
        // The shadow holds a private file of its own (a block of the heap).
        s->shadow.private_file = Memory::AllocFromHeap(256, 4, nullptr);
        ASSERT_NE(s->shadow.private_file.get(), nullptr);
        ASSERT_EQ(model_member(s)->Model::DoSetFile(load_bmd(synthetic_model::bmd()), 0, 0), 1);
        ASSERT_NE(model_member(s)->node_buffer.get(), nullptr);
        const u32 free_loaded = heap_total_free(heap);
        ASSERT_LT(free_loaded, free_at_start);
        // Each add goes to the head of the list, so adding after, the shadow and before in turn
        // gives the order before, shadow, after.
        ShadowList_Add(after, &s->shadowMatrix, 1, 2, 3, 4);
        ShadowList_Add(&s->shadow, &s->shadowMatrix, 1, 2, 3, 4);
        ShadowList_Add(before, &s->shadowMatrix, 1, 2, 3, 4);
        ASSERT_EQ(shadow_list_head(), before);
        ASSERT_EQ(before->next.get(), &s->shadow);

        // The sign can still be read afterwards because its memory comes from low_map and the
        // destructor does not release it.
        ArrowSignRight::Destroy(s);

        EXPECT_EQ(shadow_list_head(), before);
        EXPECT_EQ(before->next.get(), after) << "the neighbours close up";
        EXPECT_EQ(after->prev.get(), before);
        EXPECT_EQ(s->shadow.next.get(), nullptr);
        EXPECT_EQ(s->shadow.prev.get(), nullptr);
        EXPECT_EQ(s->shadow.private_file.get(), nullptr);
        // The first word of the mesh is its table address. Finding the mesh base's table there
        // shows that the mesh was destroyed down to its base.
        EXPECT_EQ(*reinterpret_cast<const u32*>(&s->mesh), dbgw_seat().address()) << "the dBgActor_c part ran";
        EXPECT_EQ(model_member(s)->node_buffer.get(), nullptr);
        EXPECT_GT(heap_total_free(heap), free_loaded) << "the shadow's and the model's blocks went back";
        // before and after are still linked, and the list outlives this test, so it is emptied
        // here.
        List_UnlinkAll();
    });
}

TEST_F(ArrowSignDestructor, TheBgActorConstructorBuildsBaseModelAndMeshThenTakesItsTable) {
    run_low([&] {
        auto* a = static_cast<dBgActor_c*>(low_map(sizeof(dBgActor_c)));
        // With the memory zeroed, each value checked below must have been written by the
        // constructor.
        std::memset(static_cast<void*>(a), 0, sizeof(dBgActor_c));
        EXPECT_EQ(dBgActor_c::Construct(a), a);
        EXPECT_EQ(a->seat, image_dbgactor_base_table().address());
        EXPECT_EQ(a->actorNode.owner.get(), a) << "the actor base ran";
        bool listed = false;
        // A null argument starts the walk at the first actor, and the |= keeps a match found on
        // the way to the end.
        for (dActor_c* x = dActor_c::NextInList(nullptr); x; x = dActor_c::NextInList(x)) listed |= x == a;
        EXPECT_TRUE(listed);
        const auto* model = reinterpret_cast<const Model*>(a->model);
        EXPECT_NE(model->seat, 0u) << "the model took its table";
        EXPECT_EQ(model->transform.m[0][0], 4096);
        // Compare with the check after the destructor: the same word holds this table while the
        // actor lives and the plain mesh base's table once it is destroyed.
        EXPECT_EQ(*reinterpret_cast<const u32*>(&a->mesh), dbgw_kcmbg_seat().address());

        cshim_dBgActor_c_Dtor(a);
        listed = false;
        for (dActor_c* x = dActor_c::NextInList(nullptr); x; x = dActor_c::NextInList(x)) listed |= x == a;
        EXPECT_FALSE(listed) << "and its destructor takes it down again";
        EXPECT_EQ(*reinterpret_cast<const u32*>(&a->mesh), dbgw_seat().address());
    });
}

TEST(MeshDestructors, EndOnTheMeshBasesTableAndLeaveTheWorldAlone) {
    collision_world_reset_for_tests();
    auto* kc = static_cast<dBgW_Kc*>(low_map(sizeof(dBgW_Kc)));
    // Constructed in place on mapped memory, so no destructor runs by itself and Destruct below is
    // the only one.
    new (kc) dBgW_Kc();
    ASSERT_EQ(kc->seat, dbgw_kc_seat().address());
    // A marker value: if the destructor cleared or rewrote the field, it would no longer read
    // 0x1234.
    kc->cullRange = 0x1234;
    kc->Destruct();
    EXPECT_EQ(kc->seat, dbgw_seat().address());
    EXPECT_EQ(kc->cullRange, 0x1234) << "the fields stay as they were";
    auto* base = static_cast<dBgW*>(low_map(sizeof(dBgW)));
    new (base) dBgW();
    base->Destruct();
    EXPECT_EQ(base->seat, dbgw_seat().address());
}

class FaderEntries : public modeltest::ModelTest {};

TEST_F(FaderEntries, DestructorsLeaveTheMemoryAndTheWipeStartsOver) {
    // One block, sized for FaderWipe, serves all four kinds in turn, each constructed over the one
    // before.
    auto* block = static_cast<FaderWipe*>(Memory::AllocFromHeap(sizeof(FaderWipe), 4, nullptr));
    ASSERT_NE(block, nullptr);
    // Taken with the block already allocated, so a destructor that freed it would raise the total
    // above this figure.
    const u32 free_before = heap_total_free(heap);
    // Plain function pointers are enough because the lambdas capture nothing. The destroy side
    // goes through each class's table slot, so the table entry is tested along with the body.
    struct Case {
        const char* what;
        void (*construct)(FaderWipe*);
        void (*destroy)(FaderWipe*);
    };
    const Case cases[] = {
        {"FaderBrightness", [](FaderWipe* f) { FaderBrightness_Construct(f); },
         [](FaderWipe* f) { fader_brightness_seat().get<fader_slot::Destroy>()(f); }},
        {"FaderColor", [](FaderWipe* f) { FaderColor_Construct(f); }, [](FaderWipe* f) { fader_color_seat().get<fader_slot::Destroy>()(f); }},
        {"dFdDummy_c", [](FaderWipe* f) { dFdDummy_Construct(reinterpret_cast<dFdDummy_c*>(f)); },
         [](FaderWipe* f) { fader_dummy_seat().get<fader_slot::Destroy>()(f); }},
        {"FaderWipe", [](FaderWipe* f) { FaderWipe_Construct(f); }, [](FaderWipe* f) { fader_wipe_seat().get<fader_slot::Destroy>()(f); }},
    };
    for (const Case& c : cases) {
        c.construct(block);
        // Written after the constructor, which might set the field itself, so a change can only
        // come from the destructor.
        block->value = 1234;
        c.destroy(block);
        EXPECT_EQ(block->value, 1234) << c.what;
        EXPECT_EQ(heap_total_free(heap), free_before) << c.what << ": a complete destructor frees nothing";
    }
    Memory::FreeToHeap(block, nullptr);

    dWipe_c* wipe = global_wipe();
    // Starts from the far end of the fade, so the 0 below must come from the call.
    wipe->value = kFadeEnd;
    wipe_seat().get<fader_slot::SetToStart>()(wipe);
    EXPECT_EQ(wipe->value, 0);
}

TEST(ParticleCallbackEntry, ApplyHandsTheCallbacksFractionToTheEmitter) {
    auto* callback = static_cast<dPa_c::simpleCallback_c*>(low_map(sizeof(dPa_c::simpleCallback_c)));
    auto* emitter = static_cast<ParticleEmitter*>(low_map(sizeof(ParticleEmitter)));
    // The emitter's fraction starts at 0, so finding 0x1234 there shows that it was copied from
    // the callback.
    std::memset(static_cast<void*>(emitter), 0, sizeof(ParticleEmitter));
    callback->table = dPa_c::simple_table();
    callback->fraction = 0x1234;
    // Called through the table's slot and not by name, as this entry is what the test is about.
    dPa_c::simple_table()->apply.get()(callback, emitter);
    EXPECT_EQ(emitter->fraction, 0x1234);
}

}  // namespace
