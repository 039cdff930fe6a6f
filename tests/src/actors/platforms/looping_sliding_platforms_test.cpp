// The course-1 object set's looping platform and sliding platform through the
// program's own registry rows: the loop of ten points and its half turn, the
// sound copy that a start point of 2 brings, its two partners and their
// return after they burst, the giant player's knock-away on id 29 only, the
// sliding platform's runs and pauses by profile, and what rides on either.
// Each world's take-down checks that every heap block and every file came
// back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hosting/entries/entries_services.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/slots.h"
#include "platform/fixed_memory.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"
#include "src/framework/actor_services.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_states.h"
#include "tests/support/registered_class.h"
#include "tests/support/stage_areas.h"
#include "tests/support/synthetic_model.h"

namespace looping_sliding_platforms {
namespace {

// One whole unit in the 20.12 fixed-point numbers used throughout, so 7 * kWhole is 7.0 and kWhole
// / 4 is a quarter unit.
constexpr fx32 kWhole = 4096;
constexpr u32 kHeapBytes = 1 << 21;
// Indexes into g_handles, which has 1600 entries. SetUp points these two at the cartridge ids of
// the one model and the one mesh that every variant shares.
constexpr u16 kModelHandle = 1520, kMeshHandle = 1521;
constexpr s8 kArea = 1;
// The position in this list is the variant number, and the tests rely on that: id 124 at index 3
// must report variant 3. The run length and heading offset for an id are found by the same index.
constexpr u16 kSlidingIds[kSlidingPlatformVariants] = {138, 154, 155, 124, 147, 146, 55};

// The loop: a square wheel in the y-z plane with two points under it, the
// same for each variant; variant 0 runs 7.0 a frame, 1 runs 9.0, 2 runs 6.0
// (none a whole part of a segment's length).
constexpr s32 kPoints[kLoopingPlatformPoints][3] = {{0, 0, 0},      {0, 0, 100},     {0, 100, 100}, {0, 200, 100},
                                                    {0, 200, 0},    {0, 200, -100},  {0, 100, -100}, {0, 0, -100},
                                                    {0, -50, -50},  {0, -50, 50}};
// With a 100.0 segment these give 15, 12 and 17 frames. At 7.0, for example, 14 full steps cover
// 98.0 and the fifteenth frame covers the last 2.0.
constexpr fx32 kSpeeds[kLoopingPlatformVariants] = {7 * kWhole, 9 * kWhole, 6 * kWhole};
// The points of all variants lie end to end: point i of variant n is at n * 10 + i. SetUp writes
// the same ten for each variant, which is why loop_target can read the first ten for any of them.
Vec3 g_points[kLoopingPlatformVariants * kLoopingPlatformPoints];
fx32 g_speeds[kLoopingPlatformVariants];
fx32 g_shadows[4 * kLoopingPlatformVariants];
// Handles in pairs, the model at the even index and the mesh at the odd one. The sliding table
// below has the same layout.
u16 g_looping_files[2 * kLoopingPlatformVariants];
u16 g_sliding_files[2 * kSlidingPlatformVariants];
u16 g_runs[kSlidingPlatformVariants];
// Signed 16-bit angles, so offsets from 0x8000 up are stored as negative numbers. Adding one to a
// yaw and cutting the sum to 16 bits still gives the right heading.
s16 g_headings[kSlidingPlatformVariants];

// Raw storage for the one player. No constructor runs on it: SetUp zeroes it and fills in only the
// fields that the tests need.
alignas(16) u8 g_player_block[sizeof(Player)];
// Four area records of 12 bytes each. The tests use only byte 4 of a record, which is nonzero
// while that area is shown.
u8 g_areas[4 * 12];
u16 g_handles[1600];
// One spawn record for each platform profile: two looping and seven sliding.
SpawnInfo g_info[9];
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

Player* player() { return reinterpret_cast<Player*>(g_player_block); }

// A flat square 200.0 across at y 0, around the origin.
std::vector<u8> platform_mesh() {
    // The corners run so that (b - a) x (c - a) points up, making the square a floor. The origin
    // at -128 and a side of 2^8 = 256 in x and z take in the whole span from -100 to 100.
    std::vector<kcl_fixture::Tri> t;
    const double a[3] = {-100, 0, -100}, b[3] = {-100, 0, 100}, c[3] = {100, 0, 100}, d[3] = {100, 0, -100};
    kcl_fixture::quad(&t, a, b, c, d, 0);
    kcl_fixture::Options o;
    o.origin[0] = o.origin[2] = -128;
    o.size_log2 = 8;
    return kcl_fixture::build(t, o);
}

FixtureCart& cart() {
    // Built on the first call and kept for the whole run, so the tests share one cartridge and its
    // file ids do not change between them.
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"obj/platform.bmd", synthetic_model::bmd()},
                                              {"obj/platform.kcl", platform_mesh()}});
    return *c;
}
void mount_cart() {
    static TempDir root;
    mount_fixture_cart(cart(), root);
}

const ActorClassRow* rows() {
    // Room for the scene, nine platforms and the closing row with id 0. The table is static
    // because its address is handed to the registry, and each call fills it anew.
    static ActorClassRow table[11];
    table[0] = {1, "PLATFORMS_SCENE", &g_scene_info, &actor_world::make_scene, nullptr};
    int n = 1;
    std::vector<u16> ids{kProfileRotatingUpDownPlatform, kProfileRotatingUpDownPlatformScv};
    ids.insert(ids.end(), std::begin(kSlidingIds), std::end(kSlidingIds));
    for (const u16 id : ids)
        if (const ActorClassRow* r = registered_row(id)) {
            // The row is a copy, so pointing it at a record in g_info leaves the program's own
            // table as it was. The tests then know the clip radius, 300.0, instead of depending on
            // the registered record. An id with no row is skipped and shows up in the count below.
            table[n] = *r;
            g_info[n - 1] = {};
            g_info[n - 1].behaviorPriority = id;
            g_info[n - 1].clipRadius = 300 * kWhole;
            g_info[n - 1].clipFarDist = 0x1000 * kWhole;
            table[n].spawn_info = &g_info[n - 1];
            ++n;
        }
    EXPECT_EQ(n, 10) << "the program's table has a row for each platform profile";
    table[n] = {0, "", nullptr, nullptr, nullptr};
    return table;
}

