// The brick blocks over a fixture cartridge: the id picks the variant, its
// files and the mesh scale; the culling words and range registration by id; the
// black block's star slot; the two refusals; the reactions to attacks through
// the seat; the switch-activated block's partner, hiding and blinking; the
// factory on the game heap and the item tag's view of the block.
#include <gtest/gtest.h>

#include "src/actors/enemy/enemy_base.h"
#include "tests/support/game_heap.h"

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/gx/frame_triangle.h"
#include "render/gx/gx.h"
#include "src/collision/bgw.h"
#include "src/framework/brick_block.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "tests/src/framework/bg_actors/bg_actor_cart.h"
#include "src/actors/common/exclamation_switch.h"
#include "src/player/player.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/player_states.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/registered_class.h"
#include "tests/support/synthetic_model.h"
#include "tests/src/models/model_fixture.h"
#include "test_wraps.h"

namespace {

// Exercises one block class through its seat and its static entries. new_block lays out a zeroed,
// seated block, InitResources picks variant, files and star slot from id and param, and then
// Behavior, Render, the attack slots or CleanupResources run against global state that the tests
// set: event bits, level, act, attack kind and closest player. Results are read from reference
// counts, mesh registration, drawn triangles and a break counter fed by a wrapper around the
// block's own break. SetUp resets the shared state; loops inside a test must reset whatever they
// reuse themselves.
constexpr fx32 U = 4096;

// The two static casts are not checked at run time, so the caller must pass an actor that sits in
// storage of full ExclamationSwitch size.
ExclamationSwitch* as_switch(dActor_c* a) { return static_cast<ExclamationSwitch*>(static_cast<dBgActor_c*>(a)); }

using bg_actor_cart::run_low;

// Variant v has its model at 2 * v and its collision file at 2 * v + 1, so variant 2 uses handles
// 4 and 5.
SharedFilePtr g_handles[6];  // model and kcl of the three variants
ClpsTable g_clps[3];
BrickBlockFiles g_rows[3];
// The shared event mask the switch state reads, written through its own setters.
void set_event_mask(u32 bits) {
    // All 32 bits are written, clear ones included, so nothing remains of the earlier mask. 1 << 5
    // sets bit 5 and clears the other 31.
    for (int n = 0; n < 32; ++n) {
        if (bits & (1u << n)) SetEventBit(n);
        else ClearEventBit(n);
    }
}
// Returned by the replaced player_attack_kind, whichever player is asked about.
u8 g_attack_kind = 0;
int g_breaks = 0;
// The course table (level 7 is course 3, the others none) and the act.
u8 g_courses[52];
// The act is read from the level's start number, so this has to run before the InitResources call
// that depends on it.
void set_act(int act) { pending_level().currentStart = u8(act); }

}  // namespace

// The player's attack, as the cases set it (a stand-in); the block's break is
// the game's own, counted on its way there.
u8 player_attack_kind(const Player*) { return g_attack_kind; }
extern "C" {
// C linkage keeps both names unmangled, so that the wrapped and the real function can be paired by
// their plain symbol names.
void REAL_BreakBlock(daObjBlockL_c* block);
void WRAP_BreakBlock(daObjBlockL_c* block) {
    // Calls that reach the block's break are counted here and then passed on, so its real effects
    // still happen. The shared break of the base class does not come this way and leaves the
    // counter alone.
    ++g_breaks;
    REAL_BreakBlock(block);
}
}

