// The orange-ball billboard through the registry's row and the frame: turned
// by its yaw alone and drawn every frame, its spawn parameter ignored, its
// model file shared and given back, a damaged model refused; its seat's 31
// slots (the base bodies, the module's traps, the probed draw, the census and
// the deleting destructor), while its objects hold the class's own table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/seat.h"
#include "platform/env.h"
#include "src/actors/courses/orange_ball_billboard.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "tests/support/registered_class.h"
#include "tests/src/actors/courses/courses_world.h"
#include "tests/support/fresh_process.h"

namespace {

using courses_world::kWhole;
using namespace slot;

using Billboard = courses_world::World;

// Rotation is passed as x, y, z with z held at 0. The cast does not check the result, and a
// refused spawn stays null through it, so callers assert on the pointer before using it.
daObjKb1Billboard_c* spawn_billboard(u32 param, u16 x_angle, u16 yaw, Vec3 at = {0, 0, 0}) {
    const u16 rotation[3] = {x_angle, yaw, 0};
    return static_cast<daObjKb1Billboard_c*>(
        courses_world::spawn(kProfileOrangeBallBillboard, param, at, rotation));
}

// The eye-space corners of the triangles drawn with the first material (the
// model's square from x -2.0 to -0.5, y -0.75 to 0.75, z 0).
struct Corner {
    // Eye coordinates copied from a vertex's ex, ey and ez, so the camera's distance is already in
    // z.
    float x, y, z;
};
// Picks triangles whose texture parameter equals that of the first one drawn, then adds three
// corners for each. A square of two triangles therefore gives 6 entries, with the shared corners
// repeated. An empty frame gives an empty list, which the size assertions in the tests catch
// before any corner is read.
std::vector<Corner> first_square(const std::vector<FrameTriangle>& tris) {
    std::vector<Corner> out;
    if (tris.empty()) return out;
    for (const FrameTriangle& t : tris)
        if (t.teximage_param == tris[0].teximage_param)
            for (const FrameVertex& v : t.v) out.push_back({v.ex, v.ey, v.ez});
    return out;
}

const u32* seat_words() { return courses_world::billboard_table().word; }

// A full turn is 0x10000, so the yaw of 0x4000 is a quarter turn and the x angle of 0x2000 would
// be an eighth of a turn if it were applied.
TEST_F(Billboard, TurnedAQuarterAboutYByItsYawAndNotTiltedByItsXAngle) {
    courses_world::on_low_stack([&] {
        daObjKb1Billboard_c* b = spawn_billboard(0, 0x2000, 0x4000);
        ASSERT_NE(b, nullptr);
        const std::vector<Corner> corners = first_square(courses_world::drawn_frame());
        // A failed ASSERT returns from the lambda only, which is enough to keep the loops below
        // from running on a wrong corner count.
        ASSERT_EQ(corners.size(), 6u) << "two triangles of the first square";
        // The square that lay along x lies along z: model (x, y, 0) is seen at
        // (0, y, -x), 8.0 in front of the camera; an x angle would have moved
        // its corners off y = +-0.75.
        for (const Corner& c : corners) {
            EXPECT_NEAR(c.x, 0.0f, 0.01f);
            EXPECT_NEAR(std::fabs(c.y), 0.75f, 0.01f);
            // Eye z is -x - 8.0, so adding 8.0 leaves -x. The edge at x -2.0 is seen at z -6.0 and
            // gives 2.0; the edge at x -0.5 is seen at z -7.5 and gives 0.5.
            const float depth = c.z + 8.0f;  // -x of the model's corner
            EXPECT_TRUE(std::fabs(depth - 2.0f) < 0.01f || std::fabs(depth - 0.5f) < 0.01f) << depth;
        }
        // Later frames draw it the same, wherever it has been moved or turned
        // since: the matrix is set once, at spawn.
        b->position.x += 3 * courses_world::kWhole;
        // The sum is cut back to 16 bits so that the angle wraps; here 0x4000 becomes 0x6000, an
        // eighth of a turn further.
        b->rotation[1] = u16(b->rotation[1] + 0x2000);
        const std::vector<Corner> again = first_square(courses_world::drawn_frame());
        ASSERT_EQ(again.size(), corners.size());
        // Compared exactly rather than within a tolerance: an unchanged matrix must give the same
        // floats, and even a slight recomputation should show.
        for (std::size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].x, corners[i].x);
            EXPECT_EQ(again[i].y, corners[i].y);
            EXPECT_EQ(again[i].z, corners[i].z);
        }
    });
}