void frames(int n) {
    actor_world::on_low_stack([n] {
        for (int i = 0; i < n; ++i) ProcessManager::StepFrame();
    });
}

dActor_c* spawn(u16 id, u32 param, Vec3 at, u16 yaw = 0, u16 pitch = 0) {
    // Static, so the addresses given to Spawn stay valid after this function returns. Each call
    // overwrites them. The angles are in x, y, z order, which puts pitch before yaw.
    static Vec3 position;
    static u16 angles[3];
    position = at;
    angles[0] = pitch;
    angles[1] = yaw;
    angles[2] = 0;
    dActor_c* made = nullptr;
    actor_world::on_low_stack(
        [&] { made = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, kArea, 0xFFFF)); });
    if (!made) return nullptr;
    // The actor may refuse to be built or be destroyed during its first frame, so only its serial
    // number is kept across that frame and the pointer is looked up again afterwards. Callers get
    // null for an actor that is gone, marked or dying. An actor they do get has already behaved
    // once.
    const u32 serial = made->serialId;
    frames(1);
    dActor_c* live = dActor_c::FindWithUniqueId(serial);
    return live && !live->shouldBeKilled && live->state != kProcessDying ? live : nullptr;
}

using Platform = RotatingUpDownPlatformUtm;

// A copy has the same profile as an ordinary id-29 platform, and only its spawn parameter tells
// them apart. Copies of id 30 are not collected.
std::vector<Platform*> sound_copies() {
    std::vector<Platform*> out;
    for (dActor_c* a : actor_world::all(kProfileRotatingUpDownPlatform))
        if (a->param == kLoopingPlatformSoundCopy) out.push_back(static_cast<Platform*>(a));
    return out;
}

// Rounds to the nearest raw step, so 0.5 becomes 2048. Positions built this way can be compared
// with `same`, which allows no tolerance.
Vec3 v(double x, double y, double z) {
    return {fx32(std::lround(x * kWhole)), fx32(std::lround(y * kWhole)), fx32(std::lround(z * kWhole))};
}

// Home + loop point `i` turned by the yaw, as the platform computes it.
Vec3 loop_target(const Vec3& home, u32 i, u16 yaw) {
    Matrix4x3 m;
    Mtx43::LoadRotationY(&m, yaw);
    Vec3 r;
    Vec3::MulMtx43(&g_points[i], &m, &r);
    return {home.x + r.x, home.y + r.y, home.z + r.z};
}

bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Gives whole units, not raw fixed-point steps, so the result can be compared directly with a
// speed such as 7.0.
double dist(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) / kWhole;
}

// Whether the copy's looping sound was played over the next frame.
bool sound_played_next_frame(Platform* copy) {
    // A looping sound can be heard in two ways: a new handle means it started in this frame, while
    // an unchanged handle counts only if its table entry was refreshed. All the marks are
    // therefore cleared before the frame runs. Note that each call moves the whole world on by one
    // frame.
    LoopingSoundTable& t = sound_entry_state().looping;
    for (LoopingSoundEntry& e : t.entries) e.refreshed = 0;
    const u32 before = copy->soundHandle;
    frames(1);
    if (copy->soundHandle == 0) return false;
    if (copy->soundHandle != before) return true;
    for (const LoopingSoundEntry& e : t.entries)
        if (e.owner == copy->soundHandle) return e.refreshed != 0;
    return false;
}

// The giant player's hit, as its collision dispatches it (on a low stack: the
// chain bonus spawns at a place of its own).
s32 hit_by_giant(dActor_c* a, Player* giant) {
    // Starts at -1, so that the 0 the tests expect can only come from the platform's own handler.
    s32 r = -1;
    actor_world::on_low_stack([&] { r = slot_call<slot::OnHitByMegaChar>(a, giant); });
    return r;
}

// A rider's step: it falls a little, as its gravity would take it, and its
// checker puts it back onto what it stands on (the platform's mesh carries
// it there first).
void fall_onto(dActor_c* rider, dBgCh_Actr* checker) {
    // The checker works from the previous position to the present one, so the previous position
    // must be taken before the drop. Call this after the frame has run, or the rider is tested
    // against the place the platform has just left.
    rider->prevPosition = rider->position;
    rider->position.y -= kWhole / 4;
    dBgCh_Actr::Check(checker);
}

void stand_player(Vec3 at) {
    Player* p = player();
    // Both positions are set together, so moving the player across the world does not look like
    // travel within one frame.
    p->position = p->prevPosition = at;
}

