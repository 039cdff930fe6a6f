// The scripted savestate steps of self-test runs: the save, the held
// message-lock word, the load and the roll-back checks with their exit codes.
#include "host/frame/selftest/selftest.h"

#include <cstdio>
#include <cstdlib>

#include "hal/savestate/savestate.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/selftest/selftest_services.h"
#include "host/frame/world/world_render.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/capture/bitmap_writer.h"

namespace {

// The scripted savestate settings, read on the first pass of a self-test.
struct SavestateScript {
    bool read = false;
    long save_frame = -1, load_frame = -1;
    bool lock = false, assert_on = false, disk = false, expect_mount = false;
    u64 expect_hw = 0;
    long watch = 0;
    // What the scripted save took.
    bool saved = false;
    u32 saved_lock = 0;
    u64 saved_hw = 0;
};
SavestateScript g_script;

long frame_switch(const char* name) {
    const char* value = env_get(name);
    if (!value) return -1;
    return std::strtol(value, nullptr, 10);
}

void read_script() {
    SavestateScript& s = g_script;
    s.read = true;
    s.save_frame = frame_switch("VORNAX_SS_SAVE");
    s.load_frame = frame_switch("VORNAX_SS_LOAD");
    s.lock = switch_present("VORNAX_SS_LOCK");
    s.assert_on = switch_present("VORNAX_SS_ASSERT");
    s.disk = switch_present("VORNAX_SS_DISK");
    s.expect_mount = switch_present("VORNAX_SS_EXPECT_MOUNT");
    if (const char* hw = env_get("VORNAX_SS_EXPECT_HW")) s.expect_hw = std::strtoull(hw, nullptr, 16);
    s.watch = switch_number("VORNAX_SS_WATCH_FLAG");
}

// A failed check: the picture beside the program, then the loop's exit code.
int fail(int code) {
    u32* picture = host_picture();
    if (!picture || !ppu_write_bmp(kSelftestPicture, picture))
        std::fprintf(stderr, "[ss-repro] could not write %s\n", kSelftestPicture);
    std::fflush(stderr);
    return code;
}

}  // namespace

int selftest_savestate_steps(FramePass& pass) {
    if (!g_script.read) read_script();
    SavestateScript& s = g_script;
    StartupState& state = pass.state;
    int f = static_cast<int>(state.frame);

    if (s.save_frame >= 0 && f == s.save_frame) {
        if (!savestate_key_save("the scripted VORNAX_SS_SAVE", s.disk)) {
            std::fprintf(stderr, "[ss-repro] f%d save: refused, nothing written\n", f);
        } else {
            s.saved = true;
            savestate_census("at the scripted VORNAX_SS_SAVE", state.player, state.camera);
            const char* disk = s.disk ? savestate_disk_written() : nullptr;
            std::fprintf(stderr, "[ss-repro] f%d disk write: %s\n", f, disk ? disk : "SKIPPED/FAILED");
            s.saved_hw = savestate_hw_hash();
            s.saved_lock = data_0209d660();
            std::fprintf(stderr, "[ss-repro] f%d save: msglock(d660)=%u hw=%016llx\n", f, s.saved_lock,
                         static_cast<unsigned long long>(s.saved_hw));
        }
    }
    if (s.lock && s.saved && f > s.save_frame && (s.load_frame < 0 || f < s.load_frame)) data_0209d660() = 1;

    if (s.load_frame >= 0 && f == s.load_frame) {
        u64 hw = savestate_hw_hash();
        std::fprintf(stderr, "[ss-repro] f%d pre-load: msglock(d660)=%u hw=%016llx (%s the saved hash)\n", f,
                     data_0209d660(), static_cast<unsigned long long>(hw),
                     hw == s.saved_hw ? "STILL" : "differs from");
        if (s.expect_mount && hw == s.saved_hw) {
            std::fprintf(stderr,
                         "[ss-repro] FAIL(vacuous): the hardware stores never changed between save and load, so no area mounted and a cross-area restore was not tested. Check VORNAX_EXIT_ENTER's index/frame and give the mount more frames.\n");
            return fail(5);
        }
        if (savestate_key_load()) census_and_reseat(pass, "after the scripted VORNAX_SS_LOAD restore");
        u32 lock = data_0209d660();
        u64 after = savestate_hw_hash();
        std::fprintf(stderr, "[ss-repro] f%d post-load: msglock(d660)=%u (saved %u) hw=%016llx\n", f, lock,
                     s.saved_lock, static_cast<unsigned long long>(after));
        if (s.assert_on) {
            // Without a successful save there is no saved word to hold it to.
            if (s.saved && lock != s.saved_lock) {
                std::fprintf(stderr,
                             "[ss-repro] FAIL: message-lock global data_0209d660 did NOT roll back on restore (post-load %u, saved %u) -- a hosted QV global outside the capture set survived the load\n",
                             lock, s.saved_lock);
                return fail(3);
            }
            u64 reference = s.saved ? s.saved_hw : s.expect_hw;
            if ((s.saved || reference != 0) && after != reference) {
                std::fprintf(stderr,
                             "[ss-repro] FAIL: the hardware stores did NOT roll back on restore (post-load %016llx, expected %016llx) -- the world came back under another area's textures\n",
                             static_cast<unsigned long long>(after), static_cast<unsigned long long>(reference));
                return fail(4);
            }
            std::fprintf(stderr, "[ss-repro] PASS: message-lock global and the hardware stores rolled back on restore\n");
        }
    }
    return 0;
}

