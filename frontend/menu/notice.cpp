// The notice at the foot of the game picture: a text posted for a number of
// game frames, drawn and counted down once a frame.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/waiting_screen.h"
#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "render/picture/picture_geometry.h"
#include "render/window/window.h"

namespace {

struct Notice {
    char text[128] = "";
    int frames = 0;
} g_notice;

}  // namespace

void notice_post(const char* text, int frames) {
    std::snprintf(g_notice.text, sizeof g_notice.text, "%s", text ? text : "");
    g_notice.frames = frames;
}

const char* notice_text(int* frames) {
    if (frames) *frames = g_notice.frames;
    return g_notice.text;
}

void notice_draw(u32* picture) {
    if (g_notice.frames <= 0) return;
    --g_notice.frames;
    if (!picture) return;
    const int k = (picture_height + 192) / 384;
    const int c = std::min(k, 4);
    const int len = static_cast<int>(std::strlen(g_notice.text));
    const int y = k > 0 ? 764 - 10 * c : 754;
    const int w = k > 0 ? 6 * len * c + 8 * c : 6 * len + 8;
    const int h = k > 0 ? 14 * c : 14;
    picture_dim_rect(picture, PICTURE_STRIDE, picture_width, picture_height, 2, y - 2, w, h);
    const int x = k <= 0 ? 5 : k <= 4 ? k + 4 : 8;
    menu_font_draw_text(picture, x, y, g_notice.text, 0xFFFFFFFFu, std::clamp(k, 1, 4));
}

// ---- What the game's frame and the host input ask of the front end ----

void frontend_message_show(const char* text, int frames) { notice_post(text, frames); }

void status_toast_draw(u32* picture, int stride) {
    // The notice counts down every frame, and is drawn on the host picture.
    notice_draw(stride == PICTURE_STRIDE ? picture : nullptr);
}