TEST_F(Billboard, SitsAtItsSpawnPointAnEighthInModelUnits) {
    courses_world::on_low_stack([&] {
        // Divided by 8, the position (16, 8, -24) becomes (2, 1, -3) in model units, the offsets
        // used in the checks below.
        daObjKb1Billboard_c* b = spawn_billboard(0, 0, 0, {16 * kWhole, 8 * kWhole, -24 * kWhole});
        ASSERT_NE(b, nullptr);
        const std::vector<Corner> corners = first_square(courses_world::drawn_frame());
        ASSERT_EQ(corners.size(), 6u);
        for (const Corner& c : corners) {
            // With no turn, the square's edges at x -2.0 and -0.5 move by 2.0 to 0.0 and 1.5.
            EXPECT_TRUE(std::fabs(c.x - (2.0f - 2.0f)) < 0.01f || std::fabs(c.x - (2.0f - 0.5f)) < 0.01f) << c.x;
            EXPECT_NEAR(std::fabs(c.y - 1.0f), 0.75f, 0.01f);
            // The model's own z is 0, so what remains is the position's -3.0 and the camera's 8.0,
            // giving -11.0.
            EXPECT_NEAR(c.z, -3.0f - 8.0f, 0.01f);
        }
    });
}

TEST_F(Billboard, TheSpawnParameterChangesNothing) {
    courses_world::on_low_stack([&] {
        // Holds copies, because the billboard they come from is destroyed before the results are
        // compared.
        struct Drawn {
            std::vector<Corner> corners;
            u32 polygon_attr;
        };
        std::vector<Drawn> drawn;
        // No bits, all bits and a mixed pattern, so a field read from any part of the parameter
        // would have a chance to show.
        for (u32 param : {0u, 0xFFFFFFFFu, 0x12345678u}) {
            daObjKb1Billboard_c* b = spawn_billboard(param, 0, 0x3000, {kWhole, 0, -kWhole});
            ASSERT_NE(b, nullptr) << std::hex << param;
            ASSERT_TRUE(b->model.data.file) << "its model is set up";
            // Items in a braced list are evaluated from left to right, so the frame is drawn
            // before the material's polygon attribute is read.
            drawn.push_back({first_square(courses_world::drawn_frame()), b->model.data.materials[0].polygon_attr});
            // The billboard must be gone before the next one is spawned. Two of them in a frame
            // would share the texture parameter, and first_square would collect the corners of
            // both.
            b->MarkForDestruction();
            courses_world::frames(2);
        }
        ASSERT_EQ(drawn[0].corners.size(), 6u);
        // The first run is the reference for the others, so its own corner count is asserted
        // separately above.
        for (std::size_t k = 1; k < drawn.size(); ++k) {
            EXPECT_EQ(drawn[k].polygon_attr, drawn[0].polygon_attr) << k;
            ASSERT_EQ(drawn[k].corners.size(), drawn[0].corners.size()) << k;
            for (std::size_t i = 0; i < drawn[0].corners.size(); ++i) {
                EXPECT_EQ(drawn[k].corners[i].x, drawn[0].corners[i].x) << k;
                EXPECT_EQ(drawn[k].corners[i].y, drawn[0].corners[i].y) << k;
                EXPECT_EQ(drawn[k].corners[i].z, drawn[0].corners[i].z) << k;
            }
        }
    });
}

