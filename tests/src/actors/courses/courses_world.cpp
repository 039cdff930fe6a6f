/*
 * Builds and takes down the world that the cloud and billboard tests run in. SetUp binds the two
 * class tables and resets the heap before it installs the registry rows, and makes the scene last,
 * because the scene's id 1 is one of those rows. spawn and drawn_frame step the process lists
 * through frames; TearDown marks every actor, steps two frames and expects both model files back
 * at no references. The cartridge, rows, records and class tables are statics that one test hands
 * on to the next.
 */
#include "tests/src/actors/courses/courses_world.h"

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "render/gx/gx_engine.h"
#include "src/actors/courses/cloud.h"
#include "src/actors/courses/orange_ball_billboard.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/g3d/g3.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/models/bmd.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/synthetic_model.h"

namespace courses_world {

namespace {

// The region and the reset in SetUp both take this number, 2 MiB, so the heap and its storage
// agree in size.
constexpr u32 kHeapBytes = 1 << 21;

SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};
SpawnInfo g_info[2];

// The scene, then the program's own rows of the two classes, each with a
// record that says its id.
const ActorClassRow* rows() {
    // Four places: the scene, the two classes and the empty-named row that ends the table. Each
    // call fills the same static table again.
    static ActorClassRow table[4];
    table[0] = {1, "COURSES_SCENE", &g_scene_info, &actor_world::make_scene, nullptr};
    int n = 1;
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r) {
        if (r->id != kProfileCloud && r->id != kProfileOrangeBallBillboard) continue;
        // n counts the scene too, so the first match, at n = 1, takes record 0 and the second
        // takes record 1.
        SpawnInfo* info = &g_info[n - 1];
        *info = {};
        info->behaviorPriority = r->id;
        table[n] = *r;
        table[n].spawn_info = info;
        ++n;
    }
    EXPECT_EQ(n, 3) << "the program's table holds both classes";
    table[n] = {0, "", nullptr, nullptr, nullptr};
    return table;
}

FixtureCart& cart() {
    static FixtureCart* c = mount_world_cart(
        {{"BUILDTIME", Bytes(40, 'x')}, {"obj/course.bmd", synthetic_model::bmd()}, {"obj/broken.bmd", Bytes(64, 0x5A)}},
        HandleTable::FromCart, [](FixtureCart& made) {
            // Both modules' numbers are handles: they name the model.
            made.handles.assign(kOrangeBallBillboardModelFile + 1, 0);
            // The handle table ends at the billboard's number, so the cloud's number may not be
            // the larger of the two.
            made.handles[kCloudModelFile] = u16(made.id_of("obj/course.bmd"));
            made.handles[kOrangeBallBillboardModelFile] = u16(made.id_of("obj/course.bmd"));
        });
    return *c;
}

}  // namespace

u16 model_file_id() { return u16(cart().id_of("obj/course.bmd")); }
u16 broken_model_file_id() { return u16(cart().id_of("obj/broken.bmd")); }

void frames(int n) {
    on_low_stack([n] {
        for (int i = 0; i < n; ++i) ProcessManager::StepFrame();
    });
}

std::vector<FrameTriangle> drawn_frame() {
    gx_reset();
    G3::InitDefaultState(31);
    frames(1);
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    return std::vector<FrameTriangle>(t, t + n);
}

dActor_c* spawn(u16 id, u32 param, Vec3 at, const u16* rotation) {
    // Spawn gets pointers to these two, so they are statics that stay valid after the return; the
    // next spawn overwrites them.
    static Vec3 position;
    static u16 angles[3];
    position = at;
    if (rotation) std::memcpy(angles, rotation, sizeof angles);
    else std::memset(angles, 0, sizeof angles);
    dActor_c* made = nullptr;
    on_low_stack([&] { made = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, -1, 0xFFFF)); });
    if (!made) return nullptr;
    // The serial is read before the frame runs, because the actor may be gone after it. The lookup
    // by serial does not touch the old pointer.
    const u32 serial = made->serialId;
    frames(1);
    dActor_c* live = dActor_c::FindWithUniqueId(serial);
    return live && !live->shouldBeKilled && live->state != kProcessDying ? live : nullptr;
}

void registration_pass() {
    // The pass's printing is swallowed. Googletest allows one capture of standard output at a
    // time, so a caller may not hold one here.
    testing::internal::CaptureStdout();
    actor_registry_install_rows(rows());
    testing::internal::GetCapturedStdout();
}

ActorSeat& cloud_table() {
    static ActorSeat table;
    return table;
}
ActorSeat& billboard_table() {
    static ActorSeat table;
    return table;
}

void World::SetUp() {
    cart();
    data.bind("courses.cloud.class_table", cloud_table().word, sizeof cloud_table().word)
        .bind("courses.orange_ball_billboard.class_table", billboard_table().word, sizeof billboard_table().word);
    ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    level_object_state().camera = nullptr;
    // The camera 8 units back along z, looking down -z.
    const s32 view[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -8 * 4096};
    std::memcpy(game_camera_matrix(), view, sizeof view);
    registration_pass();
    scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
    ASSERT_NE(scene, nullptr);
}

void World::TearDown() {
    actor_world::mark_all_for_destruction();
    frames(2);
    for (SharedFilePtr* h : {UnitModule<daObjKumo_c_row>::file(0), UnitModule<daObjKb1Billboard_c_row>::file(0)}) {
        ASSERT_NE(h, nullptr) << "the registration pass set both modules up";
        EXPECT_EQ(h->ref_count, 0) << "every actor gave its model back";
    }
    // These globals outlive the world, so they are emptied before the heap is taken away.
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    ReleaseSceneFileList();
    game_heap::uninstall();
}

}  // namespace courses_world
