/*
 * Puts each layer byte in two places, the game's own mask and bits 8 to 12 of the engine's display
 * control, whose other bits it keeps.
 */
#include "src/scenes/scene_layers.h"

#include "qvo/io/io.h"
#include "render/twod/twod_services.h"

namespace {
constexpr u32 kMainDispcnt = 0x04000000, kSubDispcnt = 0x04001000;
}  // namespace

void scene_layers_show(u8 main, u8 sub) {
    game_display_layer_mask_set(0, main);
    game_display_layer_mask_set(1, sub);
    io_write(kMainDispcnt, (io_read(kMainDispcnt, 4) & ~0x1F00u) | (u32{main} << 8), 4);
    io_write(kSubDispcnt, (io_read(kSubDispcnt, 4) & ~0x1F00u) | (u32{sub} << 8), 4);
}