// Puts up a small world for each test: cartridge, heap, platform tables, one player and a scene.
// Googletest makes a new fixture object for every test, but the game's state is global, so SetUp
// must reset whatever an earlier test may have changed. Both suites below are this same class
// under different names.
class World : public ::testing::Test {
protected:
    void SetUp() override {
        mount_cart();
        heap = actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        collision_world_reset_for_tests();
        stage_words_reset_for_tests();
        shadow_list_reset_for_tests();
        std::memset(g_areas, 0, sizeof g_areas);
        // All four areas start as shown. The test of the burst partners clears the byte for kArea
        // to put the copy out of sight.
        for (int a = 0; a < 4; ++a) g_areas[a * 12 + 4] = 1;
        publish_stage_areas(g_areas, 4);
        actor_run_all() = 0;
        level_object_state().camera = nullptr;
        game_level_words().versus_mode = 0;
        game_level_words().pending_level = -1;
        // The level takes part in choosing the variant: an id-29 platform is variant 0 here and
        // variant 1 in level 7. A test that wants another level must set it before it spawns.
        game_level_words().current_level = 1;
        sound_entry_state().looping = {};

        for (u32 variant = 0; variant < kLoopingPlatformVariants; ++variant) {
            for (u32 i = 0; i < kLoopingPlatformPoints; ++i)
                g_points[variant * kLoopingPlatformPoints + i] =
                    v(kPoints[i][0], kPoints[i][1], kPoints[i][2]);
            g_speeds[variant] = kSpeeds[variant];
            // The first size sets the clip radius that the shadow test expects: 400.0 halved and
            // then divided by 8 is 25.0.
            const fx32 sizes[4] = {400 * kWhole, 20 * kWhole, 200 * kWhole, 60 * kWhole};
            for (u32 k = 0; k < 4; ++k) g_shadows[4 * variant + k] = sizes[k];
        }
        for (u32 i = 0; i < kLoopingPlatformVariants; ++i) g_looping_files[2 * i] = kModelHandle;
        for (u32 i = 0; i < kLoopingPlatformVariants; ++i) g_looping_files[2 * i + 1] = kMeshHandle;
        for (u32 i = 0; i < kSlidingPlatformVariants; ++i) {
            g_sliding_files[2 * i] = kModelHandle;
            g_sliding_files[2 * i + 1] = kMeshHandle;
            // Lengths run from 20 for variant 0 to 50 for variant 6, and no two variants share a
            // length or a heading. A platform that read another variant's entry would fail its
            // test.
            g_runs[i] = u16(20 + 5 * i);
            g_headings[i] = s16(0x2000 * i);
        }
        // The tables are bound by name before the rows are installed and before anything spawns,
        // so no platform is built without its data.
        data.bind("looping_platform.file_ids", g_looping_files)
            .bind("looping_platform.loop_points", g_points)
            .bind("looping_platform.speeds", g_speeds)
            .bind("looping_platform.shadow_sizes", g_shadows)
            .bind("sliding_platform.file_ids", g_sliding_files)
            .bind("sliding_platform.run_lengths", g_runs)
            .bind("sliding_platform.heading_offsets", g_headings);
        // Handles other than the two set here stay 0. The table goes from handle to cartridge file
        // id, and its count is given in entries, not bytes.
        std::memset(g_handles, 0, sizeof g_handles);
        g_handles[kModelHandle] = u16(cart().id_of("obj/platform.bmd"));
        g_handles[kMeshHandle] = u16(cart().id_of("obj/platform.kcl"));
        ov0_handle_table = g_handles;
        ov0_handle_table_count = sizeof g_handles / sizeof g_handles[0];

        Player* p = player();
        std::memset(static_cast<void*>(p), 0, sizeof(Player));
        p->profileId = 191;
        p->serialId = 0x7600;
        p->actorNode.owner = p;
        // Far from every platform, so no mesh is brought in on the player's account until a test
        // calls stand_player.
        p->position = p->prevPosition = {0, 0, 50000 * kWhole};
        ActorListNode* node = &p->actorNode;
        // The player is the only node in the list at this point, both its head and its tail. It is
        // linked by hand because it was never spawned.
        actor_list_head() = actor_list_tail() = node;
        for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, slot == 0 ? p : nullptr);
        closest_player_cache().closest = p;
        game_player_count_set(1);

        // Whatever installing the rows prints is captured and dropped, which keeps it out of the
        // test's own output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        actor_registry_install_rows(rows());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
        frames(1);
        // The sound library starts on the first sound the game asks for and
        // takes its heap then, for good: in this world's heap, before the count.
        sound_hosted_reset_for_tests();
        sound_init_hosted();
        // Measured last, with the scene and the sound library already holding their memory. Those
        // blocks therefore do not count against a test, which must bring the free total back to
        // exactly this figure.
        free_before = heap_total_free(heap);
    }
    void TearDown() override {
        actor_world::mark_all_for_destruction(player());
        // Destruction is not finished at the moment an actor is marked. These frames let it run
        // its course before the heap and the files are counted.
        frames(2);
        // Compared before the level, the sound library and the heap are taken down, so the world
        // is in the same state as when SetUp took its figure.
        EXPECT_EQ(heap_total_free(heap), free_before) << "every heap block given back";
        // Runs to the larger of the two variant counts. A variant that one of the two sets does
        // not have yields null and is skipped.
        for (u32 variant = 0; variant < kSlidingPlatformVariants; ++variant)
            for (const BgActorFiles* f : {looping_platform_files(variant), sliding_platform_files(variant)}) {
                if (!f) continue;
                for (SharedFilePtr* file : {f->model.get(), f->kcl.get()}) {
                    // The count has to be read before release_all, which would otherwise hide a
                    // file that a platform failed to give back.
                    EXPECT_EQ(file->ref_count, 0) << "variant " << variant << ": every file given back";
                    actor_world::release_all(file);
                }
            }
        actor_world::forget_level();
        actor_run_all() = 0;
        shadow_list_reset_for_tests();
        data.clear();
        sound_hosted_reset_for_tests();
        game_heap::uninstall();
    }
    Heap* heap = nullptr;
    u32 free_before = 0;
    dScene_c* scene = nullptr;
    TestGameData data;
};

// ---- The loop ----

using LoopingPlatforms = World;

