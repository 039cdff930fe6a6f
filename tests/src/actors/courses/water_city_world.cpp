/*
 * Builds and clears the world that the water city's actor tests run in, and gives them helpers to
 * spawn actors and step frames. SetUp mounts the cartridge, resets the heap and the global words,
 * lists a player, runs the registration pass, binds the synthetic tables and then creates the
 * scene, in that order. The static buffers here are shared by all tests of a process, so SetUp
 * writes their starting values again. TearDown destroys the actors, steps the frames that carry
 * this out and checks that the module's files have no references left.
 */
#include "src/player/player_table.h"
#include "tests/src/actors/courses/water_city_world.h"

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "src/actors/castle/clock.h"
#include "src/actors/courses/floating_raft.h"
#include "src/actors/courses/water_city.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor_services.h"
#include "src/framework/framework.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_words.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/stage_areas.h"
#include "tests/support/synthetic_model.h"

namespace water_city_world {

namespace {

constexpr u32 kHeapBytes = 1 << 21;
constexpr u16 kProfiles[] = {kProfileArrowLift,          kProfileCageLift,     kProfileFloatRectangle,
                             kProfileFloatSquare,        kProfileRotatingPlatformTid, kProfileSwitchPlank,
                             kProfileWaterDiamond,       kProfileTidWater};

// Raw storage, aligned for a Player but never constructed: SetUp zeroes the bytes and fills in the
// few fields that the tests need.
alignas(16) u8 g_player_block[sizeof(Player)];
// Four records of 12 bytes. Byte 4 of a record is its shown flag, so area 2 is switched by byte 2
// * 12 + 4 = 28.
u8 g_areas[4 * 12];
// The module's data, synthetic: the water's and the platforms' heights, the
// platforms' file records (the module's file references of the handles
// 1740/1741, 1749/1750 and 1751/1752) and the rotating platform's spin word,
// bound under their keys while the tables are on.
s32 g_water_heights[3], g_rest_heights[3];
BgActorFiles g_platform_files[3];
const u16 g_spin = kSpin;
TestGameData& module_data() {
    static TestGameData data;
    return data;
}
// Indexed directly by handle, so the size must stay above the highest handle installed, 1752.
u16 g_handles[1760];
SpawnInfo g_info[8];
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

// The scene, then the program's own rows of the module's classes, each with a
// record of its id.
const ActorClassRow* rows() {
    // Ten rows: the scene, eight classes and a closing row with an empty name, the same mark that
    // ends the search through the program's table below.
    static ActorClassRow table[10];
    table[0] = {1, "WATER_CITY_SCENE", &g_scene_info, &actor_world::make_scene, nullptr};
    int n = 1;
    for (const u16 id : kProfiles)
        for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
            if (r->id == id) {
                // The row is copied, so pointing it at a record of this world leaves the program's
                // own table as it was.
                table[n] = *r;
                // Row 0 is the scene, which has its own record, so class row n uses g_info[n - 1].
                g_info[n - 1] = {};
                g_info[n - 1].behaviorPriority = id;
                table[n].spawn_info = &g_info[n - 1];
                ++n;
            }
    EXPECT_EQ(n, 9) << "the program's table has a row for each of the module's eight classes";
    table[n] = {0, "", nullptr, nullptr, nullptr};
    return table;
}

FixtureCart& cart() {
    // Mounted on the first call and kept for the whole process, so later tests read their file ids
    // from the same cartridge.
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"obj/wc.bmd", synthetic_model::bmd()},
                                              {"obj/wc.kcl", kcl_fixture::build(kcl_fixture::test_scene())}});
    return *c;
}

// The file table: the module's model handles name the model, its collision
// handles the mesh (every second file of a pair).
void install_handle_table() {
    std::memset(g_handles, 0, sizeof g_handles);
    // Handle 1744 is a model with no mesh after it, which flips the parity: meshes have odd
    // handles up to 1743 and even ones from 1746 on.
    for (u16 h : {1738, 1740, 1742, 1744, 1745, 1747, 1749, 1751}) g_handles[h] = model_file_id();
    for (u16 h : {1739, 1741, 1743, 1746, 1748, 1750, 1752}) g_handles[h] = mesh_file_id();
    ov0_handle_table = g_handles;
    ov0_handle_table_count = sizeof g_handles / sizeof g_handles[0];
}

}  // namespace

Player* player() { return reinterpret_cast<Player*>(g_player_block); }
u16 model_file_id() { return u16(cart().id_of("obj/wc.bmd")); }
u16 mesh_file_id() { return u16(cart().id_of("obj/wc.kcl")); }
void show_area(int area, bool shown) { g_areas[area * 12 + 4] = shown ? 1 : 0; }
void set_event_bit(int n, bool set) {
    if (set) SetEventBit(n);
    else ClearEventBit(n);
}
void tables_on(bool on) {
    // Cleared in both cases, so a second tables_on(true) starts from no bindings and
    // tables_on(false) leaves none.
    module_data().clear();
    if (!on) return;
    for (int i = 0; i < 3; ++i) {
        // Whole units become fixed point here: -300 * 4096 = -1228800.
        g_water_heights[i] = kWaterHeights[i] * kWhole;
        g_rest_heights[i] = kRestHeights[i] * kWhole;
    }
    g_platform_files[0] = {water_city_file(1740), water_city_file(1741), nullptr};
    g_platform_files[1] = {water_city_file(1749), water_city_file(1750), nullptr};
    g_platform_files[2] = {water_city_file(1751), water_city_file(1752), nullptr};
    module_data()
        .bind("water_city.water_heights", g_water_heights)
        .bind("water_city.rest_heights", g_rest_heights)
        .bind("water_city.float_square.files", &g_platform_files[0], sizeof(BgActorFiles))
        .bind("water_city.float_rectangle.files", &g_platform_files[1], sizeof(BgActorFiles))
        .bind("water_city.rotating_platform.files", &g_platform_files[2], sizeof(BgActorFiles))
        .bind("water_city.rotating_platform.spin", &g_spin, sizeof g_spin);
}
const u8* area_bytes() { return g_areas; }
RaftSetups& raft_setups() {
    static RaftSetups r;
    return r;
}

