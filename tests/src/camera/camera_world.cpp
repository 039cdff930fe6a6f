/*
 * Builds the world the camera tests run in, from zeroed low memory, bound tables and game globals
 * instead of the game's own data. reset() puts the shared state back to a known start, after which
 * a case fills in modes, level data, keys and collision meshes and calls make_camera(). Level data
 * grows inside one page and is mounted again after each change. The owner, the camera and the mode
 * table keep their addresses from case to case, so what one case writes stays until it is wiped.
 */
#include "src/framework/process_create.h"
#include "src/player/player_table.h"
#include "tests/src/camera/camera_world.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "hosting/romdata/romdata_build.h"
#include "platform/fixed_memory.h"
#include "src/camera/camera_follow_internal.h"
#include "src/collision/kcl.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "hosting/seats/camera_seat.h"
#include "src/level/level_objects.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/stage_areas.h"
#include "test_wraps.h"

namespace {

// No constructor runs here: the caller gets zero bytes typed as T, and nothing in this code unmaps
// them.
template <class T> T* low_zeroed(size_t n = 1) {
    void* p = low_map(sizeof(T) * n);
    std::memset(p, 0, sizeof(T) * n);
    return static_cast<T*>(p);
}

constexpr size_t kLevelBytes = 4096;
// Two pages are mapped once and the second is made inaccessible, so a read or write that runs past
// the 4096 level bytes faults at once instead of finding stray data.
u8* level_page() {
    static u8* page = [] {
        u8* p = static_cast<u8*>(low_map(2 * kLevelBytes));
        mprotect(p + kLevelBytes, kLevelBytes, PROT_NONE);
        return p;
    }();
    return page;
}
// Both are offsets from the start of the page. The used one is an end, not a length, so the size
// of the data is used minus start.
size_t g_level_start = 0, g_level_used = 0;
// The level data as the game data's one object [start, used), mounted afresh
// whenever either end moves.
void publish_level() {
    static TestGameData data;
    data.object("level data", level_page() + g_level_start, g_level_used - g_level_start);
}
u8* g_records = nullptr;

CameraMode* const g_modes = low_zeroed<CameraMode>(kCameraModes);
CameraMode* const g_kept = low_zeroed<CameraMode>();
// The local player's actor: a Player's record (of the game heap's size), a
// player the camera reads or another actor as a case says.
struct OwnerBlock {
    // Raw bytes rather than a Player member, so that reset() can zero the whole block before it
    // constructs the Player in it.
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
Player* const g_owner_player = reinterpret_cast<Player*>(low_zeroed<OwnerBlock>());
// The same object seen through its base. reset() zeroes and constructs at this pointer, so the
// dActor_c part has to sit at the very start of Player.
dActor_c* const g_owner = g_owner_player;
CameraTables g_tables;
u32 g_pivot_rows = 1;
TestGameData& camera_data() {
    static TestGameData data;
    return data;
}
// The pivot table is bound with g_pivot_rows rows rather than its full size, so a change of that
// count takes effect only when this runs again.
void bind_tables() {
    CameraTables& t = g_tables;
    camera_data()
        .bind("camera.kept_mode", g_kept, sizeof *g_kept)
        .bind("camera.view_offsets", t.views)
        .bind("camera.up_vectors", t.up)
        .bind("camera.projection_scale", &t.projectionScale, sizeof t.projectionScale)
        .bind("camera.pause_rects", t.pauseRect)
        .bind("camera.turn_table", t.turnTable)
        .bind("camera.pivot_table", t.pivots, g_pivot_rows * sizeof t.pivots[0])
        .bind("camera.script_work", t.scriptWork)
        .bind("camera.offset_vectors", t.offsets);
}

RomdataBuild g_build;
std::vector<std::pair<u32, u32>> g_sounds;

}  // namespace

// The sounds are noted on their way to the game's own system handle (the
// linker routes them here first).
extern "C" {
void REAL_Sound_PlayOnSystemHandle(u32 kind, u32 id);
void WRAP_Sound_PlayOnSystemHandle(u32 kind, u32 id) {
    g_sounds.push_back({kind, id});
    // The call still goes through after it is noted, so a case can check the sounds without
    // changing what the game code does.
    REAL_Sound_PlayOnSystemHandle(kind, id);
}
}

// ---- The test's data in place of the game's ----

const RomdataBuild& romdata_build() {
    // Points at the live array that modes() hands out, so a case's edits to a mode are seen
    // without building the data again.
    g_build.cammod = reinterpret_cast<u8*>(g_modes);
    g_build.cammod_size = kCameraModes * sizeof(CameraMode);
    return g_build;
}

namespace cam_test {

CameraMode* modes() { return g_modes; }
CameraTables& game_tables() { return g_tables; }
void pivot_rows(u32 rows) {
    // Capped at 8 rows, so a request for 12 binds 8.
    g_pivot_rows = rows < 8 ? rows : 8;
    bind_tables();
}
void game_tables_unbind() { camera_data().clear(); }
CameraMode* kept_mode() { return g_kept; }
void player_view_on(bool on) { g_owner_player->profileId = on ? kPlayerProfileId : 0; }
void player_view(fx32 ground, u8 attribute, u8 record) {
    g_owner_player->mGroundY = ground;
    g_owner_player->mFloorAttr15 = attribute;
    g_owner_player->mFloorAttr6 = record;
}
Player& followed_player() { return *g_owner_player; }
dActor_c* owner() { return g_owner; }
std::vector<std::pair<u32, u32>>& sounds() { return g_sounds; }

void keys(u16 held, u16 pressed) {
    // The words go straight into record 0 of the player table, held keys at byte 4 and newly
    // pressed ones at byte 6. Nothing derives one from the other, so the caller passes both for
    // each frame.
    u8* r = PlayerTable_GameRecord(0);
    std::memcpy(r + 4, &held, 2);
    std::memcpy(r + 6, &pressed, 2);
}
void stick(s16 magnitude, s16 x, s16 y, u8 mode) {
    u8* r = PlayerTable_GameRecord(0);
    // The three values fill bytes 8 to 13 in this order, and the mode is a single byte at 22.
    const s16 v[3] = {magnitude, x, y};
    std::memcpy(r + 8, v, sizeof v);
    r[22] = mode;
}

u8* level_place(const void* bytes, size_t size) {
    // Rounds the end up to a multiple of 4 before placing: with 5 bytes used the next block starts
    // at 8. The padding counts as used.
    g_level_used = (g_level_used + 3) & ~size_t(3);
    u8* at = level_page() + g_level_used;
    std::memcpy(at, bytes, size);
    g_level_used += size;
    publish_level();
    return at;
}

void level_start_at(size_t offset) {
    // Moving the start also moves the end, so the mounted object is empty until the next
    // level_place(). Call this before placing data, since earlier blocks fall outside the object.
    g_level_start = g_level_used = offset;
    publish_level();
}
size_t level_bytes() { return kLevelBytes; }
u8* level_begin() { return level_page() + g_level_start; }
size_t level_used() { return g_level_used - g_level_start; }

void publish_records(const std::vector<CameraRecord>& records) {
    g_records = level_place(records.data(), records.size() * sizeof(CameraRecord));
    // The level's table 4 gets the address inside the level page and the number of records, not
    // their size in bytes.
    level_object_state().tables[4] = {g_records, u32(records.size()), 0};
}
u8* published_records() { return g_records; }

Camera* make_camera(u32 mode) {
    // One block serves every call, so a second make_camera() wipes the first camera and returns
    // the same pointer.
    static Camera* const storage = low_zeroed<Camera>();
    Camera* c = storage;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    // The level's camera: the game's camera the states' host entries reach.
    seat_bind(c, camera_table());
    level_object_state().camera = c;
    for (int i = 0; i < 3; ++i) c->mViewMatrix.m[i][i] = kUnit;
    c->mOwner = g_owner;
    c->mMode = &g_modes[mode];
    c->mAreaMode = &g_modes[10];
    c->mInvSinFov = c->mInvCosFov = kUnit;
    c->mAspect = 5461;
    c->mNear = kUnit;
    c->mFar = 20480000;
    // The focus is copied from the owner here, so a case that moves the owner afterwards has to
    // set the focus itself.
    c->mFocus = g_owner->position;
    return c;
}

dBgW_Kc* register_mesh(const std::vector<kcl_fixture::Tri>& tris, const kcl_fixture::Options& o,
                       const std::vector<u32>& clps) {
    const std::vector<uint8_t> bytes = kcl_fixture::build(tris, o);
    const char* why = nullptr;
    EXPECT_TRUE(kcl_check(bytes.data(), u32(bytes.size()), &why)) << (why ? why : "");
    // The mesh has to outlive this call, while the built vector is freed on return. The relocation
    // therefore works on the low copy, after the check has read the bytes as built.
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    auto* m = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    ClpsTable* table = nullptr;
    if (!clps.empty()) {
        // An 8-byte header followed by 8 bytes for each entry, so three entries take 32 bytes.
        // Without entries the mesh is given a null table.
        table = static_cast<ClpsTable*>(low_map(8 + 8 * clps.size()));
        std::memcpy(table->magic, "CLPS", 4);
        table->entrySize = 8;
        table->entryCount = u16(clps.size());
        for (size_t i = 0; i < clps.size(); ++i) {
            const CLPS c{clps[i], 0xFF};
            std::memcpy(reinterpret_cast<u8*>(table) + 8 + 8 * i, &c, sizeof c);
        }
    }
    dBgW_Kc::SetFile(m, static_cast<const KclFile*>(block), table);
    dBgW::Register(m, nullptr);
    return m;
}
void world_reset() { collision_world_reset_for_tests(); }

void reset() {
    std::memset(g_modes, 0, sizeof(CameraMode) * kCameraModes);
    std::memset(g_kept, 0, sizeof *g_kept);
    std::memset(static_cast<void*>(g_owner), 0, sizeof(OwnerBlock));
    // Made with no spawn pending: a case that spawned before leaves its
    // parameter and parent in the create globals the constructor reads.
    SetCreateGlobals(0, nullptr, 0, 0);
    // Constructed over zeroed bytes without destroying the previous Player. It has to come before
    // the player_view calls below, which write fields of this object.
    new (g_owner) Player();
    game_player_actor_set(0, g_owner);  // the local player's actor owns the camera
    g_tables = {};
    g_tables.up[0] = Vec3{0, kUnit, 0};
    g_tables.up[1] = Vec3{0, 0, -kUnit};
    g_tables.projectionScale = kUnit;
    // Set before bind_tables(), which reads it for the size of the pivot table.
    g_pivot_rows = 1;
    camera_data().clear();
    bind_tables();
    // The Stage's words the camera reads: no dialog open, no level header.
    stage_words().pauseState = 0;
    stage_words().starSaveFlag = 0;
    forget_stage_areas();
    // Not a player until a case says so; as a player, no ground under it
    // and floor record 63.
    player_view_on(false);
    player_view(static_cast<fx32>(0x80000000u), 0, 63);
    std::memset(level_page(), 0, kLevelBytes);
    g_level_start = g_level_used = 0;
    publish_level();
    // The page it pointed into has just been zeroed, so the old record pointer must not survive
    // into the next case.
    g_records = nullptr;
    level_objects_reset_for_tests();
    pending_level().currentLevel = 1;
    pending_level().playMode = 0;
    keys(0, 0);
    stick(0, 0, 0);
    camera_follow::notes_reset();
    g_sounds.clear();
    world_reset();
}

}  // namespace cam_test