namespace {

class BrickBlock : public modeltest::ModelTest {
  protected:
    TestGameData data;
    static void SetUpTestSuite() { cart = &bg_actor_cart::cart(); }
    void SetUp() override {
        ModelTest::SetUp();
        seat_model_tables();
        // Fills the class's unit table; new_block binds blocks to it, and slot_call finds the
        // entries through it.
        unit_seat<daObjBlockL_c_row>();
        const char* paths[6] = {"obj/brick.bmd", "obj/brick.kcl", "obj/black.bmd",
                                "obj/black.kcl", "obj/wall.bmd",  "obj/wall.kcl"};
        for (int i = 0; i < 6; ++i) g_handles[i] = {u16(cart->id_of(paths[i])), 0, 0, nullptr};
        for (int v = 0; v < 3; ++v) g_rows[v] = {&g_handles[2 * v], &g_handles[2 * v + 1], &g_clps[v]};
        data.bind("brick_block.files", g_rows);
        // An owner left in a slot by an earlier test would change which slot the next black block
        // receives.
        for (int i = 0; i < kStarSlotCount; ++i) SlotTable12::Set(i, nullptr, 0);
        set_event_mask(0);
        g_attack_kind = 0;
        g_breaks = 0;
        set_act(0);
        pending_level().currentLevel = 0;
        // 0xFF marks a level without a course, so level 7 is the one entry that leads to save data
        // here.
        std::memset(g_courses, 0xFF, sizeof g_courses);
        g_courses[7] = 3;
        data.bind("level.courses", g_courses);
        collision_world_reset_for_tests();
        // The closest player: a Player of the game heap's size, in no state.
        void* block = low_map(kPlayerBlockBytes);
        std::memset(block, 0, kPlayerBlockBytes);
        player = new (block) Player();
        closest_player_cache().closest = static_cast<Player*>(player);
    }
    void TearDown() override {
        closest_player_cache().closest = nullptr;
        collision_world_reset_for_tests();
        ModelTest::TearDown();
    }
    // A block as the factory leaves it, on the BLACK_BRICK_BLOCK seat.
    static daObjBlockL_c* new_block(u16 profile, u32 param = 0) {
        auto* b = static_cast<daObjBlockL_c*>(low_map(sizeof(daObjBlockL_c)));
        std::memset(static_cast<void*>(b), 0, sizeof(daObjBlockL_c));
        // Without the seat, slot_call would have no table to go through. The binding comes after
        // the memset, which would erase it.
        seat_bind(b, unit_table<daObjBlockL_c_row>());
        b->profileId = profile;
        b->serialId = 70 + profile;
        b->param = param;
        b->area = -1;
        // Off centre by half a unit, so that the x translations are not 0 and can be checked: 2048
        // in the collision matrix, 256 in the model matrix.
        b->position = {U / 2, 0, -U};
        b->rotation[1] = 0x2000;
        // 255 means no slot. The zero left by the memset would instead name slot 0 as the block's
        // own.
        b->starSlot = 255;
        dBgActor_c_ConstructMembers(b);
        model_member(static_cast<dBgActor_c*>(b))->Model::Construct();
        return b;
    }
    // Whether Render drew the block: its model's triangles reach the frame.
    static bool drawn(daObjBlockL_c* b) {
        gx_reset();
        // Render returns 1 whether or not the block is visible, so the return value cannot tell;
        // the triangle count does.
        EXPECT_EQ(slot_call<slot::Render>(static_cast<dBgActor_c*>(b)), 1);
        int n = 0;
        raster_frame_triangles(&n);
        return n > 0;
    }
    static inline FixtureCart* cart = nullptr;
    dActor_c* player = nullptr;
};

TEST_F(BrickBlock, TheIdPicksTheVariantItsFilesTheMeshScaleAndTheCullingWords) {
    struct Case {
        u16 profile;
        u8 variant;
        fx32 scale, cull_range, cull_height;
    };
    // Scales are fixed point: 4096 is 1.0, 6144 is 1.5 and 409 about 0.1. Profiles 15 and 16 share
    // variant 0 and its files but not the scale. The culling words are 350 and 100 units for
    // profile 15, and 450 and 150 for the others.
    for (const Case c : {Case{15, 0, 4096, 0x15E000, 0x64000}, Case{16, 0, 6144, 0x1C2000, 0x96000},
                         Case{17, 1, 4096, 0x1C2000, 0x96000}, Case{46, 2, 409, 0x1C2000, 0x96000}}) {
        SCOPED_TRACE(c.profile);
        run_low([&] {
            daObjBlockL_c* b = new_block(c.profile);
            dBgActor_c* a = b;
            ASSERT_EQ(slot_call<slot::InitResources>(a), 1);
            EXPECT_EQ(b->variant, c.variant);
            // Goes through all three rows, so loading a second variant by mistake would show up as
            // well.
            for (int v = 0; v < 3; ++v) {
                EXPECT_EQ(g_handles[2 * v].ref_count, v == c.variant ? 1 : 0);
                EXPECT_EQ(g_handles[2 * v + 1].ref_count, v == c.variant ? 1 : 0);
            }
            EXPECT_EQ(static_cast<const void*>(b->mesh.GetFileData()), g_handles[2 * c.variant + 1].data.get());
            EXPECT_EQ(b->mesh.clps.get(), &g_clps[c.variant]);
            EXPECT_EQ(b->mesh.scale, c.scale);
            EXPECT_EQ(b->mesh.angle, 0x2000);
            // The model matrix holds the position divided by 8, while the collision matrix holds
            // it in full.
            EXPECT_EQ(b->ModelMatrix().m[3][0], b->position.x >> 3);
            EXPECT_EQ(b->clsnMatrix.m[3][0], b->position.x);

            // One unit beyond the 1536-unit limit. The culling words are set all the same; the
            // registration alone depends on the distance.
            player->position = {b->position.x + 1537 * U, 0, b->position.z};
            EXPECT_EQ(slot_call<slot::Behavior>(a), 1);
            EXPECT_EQ(b->mesh.GetCullRange(), c.cull_range);
            EXPECT_EQ(b->mesh.GetCullHeightOffset(), c.cull_height);
            EXPECT_FALSE(dBgW::IsRegistered(&b->mesh));
            player->position.x = b->position.x + 1536 * U;
            slot_call<slot::Behavior>(a);
            EXPECT_TRUE(dBgW::IsRegistered(&b->mesh));
            EXPECT_TRUE(drawn(b));

            // The mesh is still registered here, so the clean-up has to remove it from the
            // collision world as well as release the two files.
            EXPECT_EQ(slot_call<slot::CleanupResources>(a), 1);
            EXPECT_FALSE(dBgW::IsRegistered(&b->mesh));
            EXPECT_EQ(g_handles[2 * c.variant].ref_count, 0);
            EXPECT_EQ(g_handles[2 * c.variant + 1].ref_count, 0);
        });
    }
}

TEST_F(BrickBlock, TheBigBlockIsDrawnLargerThanThePlainOne) {
    run_low([&] {
        // Gives the width of the drawn block on screen, from the smallest to the largest x of its
        // vertices. Each call builds and cleans up its own block.
        auto extent = [&](u16 profile) {
            daObjBlockL_c* b = new_block(profile);
            EXPECT_EQ(daObjBlockL_c::InitResources(b), 1);
            gx_reset();
            daObjBlockL_c::Render(b);
            int n = 0;
            const FrameTriangle* t = raster_frame_triangles(&n);
            // The start values lie far outside the screen, so the first vertex replaces both. With
            // no triangles the result would be negative, and the check that the plain width is
            // above 0 would catch it.
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < n; ++i)
                for (const auto& v : t[i].v) {
                    lo = std::min(lo, v.x);
                    hi = std::max(hi, v.x);
                }
            daObjBlockL_c::CleanupResources(b);
            return hi - lo;
        };
        const float plain = extent(15), big = extent(16);
        ASSERT_GT(plain, 0.0f);
        // The factor of 1.2 asks for a clear difference in size without fixing the exact ratio in
        // the picture.
        EXPECT_GT(big, plain * 1.2f);
    });
}

