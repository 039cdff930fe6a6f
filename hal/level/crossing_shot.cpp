// The crossing screenshots (VORNAX_CROSSING_SHOT): on a listed crossing frame
// the host picture and engine B's raster are written beside the program, and
// both engines' display registers, the live scene and the installed fader are
// printed.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hal/level/level_diagnostics.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "host/frame/world/world_render.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/capture/bitmap_writer.h"
#include "render/window/dual_screen_layout.h"
#include "src/fader/fader.h"
#include "src/framework/fbase.h"

namespace {

// The listed crossing frames, read once.
const std::vector<int>& crossing_frames() {
    // The initialiser runs on the first call only, so later changes to the variable go unseen.
    // Without the variable the list stays empty, and crossing_shot returns before it reads a
    // register or writes a file.
    static const std::vector<int> frames = [] {
        std::vector<int> out;
        const char* value = env_get("VORNAX_CROSSING_SHOT");
        if (!value) return out;
        for (const char* at = value; *at;) {
            char* end = nullptr;
            long n = std::strtol(at, &end, 10);
            // When strtol reads no digit it leaves end at the start, so without this stop the loop
            // would never advance. Numbers read before that point are kept: "12, 40,x,7" gives 12
            // and 40.
            if (end == at) break;
            out.push_back(int(n));
            at = end;
            while (*at == ',' || *at == ' ') ++at;
        }
        return out;
    }();
    return frames;
}

// The size is in bytes. Narrowing to u32 makes each value fit the %x conversions below.
u32 reg(u32 address, unsigned size) { return u32(io_read(address, size)); }

}  // namespace

void crossing_shot(int frame) {
    bool listed = false;
    for (int f : crossing_frames()) listed |= f == frame;
    if (!listed) return;
    char main_name[64], sub_name[64];
    std::snprintf(main_name, sizeof main_name, "crossing_f%d.bmp", frame);
    std::snprintf(sub_name, sizeof sub_name, "crossing_f%d_subB.bmp", frame);
    u32* picture = host_picture();
    // Without a host picture the line reports FAILED, and engine B's raster is still attempted.
    bool main_ok = picture && ppu_write_bmp(main_name, picture);
    bool sub_ok = sub_picture_write_bmp(sub_name);
    std::fprintf(stderr, "[cross] f%d wrote %s (%s) and %s (%s)\n", frame, main_name, main_ok ? "ok" : "FAILED", sub_name,
                 sub_ok ? "ok" : "FAILED");
    // Each pair is engine A, then engine B, whose registers sit 0x1000 higher.
    std::fprintf(stderr, "[cross] f%d DISPCNT %08x/%08x BLDCNT %04x/%04x BLDY %04x/%04x MASTER_BRIGHT %04x/%04x\n", frame,
                 reg(0x04000000, 4), reg(0x04001000, 4), reg(0x04000050, 2), reg(0x04001050, 2), reg(0x04000054, 2),
                 reg(0x04001054, 2), reg(0x0400006C, 2), reg(0x0400106C, 2));
    std::fprintf(stderr,
                 "[cross] f%d VRAMCNT A-I %02x %02x %02x %02x %02x %02x %02x %02x %02x POWCNT1 %04x BG0-3CNT %04x %04x %04x %04x / %04x %04x %04x %04x\n",
                 frame, reg(0x04000240, 1), reg(0x04000241, 1), reg(0x04000242, 1), reg(0x04000243, 1), reg(0x04000244, 1),
                 reg(0x04000245, 1), reg(0x04000246, 1), reg(0x04000248, 1), reg(0x04000249, 1), reg(0x04000304, 2),
                 reg(0x04000008, 2), reg(0x0400000A, 2), reg(0x0400000C, 2), reg(0x0400000E, 2), reg(0x04001008, 2),
                 reg(0x0400100A, 2), reg(0x0400100C, 2), reg(0x0400100E, 2));
    // Null until a scene has run its shared BeforeBehavior. The fields then print as 0, so "alive
    // 0" means a dying scene only when the pointer is not null.
    const auto* scene = static_cast<const fBase_c*>(scene_live());
    const auto* fader = p32_widen<const Fader>(installed_fader_word());
    // The kill figure is the request latched beside the scene, not the scene's own byte. It stays
    // 1 until scene_kill_clear, so the two can differ.
    std::fprintf(stderr,
                 "[cross] f%d scene %p alive %u kill %u flags %02x state %02x/%02x/%02x/%02x/%02x | fader %p vt %p interp %d speed %d | animating %p\n",
                 frame, static_cast<const void*>(scene), scene && !scene->shouldBeKilled ? 1u : 0u,
                 unsigned(scene_kill_requested()), scene ? scene->flags : 0, scene ? scene->state : 0,
                 scene ? scene->shouldBeKilled : 0, scene ? scene->deferredAdd : 0, scene ? scene->recreateRequest : 0,
                 scene ? scene->kind : 0, static_cast<const void*>(fader), fader ? p32_widen<void>(fader->seat) : nullptr,
                 fader ? fader->value : 0, fader ? fader->speed : 0, p32_widen<void>(fader_words().override_));
}

// The crossing loop's per-frame call.
void crossing_screenshot(int frame) { crossing_shot(frame); }
