// The cloud through the registry's row and the frame: its polygon id by its
// rank among the clouds, nearest first from 3, ties sharing an id, measured
// from its own view-space point; its model drawn with that id; its seat's 31
// slots, which its objects hold (the generic traps, the census on the
// cleanup's dispatch and the census line under VORNAX_DTORCALL_CENSUS).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/seat.h"
#include "platform/env.h"
#include "src/actors/courses/cloud.h"
#include "tests/src/actors/courses/courses_world.h"
#include "tests/support/fresh_process.h"

namespace {

using courses_world::kWhole;
using namespace slot;

using Cloud = courses_world::World;

daObjKumo_c* spawn_cloud(Vec3 at, u32 param = 0) {
    return static_cast<daObjKumo_c*>(courses_world::spawn(kProfileCloud, param, at));
}

// The polygon id every material of the cloud's model carries (bits 24-29 of
// its polygon attribute word); -1 when two materials differ or it has no model.
int polygon_id(const daObjKumo_c* c) {
    if (!c->model.data.file || !c->model.data.materials) return -1;
    const int first = int((c->model.data.materials[0].polygon_attr >> 24) & 63);
    const int second = int((c->model.data.materials[1].polygon_attr >> 24) & 63);
    return first == second ? first : -1;
}

TEST_F(Cloud, ASingleCloudAlwaysTakesPolygonId3) {
    courses_world::on_low_stack([&] {
        daObjKumo_c* c = spawn_cloud({500 * kWhole, -70 * kWhole, 9 * kWhole});
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(polygon_id(c), 3);
            c->position = {c->position.x - 300 * kWhole, c->position.y, c->position.z};
            courses_world::frames(1);
        }
        // Drawn with it.
        const std::vector<FrameTriangle> tris = courses_world::drawn_frame();
        ASSERT_EQ(tris.size(), 4u);
        for (const FrameTriangle& t : tris) EXPECT_EQ(t.poly_id, 3);
    });
}

TEST_F(Cloud, IdsRunFrom3UpwardInOrderOfDistanceAndTiesShareOne) {
    courses_world::on_low_stack([&] {
        // Their view-space points stay at the origin (no clip radius): the
        // distances from it are 200, 50, 300, 100 and 300.
        struct Case {
            Vec3 at;
            int id;
        };
        const Case cases[] = {{{200 * kWhole, 0, 0}, 5},
                              {{0, 50 * kWhole, 0}, 3},
                              {{0, 0, -300 * kWhole}, 6},
                              {{-60 * kWhole, 0, 80 * kWhole}, 4},
                              {{0, 300 * kWhole, 0}, 6}};
        std::vector<daObjKumo_c*> clouds;
        for (const Case& c : cases) {
            clouds.push_back(spawn_cloud(c.at));
            ASSERT_NE(clouds.back(), nullptr);
        }
        courses_world::frames(1);
        for (std::size_t i = 0; i < clouds.size(); ++i) EXPECT_EQ(polygon_id(clouds[i]), cases[i].id) << "cloud " << i;
        // The nearest one leaves: every farther one moves up one id.
        clouds[1]->MarkForDestruction();
        courses_world::frames(2);
        const int after[] = {4, -2, 5, 3, 5};
        for (std::size_t i = 0; i < clouds.size(); ++i)
            if (i != 1) EXPECT_EQ(polygon_id(clouds[i]), after[i]) << "cloud " << i;
    });
}

TEST_F(Cloud, TheDistancesAreMeasuredFromEachCloudsOwnViewSpacePoint) {
    courses_world::on_low_stack([&] {
        daObjKumo_c* near_origin = spawn_cloud({0, 0, 0});
        daObjKumo_c* far_out = spawn_cloud({900 * kWhole, 0, 0});
        ASSERT_TRUE(near_origin && far_out);
        courses_world::frames(1);
        EXPECT_EQ(polygon_id(near_origin), 3);
        EXPECT_EQ(polygon_id(far_out), 4);
        // The first cloud's point near the second: measured from there, the
        // second is nearer than the first itself. The second's point stays.
        // (The actor base works the point out only for an actor with a clip
        // range, which a cloud has not; the test puts it there.)
        near_origin->cameraPosition = {1000 * kWhole, 0, 0};
        courses_world::frames(1);
        EXPECT_EQ(polygon_id(near_origin), 4);
        EXPECT_EQ(polygon_id(far_out), 4);
    });
}

