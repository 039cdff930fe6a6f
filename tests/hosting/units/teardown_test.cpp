// The destructor rule: members torn down last to first under the class's
// compiler-built table, each base row's part after them, the root's destructor
// last; the deleting entry gives the block back to the game heap; slot 17 of
// a compiler-built table aborts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hosting/units/synthetic_units.h"

namespace {

using namespace synthetic_units;

struct TeardownTest : UnitsTest {};

TEST_F(TeardownTest, PathLiftShadowThenPathModelsLastFirstThenTheBgPart) {
    HostingUnit<PathLiftRow>::seat();
    const u32 start = free_bytes();
    fBase_c* lift = HostingUnit<PathLiftRow>::create();
    ASSERT_NE(lift, nullptr);
    EXPECT_LT(free_bytes(), start);
    EXPECT_EQ(actor_list_tail(), &reinterpret_cast<dActor_c*>(lift)->actorNode) << "the dActor_c constructor ran";
    log().clear();
    // The hosted table is this object's dispatch table: its slot 17 deletes.
    slot_call<slot::DeletingDestructor>(reinterpret_cast<dActor_c*>(lift));
    EXPECT_EQ(log(), (std::vector<std::string>{"-shadow1", "-path3", "-path2", "-path1", "-mesh1", "-model1"}));
    EXPECT_EQ(actor_list_tail(), nullptr) << "dActor_c's destructor ran last";
    EXPECT_EQ(free_bytes(), start) << "the block is back in the game heap";
}

TEST_F(TeardownTest, ClassesTearDownTheirMembersInReverseAndGiveTheHeapBack) {
    struct Case {
        const char* what;
        fBase_c* (*create)();
        void* (*deleting)(void*);
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"one member", &HostingUnit<WeedRow>::create, &HostingUnit<WeedRow>::deleting_entry, {"-anim1"}},
        {"a mesh array then a model, on the real dBgActor_c", &HostingUnit<SwitchRow>::create,
         &HostingUnit<SwitchRow>::deleting_entry, {"-anim1", "-mesh2", "-mesh1"}},
        {"hub: shadow then cylinder", &HostingUnit<HubRow>::create, &HostingUnit<HubRow>::deleting_entry,
         {"-shadow1", "-cylinder1"}},
        {"enemy base", &HostingUnit<TagRow>::create, &HostingUnit<TagRow>::deleting_entry, {"-cylinder1"}},
        {"no members", &HostingUnit<NoDtorRow>::create, nullptr, {}},
    };
    // Each row's unit is seated before its first object, whichever test ran first.
    HostingUnit<WeedRow>::seat();
    HostingUnit<SwitchRow>::seat();
    HostingUnit<HubRow>::seat();
    HostingUnit<TagRow>::seat();
    HostingUnit<NoDtorRow>::seat();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Anim::built = Mesh::built = Shadow::built = Cylinder::built = 0;
        const u32 start = free_bytes();
        fBase_c* object = c.create();
        ASSERT_NE(object, nullptr);
        log().clear();
        if (c.deleting) {
            EXPECT_EQ(c.deleting(object), static_cast<void*>(object)) << "returns the block it freed";
        } else {
            HostingUnit<NoDtorRow>::destruct(object);
            Memory::FreeToHeap(object, heap);
        }
        EXPECT_EQ(log(), c.order);
        EXPECT_EQ(actor_list_tail(), nullptr);
        EXPECT_EQ(free_bytes(), start);
    }
}

// The models' own member kinds, built by their constructors and torn down by
// their destructors through the factory and the deleting entry.
struct ModelMembersRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TestModelMembers";
    static constexpr UnitId ids[] = {{409, "TEST_MODEL_MEMBERS", true}};
    static constexpr u32 kCommon = kActorEnd, kTransformer = kActorEnd + sizeof(CommonModel);
    static constexpr u32 size = kTransformer + sizeof(TextureTransformer);
    using base = ActorRoot;
    using members = MembersAt<Member<CommonModel, kCommon>, Member<TextureTransformer, kTransformer>>;
    using own = OwnSlots<Own<slot::Behavior, &body<6>>>;
};

TEST_F(TeardownTest, CommonModelAndTextureTransformerMembersAreBuiltByTheirConstructors) {
    HostingUnit<ModelMembersRow>::seat();
    const u32 start = free_bytes();
    fBase_c* object = HostingUnit<ModelMembersRow>::create();
    ASSERT_NE(object, nullptr);
    u8* bytes = reinterpret_cast<u8*>(object);
    const auto* common = reinterpret_cast<const CommonModel*>(bytes + ModelMembersRow::kCommon);
    const auto* transformer = reinterpret_cast<const TextureTransformer*>(bytes + ModelMembersRow::kTransformer);
    // An identity transform and a frame counter running at 1.0 are what the
    // constructors leave; a cleared block would hold zeros.
    EXPECT_EQ(common->transform.m[0][0], 0x1000);
    EXPECT_EQ(common->transform.m[1][1], 0x1000);
    EXPECT_EQ(common->transform.m[2][2], 0x1000);
    EXPECT_EQ(common->shared.get(), nullptr);
    EXPECT_EQ(transformer->anim.speed, 0x1000);
    EXPECT_EQ(transformer->file.get(), nullptr);
    EXPECT_EQ(HostingUnit<ModelMembersRow>::deleting_entry(object), static_cast<void*>(object));
    EXPECT_EQ(actor_list_tail(), nullptr);
    EXPECT_EQ(free_bytes(), start);
}

TEST_F(TeardownTest, TheCensusSlotOfACompilerTableObjectDestroysAndLeavesTheBlock) {
    HostingUnit<WeedRow>::seat();
    fBase_c* weed = HostingUnit<WeedRow>::create();
    ASSERT_NE(weed, nullptr);
    const u32 held = free_bytes();
    log().clear();
    // What the framework's cleanup does: slot 16 of the object's table, then the free.
    EXPECT_EQ(slot_call<slot::CompleteDestructor>(reinterpret_cast<dActor_c*>(weed), 7u), static_cast<void*>(weed));
    EXPECT_EQ(log(), std::vector<std::string>{"-anim1"});
    EXPECT_EQ(first_word(weed), HostingUnit<WeedRow>::compiled_table().address());
    EXPECT_EQ(free_bytes(), held) << "the complete destructor leaves the block allocated";
    Memory::FreeToHeap(weed, heap);
}

TEST_F(TeardownTest, AFullHeapGivesNullAndBuildsNothing) {
    // A heap that answers a failed allocation with null rather than the game's stop.
    heap->flags &= ~kHeapCrashOnFailure;
    while (Memory::operator_new(64)) {
    }
    log().clear();
    EXPECT_EQ(HostingUnit<PathLiftRow>::create(), nullptr);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(actor_list_tail(), nullptr) << "no base constructor ran";
}

TEST(TeardownDeath, SlotSeventeenOfACompilerBuiltTableAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static u8 object[64];
    EXPECT_DEATH(HostingUnit<WeedRow>::compiled_table().get<slot::DeletingDestructor>()(object),
                 "ACTORPORT TRAP: a COMPILER vtable destructor slot was dispatched on 0x[0-9a-f]+\n");
}

}  // namespace
