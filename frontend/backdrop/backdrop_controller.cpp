// The parent's side of the menu backdrop: starting and stopping the child,
// and copying its newest picture once a menu frame.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "frontend/backdrop/backdrop.h"
#include "frontend/backdrop/backdrop_lock.h"
#include "frontend/media/custom_media.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "render/picture/picture_file.h"

namespace {

constexpr u32 kRetryMs = 3000;
constexpr int kStopWaitMs = 1000;

// Scenes 0 and 2 boot the same level and differ by the staff-roll flag alone, so comparing levels
// cannot tell them apart; backdrop_update also restarts the child when the choice changes.
const int kSceneLevels[kBackdropScenes] = {6, 1, 6, 7, 10, 8, 14, 18};
constexpr int kStaffRollScene = 2;

// The child's environment: this process's, with each variable of the table
// set to its value or removed (null).
std::vector<std::string> child_environment(const std::string& map_name, int level, bool staff,
                                           const std::string& save_path) {
    // The table holds bare pointers, so this string and the two string arguments must outlive it.
    const std::string level_text = std::to_string(level);
    const std::pair<const char*, const char*> table[] = {
        {"VORNAX_MENU_BACKDROP_CHILD", "1"},
        {"VORNAX_MENU_BACKDROP_MAP", map_name.c_str()},
        {"VORNAX_LEVEL", level_text.c_str()},
        {"VORNAX_MENU_NATIVE_STAFF_ROLL", staff ? "1" : nullptr},
        {"VORNAX_MENU_STAFF_ROLL_SHOT", nullptr},
        {"VORNAX_NO_ACTORS", nullptr},
        {"VORNAX_WINDOW_SELFTEST", "2000000000"},
        {"VORNAX_SELFTEST_IDLE", "1"},
        {"VORNAX_SELFTEST_ORBIT", nullptr},
        {"VORNAX_CHARACTER", "0"},
        {"VORNAX_GAMEPLAY_PROBE", nullptr},
        {"VORNAX_ASPECT", "0"},
        {"VORNAX_RENDER_SCALE", "2"},
        {"VORNAX_FRAME_RATE", "0"},
        {"VORNAX_SAVE_PATH", save_path.c_str()},
        {"VORNAX_NO_AUDIO", "1"},
        {"VORNAX_NO_PLAYLOG", "1"},
        {"VORNAX_NO_FOCUS", "1"},
        {"VORNAX_FREECAM", nullptr},
        {"VORNAX_SUB_PANEL", "0"},
        {"VORNAX_BOOT_FILE", nullptr},
        {"VORNAX_SCENE", nullptr},
        {"VORNAX_CLASSIC_MENU", nullptr},
        {"VORNAX_MENU_SELFTEST", nullptr},
        {"VORNAX_MENU_AUDIO_SELFTEST", nullptr},
        {"VORNAX_MENU_BACKDROP_SELFTEST", nullptr},
        {"VORNAX_WAV_DUMP", nullptr},
        {"VORNAX_COMMS_ROLE", nullptr},
        {"VORNAX_PARTY", nullptr},
        {"VORNAX_VS_MAP", nullptr},
        {"VORNAX_NO_DIALOG", "1"},
    };
    // Adding or removing a table entry means changing this count too.
    static_assert(sizeof table / sizeof table[0] == 31);
    std::vector<std::string> env;
    for (const std::string& entry : environment_copy()) {
        bool overridden = false;
        for (const auto& [name, value] : table) {
            // The name must be followed directly by "=", so an entry for VORNAX_LEVEL does not
            // remove a longer variable that merely begins with it.
            const std::size_t n = std::strlen(name);
            if (entry.size() > n && entry.compare(0, n, name) == 0 && entry[n] == '=') overridden = true;
        }
        if (!overridden) env.push_back(entry);
    }
    // Inherited copies were left out above, so each variable set here appears once; those with a
    // null value stay absent.
    for (const auto& [name, value] : table)
        if (value) env.push_back(std::string(name) + "=" + value);
    return env;
}

std::string asset_root_or_dot() {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    return root && *root ? root : ".";
}

// Reads the shared header field by field, so the caller must hold its lock.
void copy_header(BackdropController& c, const BackdropHeader& h, bool staff_scene) {
    c.last_frame = h.frame;
    c.camera_samples = h.camera_samples;
    std::memcpy(c.camera, h.camera, sizeof c.camera);
    c.cutscene = h.cutscene;
    c.sublevel = h.sublevel;
    c.header_level = h.level;
    c.facing = h.facing;
    if (!staff_scene) return;
    c.staff_shot = h.staff_shot;
    // Counts the scripts that start, not the gaps between them: the sequence A, 0, A counts one
    // change, and A, 0, B counts two.
    if (h.cutscene != 0 && h.cutscene != c.last_cutscene) ++c.cutscene_changes;
    if (h.cutscene != 0) c.last_cutscene = h.cutscene;
}

}  // namespace

int backdrop_scene_level(int scene) { return scene >= 0 && scene < kBackdropScenes ? kSceneLevels[scene] : -1; }

u32 backdrop_ticks_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const u32 t = static_cast<u32>(static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u);
    // The 32-bit count wraps after about 49.7 days, so times are to be compared by their signed
    // difference.
    return t ? t : 1;
}

BackdropController::~BackdropController() {
    backdrop_stop(*this);
    picture.clear();
    picture.shrink_to_fit();
}