const BgActorFiles* platform_files(u16 profile) {
    switch (profile) {
        case kProfileFloatSquare: return &g_platform_files[0];
        case kProfileFloatRectangle: return &g_platform_files[1];
        case kProfileRotatingPlatformTid: return &g_platform_files[2];
        // Profiles without a record of their own here, such as kProfileArrowLift, get null.
        default: return nullptr;
    }
}

void frames(int n) {
    on_low_stack([n] {
        for (int i = 0; i < n; ++i) {
            ProcessManager::StepFrame();
            // Emptied after each step, so colliders entered in one frame are not still listed in
            // the next.
            collider_list_head() = nullptr;
        }
    });
}

dActor_c* spawn(u16 id, u32 param, Vec3 at, const u16* rotation, s8 area) {
    // Passed on by address. Static storage outlives the call, but the next spawn overwrites both
    // values.
    static Vec3 position;
    static u16 angles[3];
    position = at;
    if (rotation) std::memcpy(angles, rotation, sizeof angles);
    else std::memset(angles, 0, sizeof angles);
    dActor_c* made = nullptr;
    on_low_stack([&] { made = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, area, 0xFFFF)); });
    if (!made) return nullptr;
    // The frame below may destroy a refused actor, so its serial is read first and the actor is
    // looked up again instead of using the old pointer.
    const u32 serial = made->serialId;
    frames(1);
    dActor_c* live = dActor_c::FindWithUniqueId(serial);
    // An actor that can still be found but is marked to be killed, or is already dying, counts as
    // refused too.
    return live && !live->shouldBeKilled && live->state != kProcessDying ? live : nullptr;
}

bool gone(u32 serial) { return dActor_c::FindWithUniqueId(serial) == nullptr; }

void touch(dBgActor_c* a, dActor_c* who) {
    on_low_stack([&] { a->mesh.GetTouchCallback()(&a->mesh, a, who); });
}

void registration_pass() {
    // Keeps the pass's messages out of the test log. GoogleTest allows one capture of a stream at
    // a time, so a test must not call this while it is capturing either stream.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    actor_registry_install_rows(rows());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

void World::SetUp() {
    cart();
    ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    collision_world_reset_for_tests();
    stage_words_reset_for_tests();
    publish_stage_areas(g_areas, 4);  // the level's four areas, as the Stage publishes them
    level_object_state().camera = nullptr;
    game_level_words().versus_mode = 0;
    game_level_words().pending_level = -1;
    game_level_words().current_level = kWaterCityLevel;
    clock_course_entry_mode() = 0;
    std::memset(data_0209caa0(), 0, kSaveRecordBytes);
    for (int a = 0; a < 4; ++a) show_area(a, true);
    for (int n = 0; n < 32; ++n) ClearEventBit(n);
    raft_setups() = {};
    install_handle_table();

    // The player: listed, the closest player, seat 0, far from everything.
    Player* p = player();
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = 191;
    p->serialId = 0x7600;
    p->actorNode.owner = p;
    p->position = {0, 0, 5000 * kWhole};
    ActorListNode* node = &p->actorNode;
    // Head and tail are the same node: the list starts with the player alone.
    actor_list_head() = actor_list_tail() = node;
    for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, slot == 0 ? p : nullptr);
    closest_player_cache().closest = p;
    game_player_count_set(1);

    registration_pass();
    // The platforms' file records hold the module's references, which the
    // registration pass's seat builders make: bound after it, so that the
    // first test of a process gets them as every later one does.
    tables_on(true);
    // Id 1 is the scene's row in rows(), so the registration pass has to come first.
    scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
    ASSERT_NE(scene, nullptr);
}

void World::TearDown() {
    actor_world::mark_all_for_destruction(player());
    // Marking only requests destruction; these frames carry it out before the reference counts are
    // read.
    frames(2);
    for (u16 h : kWaterCityFiles)
        if (SharedFilePtr* f = water_city_file(h)) {
            // A failed EXPECT does not stop the teardown, so release_all still drops the leftover
            // references and a leak does not reach the next test.
            EXPECT_EQ(f->ref_count, 0) << "file " << h << ": every actor gave it back";
            actor_world::release_all(f);
        }
    actor_world::forget_level();
    module_data().clear();
    game_heap::uninstall();
}

}  // namespace water_city_world

// ---- The game's tables and the services the world answers ----


// The raft is not built: its set-up here only records what it was given and
// answers as the test asks.
s32 daObjKi_Ita_c::InitFromFiles(const BgActorFiles* files) {
    water_city_world::RaftSetups& r = water_city_world::raft_setups();
    r.files.push_back(files);
    r.raft = this;
    // The answer is 0 after SetUp, so a test that needs a raft to be accepted sets it before the
    // spawn.
    return r.answer;
}