// Follows the platform frame by frame through twelve arrivals. That is more than a lap, so the
// step from point 9 back to point 0 is seen from any start. The four rows between them cover all
// three variants, and three of them turn the loop by a yaw.
TEST_F(LoopingPlatforms, TheLoopVisitsItsTenPointsInTurnAtItsSpeedAndSnapsOntoEachWithoutOvershoot) {
    const struct {
        const char* name;
        u16 id;
        s8 level;
        u32 start;
        u16 yaw;
        u32 variant;
    } rows[] = {{"id 29, point 0, no yaw", kProfileRotatingUpDownPlatform, 1, 0, 0, 0},
                {"id 29, point 6, a quarter turn", kProfileRotatingUpDownPlatform, 1, 6, 0x4000, 0},
                {"id 29 in level 7", kProfileRotatingUpDownPlatform, 7, 3, 0x2000, 1},
                {"id 30", kProfileRotatingUpDownPlatformScv, 1, 9, 0xC000, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Set before the spawn, since the platform settles its variant when it is built.
        game_level_words().current_level = r.level;
        const Vec3 home = v(500, 1000, -300);
        auto* p = static_cast<Platform*>(spawn(r.id, r.start, home, r.yaw));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->variant, r.variant);
        EXPECT_TRUE(same(p->home, home));
        const double speed = double(kSpeeds[r.variant]) / kWhole;
        // The spawn frame already reached the start point.
        EXPECT_EQ(p->step, (r.start + 1) % 10);
        EXPECT_TRUE(same(p->position, loop_target(home, r.start, r.yaw)));
        std::vector<u32> reached;
        u32 frames_on_segment = 0;
        // The limit of 400 only stops a platform that never arrives. Twelve segments of at most 17
        // frames, the count at the slowest speed, take no more than 204.
        for (int frame = 0; frame < 400 && reached.size() < 12; ++frame) {
            const Vec3 before = p->position;
            // Taken before the frame, because arriving moves `step` on to the next point. A change
            // in `step` is how the test recognises an arrival.
            const u8 heading_for = p->step;
            frames(1);
            ++frames_on_segment;
            EXPECT_LE(dist(before, p->position), speed + 0.001) << "frame " << frame << ": never more than its speed";
            if (p->step != heading_for) {
                EXPECT_TRUE(same(p->position, loop_target(home, heading_for, r.yaw)))
                    << "frame " << frame << ": it stands on point " << u32(heading_for);
                EXPECT_EQ(p->step, (heading_for + 1) % 10);
                // Adding 9 steps back one point without going negative: from point 0 it gives 9.
                const u32 from = (heading_for + 9) % 10;
                const double length = dist(loop_target(home, from, r.yaw), loop_target(home, heading_for, r.yaw));
                // For a diagonal such as point 7 to point 8, the length of 70.7 at 7.0 a frame
                // gives 11 frames. The small amount subtracted keeps rounding noise from adding a
                // frame to a length that divides evenly.
                EXPECT_EQ(frames_on_segment, u32(std::ceil(length / speed - 1e-6)))
                    << "the segment to " << u32(heading_for) << ": whole steps, then the snap";
                reached.push_back(heading_for);
                frames_on_segment = 0;
            } else {
                const Vec3 target = loop_target(home, heading_for, r.yaw);
                EXPECT_GT(dist(p->position, target), 0.0) << "short of its target, it moved its whole speed";
            }
        }
        ASSERT_EQ(reached.size(), 12u);
        for (u32 i = 0; i < reached.size(); ++i) EXPECT_EQ(reached[i], (r.start + 1 + i) % 10);
        p->MarkForDestruction();
        frames(2);
    }
}

// Angles here are 16 bits with 0x10000 for a full turn. Each of the four segments adds up to
// 0x2000, so a lap adds 4 * 0x2000 = 0x8000, half a turn, and after two laps the platform is the
// same way up as at the start.
TEST_F(LoopingPlatforms, OneLapTipsThePlatformHalfATurnOverTheFourSegmentsTowardPoints4To7) {
    auto* p = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 0, v(0, 1000, 0)));
    ASSERT_NE(p, nullptr);
    const s16 start = s16(p->rotation[0]);
    int laps = 0;
    s16 tilt_at_lap = start;
    u16 last = p->rotation[0];
    for (int frame = 0; frame < 600 && laps < 2; ++frame) {
        const u8 heading_for = p->step;
        const s16 base = p->baseTilt;
        frames(1);
        const s16 tilt = s16(p->rotation[0]);
        const bool tipping = heading_for >= 4 && heading_for <= 7;
        if (!tipping) {
            EXPECT_EQ(tilt, base) << "frame " << frame << ", toward point " << u32(heading_for) << ": no tilt";
        } else {
            // The difference is cut to a signed 16-bit value, so the tilt can pass from 0x7FFF to
            // 0x8000, or from 0xFFFF to 0, and still read as a small step forward.
            const s16 into = s16(tilt - base);
            EXPECT_GE(into, 0) << "frame " << frame;
            EXPECT_LE(into, 0x2000) << "frame " << frame;
            EXPECT_GE(s16(p->rotation[0] - last), 0) << "frame " << frame << ": the tilt only grows";
            // At 7.0 of 100.0 a frame the tilt should grow by about 573. The bound works out at
            // 819 + 2 = 821, which leaves room for rounding but would catch a tilt applied all at
            // once.
            EXPECT_LE(s16(p->rotation[0] - last), 0x2000 * 10 / 100 + 2)
                << "frame " << frame << ": continuously, by the part of the segment covered (7 of 100 a frame)";
        }
        last = p->rotation[0];
        // This is the arrival at point 0, which closes a lap. The platform already stood there
        // after its spawn frame, so the first lap counted is a whole one.
        if (heading_for == 0 && p->step == 1) {
            ++laps;
            EXPECT_EQ(s16(tilt - tilt_at_lap), s16(0x8000)) << "lap " << laps << ": half a turn";
            EXPECT_EQ(p->tiltStep, 0);
            tilt_at_lap = tilt;
        }
    }
    EXPECT_EQ(laps, 2);
}

