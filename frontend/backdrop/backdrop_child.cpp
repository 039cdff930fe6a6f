// The child's side of the menu backdrop: tied to its parent at the start,
// publishing each frame's picture and the game's state into the parent's
// mapping at most every 33 ms, the camera at the preview pose, and the test
// pattern that stands in for a level (VORNAX_MENU_BACKDROP_PATTERN).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/backdrop/backdrop.h"
#include "frontend/backdrop/backdrop_lock.h"
#include "frontend/backdrop/backdrop_services.h"
#include "host/settings/env_switch.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "src/camera/camera.h"
#include "src/player/player.h"

namespace {

constexpr u64 kPaceNs = 33'000'000;
// With 12 fraction bits, 0x7D000 is 512000, and 512000 / 4096 = 125.
constexpr s32 kPoseLift = 0x7D000;  // 125.0 units

struct ChildSide {
    bool name_read = false;
    std::string name;  // empty: not a valid mapping name
    SharedMap map;
    u64 last_ns = 0;
};

ChildSide& child_side() {
    static ChildSide s;
    return s;
}

bool is_child() {
    static const bool child = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    return child;
}

u64 now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000u + static_cast<u64>(ts.tv_nsec);
}

// The variable is read and checked once. A name without the expected prefix is dropped and stays
// empty, which parent_of relies on: it skips the prefix's length without looking at it.
const std::string& map_name() {
    ChildSide& s = child_side();
    if (!s.name_read) {
        s.name_read = true;
        const char* name = env_get("VORNAX_MENU_BACKDROP_MAP");
        const std::size_t prefix = std::strlen(kBackdropMapPrefix);
        if (name && std::strncmp(name, kBackdropMapPrefix, prefix) == 0 && std::strlen(name) < 256)
            s.name = name;
    }
    return s.name;
}

// The parent's process id from the mapping's name, or 0.
long parent_of(const std::string& name) {
    // A name ending in "-1234-5678" after "VORNAXMenu" gives 1234. The dash after the digits is
    // required, so a cut-off or malformed name gives 0.
    if (name.empty()) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + std::strlen(kBackdropMapPrefix), &end, 10);
    return end && *end == '-' && pid > 0 ? pid : 0;
}

// Offsets 8-40 from the game's state.
void write_state(BackdropHeader* h) {
    s32 camera[3] = {0, 0, 0};
    h->camera_samples = hostcam_cutscene_samples(camera);
    std::memcpy(h->camera, camera, sizeof camera);
    const auto* script = static_cast<const u8*>(cutscene_script_running());
    // Only the low 32 bits of the address fit the header. The parent uses them to tell one script
    // from another and from none, not as a pointer.
    h->cutscene = static_cast<u32>(reinterpret_cast<uintptr_t>(script));
    h->sublevel = game_sublevel();
    h->level = game_current_level();
    h->staff_shot = backdrop_native_staff_roll() && script && script[0] == 8 && script[1] == '.' ? script[7] - 1 : -1;
    // Real values lie between -1000 and 1000, so -1001 can stand for "no value" on each early
    // return below.
    h->facing = -1001;
    if (backdrop_native_staff_roll()) return;
    auto* player = static_cast<Player*>(game_player_actor(0));
    auto* camera_record = game_current_camera();
    if (!player || !camera_record) return;
    const u32 body = player->BodyModelIndex(player->mCharacter, false);
    // The index is checked before the array is touched, and a body model that is not loaded leaves
    // facing without a value.
    if (body > 3 || !player->mBodyModels[body].get()) return;
    const Matrix4x3& m = player->mBodyModels[body]->transform;
    const double fx = m.m[2][0], fz = m.m[2][2];
    const Vec3& eye = static_cast<const Camera*>(camera_record)->mEye;
    const double dx = static_cast<double>(eye.x) - player->position.x;
    const double dz = static_cast<double>(eye.z) - player->position.z;
    const double g = std::sqrt((fx * fx + fz * fz) * (dx * dx + dz * dz));
    // This is the cosine of the horizontal angle between the model's forward axis and the
    // direction to the camera, times 1000. Forward (0, 1) and a camera offset of (3, 4) give 4 *
    // 1000 / 5 = 800. Dividing by both lengths cancels the fixed-point scales; a zero length
    // leaves -1001.
    if (g > 0) h->facing = static_cast<s32>((fx * dx + fz * dz) * 1000.0 / g);
}

