// The frame's camera as the name tags find it: a game camera in the level,
// the view it published and the projection and viewport loaded in the 3D
// engine. publish_frame_camera sets all three; withdraw_frame_camera takes the
// level's camera away (the projection and viewport it loaded stay).
#pragma once

#include <cstring>

#include "hosting/seats/camera_seat.h"
#include "hosting/seats/seat.h"
#include "platform/fixed_memory.h"
#include "render/gx/gx_engine.h"
#include "src/camera/camera.h"
#include "src/level/level_objects.h"

inline Camera* frame_camera_object() {
    static Camera* const camera = [] {
        void* block = low_map(sizeof(Camera));
        std::memset(block, 0, sizeof(Camera));
        return static_cast<Camera*>(block);
    }();
    return camera;
}

inline void publish_frame_camera(const s32 view[12], const float projection[16], const int viewport[4]) {
    Camera* camera = frame_camera_object();
    seat_bind(camera, camera_table());
    level_object_state().camera = camera;
    Matrix4x3& m = camera_global_view().matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = view[r * 3 + c];
    GxEngineState& gx = gx_state();
    std::memcpy(gx.projection.m, projection, sizeof gx.projection.m);
    gx.viewport_x = viewport[0];
    gx.viewport_y = viewport[1];
    gx.viewport_width = viewport[2];
    gx.viewport_height = viewport[3];
}

inline void withdraw_frame_camera() { level_object_state().camera = nullptr; }
