// The camera's level tables: the camera records, paths and path points of a
// level, read by the camera's set-up and its follow step in every mode a
// record can choose, only as far as the level data holds them. The data ends
// at a guard page of main memory (a read past it faults).
//
// Input: byte 0 the records' count byte, byte 1 the paths' count byte, byte 2
// the camera's setting, byte 3 the first floor's attribute and record, then
// the level data: the records (14 bytes each, as many as the count says
// before the paths), the paths (6 bytes each) and the points.
#include <cstdint>
#include <cstring>

#include "hosting/romdata/romdata_build.h"
#include "platform/fixed_memory.h"
#include "src/camera/camera.h"
#include "src/camera/camera_follow_internal.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/actor.h"
#include "src/level/level_objects.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::uint32_t kSpan = 0x4000;
constexpr std::uint32_t kEnd = 0x02310000 + kSpan;  // the guard page starts here

CameraPlayerView g_view{};

template <class T> T* low_zeroed(std::size_t n = 1) {
    void* p = low_map(sizeof(T) * n);
    std::memset(p, 0, sizeof(T) * n);
    return static_cast<T*>(p);
}

CameraMode* modes() {
    static CameraMode* m = [] {
        CameraMode* t = low_zeroed<CameraMode>(kCameraModes);
        for (u32 n = 0; n < kCameraModes; ++n) {
            t[n].farDist = t[n].nearDist = (300 + 10 * n) << 12;
            t[n].heightLow = -4096;
            t[n].heightHigh = 4096;
            t[n].lead = 20 << 12;
            t[n].fov = 0x1000;
            t[n].flags = u16(n * 0x25) & 0x1FF;
        }
        return t;
    }();
    return m;
}

dActor_c* owner() {
    static dActor_c* a = low_zeroed<dActor_c>();
    return a;
}

std::uint8_t* span() {
    static std::uint8_t* const s = fuzz_guarded_span(kEnd, kSpan);
    return s;
}

}  // namespace

const RomdataBuild& romdata_build() {
    static RomdataBuild b;
    b.cammod = reinterpret_cast<u8*>(modes());
    b.cammod_size = kCameraModes * sizeof(CameraMode);
    return b;
}

namespace {
// The camera's fixed tables of the game data: the kept mode, the up vectors,
// the mode-22 and mode-26 rows and the pivot-behind offset.
const Vec3 kUp[2] = {{0, 4096, 0}, {0, 0, -4096}};
const s32 kTurn[2][2] = {{500 << 12, 1024}, {500 << 12, 1024}};
const s32 kPivots[2][3] = {{2048, 800 << 12, 600 << 12}, {1024, 900 << 12, 700 << 12}};
const Vec3 kViews[4] = {{}, {}, {}, {0, 100 << 12, 300 << 12}};
Vec3 g_offsets[3] = {};

void bind_camera_tables() {
    fuzz_data_bind("camera.kept_mode", modes(), sizeof(CameraMode));
    fuzz_data_bind("camera.up_vectors", kUp, sizeof kUp);
    fuzz_data_bind("camera.turn_table", kTurn, sizeof kTurn);
    fuzz_data_bind("camera.pivot_table", kPivots, sizeof kPivots);
    fuzz_data_bind("camera.view_offsets", kViews, sizeof kViews);
    fuzz_data_bind("camera.offset_vectors", g_offsets, sizeof g_offsets);
}
}  // namespace

void* game_player_actor(int slot) { return slot == 0 ? owner() : nullptr; }

bool camera_player_view(const dActor_c*, CameraPlayerView* out) {
    *out = g_view;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size - 4 > kSpan) return 0;
    span();
    static const bool bound = (bind_camera_tables(), true);
    (void)bound;
    const std::size_t bytes = size - 4;
    auto* at = reinterpret_cast<std::uint8_t*>(std::uintptr_t{kEnd - bytes});
    std::memcpy(at, data + 4, bytes);
    fuzz_level_data_set(at, at + bytes);
    const u8 record_count = data[0], path_count = data[1];
    fuzz_run_low([&] {
        level_objects_reset_for_tests();
        LevelObjectState& s = level_object_state();
        const std::size_t records = std::size_t{record_count} * sizeof(CameraRecord);
        const std::uint8_t* paths = at + (records < bytes ? records : bytes);
        const std::size_t path_bytes = std::size_t{path_count} * 6;
        const std::size_t left = static_cast<std::size_t>(at + bytes - paths);
        const std::uint8_t* points = paths + (path_bytes < left ? path_bytes : left);
        s.tables[4] = {at, record_count, 0};
        s.tables[3] = {paths, path_count, 0};
        s.tables[2] = {points, 0, 0};
        camera_follow::notes_reset();
        static Camera* const c = low_zeroed<Camera>();
        std::memset(static_cast<void*>(c), 0, sizeof *c);
        c->mViewMatrix.m[0][0] = c->mViewMatrix.m[1][1] = c->mViewMatrix.m[2][2] = 4096;
        c->param = data[2];
        owner()->profileId = 191;
        owner()->position = Vec3{0, 0, 0};
        c->InitResources();
        for (std::size_t f = 0; f < 12; ++f) {
            const u8 b = data[(3 + f) % size];
            g_view = {0, u8(b & 0xF), u8(b >> 2), false, false, false, false};
            c->mMode = camera_mode(b % kCameraModes);
            if (b & 0x80) c->mFlags |= kCamSnap;
            owner()->position.x += (b & 0x40) ? 8 << 12 : -(4 << 12);
            owner()->rotation[1] = u16(b << 8);
            c->Behavior();
            c->Render();
        }
        c->CleanupResources();
    });
    return 0;
}