void pattern_picture(std::vector<u32>* picture) {
    picture->assign(static_cast<std::size_t>(PICTURE_STRIDE) * kBackdropHeight, 0);
    for (int y = 0; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropWidth; ++x) {
            // Cells of 64 pixels alternate in blue, while red grows to the right and green
            // downwards. Pixel (64, 0) has cell 1, red 64 * 255 / 511 = 31 and green 0, so it
            // becomes 0xFF1F00C0.
            const u32 cell = static_cast<u32>(((x / 64) + (y / 64)) & 1);
            const u32 r = static_cast<u32>(x * 255 / (kBackdropWidth - 1));
            const u32 g = static_cast<u32>(y * 255 / (kBackdropHeight - 1));
            const u32 b = cell ? 0xC0u : 0x30u;
            (*picture)[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
}

}  // namespace

int backdrop_child_begin() {
    if (!is_child()) return -1;
    const long parent = parent_of(map_name());
    // A parent that went before the tie took hold leaves nothing to draw for.
    if (!child_die_with_parent(parent) && parent != 0) return 0;
    if (!switch_present("VORNAX_MENU_BACKDROP_PATTERN")) return -1;
    if (map_name().empty()) return 0;
    std::vector<u32> picture;
    pattern_picture(&picture);
    // The loop has no exit of its own; the pacing inside the publish call keeps it from spinning.
    for (;;) backdrop_child_publish_sized(picture.data(), kBackdropWidth, kBackdropHeight, PICTURE_STRIDE);
}

void backdrop_child_publish(const u32* picture) {
    backdrop_child_publish_sized(picture, picture_width, picture_height, PICTURE_STRIDE);
}

void backdrop_child_publish_sized(const u32* picture, int width, int height, int stride) {
    if (!is_child()) return;
    ChildSide& s = child_side();
    if (map_name().empty()) return;
    // While no mapping is held, each call tries the open again. Once it succeeds the name has done
    // its work and is removed.
    if (!s.map.data && shared_map_open(s.name, kBackdropMapBytes, &s.map)) shared_map_unlink(s.name);
    if (s.map.data && picture && width > 0 && height > 0 && width <= stride) {
        auto* h = static_cast<BackdropHeader*>(s.map.data);
        // If the parent holds the lock, this picture is dropped rather than waited for; the pacing
        // below still applies.
        if (backdrop_lock_try(h)) {
            u32* out = reinterpret_cast<u32*>(h + 1);
            for (int y = 0; y < kBackdropHeight; ++y) {
                // Nearest-pixel scaling: with a height of 768, output row 100 reads source row
                // 200. Rounding down keeps the row below height, and the same holds for columns
                // and width.
                const u32* row = picture + static_cast<std::size_t>(y * height / kBackdropHeight) * stride;
                for (int x = 0; x < kBackdropWidth; ++x) out[y * kBackdropWidth + x] = row[x * width / kBackdropWidth];
            }
            write_state(h);
            // The count is raised after the picture and the state are written, because the parent
            // looks at it without the lock to decide whether there is anything new to copy.
            __atomic_store_n(&h->frame, h->frame + 1, __ATOMIC_RELEASE);
            backdrop_lock_release(h);
        }
    }
    static const bool unpaced = switch_present("VORNAX_MENU_CREDITS_FAST");
    if (!unpaced) {
        const u64 now = now_ns();
        // The interval runs from the end of the previous call, so time spent on the frame counts:
        // 20 ms of work leaves 13 ms of sleep. The first call has no earlier time and does not
        // wait.
        if (s.last_ns && now - s.last_ns < kPaceNs) {
            const u64 rest = kPaceNs - (now - s.last_ns);
            timespec ts{static_cast<time_t>(rest / 1000000000u), static_cast<long>(rest % 1000000000u)};
            nanosleep(&ts, nullptr);
        }
    }
    s.last_ns = now_ns();
}

bool backdrop_place_camera(void* camera) {
    if (!is_child() || backdrop_native_staff_roll() || !camera) return false;
    s32 position[3], eye[3];
    if (!backdrop_preview_pose(position, eye)) return false;
    // The camera aims at a point raised above the pose's position, while the eye is used as given.
    const s32 target[3] = {position[0], position[1] + kPoseLift, position[2]};
    camera_look_at(camera, eye, target);
    return true;
}