TEST_F(BrickBlock, ABlockWhoseCollisionFileIsRefusedGivesBackOnlyWhatItTook) {
    run_low([&] {
        daObjBlockL_c* a = new_block(15);
        ASSERT_EQ(daObjBlockL_c::InitResources(a), 1);
        ASSERT_EQ(g_handles[0].ref_count, 1);
        SharedFilePtr broken = {u16(cart->id_of("obj/broken.kcl")), 0, 0, nullptr};
        // Row 0 keeps its good model, so the second block can take a model reference before its
        // collision file fails.
        g_rows[0].kcl = &broken;
        daObjBlockL_c* b = new_block(15);
        testing::internal::CaptureStderr();
        // The model count may rise to 2 during this call, but it must be back at 1, the first
        // block's own reference, when it returns.
        EXPECT_EQ(daObjBlockL_c::InitResources(b), 0);
        const std::string refused = testing::internal::GetCapturedStderr();
        EXPECT_NE(refused.find("refused"), std::string::npos) << refused;
        EXPECT_EQ(g_handles[0].ref_count, 1) << "the model reference it took is given back at once";
        // The framework cleans a refused block up: nothing more is given back.
        EXPECT_EQ(daObjBlockL_c::CleanupResources(b), 1);
        EXPECT_EQ(g_handles[0].ref_count, 1) << "the other block keeps its model";
        // The row must not keep pointing at the local handle, and the first block is still to be
        // cleaned up with its own collision file.
        g_rows[0].kcl = &g_handles[1];
        EXPECT_EQ(daObjBlockL_c::CleanupResources(a), 1);
        EXPECT_EQ(g_handles[0].ref_count, 0);
        EXPECT_EQ(g_handles[1].ref_count, 0);
        // Cleaning up twice must be harmless: the count stays at 0 and does not go below it.
        EXPECT_EQ(daObjBlockL_c::CleanupResources(a), 1);
        EXPECT_EQ(g_handles[0].ref_count, 0) << "a second clean-up gives back nothing";
    });
}

