// The frame's camera matrices as the name tags read them: the view the game
// camera published (the global camera matrix its Render sets), the
// projection and the viewport that Render loaded into the 3D engine. None
// while the scene has no game camera.
#include "render/gx/gx_engine.h"
#include "render/twod/twod_services.h"
#include "src/camera/camera.h"
#include "src/game_services.h"

bool frame_camera_matrices(s32 view[12], float projection[16], int viewport[4]) {
    if (!as_game_camera(game_current_camera())) return false;
    const Matrix4x3& m = camera_global_view().matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) view[r * 3 + c] = m.m[r][c];
    gx_get_projection(projection);
    gx_get_viewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3], nullptr);
    return viewport[2] > 0 && viewport[3] > 0;
}
