// The trapdoor through the registry's rows and the frame: the spawner's two
// flaps, the ride test's band, the accelerating swing, the return, the held
// open state, and flaps without their spawner; the record seat over a
// synthetic image table: the records seated and run, a wrong record stopped
// with its line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hosting/states/state_services.h"
#include "src/actors/castle/trapdoor.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;

struct Trapdoors : castle_world::World {
    daObjC1_Trap_c* spawner = nullptr;
    std::vector<daObjC1_Trap_c*> flaps;

    void Build() {
        spawner = static_cast<daObjC1_Trap_c*>(castle_world::spawn(kProfileTrapdoor, kTrapSpawnerParam));
        ASSERT_NE(spawner, nullptr);
        castle_world::frames(1);
        flaps.clear();
        for (dActor_c* a : castle_world::all(kProfileTrapdoor))
            if (a != spawner) flaps.push_back(static_cast<daObjC1_Trap_c*>(a));
        ASSERT_EQ(flaps.size(), 2u);
    }
    // The mesh's touch callback, as the collision world runs it for a rider.
    static void ride(daObjC1_Trap_c* flap, dActor_c* rider) {
        flap->mesh.GetTouchCallback()(&flap->mesh, flap, rider);
    }
};

TEST_F(Trapdoors, TheSpawnerPlacesTwoFlapsAcrossItsFacing) {
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 3000 * kWhole};
        Build();
        EXPECT_EQ(spawner->spawner, 1);
        fx32 xs[2] = {flaps[0]->position.x, flaps[1]->position.x};
        if (xs[0] > xs[1]) std::swap(xs[0], xs[1]);
        EXPECT_EQ(xs[0], -349 * kWhole);
        EXPECT_EQ(xs[1], 349 * kWhole);
        for (daObjC1_Trap_c* f : flaps) {
            EXPECT_EQ(f->partner, spawner->serialId);
            EXPECT_EQ(f->rotation[1], f->param == 1 ? 0x8000 : 0) << "the second flap turned";
            EXPECT_NE(f->mesh.GetTouchCallback(), nullptr);
        }
    });
}

TEST_F(Trapdoors, ARiderInsideTheBandOpensTheFlapsWhichAccelerateAndReturn) {
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 3000 * kWhole};
        Build();
        daObjC1_Trap_c* f = flaps[0];
        // Outside the 270.0 band: nothing.
        player()->position = {300 * kWhole, 0, 0};
        ride(f, player());
        EXPECT_EQ(spawner->openRequest, 0);
        // Inside it: the request, then the swing.
        player()->position = {200 * kWhole, 0, 0};
        ride(f, player());
        EXPECT_EQ(spawner->openRequest, 1);
        castle_world::frames(1);
        ASSERT_EQ(f->stateId, kTrapSwinging);
        std::vector<s16> steps;
        s16 last = f->Roll();
        for (int i = 0; i < 5; ++i) {
            castle_world::frames(1);
            steps.push_back(s16(f->Roll() - last));
            last = f->Roll();
        }
        EXPECT_EQ(steps, (std::vector<s16>{0x300, 0x200, 0x100, 0, -0x100}));
        castle_world::frames(60);
        EXPECT_EQ(f->stateId, kTrapClosed) << "the request lapsed: open, then closing, then closed";
        EXPECT_EQ(f->Roll(), 0);
        // Tilted: a closed flap leaning past -0x3000 takes no request.
        f->rotation[2] = u16(-0x3100);
        spawner->openRequest = 0;
        ride(f, player());
        EXPECT_EQ(spawner->openRequest, 0);
    });
}

TEST_F(Trapdoors, APlayerArrivingThroughTheEntranceKeepsTheFlapsOpen) {
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 3000 * kWhole};
        Build();
        castle_world::player_state(player(), 51);
        castle_world::frames(2);
        castle_world::player_state(player(), ST_WAIT);
        castle_world::frames(30);
        for (daObjC1_Trap_c* f : flaps) {
            EXPECT_EQ(f->stateId, kTrapHeldOpen);
            EXPECT_EQ(f->Roll(), kTrapHeldOpenRoll);
        }
    });
}