TEST_F(BrickBlock, TheBlackBlockClaimsAStarSlotOnlyForAStarWithoutItsOwnSpawn) {
    struct Case {
        u32 param;
        u8 star, slot;
    };
    // The low byte of param is the star, with 0xFF read as none. The high byte must be 0xFF for a
    // slot to be claimed. So 0xFF03 gives star 3 and slot 0, 0x0003 gives star 3 without a slot,
    // and 0xFFFF and 0xFF00 give star 0 without one.
    for (const Case c : {Case{0xFF03, 3, 0}, Case{0x0003, 3, 255}, Case{0xFFFF, 0, 255}, Case{0xFF00, 0, 255}}) {
        SCOPED_TRACE(c.param);
        run_low([&] {
            // Emptied for each case, so that a claim gets slot 0 whatever the case before it did.
            for (int i = 0; i < kStarSlotCount; ++i) SlotTable12::Set(i, nullptr, 0);
            set_act(3);  // the star of the act: a slot is given
            daObjBlockL_c* b = new_block(17, c.param);
            ASSERT_EQ(daObjBlockL_c::InitResources(b), 1);
            EXPECT_EQ(b->star, c.star);
            EXPECT_EQ(b->starSlot, c.slot);
            if (c.slot != 255) {
                EXPECT_EQ(game_star_slots()[c.slot].owner.get(), static_cast<void*>(b));
            }
            daObjBlockL_c::CleanupResources(b);
        });
    }
    run_low([&] {
        // The same param that earned profile 17 a slot, so the different result comes from the
        // profile.
        daObjBlockL_c* plain = new_block(15, 0xFF03);
        ASSERT_EQ(daObjBlockL_c::InitResources(plain), 1);
        EXPECT_EQ(plain->star, 0) << "only the black block holds a star";
        EXPECT_EQ(plain->starSlot, 255);
        daObjBlockL_c::CleanupResources(plain);
    });
}

