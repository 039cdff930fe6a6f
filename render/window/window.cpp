// The game window on SDL: creation and placement, re-shaping for the layout and
// the stacked image, borderless full screen, sizes for callers.
#include "render/window/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "host/startup/instance.h"
#include "platform/env.h"
#include "render/gx/gx.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/layout_services.h"
#include "render/window/window_internal.h"
#include "render/window/window_services.h"

namespace {

// The window's shared state: the functions here change it directly, and window_state hands out a
// reference to it.
WindowState g_state;

// VORNAX_NO_FOCUS, read once: a leading number other than 0 turns it on.
bool no_focus_requested() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_NO_FOCUS");
        return v && std::strtol(v, nullptr, 10) != 0;
    }();
    return on;
}

bool video_up() {
    // When video is already running, the hints below are left as they stand. Otherwise they are
    // set before the subsystem starts.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The software path draws straight into the window (no renderer of SDL's
    // own beside the presentation's context).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

std::string titled(const char* title) {
    std::string text = title ? title : "";
    const char* suffix = instance_suffix();
    // Drops the first character of the suffix and puts the rest in front: a suffix of "-2" turns
    // "Game" into "[2] Game". The length cut comes afterwards, so a long title loses its end and
    // not the tag.
    if (suffix && *suffix) text = std::string("[") + (suffix + 1) + "] " + text;
    if (text.size() > 319) text.resize(319);
    return text;
}

// Stands in for picture_height as a divisor, so a height of 0 cannot divide by zero.
int picture_h_at_least_1() { return picture_height < 1 ? 1 : picture_height; }

// Step 4 of creation: the client size for a layout.
void client_size_for(bool stacked, int* w, int* h) {
    // The stacked image is scaled by dh / ph, the inset picture by twice that. For a 1368 x 768
    // picture with dh = 384, the inset client is 1368 x 768, and a 1368 x 1576 stacked image gets
    // 684 x 788.
    int dh = render_picture_height();
    int ph = picture_h_at_least_1();
    if (stacked) {
        int iw = 0, ih = 0;
        layout_image_size(&iw, &ih);
        if (dh == ph) {
            *w = iw;
            *h = ih;
        } else {
            *w = static_cast<int>(static_cast<long long>(iw) * dh / ph);
            *h = static_cast<int>(static_cast<long long>(ih) * dh / ph);
        }
    } else {
        *w = static_cast<int>(2LL * picture_width * dh / ph);
        *h = 2 * dh;
    }
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
}

// Accepts two decimal numbers with one comma between them and nothing after: "-100,40" passes,
// while "100" and "100,40px" do not. The outputs are written only on success, so a rejected value
// leaves the caller's placement as it was.
bool parse_pos(const char* v, int* x, int* y) {
    char* end = nullptr;
    long a = std::strtol(v, &end, 10);
    if (end == v || *end != ',') return false;
    const char* second = end + 1;
    long b = std::strtol(second, &end, 10);
    if (end == second || *end != '\0') return false;
    *x = static_cast<int>(a);
    *y = static_cast<int>(b);
    return true;
}

// The player's own size is named before full screen when both hold. "no window" is what remains
// when neither does, so callers that hold a window ask only after one of the two flags has blocked
// the resize.
const char* keep_reason() {
    return g_state.player_sized ? "the player chose it" : g_state.fullscreen ? "fullscreen" : "no window";
}

}  // namespace

WindowState& window_state() { return g_state; }

