// Stand-ins for the parts of the 3D engine not built yet: the game's 3D set-up
// routines do nothing, the engine reports itself ready, the current matrix and
// the texture upload windows are zeroed host statics.

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/models/model_services.h"
#include "seams/weak.h"
#include "src/particle/particle_services.h"
#include "qvo/io/io.h"
#include "src/game_services.h"

WEAK void g3_clear_tables(u32) {}
WEAK void g3_default_state() {}
WEAK void g3_bg0_offset(u32, u32) {}
WEAK u32 g3_readiness_word(int) { return 1; }
WEAK void g3_swap_buffers_if_pending() {}
WEAK s32* game_current_matrix() {
    static s32 matrix[12];
    return matrix;
}

WEAK void texture_upload_window_copy(void*, u32, u32) {}
WEAK TextureUploadWindows& texture_upload_windows() {
    static TextureUploadWindows windows{};
    return windows;
}

// The frame's triangle list stays empty and no palette is uploaded.
WEAK u32 frame_triangle_count() { return 0; }
WEAK FrameTriangleScreen frame_triangle_screen(u32) { return {}; }

// The 4x3 matrix load: the command word and the twelve words through the FIFO,
// as the 3D set-up helpers will send it.
namespace G3 {
WEAK void LoadMtx43(const Matrix4x3* m) {
    io_write(0x04000400, 0x17, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) io_write(0x04000400, static_cast<u32>(m->m[r][c]), 4);
}
}  // namespace G3
