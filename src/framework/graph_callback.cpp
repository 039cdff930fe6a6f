#include "src/framework/graph_callback.h"

#include "hal/boot/boot_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"

namespace {
struct GraphCallbackWords {
    P32<void> current;
    u8 frameFlag;  // the current scene's per-frame flag, cleared at each blank
};
VX_IMAGE_BAND_OBJECT(GraphCallbackWords, vornax_band_graph_callback, 16);
}  // namespace

void* game_current_graphics_block() { return vornax_band_graph_callback.current.get(); }
void game_current_graphics_block_set(void* callback) { vornax_band_graph_callback.current = callback; }

u8& game_scene_frame_flag() { return vornax_band_graph_callback.frameFlag; }
// The blank clears the flag of the scene whose block is current.
void scene_frame_flag_clear(void* block) {
    if (block && block == game_current_graphics_block()) vornax_band_graph_callback.frameFlag = 0;
}