// Tries every start point in turn. For start 2 the copy belongs at (100, 700, 200): the home
// position plus point 0, with point 5's height of 200 added.
TEST_F(LoopingPlatforms, OnlyStartPoint2BringsASoundCopyAbovePointZeroAtTheHeightOfPoint5) {
    for (u32 start = 0; start < 10; ++start) {
        SCOPED_TRACE(start);
        const Vec3 home = v(100, 500, 200);
        auto* p = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, start, home, 0x4000));
        ASSERT_NE(p, nullptr);
        frames(1);
        const std::vector<Platform*> copies = sound_copies();
        ASSERT_EQ(copies.size(), start == 2 ? 1u : 0u);
        if (start == 2) {
            const Vec3 want = v(100 + kPoints[0][0], 500 + kPoints[0][1] + kPoints[5][1], 200 + kPoints[0][2]);
            EXPECT_TRUE(same(copies[0]->position, want)) << "point 0 unturned, raised by point 5's height";
            EXPECT_EQ(copies[0]->area, p->area);
            EXPECT_EQ(copies[0]->actorFlags & kActorNoDrawFar, 0u);
            // Removed by name, since the next round expects to find no copy at all.
            copies[0]->MarkForDestruction();
        }
        p->MarkForDestruction();
        frames(2);
    }
}

// The platform at 200 is out of range, and those at 50, 100 and 120 are all within it, so taking
// 50 and 100 shows that list order decides. The id-30 platform at 80 is also near and was spawned
// before the copy, yet it must not be chosen.
TEST_F(LoopingPlatforms, ASoundCopyTakesTheFirstTwoId29PlatformsWithin160AndKeepsThem) {
    std::vector<Platform*> made;
    for (double x : {200.0, 50.0, 100.0, 120.0}) {
        made.push_back(static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 0, v(x, 1000, 0))));
        ASSERT_NE(made.back(), nullptr);
    }
    auto* scv = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatformScv, 0, v(80, 1000, 0)));
    ASSERT_NE(scv, nullptr);
    auto* copy = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, kLoopingPlatformSoundCopy, v(0, 1000, 0)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->partner1.get(), made[1]) << "the nearer ones, in the order of the actor list";
    EXPECT_EQ(copy->partner2.get(), made[2]);
    // By the end of these frames the first partner has ridden nearly to loop point 3, 100 across
    // and almost 200 up from its home, so keeping it does not depend on its still being close by.
    frames(40);
    EXPECT_EQ(copy->partner1.get(), made[1]) << "a partner once found stays";
    EXPECT_EQ(copy->partner2.get(), made[2]);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sound_played_next_frame(copy)) << "the machinery sounds";

    auto* copy30 = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatformScv, kLoopingPlatformSoundCopy, v(0, 1000, 0)));
    ASSERT_NE(copy30, nullptr);
    frames(2);
    EXPECT_EQ(copy30->partner1.get(), nullptr) << "an id-30 copy looks after no platforms";
    EXPECT_EQ(copy30->partner2.get(), nullptr);
    EXPECT_TRUE(sound_played_next_frame(copy30)) << "and always plays";
}

// The two partner slots are independent: losing the first does not move the second into its place,
// and the newcomer fills the empty slot.
TEST_F(LoopingPlatforms, APartnerTakenOutOfTheWorldIsLetGoAndANearOneTakesItsPlace) {
    auto* a = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 0, v(50, 1000, 0)));
    auto* b = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 0, v(100, 1000, 0)));
    ASSERT_TRUE(a && b);
    auto* copy = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, kLoopingPlatformSoundCopy, v(0, 1000, 0)));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->partner1.get(), a);
    ASSERT_EQ(copy->partner2.get(), b);
    a->MarkForDestruction();
    frames(3);
    EXPECT_EQ(copy->partner2.get(), b);
    EXPECT_EQ(copy->partner1.get(), nullptr) << "the copy never reads a platform that is gone";
    auto* c = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 0, v(-60, 1000, 0)));
    ASSERT_NE(c, nullptr);
    // A further frame, so the copy behaves at least once while the new platform is fully in the
    // world.
    frames(1);
    EXPECT_EQ(copy->partner1.get(), c);
    EXPECT_EQ(copy->partner2.get(), b);
}