TEST_F(Billboard, BillboardsShareTheModelFileAndTheLastOneGivesItBack) {
    courses_world::on_low_stack([&] {
        // This one reference serves all billboards, so its count and data pointer can be followed
        // through the whole test, even after the billboards are gone.
        SharedFilePtr* file = UnitModule<daObjKb1Billboard_c_row>::file(0);
        ASSERT_NE(file, nullptr) << "built by the seat builder's first run";
        EXPECT_EQ(file->file_id, courses_world::model_file_id()) << "1570 is a handle of the file table";
        daObjKb1Billboard_c* a = spawn_billboard(0, 0, 0);
        daObjKb1Billboard_c* b = spawn_billboard(0, 0, 0x8000);
        ASSERT_TRUE(a && b);
        // Two users of one file: the count goes 2, 1, 0 as they are destroyed, and the data stays
        // loaded until it reaches 0.
        EXPECT_EQ(file->ref_count, 2);
        a->MarkForDestruction();
        courses_world::frames(2);
        EXPECT_EQ(file->ref_count, 1);
        EXPECT_NE(file->data.get(), nullptr);
        b->MarkForDestruction();
        courses_world::frames(2);
        EXPECT_EQ(file->ref_count, 0);
        EXPECT_EQ(file->data.get(), nullptr);
    });
}

// A billboard whose model does not load is refused, and gives back nothing
// it did not take: a damaged file, and a file whose count of users is full
// (the others keep every reference they hold).
TEST_F(Billboard, ABillboardWithoutItsModelIsRefusedAndReleasesNothing) {
    courses_world::on_low_stack([&] {
        SharedFilePtr* file = UnitModule<daObjKb1Billboard_c_row>::file(0);
        ASSERT_NE(file, nullptr);
        const u16 id = file->file_id;
        // Pointing the shared reference at the damaged file makes the next spawn load that one.
        // The saved number has to be put back before the good spawn below, or that would be
        // refused too.
        file->file_id = courses_world::broken_model_file_id();
        testing::internal::CaptureStderr();
        EXPECT_EQ(courses_world::spawn(kProfileOrangeBallBillboard, 0), nullptr) << "a damaged model";
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("[model]"), std::string::npos) << said;
        // The count must be back at exactly 0: a user left behind or a release too many would both
        // show here.
        EXPECT_EQ(file->ref_count, 0);
        EXPECT_EQ(file->data.get(), nullptr);
        file->file_id = id;

        daObjKb1Billboard_c* standing = spawn_billboard(0, 0, 0);
        ASSERT_NE(standing, nullptr);
        ASSERT_EQ(file->ref_count, 1);
        // The count is set by hand while there is really one user. It is put back to 1 below so
        // that the standing billboard's release matches the count again.
        file->ref_count = 255;  // as many users as a reference counts
        EXPECT_EQ(courses_world::spawn(kProfileOrangeBallBillboard, 0), nullptr) << "no user more";
        EXPECT_EQ(file->ref_count, 255) << "the refused one gave back nothing";
        file->ref_count = 1;
        // The refused spawns have left no actor in the list; only the standing billboard is there.
        EXPECT_EQ(courses_world::all(kProfileOrangeBallBillboard).size(), 1u);
    });
}

// ---- The seat ----

s32 call_slot(dActor_c* a, int k) {
    // slot_call takes the slot as a template argument, so a number known only at run time needs a
    // case of its own. Slots that take a second argument are given null.
    switch (k) {
        case 6: return slot_call<Behavior>(a);
        case 12: return slot_call<OnPendingDestroy>(a);
        case 15: return slot_call<OnHeapCreated>(a);
        case 18: return slot_call<OnDinnetTryEat>(a, nullptr);
        case 20: return slot_call<Virtual50>(a);
        case 21: return slot_call<OnGroundPounded>(a, nullptr);
        case 22: return slot_call<OnAttacked1>(a, nullptr);
        case 23: return slot_call<OnAttacked2>(a, nullptr);
        case 24: return slot_call<OnKicked>(a, nullptr);
        case 25: return slot_call<OnPushed>(a, nullptr);
        case 26: return slot_call<OnHitByCannonBlastedChar>(a, nullptr);
        case 27: return slot_call<OnHitByMegaChar>(a, nullptr);
        case 28: return slot_call<OnHitFromUnderneath>(a, nullptr);
        case 29: return slot_call<OnAimedAtWithEgg>(a);
    }
    // Records a failure without stopping the test; the -99 returned after it matches none of the
    // wanted answers.
    ADD_FAILURE() << "no call for slot " << k;
    return -99;
}

