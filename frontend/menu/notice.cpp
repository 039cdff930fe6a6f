// The notice at the foot of the game picture: a text posted for a number of
// game frames, drawn and counted down once a frame.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/waiting_screen.h"
#include "host/frame/input/host_input.h"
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

namespace {

// A line of text over a dimmed box at the foot of a picture of picture_width x
// picture_height pixels (rows `stride` apart): line 0 at the foot, line 1 just
// above it. The text scale follows the picture's height.
void foot_line_draw(u32* picture, int stride, int line, const char* text) {
    const int k = (picture_height + 192) / 384;
    const int c = std::clamp(k, 1, 4);
    const int len = static_cast<int>(std::strlen(text));
    const int h = 14 * c;
    const int y = picture_height - 4 - 10 * c - line * (h + 2 * c);
    const int w = 6 * len * c + 8 * c;
    picture_dim_rect(picture, stride, picture_width, picture_height, 2, y - 2, w, h);
    const int x = k <= 0 ? 5 : k <= 4 ? k + 4 : 8;
    menu_font_draw_text(picture, stride, x, y, text, 0xFFFFFFFFu, c);
}

}  // namespace

void notice_draw(u32* picture, int stride) {
    if (g_notice.frames <= 0) return;
    --g_notice.frames;
    if (!picture || stride < picture_width) return;
    foot_line_draw(picture, stride, 0, g_notice.text);
}

// ---- What the game's frame and the host input ask of the front end ----

void frontend_message_show(const char* text, int frames) { notice_post(text, frames); }

void status_toast_draw(u32* picture, int stride) {
    // The target is the picture that will be presented: the host picture, or
    // the top screen's place in the stacked image. The message line keeps the
    // foot; the toast stands above it while both show.
    int notice_frames = 0;
    notice_text(&notice_frames);
    notice_draw(picture, stride);
    int& frames = status_toast_frames();
    if (frames <= 0) return;
    --frames;
    const char* text = status_toast_text();
    if (!picture || stride < picture_width || !*text) return;
    foot_line_draw(picture, stride, notice_frames > 0 ? 1 : 0, text);
}

void banner_draw(u32* picture, int stride, const char* text) {
    // A centred line over a dimmed box in the menu font: the versus match's
    // end banner, and a hidden scene run's "OPENING YOUR SAVE FILE".
    if (!picture || stride < picture_width || !text || !*text) return;
    const int c = std::clamp((picture_height + 192) / 384, 1, 4);
    const int len = static_cast<int>(std::min<std::size_t>(std::strlen(text), 95));
    const int w = std::min(6 * len * c + 12 * c, picture_width);
    const int h = 18 * c;
    const int x = (picture_width - w) / 2, y = (picture_height - h) / 2;
    picture_dim_rect(picture, stride, picture_width, picture_height, x, y, w, h);
    char line[96];
    std::snprintf(line, sizeof line, "%.*s", len, text);
    menu_font_draw_text(picture, stride, x + 6 * c, y + 5 * c, line, 0xFFFFFFFFu, c);
}