TEST_F(LoopingPlatforms, AStartPointPastTheTenPointsIsRefusedWithOneLine) {
    testing::internal::CaptureStderr();
    dActor_c* p = spawn(kProfileRotatingUpDownPlatform, 12, v(0, 1000, 0));
    // One more frame, so that a sound copy arriving late would still be found by the last check.
    frames(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, nullptr) << "not built";
    EXPECT_NE(err.find("[looping platform] start point 12 is past the loop's ten points: not built\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(sound_copies().empty());
}

// Runs the same hit on both ids. The handler returns 0 either way, so the outcome is read from
// `tumble` and the chain count.
TEST_F(LoopingPlatforms, TheGiantKnocksAnId29PlatformAwayAndItBurstsAndHides) {
    Player* giant = player();
    giant->mGiantForm = 1;
    const struct {
        const char* name;
        u16 id;
        bool knocked;
    } rows[] = {{"id 29", kProfileRotatingUpDownPlatform, true}, {"id 30", kProfileRotatingUpDownPlatformScv, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* p = static_cast<Platform*>(spawn(r.id, 0, v(0, 1000, 0)));
        ASSERT_NE(p, nullptr);
        // The mesh has to be in first, or the later check that the hit takes it out would prove
        // nothing.
        stand_player(v(0, 1001, 0));
        frames(1);
        ASSERT_TRUE(dBgW::IsRegistered(&p->mesh)) << "the player is near: the mesh is in";
        stand_player(v(300, 1000, 0));
        const u16 chain = giant->mChainCount;
        EXPECT_EQ(hit_by_giant(p, giant), 0);
        if (!r.knocked) {
            EXPECT_EQ(p->tumble, 0) << "an id-30 platform ignores the giant";
            EXPECT_EQ(giant->mChainCount, chain);
            // Longer than the 30 frames a knocked platform flies, so a burst that came late would
            // be noticed.
            frames(40);
            EXPECT_EQ(p->hidden, 0);
            p->MarkForDestruction();
            frames(2);
            continue;
        }
        EXPECT_EQ(p->tumble, 1);
        EXPECT_EQ(giant->mChainCount, chain + 1) << "the giant's chain bonus";
        EXPECT_FALSE(dBgW::IsRegistered(&p->mesh));
        EXPECT_EQ(p->rotation[1], p->motionAngle[1]) << "it faces its flight";
        const u16 spin = p->rotation[0];
        frames(1);
        // An eighth of a turn each frame, a full turn in eight. The difference is cut to 16 bits
        // because the angle wraps.
        EXPECT_EQ(u16(p->rotation[0] - spin), 0x2000) << "it spins about x in flight";
        frames(29);
        EXPECT_EQ(p->hidden, 1) << "the flight's end bursts it";
        EXPECT_EQ(p->tumble, 0);
        EXPECT_FALSE(dBgW::IsRegistered(&p->mesh));
        const Vec3 at = p->position;
        // The player is put right on the hidden platform, where a standing one would have its mesh
        // in, to show that being near does not bring it back.
        stand_player(at);
        frames(20);
        EXPECT_TRUE(same(p->position, at)) << "a hidden platform does not move";
        EXPECT_FALSE(dBgW::IsRegistered(&p->mesh));
        EXPECT_TRUE(actor_world::all(r.id).size() == 1u) << "nothing destroys it";
        p->MarkForDestruction();
        frames(2);
    }
    giant->mGiantForm = 0;
}

// Each round spawns a platform at start 2, which brings the copy, and a second at start 7, then
// bursts both. Return needs both conditions, so two rows fail one condition each and the third
// meets both. The player distances of 1500 and 5000 lie on either side of the limit.
TEST_F(LoopingPlatforms, BurstPartnersComeBackOnlyWhenTheCopyIsOutOfSightAndThePlayerIsFar) {
    const struct {
        const char* name;
        bool out_of_sight;
        double player_from_copy;
        bool back;
    } rows[] = {{"in sight, player far", false, 5000, false},
                {"out of sight, player at 1500", true, 1500, false},
                {"out of sight, player far", true, 5000, true}};
    Player* giant = player();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        giant->mGiantForm = 1;
        stand_player(v(0, 0, 50000));
        auto* a = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 2, v(0, 1000, 0), 0x4000));
        ASSERT_NE(a, nullptr);
        auto* b = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 7, v(0, 1000, 0), 0x4000));
        ASSERT_NE(b, nullptr);
        frames(1);
        ASSERT_EQ(sound_copies().size(), 1u);
        Platform* copy = sound_copies()[0];
        // Which platform lands in which slot is left open, as nothing in this test depends on it.
        EXPECT_TRUE((copy->partner1.get() == a && copy->partner2.get() == b) ||
                    (copy->partner1.get() == b && copy->partner2.get() == a));
        EXPECT_TRUE(sound_played_next_frame(copy));

        hit_by_giant(a, giant);
        // The flight takes 30 frames, so one more than that is enough for the burst to be over.
        frames(31);
        ASSERT_EQ(a->hidden, 1);
        EXPECT_TRUE(sound_played_next_frame(copy)) << "one partner still stands: the sound goes on";
        hit_by_giant(b, giant);
        frames(31);
        ASSERT_EQ(b->hidden, 1);
        EXPECT_FALSE(sound_played_next_frame(copy)) << "both burst: the sound stops";

        stand_player({copy->position.x + fx32(r.player_from_copy * kWhole), copy->position.y, copy->position.z});
        if (r.out_of_sight) {
            g_areas[kArea * 12 + 4] = 0;  // the copy's area is not shown: it lies beyond its draw distance
            actor_run_all() = 1;
        }
        // This call also runs the frame in which the copy decides whether to bring its partners
        // back. No sound is expected in any row, even the one where they return, so `hidden` is
        // what tells the rows apart.
        EXPECT_FALSE(sound_played_next_frame(copy)) << "the frame that brings them back ends there";
        EXPECT_EQ(a->hidden == 0, r.back);
        EXPECT_EQ(b->hidden == 0, r.back);
        if (r.back) {
            // They behave after their copy in that frame: each stands on its
            // start point and heads for the next.
            EXPECT_TRUE(same(a->position, loop_target(a->home, 2, 0x4000))) << "back at its start point";
            EXPECT_TRUE(same(b->position, loop_target(b->home, 7, 0x4000)));
            EXPECT_EQ(a->step, 3);
            EXPECT_EQ(b->step, 8);
            EXPECT_EQ(a->rotation[1], 0x4000) << "its spawn angles again";
        }
        // The area is shown again before the next sound check, so silence there can only mean that
        // the partners are still burst.
        g_areas[kArea * 12 + 4] = 1;
        actor_run_all() = 0;
        EXPECT_EQ(sound_played_next_frame(copy), r.back) << "the sound resumes the frame after, in earshot again";
        actor_world::mark_all_for_destruction(player());
        frames(2);
    }
    giant->mGiantForm = 0;
}

