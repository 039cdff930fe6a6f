// The arrow signs over a fixture cartridge: the variant by actor id picks its
// row of model, collision file and CLPS table; the mesh is set up at scale 409
// and kept registered only within 1536 units of the closest player; the
// behaviour sets the culling words and the shadow, and does nothing else while
// the sign tumbles; the clean-up unregisters and releases both files; a sign
// without a file table or with a damaged collision file is not built.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx.h"
#include "src/collision/bgw.h"
#include "src/framework/arrow_sign.h"
#include "src/framework/heap.h"
#include "src/player/player.h"
#include "tests/src/framework/bg_actors/bg_actor_cart.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"
#include "tests/src/models/model_fixture.h"

namespace {

// Drives the sign's static entry points by hand, in the order the framework would: a zeroed record
// is filled, InitResources loads files and builds mesh and matrices, Behavior or a hit reaction
// runs, and CleanupResources releases. The outcome is read from reference counts, mesh
// registration, matrices and drawn triangles. The tests share the global handles and rows, which
// SetUp rebuilds, and one player record whose position and id they change to control distance and
// attacker. Bodies run on the low stack. Positions are fixed point with 4096 to the unit.
constexpr fx32 U = 4096;

using bg_actor_cart::run_low;

// InitResources and the checks reach a variant's files by index: model at 2 * variant, collision
// file at 2 * variant + 1. Variant 1 therefore uses handles 2 and 3.
SharedFilePtr g_handles[5];  // left model, left kcl, right model, right kcl, damaged kcl
ClpsTable g_clps[2];
// Indexed by variant. One test swaps a collision handle in row 0, so SetUp writes both rows
// afresh.
ArrowSignFiles g_rows[2];

class ArrowSign : public modeltest::ModelTest {
  protected:
    TestGameData data;
    // The cartridge is built on first use and shared with the other suites, so a file added for
    // one of them has to go into the common list.
    static void SetUpTestSuite() { cart = &bg_actor_cart::cart(); }
    void SetUp() override {
        ModelTest::SetUp();
        seat_model_tables();  // the shadow model's set-file word
        const char* paths[5] = {"obj/arrow_l.bmd", "obj/arrow_l.kcl", "obj/arrow_r.bmd", "obj/arrow_r.kcl",
                                "obj/broken.kcl"};
        // Every handle starts with a reference count of 0 and no data, so the counts checked later
        // come from the running test alone.
        for (int i = 0; i < 5; ++i) g_handles[i] = {u16(cart->id_of(paths[i])), 0, 0, nullptr};
        g_rows[0] = {&g_handles[0], &g_handles[1], &g_clps[0]};
        g_rows[1] = {&g_handles[2], &g_handles[3], &g_clps[1]};
        data.bind("arrow_sign.files", g_rows);
        shadow_list_locked() = false;
        // Registrations are global state; a mesh left over from an earlier test would otherwise
        // still be in the collision world.
        collision_world_reset_for_tests();
        // A whole player record: the giant's hit reads its chain fields.
        player = static_cast<dActor_c*>(low_map(sizeof(Player)));
        std::memset(static_cast<void*>(player), 0, sizeof(Player));
        // The distance checks measure against this cached player, so moving player->position is
        // enough to put a sign in or out of range.
        closest_player_cache().closest = reinterpret_cast<Player*>(player);
    }
    void TearDown() override {
        // The cache is global and must not keep pointing at this test's record once the test is
        // over.
        closest_player_cache().closest = nullptr;
        collision_world_reset_for_tests();
        ModelTest::TearDown();
    }
    // A sign as its factory leaves it: the actor base, the mesh, the model and
    // the shadow constructed.
    static ArrowSignRight* new_sign(u16 profile) {
        auto* s = static_cast<ArrowSignRight*>(low_map(sizeof(ArrowSignRight)));
        // The later steps count on zeroes: tumble, actorFlags and shouldBeKilled are not set here
        // but are expected to start at 0.
        std::memset(static_cast<void*>(s), 0, sizeof(ArrowSignRight));
        seat_bind(static_cast<dActor_c*>(s), dactor_seat());
        // The id must be in place before InitResources, which derives the variant from it. It also
        // makes the serial id: 299 gives 339. Two signs with the same profile therefore share a
        // serial id.
        s->profileId = profile;
        s->serialId = 40 + profile;
        s->area = -1;
        s->position = {10 * U, 0, 20 * U};
        // A quarter turn, with 0x10000 to the full circle. It is not 0, so the mesh angle check
        // can tell a copied angle from an untouched one.
        s->rotation[1] = 0x4000;
        dBgActor_c_ConstructMembers(s);
        model_member(s)->Model::Construct();
        s->shadow.Construct();
        return s;
    }
    static inline FixtureCart* cart = nullptr;
    dActor_c* player = nullptr;
};

TEST_F(ArrowSign, TheVariantPicksItsFilesAndTheMeshFollowsTheSign) {
    struct Case {
        u16 profile;
        u8 stored;
        u8 variant;
    };
    // For 299 and 300 the stored variant is the opposite of the expected one, so the check holds
    // only if InitResources overwrites it. 301 starts with 1 and must still have 1 afterwards.
    for (const Case c : {Case{299, 1, 0}, Case{300, 0, 1}, Case{301, 1, 1}}) {
        SCOPED_TRACE(c.profile);
        run_low([&] {
            ArrowSignRight* s = new_sign(c.profile);
            s->variant = c.stored;
            ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
            EXPECT_EQ(s->variant, c.variant);
            const SharedFilePtr& model = g_handles[2 * c.variant];
            const SharedFilePtr& kcl = g_handles[2 * c.variant + 1];
            EXPECT_EQ(model.ref_count, 1);
            EXPECT_EQ(kcl.ref_count, 1);
            // 2 * (1 - variant) is the model handle of the other row: handle 2 for variant 0,
            // handle 0 for variant 1.
            EXPECT_EQ(g_handles[2 * (1 - c.variant)].ref_count, 0) << "the other row stays unloaded";
            EXPECT_NE(model_member(s)->data.file.get(), nullptr);
            EXPECT_EQ(static_cast<const void*>(s->mesh.GetFileData()), kcl.data.get());
            EXPECT_EQ(s->mesh.clps.get(), &g_clps[c.variant]);
            // 409 / 4096 is about 0.1, so the collision file is used at a tenth of its size.
            EXPECT_EQ(s->mesh.scale, 409);
            EXPECT_EQ(s->mesh.angle, 0x4000);
            // Matrix translations hold the position divided by 8: x is 10 * 4096 = 40960, which
            // gives 5120, and z gives 10240.
            EXPECT_EQ(s->shadowMatrix.m[3][0], s->position.x >> 3);
            EXPECT_EQ(s->shadowMatrix.m[3][2], s->position.z >> 3);
            EXPECT_EQ(s->ModelMatrix().m[0][0], s->shadowMatrix.m[0][0]);
            EXPECT_EQ(s->ModelMatrix().m[0][2], s->shadowMatrix.m[0][2]);

            EXPECT_EQ(ArrowSignRight::CleanupResources(s), 1);
            // Both counts return to exactly 0, so the clean-up releases one reference for each one
            // that InitResources took.
            EXPECT_EQ(model.ref_count, 0);
            EXPECT_EQ(kcl.ref_count, 0);
        });
    }
}

// The destructor entry of the base: the mesh goes back to the plain world's
// table and the model's node buffer back to its heap.
TEST_F(ArrowSign, TheBaseDestructorEntryDestroysMeshAndModel) {
    run_low([&] {
        ArrowSignRight* s = new_sign(300);
        ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
        // Without a node buffer to begin with, the null check after the destructor would prove
        // nothing.
        ASSERT_NE(model_member(s)->node_buffer.get(), nullptr);
        // The first word of the mesh holds the address of its table. It must differ from the plain
        // world's table here, so that the later equality shows a change made by the destructor.
        ASSERT_NE(*reinterpret_cast<const u32*>(&s->mesh), dbgw_seat().address());
        EXPECT_EQ(ArrowSignRight::CleanupResources(s), 1);
        // Measured after the clean-up, so that the memory released with the files is not credited
        // to the destructor.
        const u32 free_before = game_heap_free();
        cshim_dBgActor_c_Dtor(s);
        EXPECT_EQ(*reinterpret_cast<const u32*>(&s->mesh), dbgw_seat().address());
        EXPECT_EQ(model_member(s)->node_buffer.get(), nullptr);
        EXPECT_EQ(model_member(s)->data.file.get(), nullptr);
        EXPECT_GE(game_heap_free(), free_before);
    });
}

TEST_F(ArrowSign, TheMeshIsRegisteredWithin1536UnitsAndTheShadowIsSet) {
    run_low([&] {
        ArrowSignRight* s = new_sign(299);
        ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
        // One unit beyond the limit, along x only, so the distance is exactly 1537 units.
        player->position = {s->position.x + 1537 * U, s->position.y, s->position.z};
        EXPECT_EQ(ArrowSignRight::Behavior(s), 1);
        EXPECT_FALSE(dBgW::IsRegistered(&s->mesh));
        // The culling words and the shadow are set even though the mesh is out of range and
        // unregistered. In units the range is 0xE0000 / 4096 = 224 and the height offset 192.
        EXPECT_EQ(s->mesh.GetCullRange(), 0xE0000);
        EXPECT_EQ(s->mesh.GetCullHeightOffset(), 0xC0000);
        EXPECT_EQ(s->shadow.matrix.get(), &s->shadowMatrix);
        // The shadow's first three values are 270, 100 and 70 units, from 0x10E000, 0x64000 and
        // 0x46000 divided by 4096.
        EXPECT_EQ(s->shadow.params[0], 0x10E000u);
        EXPECT_EQ(s->shadow.params[1], 0x64000u);
        EXPECT_EQ(s->shadow.params[2], 0x46000u);
        EXPECT_EQ(s->shadow.params[3], 15u);

        // The limit itself still counts as near: at exactly 1536 units the mesh is registered.
        player->position.x = s->position.x + 1536 * U;
        EXPECT_EQ(ArrowSignRight::Behavior(s), 1);
        EXPECT_TRUE(dBgW::IsRegistered(&s->mesh));
        EXPECT_EQ(s->mesh.GetOwner(), static_cast<dActor_c*>(s));

        // Hidden: never registered, whatever the distance.
        s->actorFlags |= 0x8;
        EXPECT_EQ(ArrowSignRight::Behavior(s), 1);
        EXPECT_FALSE(dBgW::IsRegistered(&s->mesh));
        s->actorFlags &= ~0x8u;

        // While it tumbles nothing else happens this frame.
        s->mesh.SetCullRange(-4096);
        s->tumble = 1;
        s->tumbleCountdown = 30;
        EXPECT_EQ(ArrowSignRight::Behavior(s), 1);
        // The range of -4096 is a marker that a normal frame would replace with 0xE0000. Finding
        // it unchanged shows that Behavior returned early, while the countdown still fell from 30
        // to 29.
        EXPECT_EQ(s->mesh.GetCullRange(), -4096);
        EXPECT_EQ(s->tumbleCountdown, 29);
        // With the tumble over, the next frame takes the normal path again and registers the mesh,
        // which the hidden frame had removed.
        s->tumble = 0;

        EXPECT_EQ(ArrowSignRight::Behavior(s), 1);
        // The mesh has to be registered at this point, or the check after the clean-up would pass
        // without the clean-up doing anything.
        ASSERT_TRUE(dBgW::IsRegistered(&s->mesh));
        EXPECT_EQ(ArrowSignRight::CleanupResources(s), 1);
        EXPECT_FALSE(dBgW::IsRegistered(&s->mesh)) << "unregistered before the files go";
        EXPECT_EQ(g_handles[0].ref_count, 0);
        EXPECT_EQ(g_handles[1].ref_count, 0);
    });
}

TEST_F(ArrowSign, TheSignIsDrawnWithItsModelMatrix) {
    run_low([&] {
        ArrowSignRight* s = new_sign(299);
        // Set before InitResources, because the model matrix is built from the position there. The
        // z translation becomes -4096 >> 3 = -512.
        s->position = {0, 0, -U};
        ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
        // Draws one frame from a reset state and copies its triangles out, so that the first
        // picture survives the reset for the second.
        auto picture = [&] {
            gx_reset();
            EXPECT_EQ(ArrowSignRight::Render(s), 1);
            int n = 0;
            const FrameTriangle* t = raster_frame_triangles(&n);
            return std::vector<FrameTriangle>(t, t + n);
        };
        const std::vector<FrameTriangle> upright = picture();
        ASSERT_FALSE(upright.empty());
        EXPECT_EQ(model_member(s)->transform.m[3][2], s->position.z >> 3) << "the model draws with the model matrix";
        // A tumble turns the model matrix; the drawing follows it.
        s->ModelMatrix().m[3][0] += 2 * U;
        // The matrix was shifted while s->position stayed the same, so a picture that moves must
        // come from the matrix. The shift of 8192 stands for 16 units of position, because
        // translations are divided by 8.
        const std::vector<FrameTriangle> moved = picture();
        // Equal counts make it fair to compare the first vertex of both pictures.
        ASSERT_EQ(moved.size(), upright.size());
        EXPECT_GT(moved[0].v[0].x, upright[0].v[0].x);
        EXPECT_EQ(ArrowSignRight::CleanupResources(s), 1);
    });
}

TEST_F(ArrowSign, WithoutItsFilesASignIsNotBuilt) {
    run_low([&] {
        // Dropping the binding leaves no file table at all. Profile 300 maps to variant 1, which
        // is the number the message must name.
        data.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ArrowSignRight::InitResources(new_sign(300)), 0);
        const std::string no_table = testing::internal::GetCapturedStderr();
        EXPECT_NE(no_table.find("[arrow sign] no file table row for variant 1"), std::string::npos) << no_table;
        data.bind("arrow_sign.files", g_rows);

        // Row 0 now pairs a good model with the damaged collision file, so the failure comes after
        // a model reference could have been taken.
        g_rows[0].kcl = &g_handles[4];
        testing::internal::CaptureStderr();
        ArrowSignRight* refused_sign = new_sign(299);
        EXPECT_EQ(ArrowSignRight::InitResources(refused_sign), 0);
        const std::string refused = testing::internal::GetCapturedStderr();
        EXPECT_NE(refused.find("refused"), std::string::npos) << refused;
        EXPECT_EQ(g_handles[0].ref_count, 0) << "the model file is given back";
        EXPECT_EQ(g_handles[4].ref_count, 0);
        // Its clean-up, which the framework runs for a refused sign, gives back
        // nothing more: a sign that stands keeps its model.
        g_rows[0].kcl = &g_handles[1];
        // This sign shares the model handle with the refused one. Its single reference would drop
        // to 0 if the refused sign's clean-up released the model a second time.
        ArrowSignRight* standing = new_sign(299);
        ASSERT_EQ(ArrowSignRight::InitResources(standing), 1);
        EXPECT_EQ(ArrowSignRight::CleanupResources(refused_sign), 1);
        EXPECT_EQ(g_handles[0].ref_count, 1);
        EXPECT_EQ(ArrowSignRight::CleanupResources(standing), 1);
        EXPECT_EQ(g_handles[0].ref_count, 0);
    });
}

}  // namespace