TEST_F(BrickBlock, TheTwoRefusals) {
    struct Case {
        const char* what;
        u16 profile;
        s8 level;
        u16 pitch;
        bool blocking;
        fx32 y;
        int act;
        bool star_collected;
        s32 result;
    };
    // The black block is refused when three things hold together: level 1, a tilt and a blocking
    // player; each of the next three rows removes one of them. The wall is refused in level 7 from
    // y = 3500 * 4096 = 14336000 upwards, if the act is 1 or star 1 is not yet collected. That is
    // why act 2 with the star collected is accepted, while act 1 with it is not.
    const Case cases[] = {
        {"black, tilted, level 1, blocking", 17, 1, 0x100, true, 0, 0, false, 0},
        {"black, upright", 17, 1, 0, true, 0, 0, false, 1},
        {"black, another level", 17, 2, 0x100, true, 0, 0, false, 1},
        {"black, not blocking", 17, 1, 0x100, false, 0, 0, false, 1},
        {"wall at 3500 units, act 1", 46, 7, 0, false, 14336000, 1, false, 0},
        {"wall at 3500 units, act 2, star 1 not collected", 46, 7, 0, false, 14336000, 2, false, 0},
        {"wall just below 3500 units", 46, 7, 0, false, 14336000 - 1, 1, false, 1},
        {"wall at 3500 units in another level", 46, 6, 0, false, 14336000, 1, false, 1},
        {"wall at 3500 units, act 1, star 1 collected", 46, 7, 0, false, 14336000, 1, true, 0},
        {"wall at 3500 units, act 2, star 1 collected", 46, 7, 0, false, 14336000, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_low([&] {
            pending_level().currentLevel = c.level;
            // A flying player is in the state that blocks the bricks.
            static_cast<Player*>(player)->mCurrentState = c.blocking ? player_state_object_by_index(ST_FLY) : nullptr;
            // Nothing in this loop takes a star back, so the cases that need it collected must
            // stay at the end of the table.
            if (c.star_collected) SaveData::SetStarCollectedInLevel(7, 1);
            // Checks the starting condition itself, so a star left over in the save data shows up
            // here and not as a puzzling result below.
            ASSERT_EQ(SaveData::IsStarCollectedInLevel(7, 1) != 0, c.star_collected);
            daObjBlockL_c* b = new_block(c.profile);
            b->rotation[0] = c.pitch;
            b->position.y = c.y;
            set_act(c.act);
            EXPECT_EQ(daObjBlockL_c::InitResources(b), c.result);
            // Runs for refused blocks too. Whatever InitResources returned, no file may remain
            // referenced afterwards.
            daObjBlockL_c::CleanupResources(b);
            for (const SharedFilePtr& h : g_handles) EXPECT_EQ(h.ref_count, 0) << "the clean-up gives back both files";
        });
    }
}

TEST_F(BrickBlock, AttacksBreakByKindAndTheTowerWallBreaksTwiceInTheSecondReaction) {
    enum Slot { Pound, First, Second, Kick, Giant };
    struct Case {
        u16 profile;
        Slot slot;
        u8 kind;
        int breaks;
    };
    // Profile 17 breaks on kind 2 but not on 0, 1 or 3, while 15 and 46 resist kind 3 in the first
    // reaction. The second reaction adds one break for profile 46, hence 2 for kind 0 and still 1
    // for kind 3. The giant's hit breaks even where the kind would not.
    const Case cases[] = {
        {15, First, 0, 1},  {15, First, 3, 0},  {15, Pound, 1, 1},  {16, Kick, 2, 1},   {19, First, 0, 1},
        {17, First, 0, 0},  {17, First, 1, 0},  {17, First, 2, 1},  {17, First, 3, 0},  {17, Second, 2, 1},
        {46, First, 0, 1},  {46, First, 3, 0},  {46, Second, 0, 2}, {46, Second, 3, 1}, {15, Second, 3, 0},
        {17, Giant, 3, 1},  {15, Giant, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " slot " << int(c.slot) << " kind " << int(c.kind));
        // On a low stack, as the game's code runs (the break's effects keep
        // the addresses of its locals in 32-bit fields).
        run_low([&] {
            // InitResources is not called, so the variant is still 0 for every case; the reactions
            // have to tell the blocks apart by profile id.
            daObjBlockL_c* b = new_block(c.profile);
            dBgActor_c* a = b;
            g_attack_kind = c.kind;
            // The counter is shared by all cases, and a case may break twice, so it has to start
            // from 0 each time.
            g_breaks = 0;
            Player* attacker = reinterpret_cast<Player*>(player);
            switch (c.slot) {
            case Pound: slot_call<slot::OnGroundPounded>(a, attacker); break;
            case First: slot_call<slot::OnAttacked1>(a, attacker); break;
            case Second: slot_call<slot::OnAttacked2>(a, attacker); break;
            case Kick: slot_call<slot::OnKicked>(a, attacker); break;
            case Giant: slot_call<slot::OnHitByMegaChar>(a, attacker); break;
            }
            EXPECT_EQ(g_breaks, c.breaks);
        });
    }
}

TEST_F(BrickBlock, ATumbleThatRunsOutBreaksThroughTheClassesOwnSlot31) {
    run_low([&] {
        daObjBlockL_c* b = new_block(15);
        b->tumble = 1;
        // Two calls are needed: the first takes the countdown from 2 to 1 without a break, the
        // second reaches 0 and breaks.
        b->tumbleCountdown = 2;
        EXPECT_EQ(dBgActor_c::TumbleAfterMegaHit(b, 0x100, 0, 0, 0x96000), 1u);
        EXPECT_EQ(g_breaks, 0);
        EXPECT_EQ(dBgActor_c::TumbleAfterMegaHit(b, 0x100, 0, 0, 0x96000), 1u);
        EXPECT_EQ(g_breaks, 1) << "the block's own break, not the shared default";
        // Each call adds 0x100 to the pitch, the breaking one included, which gives 0x200.
        EXPECT_EQ(b->rotation[0], 0x200);
    });
}

TEST_F(BrickBlock, TheSharedSlot31EntryBreaksASolidActorApart) {
    run_low([&] {
        daObjBlockL_c* b = new_block(15);
        ASSERT_EQ(b->shouldBeKilled, 0);
        // Called directly and not through the block's seat, where slot 31 leads to the block's own
        // break.
        EXPECT_EQ(dbgactor_slot31_entry(static_cast<dBgActor_c*>(b)), 0);
        EXPECT_NE(b->shouldBeKilled, 0) << "marked for destruction";
        EXPECT_EQ(g_breaks, 0) << "the shared break is dBgActor_c's, not the block's";
    });
}

TEST_F(BrickBlock, TheSwitchBlockFindsItsPartnerHidesWhenBrokenAndBlinks) {
    run_low([&] {
        // Two exclamation switches in the actor list: numbers 4 and 5.
        dActor_c* switches[2];
        for (int i = 0; i < 2; ++i) {
            void* block = low_map(sizeof(ExclamationSwitch));
            std::memset(block, 0, sizeof(ExclamationSwitch));
            // Constructing the actor is what enters it in the list that the partner search goes
            // through.
            switches[i] = new (block) dActor_c;
            switches[i]->profileId = kProfileExclamationSwitch;
            // The search tells the switches apart by this number. The wrong one comes first, so
            // taking the first switch found would fail.
            as_switch(switches[i])->eventBit = u8(4 + i);
        }
        // The partner's timers: its duration and its state's frame counter.
        auto set_timers = [&](s32 duration, s32 counter) {
            as_switch(switches[1])->duration = s16(duration);
            as_switch(switches[1])->counter = u16(counter);
        };
        daObjBlockL_c* b = new_block(19, 0x35);  // switch 5
        dBgActor_c* a = b;
        ASSERT_EQ(daObjBlockL_c::InitResources(b), 1);
        // The number comes from param: 0x35 gives 5, which matches the second switch.
        EXPECT_EQ(b->switchNumber, 5);
        EXPECT_EQ(b->switchState, 0);
        // At distance 0 the range check passes, so the switch flag alone decides about the mesh.
        player->position = b->position;

        // Switch clear: no mesh, not drawn; the partner is found all the same.
        EXPECT_EQ(slot_call<slot::Behavior>(a), 1);
        EXPECT_EQ(daObjBlockL_c::Partner(b), switches[1]);
        EXPECT_FALSE(dBgW::IsRegistered(&b->mesh));
        EXPECT_FALSE(drawn(b));

        // Switch set: registered within 0x150000 with the plain culling words, drawn.
        set_event_mask(1u << 5);
        // The timers are 100 apart, well over 45, so the block is drawn steadily and does not
        // blink yet.
        set_timers(100, 0);
        slot_call<slot::Behavior>(a);
        EXPECT_TRUE(dBgW::IsRegistered(&b->mesh));
        EXPECT_EQ(b->mesh.GetCullRange(), 0x15E000);
        EXPECT_EQ(b->mesh.GetCullHeightOffset(), 0x64000);
        EXPECT_TRUE(drawn(b));
        // 0x150000 is 336 units, a shorter limit than the 1536 units of the other blocks; a single
        // fixed-point step beyond it unregisters the mesh.
        player->position.x = b->position.x + 0x150000 + 1;
        slot_call<slot::Behavior>(a);
        EXPECT_FALSE(dBgW::IsRegistered(&b->mesh));
        player->position.x = b->position.x;

        // While the partner's timers are within 45 of each other it blinks.
        for (s32 d : {44, 43, 0, -3}) {
            // Makes the difference between duration and counter exactly d: for d = 43 the timers
            // are 53 and 10.
            set_timers(10 + d, 10);
            // Even differences are drawn and odd ones are not: 44 and 0 show the block, 43 and -3
            // hide it. The low bit of -3 is 1, so negative differences follow the same rule.
            EXPECT_EQ(drawn(b), (d & 1) == 0) << d;
        }
        // 55 is odd but not below 45. The block is drawn, so the blinking depends on the range as
        // well as on the low bit.
        set_timers(55, 0);
        EXPECT_TRUE(drawn(b));

        // Broken: hidden, without its mesh, until the switch flag changes.
        g_breaks = 0;
        // Set by hand in place of a real break, so that hiding is tested apart from the attack
        // reactions.
        b->hidden = 1;
        slot_call<slot::Behavior>(a);
        EXPECT_FALSE(dBgW::IsRegistered(&b->mesh));
        EXPECT_FALSE(drawn(b));
        // Clearing the flag is the change that resets hidden. The flag must then be set again
        // before the mesh can return.
        set_event_mask(0);
        slot_call<slot::Behavior>(a);
        EXPECT_EQ(b->hidden, 0);
        set_event_mask(1u << 5);
        slot_call<slot::Behavior>(a);
        EXPECT_TRUE(dBgW::IsRegistered(&b->mesh));

        // A partner that leaves the level is forgotten and looked for again.
        switches[1]->~dActor_c();
        // The lookup already fails before Behavior has run, so a destroyed partner is not handed
        // out in between. The stored id is cleared by the next frame.
        EXPECT_EQ(daObjBlockL_c::Partner(b), nullptr);
        slot_call<slot::Behavior>(a);
        EXPECT_EQ(b->partnerId, 0u);
        // The switches were built in mapped memory, so their destructors are called by hand; this
        // takes the last one out of the actor list before the test ends.
        switches[0]->~dActor_c();
        daObjBlockL_c::CleanupResources(b);
    });
}

TEST_F(BrickBlock, TheFactoryBuildsTheBlockOnTheGameHeapAndTheTagSeesItsContents) {
    run_low([&] {
        // One mebibyte of the fixture's buffer becomes the game heap. It must exist before the
        // factory runs, because the factory takes the block's memory from it.
        InitializeGameHeap(1u << 20, heap);
        ASSERT_NE(Memory::game_heap(), nullptr);
        auto* b = static_cast<daObjBlockL_c*>(daObjBlockL_c_Create());
        ASSERT_NE(b, nullptr);
        // Compares the seated entry itself, which shows that the factory bound the block's own
        // class and not the shared base.
        EXPECT_EQ(seated_entry<slot::Behavior>(static_cast<dBgActor_c*>(b)),
                  (entry<slot::Behavior, &daObjBlockL_c::Behavior>));
        EXPECT_EQ(b->starSlot, 255);
        EXPECT_EQ(dActor_c::FindWithUniqueId(b->serialId), static_cast<dActor_c*>(b));

        // The tag reports what the block contains: null for a new block, then the actor placed in
        // contents.
        EXPECT_EQ(block_attached_tag(b), nullptr);
        b->contents = player;
        EXPECT_EQ(block_attached_tag(b), static_cast<void*>(player));
        g_breaks = 0;
        daObjBlockL_c_Kill(b);
        EXPECT_EQ(g_breaks, 1) << "the kill is the block's break";

        // Goes through the seat's destructor slot, as the block was bound to it by the factory.
        // The lookup by serial id must fail afterwards.
        slot_call<slot::CompleteDestructor>(static_cast<dBgActor_c*>(b), 0u);
        EXPECT_EQ(dActor_c::FindWithUniqueId(b->serialId), nullptr) << "the destructor leaves the actor list";
        // The game heap lives in this fixture's buffer: no later test may find it.
        game_heap::uninstall();
    });
}

}  // namespace
