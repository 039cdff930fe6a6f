// The two classes through the core as the program links it: the program's own
// registry rows are installed, the registration pass runs their seat
// builders, and each object is created by its profile id through the spawn
// path, runs and draws in the frames of the process lists, and leaves through
// the cleanup pass, which gives every model file and every heap block back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "src/actors/courses/cloud.h"
#include "src/actors/courses/orange_ball_billboard.h"
#include "src/framework/heap.h"
#include "tests/src/actors/courses/courses_world.h"

namespace {

using courses_world::kWhole;

using CoursesLife = courses_world::World;

int triangles_with_id(const std::vector<FrameTriangle>& tris, int id) {
    int n = 0;
    for (const FrameTriangle& t : tris) n += t.poly_id == id;
    return n;
}

TEST_F(CoursesLife, FromTheProgramsRowsThroughTheFramesToTheCleanup) {
    courses_world::on_low_stack([&] {
        EXPECT_STREQ(actor_class_name_of_id(kProfileCloud), "CLOUD");
        EXPECT_STREQ(actor_class_name_of_id(kProfileOrangeBallBillboard), "ORANGE_BALL_BILLBOARD");
        Heap* heap = Memory::gameHeapPtr();
        const u32 before = heap_total_free(heap);

        dActor_c* far_cloud = courses_world::spawn(kProfileCloud, 0, {0, 0, 40 * kWhole});
        dActor_c* near_cloud = courses_world::spawn(kProfileCloud, 0, {0, 0, 10 * kWhole});
        const u16 rotation[3] = {0, 0x4000, 0};
        dActor_c* billboard = courses_world::spawn(kProfileOrangeBallBillboard, 0, {kWhole, 0, 0}, rotation);
        ASSERT_TRUE(far_cloud && near_cloud && billboard);
        EXPECT_EQ(far_cloud->profileId, kProfileCloud);
        EXPECT_EQ(billboard->profileId, kProfileOrangeBallBillboard);
        EXPECT_EQ(courses_world::all(kProfileCloud).size(), 2u);
        EXPECT_EQ(UnitModule<daObjKumo_c_row>::file(0)->ref_count, 2);
        EXPECT_EQ(UnitModule<daObjKb1Billboard_c_row>::file(0)->ref_count, 1);

        courses_world::frames(3);
        const std::vector<FrameTriangle> tris = courses_world::drawn_frame();
        EXPECT_EQ(tris.size(), 12u) << "each object's model: two squares of two triangles";
        EXPECT_EQ(triangles_with_id(tris, 3), 4) << "the nearer cloud";
        EXPECT_EQ(triangles_with_id(tris, 4), 4) << "the farther cloud";

        for (dActor_c* a : {far_cloud, near_cloud, billboard}) a->MarkForDestruction();
        courses_world::frames(2);
        EXPECT_TRUE(courses_world::all(kProfileCloud).empty());
        EXPECT_TRUE(courses_world::all(kProfileOrangeBallBillboard).empty());
        for (SharedFilePtr* file : {UnitModule<daObjKumo_c_row>::file(0), UnitModule<daObjKb1Billboard_c_row>::file(0)}) {
            EXPECT_EQ(file->ref_count, 0);
            EXPECT_EQ(file->data.get(), nullptr);
        }
        EXPECT_EQ(heap_total_free(heap), before) << "every block went back";
    });
}

}  // namespace