TEST_F(Cloud, TheCloudsShareTheModelFileAndGiveItBack) {
    courses_world::on_low_stack([&] {
        SharedFilePtr* file = UnitModule<daObjKumo_c_row>::file(0);
        ASSERT_NE(file, nullptr) << "built by the seat builder's first run";
        EXPECT_EQ(file->file_id, courses_world::model_file_id()) << "1141 is a handle of the file table";
        daObjKumo_c* a = spawn_cloud({0, 0, 0});
        daObjKumo_c* b = spawn_cloud({kWhole, 0, 0});
        ASSERT_TRUE(a && b);
        EXPECT_EQ(file->ref_count, 2);
        a->MarkForDestruction();
        b->MarkForDestruction();
        courses_world::frames(2);
        EXPECT_EQ(file->ref_count, 0);
        EXPECT_EQ(file->data.get(), nullptr);
        // A cloud whose model does not load is refused and holds nothing.
        const u16 id = file->file_id;
        file->file_id = courses_world::broken_model_file_id();
        testing::internal::CaptureStderr();
        EXPECT_EQ(spawn_cloud({0, 0, 0}), nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(file->ref_count, 0);
        file->file_id = id;
    });
}

// ---- The seat ----

TEST_F(Cloud, TheSeatWritesAll31SlotsAndTheObjectsHoldIt) {
    courses_world::on_low_stack([&] {
        const ActorSeat& seat = courses_world::cloud_table();
        for (int k = 0; k < 31; ++k) EXPECT_TRUE(seat_word_is_host_entry(seat.word[k])) << "slot " << k;
        ActorSeat base{};
        default_base_template(base);
        for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 12, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
            EXPECT_EQ(seat.word[k], base.word[k]) << "slot " << k;
        for (int k : {0, 3, 6, 9, 13, 14, 16, 17}) EXPECT_NE(seat.word[k], base.word[k]) << "slot " << k;
        daObjKumo_c* c = spawn_cloud({0, 0, 0});
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->seat, seat.address()) << "the object dispatches through the seat";
        EXPECT_EQ(slot_call<OnAimedAtWithEgg>(static_cast<dActor_c*>(c)), 0x14000);
        // The cleanup's dispatch of slot 16 is counted.
        const u32 before = dtor_census_dispatches();
        c->MarkForDestruction();
        courses_world::frames(2);
        EXPECT_EQ(dtor_census_dispatches(), before + 1);
        EXPECT_TRUE(courses_world::all(kProfileCloud).empty());
    });
}

TEST_F(Cloud, TheSeatsTrapsAreTheGenericOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    courses_world::on_low_stack([&] {
        daObjKumo_c* c = spawn_cloud({0, 0, 0});
        ASSERT_NE(c, nullptr);
        EXPECT_DEATH(slot_call<Virtual34>(static_cast<dActor_c*>(c), 64u, static_cast<Heap*>(nullptr)),
                     "UNHOSTED: vtable slot 13 is not hosted \\(actor id 314 CLOUD, phase [0-9]+, spawn step [0-9]+\\)\n.*"
                     "unhosted vtable slot 13 on id 314 CLOUD");
        EXPECT_DEATH(slot_call<Virtual38>(static_cast<dActor_c*>(c), 64u, static_cast<Heap*>(nullptr)),
                     "UNHOSTED: vtable slot 14 is not hosted \\(actor id 314 CLOUD, phase [0-9]+, spawn step [0-9]+\\)\n.*"
                     "unhosted vtable slot 14 on id 314 CLOUD");
    });
}

TEST_F(Cloud, UnderTheCensusSwitchTheCleanupPrintsTheCensusLine) {
    struct Case {
        const char* value;
        bool prints;
    };
    for (const Case& k : {Case{"1", true}, Case{"0", false}, Case{"", false}}) {
        SCOPED_TRACE(k.value);
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            env_set("VORNAX_DTORCALL_CENSUS", k.value);
            courses_world::on_low_stack([&] {
                daObjKumo_c* cloud = spawn_cloud({0, 0, 0});
                c.expect(cloud != nullptr, "spawned");
                if (!cloud) return;
                const u32 counted = dtor_census_dispatches();
                StdoutCapture out;
                cloud->MarkForDestruction();
                courses_world::frames(2);
                char line[128];
                std::snprintf(line, sizeof line, "[dtorcall] slot-16 dispatch #%lu  actor %p  table %p\n",
                              static_cast<unsigned long>(counted + 1), static_cast<void*>(cloud),
                              reinterpret_cast<const void*>(&courses_world::cloud_table()));
                c.eq(dtor_census_dispatches(), counted + 1, "counted either way");
                c.eq(out.text(), k.prints ? std::string(line) : std::string(), "standard output");
            });
        });
    }
}

}  // namespace