TEST_F(Billboard, TheSeatWritesAll31SlotsWithTheBaseBodiesTheModulesTrapsAndItsOwn) {
    courses_world::on_low_stack([&] {
        const u32* words = seat_words();
        for (int k = 0; k < 31; ++k) EXPECT_TRUE(seat_word_is_host_entry(words[k])) << "slot " << k;
        // The base bodies of every slot the class leaves to its base.
        ActorSeat base{};
        // A separate table filled with the base bodies alone, to compare word by word with the
        // billboard's seat.
        default_base_template(base);
        for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 12, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
            EXPECT_EQ(words[k], base.word[k]) << "slot " << k;
        // Its own: 13 and 14 the module's traps (one for each slot), 0, 3, 9,
        // 16 and 17 apart from the base's.
        EXPECT_NE(words[13], base.word[13]);
        // The two trap slots must differ from the base and from each other, since each trap
        // reports its own slot number.
        EXPECT_NE(words[14], base.word[14]);
        EXPECT_NE(words[13], words[14]);
        EXPECT_NE(words[16], words[17]);
        // A billboard dispatched through the seat: the answers of the slots.
        daObjKb1Billboard_c* b = spawn_billboard(0, 0, 0);
        ASSERT_NE(b, nullptr);
        // The object's own table word is kept so that it can be put back at the end, and later
        // destruction runs through the class's table instead of the seat.
        const u32 own = b->seat;
        seat_bind(b, courses_world::billboard_table());
        const struct {
            int slot;
            s32 want;
        } answers[] = {{6, 1},  {12, 0}, {15, 1}, {18, 0}, {20, 1}, {21, 0}, {22, 0},      {23, 0},
                       {24, 0}, {25, 0}, {26, 0}, {27, 0}, {28, 0}, {29, 0x14000}};
        for (const auto& a : answers) EXPECT_EQ(call_slot(b, a.slot), a.want) << "slot " << a.slot;
        Vec3 at{};
        // The vector is filled through the pointer passed in, and the same pointer is returned.
        // Its height is the actor's y plus 0x14000, the value slot 29 answers.
        EXPECT_EQ(slot_call<OnAimedAtWithEggReturnVec>(static_cast<dActor_c*>(b), &at), &at);
        EXPECT_EQ(at.y, b->position.y + 0x14000);
        b->seat = own;
    });
}

TEST_F(Billboard, TheObjectsHoldTheClassesOwnTableNotTheSeat) {
    courses_world::on_low_stack([&] {
        daObjKb1Billboard_c* a = spawn_billboard(0, 0, 0);
        daObjKb1Billboard_c* b = spawn_billboard(1, 0, 0);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->seat, b->seat);
        EXPECT_NE(a->seat, courses_world::billboard_table().address());
        // Its destruction is not counted by the census.
        const u32 before = dtor_census_dispatches();
        a->MarkForDestruction();
        courses_world::frames(2);
        EXPECT_EQ(dtor_census_dispatches(), before);
        // One billboard left shows that the first was really destroyed, so the unchanged census
        // does not come from a destruction that never ran.
        EXPECT_EQ(courses_world::all(kProfileOrangeBallBillboard).size(), 1u);
    });
}

TEST_F(Billboard, TheSeatsTrapsNameTheModule) {
    // In this style the death test's child process runs the test again from its start, so the
    // child spawns and binds a billboard of its own before it reaches the trap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    courses_world::on_low_stack([&] {
        daObjKb1Billboard_c* b = spawn_billboard(0, 0, 0);
        ASSERT_NE(b, nullptr);
        seat_bind(b, courses_world::billboard_table());
        // The trap ends only the child process, so this process can go on to try slot 14 with the
        // same billboard. The pattern is a regular expression, hence the escaped parentheses.
        EXPECT_DEATH(slot_call<Virtual34>(static_cast<dActor_c*>(b), 64u, static_cast<Heap*>(nullptr)),
                     "UNHOSTED: ov044 vtable slot 13 is not hosted \\(actor id 301 ORANGE_BALL_BILLBOARD\\)\n.*"
                     "unhosted ov044 vtable slot 13 on id 301 ORANGE_BALL_BILLBOARD");
        EXPECT_DEATH(slot_call<Virtual38>(static_cast<dActor_c*>(b), 64u, static_cast<Heap*>(nullptr)),
                     "UNHOSTED: ov044 vtable slot 14 is not hosted \\(actor id 301 ORANGE_BALL_BILLBOARD\\)\n.*"
                     "unhosted ov044 vtable slot 14 on id 301 ORANGE_BALL_BILLBOARD");
    });
}

