// What a scene run asks of the screen layout: its proposal (the dual-screen
// layout and whether the 3D picture keeps the console's 4:3 field), the height
// of one console screen in the layout and the client size a windowed run
// expects for a picture of a given height.
#include "hal/level/level_services.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"

void presentation_propose(bool stacked, bool keep_4_3) {
    dual_screen_request(stacked);
    ppu_set_qv_aspect(keep_4_3);
}

int screen_height_in_layout() { return screen_layout_get().screen_height; }

// Stacked: the stacked image scaled by p / h. Corner inset panel: twice one
// console screen (the picture and the panel beside it) scaled by p / h.
void layout_client_size(int layout, int p, int h, int* w_out, int* h_out) {
    if (h < 1) h = 1;
    const ScreenLayout& l = screen_layout_get();
    const long width = layout ? l.image_width : 2L * l.screen_width;
    const long height = layout ? l.image_height : 2L * l.screen_height;
    *w_out = static_cast<int>(width * p / h);
    *h_out = static_cast<int>(height * p / h);
}