// Picks the size, the position and the way of showing before the window exists, then records it in
// the shared state. On failure it returns null and sets system_error to 1 when video did not start
// or 2 when no window could be created; the surface output stays null.
void* window_create(int layout, void** surface, const char* title, unsigned long* system_error) {
    if (surface) *surface = nullptr;
    if (system_error) *system_error = 0;
    if (!video_up()) {
        std::fprintf(stderr, "[win] the desktop would not answer: %s\n", SDL_GetError());
        if (system_error) *system_error = 1;
        return nullptr;
    }
    std::string text = titled(title);

    const char* filter = env_get("VORNAX_PRESENT_FILTER");
    if (filter && (filter[0] == 'h' || filter[0] == 'H')) g_state.halftone = true;

    bool stacked = layout != 0;
    int cw, ch;
    client_size_for(stacked, &cw, &ch);
    int fw = cw, fh = ch;

    // Placement: centred in the work area of the display under the mouse, else
    // the primary display; never left of or above the work area.
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    int display = -1;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        // The right and bottom edges are exclusive, so a pointer on the border between two
        // displays belongs to just one of them.
        if (SDL_GetDisplayBounds(i, &b) == 0 && mx >= b.x && my >= b.y && mx < b.x + b.w && my < b.y + b.h) {
            display = i;
            break;
        }
    }
    if (display < 0 && SDL_GetNumVideoDisplays() > 0) display = 0;
    SDL_Rect work;
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &work) == 0) {
        // A first size larger than the work area shrinks to fit it, keeping
        // the picture's aspect, so the bottom of the picture is never cut off.
        if (work.w > 0 && work.h > 0 && (cw > work.w || ch > work.h)) {
            // Cross multiplication finds the tighter side. A 1368 x 1576 client in a 1920 x 1040
            // work area compares 3025920 with 1422720, so the height limits: 1040 rows and 1368 *
            // 1040 / 1576 = 902 columns, which centres the window 509 pixels from the left edge of
            // the work area.
            const bool by_width = static_cast<long long>(work.w) * ch <= static_cast<long long>(work.h) * cw;
            const int nw = by_width ? work.w : static_cast<int>(static_cast<long long>(cw) * work.h / ch);
            const int nh = by_width ? static_cast<int>(static_cast<long long>(ch) * work.w / cw) : work.h;
            std::fprintf(stderr, "[win] a %dx%d window does not fit the work area; it opens at %dx%d\n", cw, ch,
                         nw < 1 ? 1 : nw, nh < 1 ? 1 : nh);
            cw = fw = nw < 1 ? 1 : nw;
            ch = fh = nh < 1 ? 1 : nh;
        }
        x = work.x + (work.w - fw) / 2;
        if (x < work.x) x = work.x;
        y = work.y + (work.h - fh) / 2;
        if (y < work.y) y = work.y;
        std::fprintf(stderr, "[win] work area %ld,%ld %ldx%ld -> %dx%d frame centred at %d,%d\n",
                     static_cast<long>(work.x), static_cast<long>(work.y), static_cast<long>(work.w),
                     static_cast<long>(work.h), fw, fh, x, y);
    } else {
        std::fprintf(stderr, "[win] no monitor info; leaving the placement to the window manager (the pre-centring behaviour)\n");
    }

    // Read after the fit, so it moves the window but keeps the size worked out above. The position
    // is not held to the work area.
    if (const char* pos = env_get("VORNAX_WINDOW_POS")) {
        int px, py;
        if (parse_pos(pos, &px, &py)) {
            x = px;
            y = py;
            std::fprintf(stderr, "[win] VORNAX_WINDOW_POS put the frame at %d,%d\n", x, y);
        } else {
            std::fprintf(stderr, "[win] VORNAX_WINDOW_POS=\"%s\" is not x,y; keeping the placement above\n", pos);
        }
    }

    // Show command: hidden for the menu backdrop child; minimised without
    // activation under VORNAX_MINIMIZED; no activation under VORNAX_NO_FOCUS.
    enum { kShowNone, kShowHide, kShowMinNoActivate, kShowNoActivate } show = kShowNone;
    bool backdrop = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    bool no_focus = no_focus_requested();
    // The backdrop child stays hidden whatever the other two variables say.
    if (backdrop) {
        show = kShowHide;
    } else {
        const char* min = env_get("VORNAX_MINIMIZED");
        if (min && std::strtol(min, nullptr, 10) != 0) show = kShowMinNoActivate;
        // Minimised wins over plain no-activation, since it already includes not being activated.
        if (no_focus && show != kShowMinNoActivate) show = kShowNoActivate;
    }

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL;
    if (show == kShowHide) flags |= SDL_WINDOW_HIDDEN;
    if (show == kShowMinNoActivate) flags |= SDL_WINDOW_MINIMIZED;
    // The hint has to be set before SDL_CreateWindow, which shows the window at once unless it is
    // created hidden.
    if (show == kShowMinNoActivate || show == kShowNoActivate)
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");

    present_prepare_window_system();
    SDL_Window* window = SDL_CreateWindow(text.c_str(), x, y, cw, ch, flags);
    if (!window) {
        // A desktop without OpenGL still gets a window for the software path.
        window = SDL_CreateWindow(text.c_str(), x, y, cw, ch, flags & ~SDL_WINDOW_OPENGL);
    }
    if (!window) {
        std::fprintf(stderr, "[win] the window would not open: %s\n", SDL_GetError());
        if (system_error) *system_error = 2;
        return nullptr;
    }
    // The size of one console screen, as the smallest client area the user can drag the window to.
    SDL_SetWindowMinimumSize(window, 256, 192);
    if (show == kShowMinNoActivate || show == kShowNoActivate) {
        std::fprintf(stderr, "[win] shown with %s%s; this window does not take the foreground%s\n",
                     show == kShowMinNoActivate ? "SW_SHOWMINNOACTIVE" : "SW_SHOWNOACTIVATE",
                     no_focus ? " and WS_EX_NOACTIVATE (VORNAX_NO_FOCUS)" : " (the launcher's own STARTUPINFO asked for it)",
                     no_focus ? " and the interactive keyboard is off for the run (the scripted input paths are unaffected)" : "");
    }
    g_state.window = window;
    g_state.no_focus = no_focus;
    g_state.source_stacked = false;
    // -1 marks that no stacked image has been seen. The first window_stack_image_set then takes
    // over the image size without resizing the new window.
    g_state.seen_generation = -1;
    g_state.stack_w = stacked ? cw : picture_width;
    g_state.stack_h = stacked ? ch : 2 * picture_height;
    if (stacked) layout_image_size(&g_state.stack_w, &g_state.stack_h);
    // The surface handle is the window itself, not a second object that needs its own release.
    if (surface) *surface = window;
    return window;
}