TEST_F(Billboard, TheSeatsDeletingDestructorGivesTheBlockBackAndTheOwnTablesAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    courses_world::on_low_stack([&] {
        Heap* heap = Memory::gameHeapPtr();
        // Free space before the object exists, the figure that the deletion must restore exactly.
        const u32 before = heap_total_free(heap);
        // Made by the factory the registration wrote into the record, as the
        // process creation makes it, but never stepped.
        SetCreateGlobals(kProfileOrangeBallBillboard, &scene->treeNode, 0, 2);
        // Calling the factory directly leaves the object constructed but unstepped, so the heap
        // difference covers its creation and nothing done by later frames.
        auto* b = static_cast<daObjKb1Billboard_c*>(unit_factory<daObjKb1Billboard_c_row>()());
        ASSERT_NE(b, nullptr);
        EXPECT_LT(heap_total_free(heap), before);
        // The object's own table is tried first. The abort happens in the child process, so the
        // object here is still whole for the deletion through the seat.
        EXPECT_DEATH(slot_call<DeletingDestructor>(static_cast<dActor_c*>(b)),
                     "ACTORPORT TRAP: a COMPILER vtable destructor slot was dispatched on ");
        seat_bind(b, courses_world::billboard_table());
        // The object is freed here and b must not be used afterwards; the checks below look only
        // at the heap and the actor list.
        slot_call<DeletingDestructor>(static_cast<dActor_c*>(b));
        EXPECT_EQ(heap_total_free(heap), before);
        EXPECT_TRUE(courses_world::all(kProfileOrangeBallBillboard).empty()) << "it left the actor list";
    });
}

TEST_F(Billboard, ItsDrawIsProbedAndThroughTheSeatItsCleanupIsCounted) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        // Both switches are set before anything is spawned, and the fresh process keeps them from
        // reaching other tests.
        env_set("VORNAX_ACTOR_PROBE", "1");
        env_set("VORNAX_DTORCALL_CENSUS", "1");
        courses_world::on_low_stack([&] {
            // Capturing starts before the spawn so that lines printed at any point of the
            // billboard's life are included.
            StdoutCapture out;
            daObjKb1Billboard_c* b = spawn_billboard(0, 0, 0);
            c.expect(b != nullptr, "spawned");
            // The expectation above does not leave the lambda, so a null billboard has to be
            // turned away here before its model is used.
            if (!b) return;
            const std::vector<FrameTriangle> tris = courses_world::drawn_frame();
            c.eq(tris.size(), std::size_t{4}, "the model's two squares");
            char probe[96];
            // The expected text is built with the object's real model address and stops after
            // "file ", leaving the rest of the line unchecked.
            std::snprintf(probe, sizeof probe, "[actor] ORANGE_BALL_BILLBOARD model %p file ",
                          static_cast<void*>(&b->model));
            c.contains(out.text(), probe, "the probe names the class and its model");
            // Kept as a reference, not a copy, because the census line below prints this table's
            // address.
            const ActorSeat& seat = courses_world::billboard_table();
            seat_bind(b, seat);
            const u32 counted = dtor_census_dispatches();
            b->MarkForDestruction();
            courses_world::frames(2);
            c.eq(dtor_census_dispatches(), counted + 1, "the census counted the cleanup's dispatch");
            char line[128];
            // The dispatch number is the count before the cleanup plus one. The billboard is gone
            // by now, so only its pointer value is printed and nothing is read through it.
            std::snprintf(line, sizeof line, "[dtorcall] slot-16 dispatch #%lu  actor %p  table %p\n",
                          static_cast<unsigned long>(counted + 1), static_cast<void*>(b),
                          reinterpret_cast<const void*>(&seat));
            c.contains(out.text(), line, "the census line");
        });
    });
}

}  // namespace
