// After a restore: the frame loop's references brought in line with the
// restored world.
#include <cstdio>

#include "hal/savestate/savestate.h"
#include "hal/savestate/savestate_internal.h"
#include "hal/savestate/savestate_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/input_step_services.h"
#include "host/settings/env_switch.h"
#include "src/player/player.h"
#include "src/stage/stage.h"

namespace {
// Holds addresses of the frame loop's own variables, so they must outlive every reseat; each one
// is tested for null before use.
SavestateHostRefs g_refs;
constexpr int kGameCameraMode = 2;
}  // namespace

void savestate_register_context(const SavestateHostRefs& refs) { g_refs = refs; }

void savestate_reseat(const char* label) {
    static const bool off = switch_present("VORNAX_SS_NO_RESEAT");
    if (off) {
        std::fprintf(stderr, "[ss-reseat] %s: VORNAX_SS_NO_RESEAT=1, host pointers left as they were\n", label);
        return;
    }
    void* host_player = g_refs.player ? *g_refs.player : nullptr;
    void* host_camera = g_refs.camera ? *g_refs.camera : nullptr;
    void* player = savestate_world_player();
    void* camera = savestate_world_camera();
    // Matching pointers end the work here, so the camera snap and the stage's collision reseat
    // below run only after a mismatch.
    if (host_player == player && host_camera == camera) {
        std::fprintf(stderr, "[ss-reseat] %s: player %p camera %p, both already the world's own\n", label, player,
                     camera);
        return;
    }
    std::fprintf(stderr, "[ss-reseat] %s: player %p -> %p, camera %p -> %p\n", label, host_player, player, host_camera,
                 camera);
    // With no player in the restored world, the host's player and character values stay as they
    // were; the camera below is overwritten even with null.
    if (player) {
        if (g_refs.player) *g_refs.player = player;
        if (g_refs.controlled) *g_refs.controlled = player;
        // Only the low two bits select the character, so the result is 0 to 3: a stored 6 gives 2.
        const int character = static_cast<Player*>(player)->mCharacter & 3;
        if (g_refs.character) *g_refs.character = character;
        if (g_refs.requested_character) *g_refs.requested_character = character;
    }
    hostcam_target_snap();
    if (g_refs.camera) *g_refs.camera = camera;
    // The follow camera is seeded unless the registered mode is already the game camera; an
    // unregistered mode counts as not being it.
    if (camera && (!g_refs.camera_mode || *g_refs.camera_mode != kGameCameraMode)) hostcam_follow_seed(camera);
    if (g_refs.stage && *g_refs.stage) collision_world_reseat(*g_refs.stage);
}