// Builds the instance tag again, so callers pass the bare title. The middle parameter is ignored.
void window_retitle(void* window, int, const char* title) {
    if (!window) return;
    SDL_SetWindowTitle(static_cast<SDL_Window*>(window), titled(title).c_str());
}

// The sub screen's scale from the picture height P and one console screen's
// height H in the layout: 2 when they are equal, else 2P / H, at least 1.
int picture_scale_factor() {
    const int p = render_picture_height();
    int h = screen_layout_get().screen_height;
    if (h < 1) h = 1;
    // Division rounds down: with H = 768, a picture height of 1152 gives 3, and 384 gives 1.
    const int scale = p == h ? 2 : 2 * p / h;
    return scale < 1 ? 1 : scale;
}

// The same doubling as the inset case of client_size_for, but for a picture size the caller
// supplies. Both output pointers must be valid.
void window_size_for_picture(int picture_w, int picture_h, int* window_w, int* window_h) {
    int ph = picture_h < 1 ? 1 : picture_h;
    int dh = render_picture_height();
    *window_w = static_cast<int>(2LL * picture_w * dh / ph);
    *window_h = 2 * dh;
}

void window_follow_layout(void* window, bool stacked, const char* scene_name) {
    // Called on each path, even when the layout turns out not to change.
    ppu_set_qv_aspect(stacked);
    const char* name = scene_name ? scene_name : "";
    if (!dual_screen_scene_changed(stacked)) {
        std::fprintf(stderr, "[present] %s shows %s; nothing to re-shape\n", name,
                     dual_screen_layout() ? "STACKED, both QV screens full size" : "the corner inset panel");
        std::fflush(stderr);
        return;
    }
    // Drops the old stacked image, so window_present_source describes the plain picture until
    // window_stack_image_set delivers a new one. Resetting the generation makes that image set the
    // size afresh and not add its row difference to a window already resized here.
    g_state.source_stacked = false;
    g_state.stack_image = nullptr;
    g_state.seen_generation = -1;
    bool now_stacked = dual_screen_layout() != 0;
    const char* shows = now_stacked ? "STACKED, both QV screens full size" : "the corner inset panel";
    int cw, ch;
    client_size_for(now_stacked, &cw, &ch);
    // Full screen and a size the player chose are both left alone; the layout still changes inside
    // the window.
    if (window && !g_state.fullscreen && !g_state.player_sized) {
        window_set_client_size(static_cast<SDL_Window*>(window), cw, ch);
        std::fprintf(stderr, "[present] %s shows %s; the window client area follows (%dx%d)\n", name, shows, cw, ch);
    } else {
        std::fprintf(stderr, "[present] %s shows %s; the window keeps the size it has (%s)\n", name, shows,
                     window ? keep_reason() : "no window");
    }
    std::fflush(stderr);
}

void window_set_client_size(SDL_Window* window, int w, int h) {
    // A resize replaces the surface the window's update may still be showing.
    present_update_wait();
    // Recorded before the call because SDL may report the size change while SDL_SetWindowSize is
    // still running, and the requested size has to be there to compare with.
    g_state.own_resize_w = w;
    g_state.own_resize_h = h;
    SDL_SetWindowSize(window, w, h);
}