namespace {

TEST_F(ArrowSign, TheGiantKnocksASignOverAndItBreaksWhenItsTumbleRunsOut) {
    run_low([&] {
        ArrowSignRight* s = new_sign(300);
        ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
        EXPECT_EQ(ArrowSignRight::OnAttacked1(s, reinterpret_cast<Player*>(player)), 0);
        EXPECT_EQ(s->tumble, 0) << "an ordinary attack leaves it standing";
        // The giant stands 100 units to the -x side, so away from it is +x, which is angle 0x4000.
        player->position = {s->position.x - 100 * U, s->position.y, s->position.z};
        EXPECT_EQ(ArrowSignRight::OnHitByMegaChar(s, reinterpret_cast<Player*>(player)), 0);
        EXPECT_EQ(s->tumble, 1);
        EXPECT_EQ(s->tumbleCountdown, kArrowSignTumbleFrames);
        EXPECT_EQ(s->motionAngle[1], 0x4000) << "turned away from the giant (+x)";
        // A value other than the starting one shows whether a second hit restarts the countdown,
        // and it also keeps the run to the break down to three frames.
        s->tumbleCountdown = 3;
        EXPECT_EQ(ArrowSignRight::OnHitByMegaChar(s, reinterpret_cast<Player*>(player)), 0);
        EXPECT_EQ(s->tumbleCountdown, 3) << "a second hit keeps the countdown";
        // The shared slot-31 break through the sign's seat word.
        static BgActorSeat seat{};
        // The shared seat is copied first and slot 31 replaced in the copy, so actors bound to the
        // shared seat are not affected.
        std::memcpy(seat.word, dactor_seat().word, sizeof dactor_seat().word);
        seat.word[31] = entry_word(entry<slot::BgActorSlot31, &ArrowSignRight::Break>);
        seat_bind(static_cast<dActor_c*>(s), seat);
        // The countdown goes 3, 2, 1, 0, and the break comes through slot 31 on the third frame.
        for (int frame = 0; frame < 3; ++frame) ArrowSignRight::Behavior(s);
        EXPECT_NE(s->shouldBeKilled, 0) << "broken apart when the countdown reached 0";
        ArrowSignRight::CleanupResources(s);
    });
}

}  // namespace

