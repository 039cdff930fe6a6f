// The picture of a windowed scene frame: the stacked image of both screens in
// the stacked layout, the statistics overlay, the front end's or the debug
// menu's layer, the name tags, then the hand-off to the window.
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/rollback/rollback.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"

namespace {
constexpr int kHostStride = 1368;
}  // namespace

int scene_present(void* window, int stacked, void* picture) {
    auto* pixels = static_cast<u32*>(picture);
    if (scene_run_hidden()) {
        if (pixels) banner_draw(pixels, kHostStride, "OPENING YOUR SAVE FILE");
    } else if (pixels) {
        u32* target = pixels;
        int stride = kHostStride;
        if (stacked) {
            // The scene step has composed the sub screen already; the stacked
            // image is built from the sub picture that composition scanned out.
            if (u32* image = stacked_image_compose(pixels)) {
                int w = 0, h = 0;
                subscreen_size(&w, &h, &stride);
                target = image;
            } else {
                stride = kHostStride;
            }
        }
        // A rollback replay's frame that is not shown gets no overlays of its own.
        const bool replay_hidden = rollback_replay_skips_render() != 0;
        if (scene_stats_overlay_on() && !replay_hidden)
            stats_overlay_draw(target, stride, frame_stats_fill("scene"));
        if (host_menu_hold())
            frontend_menu_layer_draw(target, stride);
        else if (debug_menu_is_open())
            debug_menu_draw(target, stride);
        if (!replay_hidden) name_tags_draw(target, stride);
        if (stacked) {
            // Hands the window the stacked image; its VORNAX_STACK_BMP dump is that call's own step.
            window_stack_image_set(target == pixels ? nullptr : target, window);
        }
    }
    picture_hand_off();
    return 1;
}