namespace {
// VORNAX_STACK_BMP: "path" or "path,frame".
void stack_bmp_step(const u32* image) {
    // The variable is parsed on the first call, and at most one file is written per run.
    static bool parsed = false, done = false;
    static std::string path;
    static unsigned long frame = 0, calls = 0;
    if (!parsed) {
        parsed = true;
        const char* v = env_get("VORNAX_STACK_BMP");
        if (!v || !*v) {
            done = true;
        } else {
            std::string s = v;
            // Splits at the last comma, so a path may contain commas when a frame follows:
            // "a,b.bmp,30" writes a,b.bmp at frame 30. Text that is not a number, or a negative
            // number, gives frame 0.
            std::size_t comma = s.rfind(',');
            if (comma != std::string::npos) {
                long n = std::strtol(s.c_str() + comma + 1, nullptr, 10);
                frame = n < 0 ? 0 : static_cast<unsigned long>(n);
                s.resize(comma);
            }
            if (s.size() > 511) s.resize(511);
            path = s;
        }
    }
    // Counts from 0 and includes calls without an image. If the chosen frame has none, the first
    // later call that has one is written.
    unsigned long count = calls++;
    if (done || count < frame || !image) return;
    // Set before writing, so a failed write is reported once and not tried again on the next
    // frame.
    done = true;
    int w = 0, h = 0;
    layout_image_size(&w, &h);
    if (bmp_write_file(path.c_str(), image, w, h))
        std::fprintf(stderr,
                     "  [stack] wrote %s at frame %lu, %dx%d: THE PRESENTED IMAGE, host overlays included, upper screen at row %d\n",
                     path.c_str(), count, w, h, 0);
    else
        std::fprintf(stderr, "  [stack] could not write %s\n", path.c_str());
}
}  // namespace

// Makes the composed image the source for presentation. The pointer is kept, not the pixels, so
// the buffer must stay valid until it is replaced. A null image changes nothing here: the previous
// source stays.
void window_stack_image_set(const u32* image, void* window) {
    stack_bmp_step(image);
    if (!image) return;
    int generation = screen_layout_generation();
    if (generation != g_state.seen_generation) {
        int w = 0, h = 0;
        layout_image_size(&w, &h);
        int old_h = g_state.stack_h;
        g_state.stack_w = w;
        g_state.stack_h = h;
        // The first image after creation or a layout change only sets the size. Later height
        // changes move the client by the difference: an image going from 1536 to 1576 rows turns a
        // client height of 1000 into 1040.
        if (g_state.seen_generation != -1 && h != old_h) {
            SDL_Window* sw = static_cast<SDL_Window*>(window);
            if (sw && !g_state.fullscreen && !g_state.player_sized) {
                int cw = 0, ch = 0;
                SDL_GetWindowSize(sw, &cw, &ch);
                // The client keeps its width; its height changes by the rows added.
                ch += h - old_h;
                if (ch < 1) ch = 1;
                window_set_client_size(sw, cw, ch);
                std::fprintf(stderr, "[gap] the stacked image grew %d -> %d rows; the window client area follows (%dx%d)\n",
                             old_h, h, cw, ch);
            } else {
                std::fprintf(stderr, "[gap] the stacked image grew %d -> %d rows; the window keeps the size it has (%s)\n",
                             old_h, h, sw ? keep_reason() : "no window");
            }
        }
        // Updated after the test above, which needs the earlier value to tell a first image from a
        // change.
        g_state.seen_generation = generation;
    }
    g_state.stack_image = image;
    g_state.source_stacked = true;
}