namespace {

TEST_F(ArrowSign, OnlyTheExplodingFizZotBreaksASign) {
    run_low([&] {
        struct Case {
            u16 attacker;
            bool breaks;
        };
        // 205 and 207 are the direct neighbours of 206, so a range check in place of an exact
        // match would fail here.
        const Case cases[] = {{191, false}, {205, false}, {206, true}, {207, false}};
        for (const Case& k : cases) {
            // A new sign for each case, because a break leaves shouldBeKilled set and would spoil
            // the next result.
            ArrowSignRight* s = new_sign(299);
            ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
            player->profileId = k.attacker;
            EXPECT_EQ(ArrowSignRight::OnAttacked1(s, reinterpret_cast<Player*>(player)), 0);
            EXPECT_EQ(s->shouldBeKilled != 0, k.breaks) << "attacker " << k.attacker;
            // The break happens at once and does not pass through a tumble.
            EXPECT_EQ(s->tumble, 0);
            ArrowSignRight::CleanupResources(s);
        }
        player->profileId = 191;
    });
}

}  // namespace

namespace {

TEST_F(ArrowSign, TheGiantsHitCountsTowardItsChainOncePerSign) {
    run_low([&] {
        auto* giant = reinterpret_cast<Player*>(player);
        // The chain is checked with the giant form set; the counter starts at 0 so that each hit
        // can be read off directly.
        giant->mGiantForm = 1;
        giant->mChainCount = 0;
        ArrowSignRight* s = new_sign(300);
        ASSERT_EQ(ArrowSignRight::InitResources(s), 1);
        ArrowSignRight::OnHitByMegaChar(s, giant);
        EXPECT_EQ(giant->mChainCount, 1);
        // The first hit has set tumble, and that is what keeps this one out of the count.
        ArrowSignRight::OnHitByMegaChar(s, giant);
        EXPECT_EQ(giant->mChainCount, 1) << "a tumbling sign is not counted again";
        giant->mGiantForm = 0;
        ArrowSignRight::CleanupResources(s);
    });
}

}  // namespace
