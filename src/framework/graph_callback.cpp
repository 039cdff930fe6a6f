#include "src/framework/graph_callback.h"

#include "hal/boot/boot_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"

namespace {
struct GraphCallbackWords {
    P32<void> current;
};
VX_IMAGE_BAND_OBJECT(GraphCallbackWords, vornax_band_graph_callback, 16);
}  // namespace

void* game_current_graphics_block() { return vornax_band_graph_callback.current.get(); }
void game_current_graphics_block_set(void* callback) { vornax_band_graph_callback.current = callback; }