bool backdrop_start(BackdropController& c, int level, int staff) {
    // Any earlier child, mapping and save file go first, since the fields that track them are
    // about to be overwritten.
    backdrop_stop(c);
    c.level = level;
    std::string program = c.program.empty() ? program_path() : c.program;
    if (program.empty() || program.size() >= 4096) return false;

    const unsigned long pid = static_cast<unsigned long>(getpid());
    const unsigned long tick = backdrop_ticks_ms();
    char name[96];
    std::snprintf(name, sizeof name, R"(Local\VORNAXMenu-%lu-%lu)", pid, tick);
    // The mapping is created before the child starts, because the child finds it by this name and
    // also reads the parent's id from it.
    if (!shared_map_create(name, kBackdropMapBytes, &c.map)) return false;

    char save[4096];
    const int n = std::snprintf(save, sizeof save, "%s/build/menu-backdrop-%lu-%lu.sav", asset_root_or_dot().c_str(),
                                pid, tick);
    // A path that already exists is refused while save_path is still empty. Once save_path is set,
    // backdrop_stop deletes that file, so it must only ever name one belonging to this child.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof save || file_exists(save)) {
        backdrop_stop(c);
        return false;
    }
    c.save_path = save;

    ChildStart start;
    start.program = program;
    start.env = child_environment(c.map.name, level, staff == 0, c.save_path);
    if (const char* root = env_get("VORNAX_ASSET_ROOT"); root && *root) start.working_dir = root;
    if (const char* trace = env_get("VORNAX_MENU_BACKDROP_TRACE"); trace && *trace) {
        start.stdio_path = trace;
        start.stdio_create = true;
    }
    int child = -1;
    if (!child_start(start, &child)) {
        backdrop_stop(c);
        return false;
    }
    c.child = child;
    ++c.starts;
    return true;
}

void backdrop_stop(BackdropController& c) {
    // The child is ended before its mapping is closed and its save files are removed. This also
    // works on a controller that never started or only half started, which backdrop_start's
    // failure paths and the destructor rely on.
    if (c.child > 0) child_end(c.child, kStopWaitMs);
    c.child = -1;
    shared_map_close(&c.map);
    if (!c.save_path.empty()) {
        remove_file(c.save_path);
        remove_file(c.save_path + ".tmp");
        c.save_path.clear();
    }
    // Back to 0, so that the next child's first published frame, number 1, counts as new.
    c.last_frame = 0;
    c.camera_samples = 0;
    c.cutscene = c.last_cutscene = 0;
    c.sublevel = 0;
    c.header_level = -1;
    c.facing = -1001;
    c.has_picture = false;
}

void backdrop_update(BackdropController& c, int b) {
    const u32 now = backdrop_ticks_ms();
    const bool changed = b != c.choice;
    if (changed) {
        c.choice = b;
        c.changed_ms = now;
        // A new choice may start at once, even if the retry delay of the previous one is still
        // running.
        c.next_start_ms = now;
        c.staff_shot = -1;
        c.has_picture = false;
    }
    if (b < 0) {
        if (changed) backdrop_stop(c);
        return;
    }
    if (b >= kBackdropScenes) {
        if (!changed) return;
        backdrop_stop(c);
        const std::vector<MediaEntry>& pictures = custom_media_list(false);
        // Choices from 8 on index the player's pictures: 8 is the first and 10 the third. The file
        // is read only when the choice changes, so a failed load is not repeated every menu frame.
        const std::size_t n = static_cast<std::size_t>(b - kBackdropScenes);
        if (n >= pictures.size()) return;
        // Loading into a separate buffer leaves c.picture as it was when the load fails.
        std::vector<u32> loaded;
        if (!pictures[n].path_utf8.empty() &&
            image_load_file(pictures[n].path_utf8.c_str(), &loaded, kBackdropWidth, kBackdropHeight)) {
            c.picture = std::move(loaded);
            c.has_picture = true;
        } else {
            std::fputs("[coop-menu] custom background unavailable\n", stderr);
        }
        return;
    }

    const int level = kSceneLevels[b];
    if (c.child > 0 && !child_running(c.child)) c.child = -1;  // it has ended (and is reaped)
    const bool needs_start = changed || c.child <= 0 || c.level != level;
    // The signed difference survives the wrap of the tick: now = 5 with next_start_ms = 0xFFFFFFF0
    // gives 21, which is due.
    if (needs_start && static_cast<s32>(now - c.next_start_ms) >= 0) {
        if (!backdrop_start(c, level, b == kStaffRollScene ? 0 : -1))
            std::fputs("[coop-menu] backdrop could not start; menu stays available\n", stderr);
        // The delay follows successful starts as well as failed ones, so a child that dies after
        // one second is replaced two seconds later, not on every menu frame.
        c.next_start_ms = now + kRetryMs;
    }

    if (!c.map.data) return;
    auto* header = static_cast<BackdropHeader*>(c.map.data);
    // This look at the frame number needs no lock, so a menu frame without a new picture costs
    // neither the lock nor the 786432-byte copy.
    if (backdrop_frame_peek(header) == c.last_frame) return;
    // If the child is writing, the previous picture stays up and the next menu frame tries again.
    if (!backdrop_lock_try(header)) return;
    if (header->frame != 0) {
        c.picture.resize(static_cast<std::size_t>(kBackdropWidth) * kBackdropHeight);
        std::memcpy(c.picture.data(), header + 1, kBackdropPictureBytes);
        // The header is copied under the same lock as the picture, so both belong to the same
        // frame.
        copy_header(c, *header, b == kStaffRollScene);
        c.has_picture = true;
    }
    backdrop_lock_release(header);
}