TEST_F(Trapdoors, FlapsWithoutTheirSpawnerGo) {
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 3000 * kWhole};
        Build();
        spawner->MarkForDestruction();
        castle_world::frames(4);
        EXPECT_TRUE(castle_world::all(kProfileTrapdoor).empty());
    });
}

// ---- The state records ----

// The image's five records with synthetic cartridge words: the test program's
// build table.
constexpr u32 kRomWords[kTrapStates] = {0x0211F100, 0x0211F120, 0x0211F140, 0x0211F160, 0x0211F180};
StateMemberFn g_image_records[kTrapStates] = {{kRomWords[0], 0}, {kRomWords[1], 0}, {kRomWords[2], 0},
                                              {kRomWords[3], 0}, {kRomWords[4], 0}};
u8* image_records() { return reinterpret_cast<u8*>(g_image_records); }
const StateMountBuildRow g_record_rows[kTrapStates] = {{image_records(), 0, kRomWords[0], nullptr, nullptr},
                                                       {image_records(), 8, kRomWords[1], nullptr, nullptr},
                                                       {image_records(), 16, kRomWords[2], nullptr, nullptr},
                                                       {image_records(), 24, kRomWords[3], nullptr, nullptr},
                                                       {image_records(), 32, kRomWords[4], nullptr, nullptr}};

TEST_F(Trapdoors, TheImagesRecordsAreSeatedAndRun) {
    for (u32 i = 0; i < kTrapStates; ++i) {
        EXPECT_NE(g_image_records[i].function, kRomWords[i]) << "record " << i << " takes the host routine";
        EXPECT_EQ(g_image_records[i].adjustment, 0) << i;
        EXPECT_EQ(g_image_records[i].function, daObjC1_Trap_c_row::states::table.rows[i].function)
            << "record " << i << " holds the routine the flaps run";
    }
    // The held-open record, run from the image, holds the flap open.
    castle_world::on_low_stack([&] {
        player()->position = {0, 0, 3000 * kWhole};
        Build();
        flaps[0]->stateId = kTrapHeldOpen;
        castle_world::frames(1);
        EXPECT_EQ(flaps[0]->Roll(), kTrapHeldOpenRoll);
    });
}

// In a fresh process (the seat runs once): a record that differs from the
// cartridge's, in its word or its adjustment, stops the seat with its line.
TEST(TrapdoorRecordSeat, AWrongRecordStopsWithItsName) {
    struct Case {
        u32 record;
        u32 word;
        s32 adjustment;
        const char* line;
    };
    const Case cases[] = {
        {0, 0x0211F104, 0,
         "FATAL: ov010 TRAP PMF source state 0 \\(0x02112a78\\): the mount holds 0211f104/0, the ROM's own record "
         "says 0211f100/0 -- WRONG BYTES"},
        {3, kRomWords[3], 4,
         "FATAL: ov010 TRAP PMF source state 3 \\(0x02112a98\\): the mount holds 0211f160/4, the ROM's own record "
         "says 0211f160/0 -- WRONG BYTES"},
        {4, 0, 0,
         "FATAL: ov010 TRAP PMF source state 4 \\(0x02112a90\\): the mount holds 00000000/0, the ROM's own record "
         "says 0211f180/0 -- WRONG BYTES"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                g_image_records[c.record].function = c.word;
                g_image_records[c.record].adjustment = c.adjustment;
                unit_state_seat<daObjC1_Trap_c_row::states>();
            },
            c.line)
            << "record " << c.record;
    }
}

// In a fresh process: the actor overlays' mount runs the record seat as
// overlay 10's own set-up; the set-up of another overlay leaves the records
// as the cartridge gave them.
TEST(TrapdoorRecordSeat, OverlayTensSetUpSeatsTheRecords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int other : {9, 15, 85, 91}) actor_overlay_setup(other);
            int wrong = 0;
            for (u32 i = 0; i < kTrapStates; ++i) wrong += g_image_records[i].function != kRomWords[i];
            actor_overlay_setup(10);
            for (u32 i = 0; i < kTrapStates; ++i)
                wrong += g_image_records[i].function != daObjC1_Trap_c_row::states::table.rows[i].function;
            std::exit(wrong);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

StateMountBuildKind castle_world::trapdoor_record_kind() { return {"Trapdoor", g_record_rows, kTrapStates}; }
