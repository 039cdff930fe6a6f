// The legacy boot's camera: without a spawn no entrance makes one, so the host
// makes the game's CAMERA (profile 332) itself, as the entrance loader would:
// the host's Player in slot 0 of the player table, the words a spawn sets
// cleared, the creation globals staged for profile 332 with the host's camera
// profile record in its row, the camera table's layout checked and its seat
// prepared, then the camera made, its resources initialised and made the
// game's current camera.
#include "hal/level/level_boot.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_table.h"

namespace {

constexpr u16 kCameraProfile = 332;
// The camera setting that names no camera record.
constexpr u32 kNoCameraRecord = 15;

// The host's camera profile: the host makes the camera itself, so no factory;
// its class id at +4 and the first render priority.
const SpawnInfo kHostCameraProfile = {{}, kCameraProfile, 0, 0, 0, 0, 0, 0};

}  // namespace

const SpawnInfo* host_camera_profile_record() { return &kHostCameraProfile; }

void* legacy_camera_create(void* player, bool old_camera, bool* layout_ok, bool* init_ok) {
    *layout_ok = *init_ok = true;
    // The older camera path of the frame loop makes no game camera.
    if (old_camera) return nullptr;
    game_player_actor_set(0, player);
    local_player_index_set(0);
    cutscene_running_word() = 0;
    cutscene_pending_word() = 0;
    *data_0209f318() = 0;
    SetCreateGlobals(kCameraProfile, nullptr, kNoCameraRecord, 0);
    if (P32<SpawnInfo>* rows = profile_table().get())
        rows[kCameraProfile] = const_cast<SpawnInfo*>(&kHostCameraProfile);
    *layout_ok = camera_layout_check() == 1;
    camera_seat();
    fBase_c* camera = camera_create();
    if (!camera) return nullptr;
    *init_ok = Camera_InitResources(static_cast<Camera*>(camera)) == 1;
    level_object_state().camera = camera;
    return camera;
}