TEST_F(LoopingPlatforms, AnId29PlatformQueuesItsShadowAndAnId30OneDoesNot) {
    for (u16 id : {kProfileRotatingUpDownPlatform, kProfileRotatingUpDownPlatformScv}) {
        SCOPED_TRACE(id);
        auto* p = static_cast<Platform*>(spawn(id, 0, v(0, 1000, 0)));
        ASSERT_NE(p, nullptr);
        // Emptied just before the frame, so an entry found afterwards was queued by that frame
        // alone.
        shadow_list_reset_for_tests();
        const fx32 clip_offset = p->clipHeightOffset;
        frames(1);
        bool queued = false;
        for (ShadowModel* s = shadow_list_head(); s; s = s->next.get()) queued = queued || s == &p->shadow;
        EXPECT_EQ(queued, id == kProfileRotatingUpDownPlatform);
        if (id == kProfileRotatingUpDownPlatform) {
            EXPECT_EQ(p->clipHeightOffset, -kWhole / 2) << "no floor below: half the least depth, 1.0";
            // In raw numbers, 400.0 is 1638400, half of it is 819200, and a shift by 3 leaves
            // 102400.
            EXPECT_EQ(p->clipRadius, (400 * kWhole / 2) >> 3) << "the variant's least clip size, halved";
        } else {
            EXPECT_EQ(p->clipHeightOffset, clip_offset);
        }
        // The list links the shadow inside the platform itself, so it is emptied before the
        // platform that owns that memory is destroyed.
        shadow_list_reset_for_tests();
        p->MarkForDestruction();
        frames(2);
    }
}

TEST_F(LoopingPlatforms, APlayerStandingOnTheLoopingPlatformRidesWithIt) {
    auto* p = static_cast<Platform*>(spawn(kProfileRotatingUpDownPlatform, 0, v(0, 1000, 0)));
    ASSERT_NE(p, nullptr);
    stand_player(v(0, 1001, 0));
    frames(1);
    ASSERT_TRUE(dBgW::IsRegistered(&p->mesh));

    // The rider is a bare actor that was never spawned, so the process manager does not step it.
    // It moves only when the platform's mesh carries it or when fall_onto runs.
    auto* rider = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
    std::memset(static_cast<void*>(rider), 0, sizeof(dActor_c));
    seat_bind(rider, dactor_seat());
    rider->serialId = 0x7700;
    rider->area = -1;
    auto* checker = new (low_map(sizeof(dBgCh_Actr))) dBgCh_Actr();
    dBgCh_Actr::Setup(checker, rider, 2 * kWhole, 2 * kWhole, 0, 0);
    // Starts half a unit above the surface and ends a quarter below it, so the first check crosses
    // the floor and finds the ground.
    rider->prevPosition = {p->position.x, p->position.y + kWhole / 2, p->position.z};
    rider->position = {p->position.x, p->position.y - kWhole / 4, p->position.z};
    dBgCh_Actr::Check(checker);
    ASSERT_TRUE(checker->IsOnGround());
    for (int frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        const Vec3 platform_before = p->position, rider_before = rider->position;
        // The player goes along with the rider, which keeps the mesh in while the platform moves
        // away from its home.
        stand_player(rider->position);
        frames(1);
        fall_onto(rider, checker);
        EXPECT_TRUE(checker->IsOnGround());
        EXPECT_NEAR(rider->position.x - rider_before.x, p->position.x - platform_before.x, 2);
        EXPECT_NEAR(rider->position.z - rider_before.z, p->position.z - platform_before.z, 2);
        // The height gets a wider tolerance than x and z, 32 raw steps or under a hundredth of a
        // unit, because the drop and the return to the floor happen in this axis.
        EXPECT_NEAR(rider->position.y - rider_before.y, p->position.y - platform_before.y, 32);
    }
    // Ten frames at 7.0 carry the rider 70.0, still within the first segment, where the platform
    // does not tilt.
    EXPECT_GT(rider->position.z, 60 * kWhole) << "carried along the loop's first segment";
}

// ---- The sliding platform ----

using SlidingPlatforms = World;

// Runs of frames in which the platform moved (positive) or stood (negative).
std::vector<int> runs_of(SlidingPlatform* s, int frames_to_watch, std::vector<Vec3>* moves) {
    // Five moving frames and then fifteen still ones give {5, -15}. `moves` gets only the moving
    // frames, so the entry at index runs[0] is the first step after the first pause.
    std::vector<int> runs;
    for (int f = 0; f < frames_to_watch; ++f) {
        const Vec3 before = s->position;
        frames(1);
        const Vec3 d{s->position.x - before.x, s->position.y - before.y, s->position.z - before.z};
        const bool moved = d.x != 0 || d.y != 0 || d.z != 0;
        if (moved && moves) moves->push_back(d);
        // A new run starts whenever the sign of the last one disagrees with this frame. The 0
        // pushed here becomes 1 or -1 on the next line, so no run is left at zero.
        if (runs.empty() || (runs.back() > 0) != moved) runs.push_back(0);
        runs.back() += moved ? 1 : -1;
    }
    return runs;
}

TEST_F(SlidingPlatforms, EachProfileRunsItsLengthAlongItsHeadingPausesFifteenFramesAndComesBack) {
    for (u32 variant = 0; variant < kSlidingPlatformVariants; ++variant) {
        const u16 id = kSlidingIds[variant];
        SCOPED_TRACE(id);
        const u16 yaw = 0x1000;
        auto* s = static_cast<SlidingPlatform*>(spawn(id, 0, v(0, 1000, 0), yaw));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->variant, variant);
        const u16 heading = u16(yaw + g_headings[variant]);
        EXPECT_EQ(s->motionAngle[1], heading);
        EXPECT_TRUE(same(s->spawnPosition, v(0, 1000, 0)));
        // A run length of 20 means 19 frames of movement. The first run is not checked against
        // this, since the spawn frame falls outside what runs_of watches; the whole run back is.
        const int run = g_runs[variant] - 1;
        std::vector<Vec3> moves;
        // Long enough for two runs, both pauses and part of a third run, so the second pause is
        // seen to end. For variant 0 that is 2 * (19 + 15) + 19 + 20 = 107 frames.
        const std::vector<int> runs = runs_of(s, 2 * (run + 15) + run + 20, &moves);
        ASSERT_GE(runs.size(), 4u);
        EXPECT_EQ(runs[1], -15) << "the pause at the far end";
        EXPECT_EQ(runs[2], run) << "a whole run back";
        EXPECT_EQ(runs[3], -15);
        // Multiplies in fixed point and rounds to nearest, the 0x800 being half of the last step
        // kept. A heading of 0x4000, with a sine of 4096, would give 40960, or 10.0.
        const fx32 dx = fx32((s64(sin_of(heading)) * 10 * kWhole + 0x800) >> 12);
        const fx32 dz = fx32((s64(cos_of(heading)) * 10 * kWhole + 0x800) >> 12);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.front().x, dx) << "10.0 a frame along the heading";
        EXPECT_EQ(moves.front().z, dz);
        EXPECT_EQ(moves.front().y, 0);
        EXPECT_EQ(moves[size_t(runs[0])].x, -dx) << "and back";
        EXPECT_EQ(moves[size_t(runs[0])].z, -dz);
        s->MarkForDestruction();
        frames(2);
    }
}

