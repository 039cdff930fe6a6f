/*
 * Draws the waiting screen while an online start waits for another player, draws the mods' HUD
 * lines over the game picture, and holds a few text helpers. The waiting screen is driven by
 * repeated calls with phase 0: the first allocates a picture and registers it as the alternate
 * one, and later calls redraw it at a limited rate. A call with another phase puts the earlier
 * picture back and frees the memory. The HUD shares the canvas tools but none of the waiting
 * state.
 */
#include "frontend/menu/waiting_screen.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/quit_message.h"
#include "host/startup/startup_error.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/window.h"

namespace {

// A non-null picture marks the screen as up. The frame and draw counts are not reset when a wait
// ends, so they run on into the next one.
struct Waiting {
    u32* picture = nullptr;
    AlternatePicture presented{};  // the picture as the hand-off presents it
    void* remembered = nullptr;
    std::chrono::steady_clock::time_point due{};
    unsigned frame = 0;
    unsigned draws = 0;
} g_wait;

// Drains the window's messages; true when a quit message was among them
// or Esc went down.
bool cancel_requested() {
    bool escape = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        present_update_wait();  // a resize read here replaces the window's surface
        SDL_PumpEvents();
        SDL_Event keys[64];
        // The key events are peeked and stay in the queue. This has to come before message_pump,
        // which drains it.
        int n = SDL_PeepEvents(keys, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        for (int i = 0; i < n; ++i)
            if (keys[i].key.keysym.sym == SDLK_ESCAPE) escape = true;
    }
    // Called even when Esc was found, so the window's messages are drained on each call.
    bool quit = message_pump();
    return quit || escape;
}

}  // namespace

void wait_for_player_pump(int phase) {
    if (phase == 0) {
        // Checked on each call, ahead of the redraw timer, so cancelling does not wait for the
        // next draw.
        if (cancel_requested()) {
            std::fprintf(stderr, "[coop-menu] multiplayer startup cancelled\n");
            std::fflush(nullptr);
            std::exit(0);
        }
        if (!g_wait.picture) {
            g_wait.picture =
                static_cast<u32*>(std::calloc(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 4));
            // Without memory the wait goes on with no screen; the next call tries the allocation
            // again.
            if (!g_wait.picture) return;
            g_wait.presented = {g_wait.picture, PICTURE_STRIDE, picture_width, picture_height};
            g_wait.remembered = picture_alternate_set(&g_wait.presented);
            g_wait.due = std::chrono::steady_clock::now();
        }
        auto now = std::chrono::steady_clock::now();
        // Redraws are at least 33 ms apart. With a call every 5 ms, the first draws at 0 and sets
        // 33 as due, the calls up to 30 return here, and the one at 35 draws.
        if (now < g_wait.due) return;
        g_wait.due = now + std::chrono::milliseconds(33);
        menu_draw_frame(g_wait.picture, g_wait.frame++, "WAITING FOR PLAYER - ESC TO QUIT");
        ++g_wait.draws;
        g_wait.presented = {g_wait.picture, PICTURE_STRIDE, picture_width, picture_height};
        picture_hand_off();
        return;
    }
    // Any phase but 0 ends the screen. The remembered picture is registered again before the free,
    // so the hand-off is not left pointing at released pixels. A second call finds null and skips
    // this.
    if (g_wait.picture) {
        picture_alternate_set(g_wait.remembered);
        std::free(g_wait.picture);
        g_wait.picture = nullptr;
    }
    if (phase == 2) {
        const char* text =
            "No other player connected within five minutes. Reopen the game and create or join a new lobby.";
        startup_error_file(text);
        startup_error_box(text);
    }
}

unsigned waiting_screen_draws() { return g_wait.draws; }

void mods_hud_draw(u32* picture, void* player, int stride) {
    if (!picture || !player || pause_menu_open() || host_menu_hold()) return;
    std::string lines[16];
    int count = 0;
    // The hooks can fill up to 16 lines; with none there is no panel either.
    if (!mods_run_hud_hooks(player, lines, 16, &count) || count <= 0) return;
    MenuCanvas c{};
    c.pixels = picture;
    c.width = picture_width;
    c.height = picture_height;
    c.stride = stride;
    menu_canvas_init(c);
    const int s = menu_text_scale(c.width, c.height);
    int m = 0;
    for (int i = 0; i < count; ++i) m = std::max(m, menu_canvas_text_width(c, lines[i].c_str(), s));
    // The widest line sets the panel, 16 pixels from the right edge but not left of 4. For a 640
    // by 480 picture and a width of 200, x is 424 and y is 96; three lines at scale 1 give a panel
    // 210 by 44.
    const int x = std::max(4, c.width - m - 16), y = c.height * 20 / 100;
    menu_canvas_panel(c, x - 5, y - 4, m + 10, count * 12 * s + 8, 4, 0x101724u, 185);
    for (int i = 0; i < count; ++i) {
        // Without a theme, each line is first drawn dark and offset by one scaled pixel as a
        // shadow, so it has to precede the white text.
        if (!c.theme) menu_canvas_text(c, x + s, y + i * 12 * s + s, lines[i].c_str(), 0xFF101020u, s);
        menu_canvas_text(c, x, y + i * 12 * s, lines[i].c_str(), 0xFFFFFFFFu, s);
    }
}

std::string int_to_string(long long n) { return std::to_string(n); }

// Blank or empty text gives an empty string. For " a b " the first and last kept positions are 1
// and 3, so 3 characters remain, the inner space included.
std::string string_trim(const std::string& text) {
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string wide_to_utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        u32 c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A surrogate pair is joined into one code point and its second half skipped: D83D
            // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair on its own has no valid UTF-8 form, so it becomes the replacement
            // character, EF BF BD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

