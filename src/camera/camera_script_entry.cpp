// The cutscene runner's entry into the camera's commands: the command id
// checked against the table, the parameters against the script's data, then
// the jump through the table. Apart from the table so that a program standing
// in for the entry does not bring the table's check in with it.
#include <cstdio>

#include "src/camera/camera_script.h"
#include "src/cutscene/cutscene_services.h"

void Camera_RunScriptCommand(void* camera, u8 id, const u8* params, s16 start, s16 end) {
    Camera* c = as_game_camera(camera);
    if (!c) return;
    if (id >= kCameraScriptCommands) {
        std::fprintf(stderr, "[cam] script camera command %u is past the table's %u; skipped\n", id,
                     kCameraScriptCommands);
        return;
    }
    const u32 need = camera_script_param_bytes(id);
    if (need != 0) {
        const GameDataSpan s = game_data_span(params);
        if (!s.begin || params < s.begin || need > static_cast<size_t>(s.end - params)) {
            std::fprintf(stderr, "[cam] script camera command %u reads past the script's data; skipped\n", id);
            return;
        }
    }
    const CameraScriptEntry& e = camera_script_table()[id];
    auto* handler = reinterpret_cast<CameraScriptHandler*>(static_cast<uintptr_t>(e.handler));
    handler(reinterpret_cast<Camera*>(reinterpret_cast<u8*>(c) + e.adjust), params, start, end);
}