// The two variants have offsets of 0x2000 and 0x8000, which would lead to 0x3000 and 0x9000. Both
// must instead reach 0x1000 + 0x3000 = 0x4000, a quarter turn, so all the movement is along x.
TEST_F(SlidingPlatforms, ANonZeroXRotationSetsTheHeadingWhateverTheProfilesOffset) {
    for (u32 variant : {1u, 4u}) {
        SCOPED_TRACE(variant);
        auto* s = static_cast<SlidingPlatform*>(spawn(kSlidingIds[variant], 0, v(0, 1000, 0), 0x1000, 0x3000));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->motionAngle[1], 0x4000) << "yaw + x rotation";
        const Vec3 before = s->position;
        frames(1);
        EXPECT_EQ(s->position.x - before.x, 10 * kWhole) << "along +x";
        EXPECT_EQ(s->position.z, before.z);
        s->MarkForDestruction();
        frames(2);
    }
}

// The clip radius the record gives (300.0, kept divided by 8) is the range
// the sliding platform's and the id-30 platform's meshes are kept in by.
TEST_F(SlidingPlatforms, TheMeshIsInWhileThePlayerIsWithinTheClipRadiusOfThePlatform) {
    const struct {
        u16 id;
        double away;
        bool in;
    } rows[] = {{kProfileSlidingPlatformFrt, 20, true},  {kProfileSlidingPlatformFrt, 200, true},
                {kProfileSlidingPlatformFrt, 320, false}, {kProfileRotatingUpDownPlatformScv, 200, true},
                {kProfileRotatingUpDownPlatformScv, 320, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + " at " + std::to_string(r.away));
        dActor_c* a = spawn(r.id, 0, v(0, 1000, 0));
        ASSERT_NE(a, nullptr);
        auto* solid = static_cast<dBgActor_c*>(a);
        ASSERT_EQ(solid->clipRadius, (300 * kWhole) >> 3);
        // The player is placed again before each frame because the platform keeps moving. It moves
        // at most 10.0 in a frame, so an offset of 320 stays outside 300 and one of 200 stays
        // inside.
        for (int frame = 0; frame < 3; ++frame) {
            stand_player({a->position.x, a->position.y, a->position.z + fx32(r.away * kWhole)});
            frames(1);
        }
        EXPECT_EQ(dBgW::IsRegistered(&solid->mesh), r.in);
        a->MarkForDestruction();
        frames(2);
    }
}

TEST_F(SlidingPlatforms, WhatStandsOnThePlatformRidesWithIt) {
    auto* s = static_cast<SlidingPlatform*>(spawn(kProfileSlidingPlatformFrt, 0, v(0, 1000, 0)));
    ASSERT_NE(s, nullptr);
    stand_player(s->position);
    frames(1);
    ASSERT_TRUE(dBgW::IsRegistered(&s->mesh));
    auto* rider = static_cast<dActor_c*>(low_map(sizeof(dActor_c)));
    std::memset(static_cast<void*>(rider), 0, sizeof(dActor_c));
    seat_bind(rider, dactor_seat());
    rider->serialId = 0x7701;
    rider->area = -1;
    auto* checker = new (low_map(sizeof(dBgCh_Actr))) dBgCh_Actr();
    dBgCh_Actr::Setup(checker, rider, 2 * kWhole, 2 * kWhole, 0, 0);
    // Set 30.0 away from the middle, so the test shows that the rider is carried from where it
    // stands and not drawn to the platform's centre.
    rider->prevPosition = {s->position.x + 30 * kWhole, s->position.y + kWhole / 2, s->position.z};
    rider->position = {s->position.x + 30 * kWhole, s->position.y - kWhole / 4, s->position.z};
    dBgCh_Actr::Check(checker);
    ASSERT_TRUE(checker->IsOnGround());
    const Vec3 start = rider->position, platform_start = s->position;
    // Counting the spawn frame and the one above, this makes ten frames of movement. The shortest
    // run has more than that, so no pause falls inside the ride.
    for (int frame = 0; frame < 8; ++frame) {
        stand_player(s->position);
        frames(1);
        fall_onto(rider, checker);
        EXPECT_TRUE(checker->IsOnGround()) << frame;
    }
    EXPECT_NEAR(rider->position.x - start.x, s->position.x - platform_start.x, 4);
    EXPECT_NEAR(rider->position.z - start.z, s->position.z - platform_start.z, 4);
    // Eight frames at 10.0 make 80.0 of travel. The absolute value accepts either direction along
    // x, and the check rules out a pass in which neither platform nor rider moved.
    EXPECT_GE(std::abs(s->position.x - platform_start.x), 70 * kWhole) << "the platform went on its way";
}

}  // namespace
}  // namespace looping_sliding_platforms