// Full screen here is a borderless window laid over the display's bounds, not an SDL full-screen
// mode. Entering saves the placement, border, aspect and render scale; leaving puts them back.
void window_toggle_fullscreen(void* window) {
    SDL_Window* w = static_cast<SDL_Window*>(window);
    if (!w) return;
    present_update_wait();
    if (!g_state.fullscreen) {
        int display = SDL_GetWindowDisplayIndex(w);
        SDL_Rect bounds;
        // Leaves before anything is saved or changed, and also rules out a zero height for the
        // aspect division below.
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.h <= 0) return;
        SDL_GetWindowPosition(w, &g_state.saved_x, &g_state.saved_y);
        SDL_GetWindowSize(w, &g_state.saved_w, &g_state.saved_h);
        g_state.saved_flags = SDL_GetWindowFlags(w);
        g_state.saved_aspect = settings_aspect();
        g_state.saved_scale = ppu_get_render_scale();
        bool menu = frontend_menu_active() && !frontend_pause_form_open();
        // The picture takes the display's aspect, about 1.78 for 1920 x 1080. The render scale is
        // 4 in the menu while no pause form is open, otherwise 2.
        render_set_scale_and_aspect(static_cast<double>(bounds.w) / bounds.h, menu ? 4 : 2);
        texcache_flush();
        // Set before the window is resized, so code that runs in response to the resize already
        // sees full screen.
        g_state.fullscreen = true;
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        window_set_client_size(w, bounds.w, bounds.h);
        SDL_RaiseWindow(w);
    } else {
        render_set_scale_and_aspect(g_state.saved_aspect, g_state.saved_scale);
        texcache_flush();
        g_state.fullscreen = false;
        // The border returns only if the window had one before, according to the flags saved on
        // entry.
        SDL_SetWindowBordered(w, (g_state.saved_flags & SDL_WINDOW_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
        window_set_client_size(w, g_state.saved_w, g_state.saved_h);
        SDL_SetWindowPosition(w, g_state.saved_x, g_state.saved_y);
    }
    // Both directions end here, after the render size and the window have changed.
    picture_hand_off();
}

// The stacked image is packed, so its stride equals its width. The plain picture is described with
// a null pixel pointer and PICTURE_STRIDE, which may differ from its visible width, so rows must
// be stepped by the stride.
PresentSource window_present_source() {
    if (g_state.source_stacked && g_state.stack_image)
        return {g_state.stack_image, g_state.stack_w, g_state.stack_w, g_state.stack_h, true};
    return {nullptr, PICTURE_STRIDE, picture_width, picture_height, false};
}

// A minimised window reports 0 x 0 but still returns true; false means there is no window. Callers
// have to handle a zero size separately from the result.
bool window_client_size(void* window, int* width, int* height) {
    int w = 0, h = 0;
    SDL_Window* sw = static_cast<SDL_Window*>(window);
    if (sw) {
        if (SDL_GetWindowFlags(sw) & SDL_WINDOW_MINIMIZED)
            w = h = 0;
        else
            SDL_GetWindowSize(sw, &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
    return sw != nullptr;
}

bool window_gdi_halftone() { return g_state.halftone; }
bool window_is_fullscreen() { return g_state.fullscreen; }
bool window_is_player_sized() { return g_state.player_sized; }
void* window_game() { return g_state.window; }

// Converts a length in picture pixels to client pixels at the doubled inset scale. With a render
// height of 384 and a picture height of 768, 100 becomes 100 here and 50 in window_client_extent.
int window_client_extent_x2(int v) {
    return static_cast<int>(static_cast<long long>(v) * 2 * render_picture_height() / picture_h_at_least_1());
}
int window_client_extent(int v) {
    return static_cast<int>(static_cast<long long>(v) * render_picture_height() / picture_h_at_least_1());
}
// Whole-number form of the inset scale, rounded down and at least 1, for callers that cannot use a
// fraction.
int window_zoom() {
    int ph = picture_h_at_least_1();
    if (ph == render_picture_height()) return 2;
    int z = 2 * render_picture_height() / ph;
    return z < 1 ? 1 : z;
}
int overlay_text_scale() {
    // Adding 192, half of 384, rounds to the nearest step: a height of 575 gives 1, 576 gives 2
    // and 768 gives 2. The result is held to 1 through 4.
    int s = (picture_height + 192) / 384;
    return s < 1 ? 1 : s > 4 ? 4 : s;
}

void picture_dim_rect(u32* picture, int stride, int picture_w, int picture_h, int x, int y, int w, int h) {
    if (!picture) return;
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    // The far edges come from the unclipped origin, so a rectangle that starts outside is cut and
    // not shifted: x = -10 with w = 30 covers columns 0 to 19. The 64-bit sums cannot overflow,
    // and a negative size leaves the loops empty.
    long long x1 = static_cast<long long>(x) + w, y1 = static_cast<long long>(y) + h;
    if (x1 > picture_w) x1 = picture_w;
    if (y1 > picture_h) y1 = picture_h;
    for (long long row = y0; row < y1; ++row)
        for (long long col = x0; col < x1; ++col) {
            u32& p = picture[row * stride + col];
            // Halves the three colour channels in one shift. The mask removes the bit that each
            // channel passes to the one below it, and alpha is set to opaque: 0xFF80C040 becomes
            // 0xFF406020.
            p = ((p >> 1) & 0x7F7F7Fu) | 0xFF000000u;
        }
}

void timer_period_end() {}

// Whether the game window has the input focus.
bool input_window_has_focus() {
    static const bool no_gate = switch_present("VORNAX_INPUT_NOFOCUSGATE");
    // Without a window there is nothing that could hold the focus, so input counts as focused. The
    // variable is read once, while the window flag is asked for at each call.
    if (no_gate || !window_state().window) return true;
    return (SDL_GetWindowFlags(window_state().window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}
