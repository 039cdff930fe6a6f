/*
 * Decides once per frame whether the pen is down and where, and writes that into the game's touch
 * block and touch ring. stylus_touch_frame takes the mouse's answer from mouse_frame, lets the
 * probe script, an injected touch and comms_inject_touch override it in that order, then calls
 * publish and logs presses, drags and releases. The Stylus object holds what must last between
 * frames, including the frame counter that the script and the logs go by. camera_buttons_frame
 * belongs after stylus_touch_frame in a frame, because it steps back one count to find the current
 * frame.
 */
#include "render/input/stylus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/ipc/tsc_arm7.h"
#include "host/settings/settings.h"
#include "hosting/image_band.h"
#include "platform/env.h"
#include "render/input/host_key.h"
#include "render/input/input_services.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "src/framework/soft_reset.h"

namespace {

constexpr int kMaxProbeEntries = 256;

// Where the mouse meets the two screens, in client pixels (the surface log).
struct SurfaceRects {
    // Compared by pointer in operator==, which works because each surface name is assigned from
    // one literal in one place.
    const char* surface = "none";
    int first_row = 0, rows = 192;  // the console rows the surface covers
    long long x = 0, y = 0, w = 0, h = 0;        // the surface, client pixels
    long long tx = 0, ty = 0, tw = 0, th = 0;    // the top screen, client pixels
    bool operator==(const SurfaceRects&) const = default;
};

struct Stylus {
    // The number of the running frame until stylus_touch_frame counts it, then that of the next
    // one.
    int frame = 0;         // stylus_frame
    int mark = -1;         // touch_frame_mark
    // The pen went down on the surface and the button is still down, so the touch goes on even
    // when the pointer leaves it.
    bool held = false;     // stylus_held
    // The pen as last published, from which the press and release lines find their edges.
    u8 previous_pen = 0;
    int press_frame = 0;
    bool left_surface = false;
    // Limits the log to one refusal line per press.
    bool refusal_reported = false;
    bool handle_took_press = false;
    int last_x = 0, last_y = 0;  // the last published point
    HostTouchState state{};
    // -1 until the script has been read; 0 means it was read and holds no entries.
    int probe_count = -1;
    TouchProbeEntry probe[kMaxProbeEntries] = {};
    unsigned polls = 0, poked = 0, presses = 0, releases = 0;
    bool census_registered = false;
    int inject_x = 0, inject_y = 0, inject_frames = 0;
    unsigned long direct_samples = 0;
    bool camera_announced = false;  // the camera buttons' first-call line
    int surface_wanted = -1;        // VORNAX_LAYOUT_LOG, read on first use
    bool surface_printed = false;
    SurfaceRects surface_last;
};

Stylus g;

// The game's touch state the stylus publishes into (its first four bytes: pen,
// changed, x, y) and the four reader words of the game's touch ring: the
// game's, in the console image so that a savestate carries them.
struct GameTouchWords {
    u8 block[16];
    u32 ring_readers[4];
};

}  // namespace

VX_IMAGE_BAND_OBJECT(GameTouchWords, vx_game_touch_words, 32);

u8* game_touch_block() { return vx_game_touch_words.block; }
const u32* game_touch_ring_readers() { return vx_game_touch_words.ring_readers; }

namespace {

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Floor division (rounding towards minus infinity).
long long floor_div(long long a, long long b) {
    // Plain division rounds towards zero: one pixel left of a panel at double size, -1 / 2 gives 0
    // and would count as column 0. Here it gives -1, which the range check refuses.
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

u8* touch_block() { return game_touch_block(); }

void probe_read() {
    // Parsing gives 0 or more, so the environment is read once until a reset.
    if (g.probe_count >= 0) return;
    g.probe_count = touch_probe_parse(env_get("VORNAX_TOUCH_PROBE"), g.probe, kMaxProbeEntries);
    if (g.probe_count > 0 && !g.census_registered) {
        g.census_registered = true;
        std::atexit(touch_probe_census);
    }
}

// What the mouse gives this frame.
struct MouseTouch {
    bool button = false;     // the left button is down over an interactive window
    bool point = false;      // the pointer's client point is known
    int cx = 0, cy = 0;
    bool pen = false;
    bool on_surface = false; // the point was accepted
    int tx = 0, ty = 0;
    bool handle = false;     // the minimap's handle owns the press
};

// Maps the pointer to a touch point for the layout in use and decides whether the pen is down.
// Called once per frame while g.frame still holds this frame's number, which the check against the
// mark relies on.
MouseTouch mouse_frame() {
    MouseTouch m;
    m.button = !no_interactive_window() && sub_panel_on() && host_mouse_left_down();
    if (!m.button) {
        g.held = false;
        g.handle_took_press = false;
        // The button coming up ends a resize, and only then is the size saved, not on each frame
        // of the drag. The same happens when the panel goes off in mid-drag.
        if (minimap_handle_grabbed()) {
            minimap_handle_release();
            MinimapRect r = minimap_rect();
            // The saved scale is twice the rect's ratio: num 1 over den 2 saves 1.0, and 1 over 1
            // saves 2.0.
            double scale = r.den > 0 ? 2.0 * r.num / r.den : 1.0;
            settings_save_minimap_scale(scale);
            std::fprintf(stderr, "[minimap] resized to %g (map %dx%d) and saved\n", scale, r.width, r.height);
        }
        return m;
    }
    m.point = host_mouse_point(&m.cx, &m.cy);
    if (!m.point) {
        // Without a pointer position a running touch stays at the last published point instead of
        // being released; no new touch can begin.
        if (g.held) {
            m.pen = true;
            m.tx = g.last_x;
            m.ty = g.last_y;
        }
        return m;
    }
    bool stacked = dual_screen_layout() != 0;
    bool flag;
    int tx = 0, ty = 0, px = 0, py = 0;
    bool dialog = clear_compose_drawn();
    if (stacked) {
        flag = layout_client_to_touch(m.cx, m.cy, &tx, &ty);
    } else {
        flag = layout_client_to_top(m.cx, m.cy, &px, &py);
        // While the dialog is composed only its plates take touches, so the minimap is not looked
        // at.
        if (dialog) {
            int on_plates = 0;
            clear_compose_point_to_touch(px, py, &tx, &ty, &on_plates);
            if (!on_plates) flag = false;
        } else {
            MinimapRect r = minimap_rect();
            if (r.num > 0) {
                // Undoes the panel's offset and scale: with the panel at x 100 and scale 3/2,
                // picture column 250 gives 150 * 2 / 3 = 100.
                tx = static_cast<int>(floor_div(static_cast<long long>(px - r.x) * r.den, r.num));
                ty = static_cast<int>(floor_div(static_cast<long long>(py - r.y) * r.den, r.num));
            } else {
                flag = false;
            }
        }
    }
    // The touch screen is 256 by 192 points; anything outside is off the surface.
    bool accepted = flag && tx >= 0 && tx <= 255 && ty >= 0 && ty <= 191;
    if (accepted && settings_improved_minimap() && !dialog && g.mark == g.frame && ty >= 138 &&
        (tx <= 88 || tx >= 167)) {
        // The camera buttons' corners, which the improved panel hides.
        accepted = false;
        // Clearing held ends a touch dragged into a corner; otherwise the hold below would keep
        // the pen down there.
        g.held = false;
    }
    // Asked on every frame of a press in the inset layout, and before held is set, so a press the
    // handle takes never becomes a touch. It also ends a touch already running.
    if (!stacked && minimap_handle_drag(px, py, flag)) {
        accepted = false;
        g.held = false;
        g.handle_took_press = true;
        m.handle = true;
    } else if (accepted) {
        g.held = true;
    }
    m.on_surface = accepted;
    // A held touch that leaves the surface stays down at the nearest edge: (300, 100) is published
    // as (255, 100). A press that began outside starts the pen once it is dragged on.
    if (accepted || g.held) {
        m.pen = true;
        m.tx = clampi(tx, 0, 255);
        m.ty = clampi(ty, 0, 191);
    }
    return m;
}

// Writes this frame's pen into the game's block, then passes the sample on by one of two ways:
// through tsc_turn_with_sample when the ring is enabled, else straight into the game's sample
// buffer.
void publish(int frame, bool pen, int x, int y) {
    u8* block = touch_block();
    u8 p = pen ? 1 : 0;
    // Must come before block[0] is overwritten, as it compares the new pen with the old: 1 on the
    // frame of a press or release, 0 while nothing changes.
    block[1] = static_cast<u8>(p ^ block[0]);
    block[0] = p;
    // With the pen up the block keeps the last point, unlike the ring slot below, whose x and y
    // become 0.
    if (pen) {
        block[2] = static_cast<u8>(x);
        block[3] = static_cast<u8>(y);
    }
    std::memcpy(&g.state, block, 4);
    if (tp_ring_enabled()) {
        tsc_turn_with_sample();
    } else {
        if (u16* samples = game_touch_samples()) {
            // A slot is four u16 values, x, y, pen and 0, so ring position 3 starts at index 12.
            // The slot is filled before the ring advances past it.
            u16* slot = samples + 4 * touch_ring_position();
            slot[0] = pen ? static_cast<u16>(x) : 0;
            slot[1] = pen ? static_cast<u16>(y) : 0;
            slot[2] = p;
            slot[3] = 0;
        }
        ++g.direct_samples;
        touch_ring_advance();
    }
    const char* watch = env_get("VORNAX_TP_RING_WATCH");
    // A value that starts with 0 counts as off.
    if (watch && watch[0] != '0') {
        const u32* r = game_touch_ring_readers();
        std::fprintf(stderr, "[tp-ring-watch] f%d rom=%lu host=%lu reader(a=%u b=%u c=%u d=%u)\n", frame,
                     static_cast<unsigned long>(tsc_auto_sample_count()), g.direct_samples, r[0], r[1], r[2], r[3]);
    }
}

void log_line(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// With VORNAX_LAYOUT_LOG set: where the mouse meets each screen this frame, in
// client pixels of the game window, printed when it changes. The touch surface
// is the stacked bottom screen, the inset panel's map or, while the star-save
// dialog is composed, its plates (touch rows 40-151); the top screen is the
// presented picture's 4:3 middle in the inset layout. A test that drives the
// window with real mouse events finds a console point through it.

void surface_log() {
    if (g.surface_wanted < 0) {
        const char* v = env_get("VORNAX_LAYOUT_LOG");
        g.surface_wanted = v && *v ? 1 : 0;
    }
    if (!g.surface_wanted) return;
    const PresentRect& p = layout_present_rect();
    // The source sizes are divisors below, so nothing is logged until there is a picture with a
    // real size.
    if (p.present_width <= 0 || p.present_height <= 0 || p.source_width <= 0 || p.source_height <= 0) return;
    // Source pixels to client pixels: with a source 1280 wide shown 1920 wide at present_x 0, 320
    // gives 480.
    auto cx = [&](long long sx) { return p.present_x + sx * p.present_width / p.source_width; };
    auto cy = [&](long long sy) { return p.present_y + sy * p.present_height / p.source_height; };
    SurfaceRects r;
    const ScreenLayout& l = screen_layout_get();
    if (dual_screen_layout() != 0) {
        const long long iw = l.image_width > 0 ? l.image_width : 1, ih = l.image_height > 0 ? l.image_height : 1;
        // The stacked layout is given in image units, so it is first scaled to the source and then
        // to the client.
        const long long bx = p.source_width * static_cast<long long>(l.screen_x) / iw;
        const long long bw = p.source_width * static_cast<long long>(l.screen_width) / iw;
        const long long by = p.source_height * static_cast<long long>(l.bottom_y) / ih;
        const long long bh = p.source_height * static_cast<long long>(l.screen_height) / ih;
        r.surface = "stacked bottom screen";
        // Sizes are the difference of two mapped edges, not a scaled length, so that they match
        // the rounded edges. At scale 3/2, columns 1 and 2 map to 1 and 3, a width of 2, where
        // scaling the length would give 1.
        r.x = cx(bx), r.y = cy(by), r.w = cx(bx + bw) - r.x, r.h = cy(by + bh) - r.y;
        r.tx = r.x, r.ty = cy(0), r.tw = r.w, r.th = cy(p.source_height * static_cast<long long>(l.screen_height) / ih) - r.ty;
    } else {
        // The inset layout's source is the host picture.
        const long long top_w = static_cast<long long>(picture_height) * 256 / 192;
        const long long top_x = (picture_width - top_w) / 2;
        r.tx = cx(top_x), r.ty = cy(0), r.tw = cx(top_x + top_w) - r.tx, r.th = cy(picture_height) - r.ty;
        // The dialog comes before the panel, as in mouse_frame. With neither, the surface stays
        // "none" with an empty rect.
        if (clear_compose_drawn()) {
            const ClearComposeLayout& c = clear_compose_layout();
            r.surface = "star-save plates";
            r.first_row = 40, r.rows = 112;
            r.x = cx(c.plates_x), r.y = cy(c.plates_y);
            r.w = cx(c.plates_x + c.plates_width) - r.x, r.h = cy(c.plates_y + c.plates_height) - r.y;
        } else if (sub_panel_on()) {
            const MinimapRect m = minimap_rect();
            if (m.num > 0 && m.den > 0) {
                r.surface = "inset panel";
                r.x = cx(m.x), r.y = cy(m.y);
                r.w = cx(m.x + 256LL * m.num / m.den) - r.x, r.h = cy(m.y + 192LL * m.num / m.den) - r.y;
            }
        }
    }
    // The separate flag lets the first record print even if it equals the empty starting one.
    if (g.surface_printed && r == g.surface_last) return;
    g.surface_last = r;
    g.surface_printed = true;
    std::fprintf(stderr,
                 "[layout] f%d touch surface: %s, console rows %d-%d at client (%lld,%lld) %lldx%lld; top screen at client (%lld,%lld) %lldx%lld\n",
                 g.frame, r.surface, r.first_row, r.first_row + r.rows - 1, r.x, r.y, r.w, r.h, r.tx, r.ty, r.tw, r.th);
    std::fflush(stderr);
}

}  // namespace

// Must be called before stylus_touch_frame in the same frame. That call counts the frame on, after
// which the mark no longer matches and the corners are not refused.
void touch_frame_mark() { g.mark = g.frame; }

int stylus_frame_count() { return g.frame; }

// Takes effect from the next stylus_touch_frame and replaces an injection still running; a count
// of 0 or less ends it.
void touch_inject(int x, int y, int frames) {
    g.inject_x = x;
    g.inject_y = y;
    g.inject_frames = frames;
}

// Reads comma-separated entries of the form first[-last][:x[:y]] and returns how many were stored,
// at most max. "10-12:100:50,20" gives a press at (100, 50) on frames 10 to 12 and an entry for
// frame 20 that presses nothing and only logs.
int touch_probe_parse(const char* text, TouchProbeEntry* out, int max) {
    if (!text) return 0;
    int count = 0;
    const char* p = text;
    while (*p && count < max) {
        char* end = nullptr;
        TouchProbeEntry e{};
        e.first = static_cast<int>(std::strtol(p, &end, 10));
        // strtol leaves end at the start when it finds no digits, which marks the entry as
        // malformed.
        bool ok = end != p;
        e.last = e.first;
        if (ok && *end == '-') {
            const char* q = end + 1;
            e.last = static_cast<int>(std::strtol(q, &end, 10));
            ok = end != q;
        }
        if (ok && *end == ':') {
            // A missing coordinate reads as 0, so "10:5" presses at (5, 0).
            e.press = true;
            e.x = static_cast<int>(std::strtol(end + 1, &end, 10));
            if (*end == ':') e.y = static_cast<int>(std::strtol(end + 1, &end, 10));
        }
        // Anything left over after the numbers drops the entry.
        if (ok && (*end == ',' || *end == '\0')) out[count++] = e;
        // Searched from the start of the entry, so a malformed one is skipped whole and parsing
        // goes on with the next.
        const char* comma = std::strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    return count;
}

// Both ends of a range count, and the first match wins when entries overlap. Before the script has
// been read the count is -1 and the answer is null.
const TouchProbeEntry* touch_probe_entry_at(int frame) {
    for (int i = 0; i < g.probe_count; ++i)
        if (frame >= g.probe[i].first && frame <= g.probe[i].last) return &g.probe[i];
    return nullptr;
}

void touch_probe_census() {
    std::printf("[touch] probe census: %d script entr(ies), %u poll(s), %u poked frame(s), %u press edge(s), %u release(s), last QV (%d,%d)\n",
                g.probe_count < 0 ? 0 : g.probe_count, g.polls, g.poked, g.presses, g.releases, g.last_x, g.last_y);
    std::fflush(stdout);
}

const HostTouchState& host_touch_state() { return g.state; }

void stylus_touch_frame() {
    surface_log();
    // Kept because g.frame is counted on below, while the publishing and the log lines still mean
    // this frame.
    const int frame = g.frame;
    MouseTouch m = mouse_frame();
    bool pen = m.pen;
    bool from_mouse = m.pen;
    int x = m.tx, y = m.ty;

    probe_read();
    if (g.probe_count > 0) ++g.polls;
    const TouchProbeEntry* entry = touch_probe_entry_at(frame);
    ++g.frame;
    // An entry without a press leaves the mouse's touch as it is.
    if (entry && entry->press) {
        pen = true;
        from_mouse = false;
        x = entry->x;
        y = entry->y;
        ++g.poked;
    }
    // Overrides the script. The count goes down on each frame, even when comms_inject_touch then
    // replaces the point.
    if (g.inject_frames > 0) {
        --g.inject_frames;
        pen = true;
        from_mouse = false;
        x = g.inject_x;
        y = g.inject_y;
    }
    int otouch = 0, ox = 0, oy = 0;
    if (comms_inject_touch(&otouch, &ox, &oy)) {
        pen = true;
        from_mouse = false;
        x = ox;
        y = oy;
    }

    // The block before publishing, kept for the probe line, which shows both states.
    u8 pre[4];
    std::memcpy(pre, touch_block(), 4);
    publish(frame, pen, x, y);
    const u8* block = touch_block();
    char line[512];

    bool previous = g.previous_pen != 0;
    if (pen && !previous) {
        if (from_mouse)
            std::snprintf(line, sizeof line, "[touch] f%d PRESS client(%d,%d) -> QV (%u,%u) on the %s screen\n", frame,
                          m.cx, m.cy, static_cast<unsigned>(x), static_cast<unsigned>(y),
                          dual_screen_layout() ? "bottom (stacked)" : "bottom (inset panel)");
        else
            std::snprintf(line, sizeof line, "[touch] f%d PRESS (scripted probe, no mouse) -> QV (%u,%u)\n", frame,
                          static_cast<unsigned>(x), static_cast<unsigned>(y));
        log_line(line);
        ++g.presses;
        g.press_frame = frame;
        g.left_surface = false;
        g.refusal_reported = false;
    } else if (pen && from_mouse && m.point) {
        if (!m.on_surface && !g.left_surface) {
            std::snprintf(line, sizeof line,
                          "[touch] f%d drag LEFT the stylus surface at client(%d,%d), holding at QV (%u,%u) until the button comes up\n",
                          frame, m.cx, m.cy, static_cast<unsigned>(x), static_cast<unsigned>(y));
            log_line(line);
            g.left_surface = true;
        } else if (m.on_surface && g.left_surface) {
            std::snprintf(line, sizeof line, "[touch] f%d drag back ON the stylus surface at client(%d,%d) -> QV (%u,%u)\n",
                          frame, m.cx, m.cy, static_cast<unsigned>(x), static_cast<unsigned>(y));
            log_line(line);
            g.left_surface = false;
        }
    }
    // The length counts frames with the pen down: pressed on frame 10 and up on frame 13 is 3.
    // last_x and last_y still hold the last touched point, as they change only while the pen is
    // down.
    if (!pen && previous) {
        std::snprintf(line, sizeof line, "[touch] f%d release after %d frame(s), last QV (%u,%u)%s\n", frame,
                      frame - g.press_frame, static_cast<unsigned>(g.last_x), static_cast<unsigned>(g.last_y),
                      g.left_surface ? ". The button came up OFF the stylus surface, which is where the release edge belongs."
                                     : "");
        log_line(line);
        ++g.releases;
        g.left_surface = false;
    }
    if (m.button && m.point && !m.pen && !g.refusal_reported) {
        const char* why;
        // The handle is checked first, since its press can also lie on the top screen.
        if (m.handle || g.handle_took_press)
            why = "the map's corner handle took it";
        else if (clear_compose_drawn())
            why = "the composed level-clear picture takes a click on the three buttons and nowhere else";
        else if (layout_client_to_top(m.cx, m.cy, nullptr, nullptr))
            why = "it is on the TOP screen";
        else
            why = "it is in a letterbox bar";
        std::snprintf(line, sizeof line, "[touch] f%d press client(%d,%d) is NOT on the stylus surface: %s -- no touch published\n",
                      frame, m.cx, m.cy, why);
        log_line(line);
        g.refusal_reported = true;
    }
    // The next press may report a refusal again.
    if (!m.button) g.refusal_reported = false;
    if (entry) {
        std::snprintf(line, sizeof line,
                      "[touch] f%d poke=%s(%u,%u,%u) pre={de8=%u de9=%u dea=%u deb=%u} post={de8=%u de9=%u dea=%u deb=%u} d=(%d,%d,%d) block=%02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x\n",
                      frame, entry->press ? "yes" : "no", pen ? 1u : 0u, static_cast<unsigned>(x),
                      static_cast<unsigned>(y), pre[0], pre[1], pre[2], pre[3], block[0], block[1], block[2], block[3],
                      1, 2, 3, block[0], block[1], block[2], block[3], block[4], block[5], block[6], block[7],
                      block[8], block[9], block[10], block[11], block[12], block[13], block[14], block[15]);
        log_line(line);
    }
    // Updated last, because the edge checks above need the previous frame's pen.
    g.previous_pen = pen ? 1 : 0;
    if (pen) {
        g.last_x = x;
        g.last_y = y;
    }
}

// Copies the touch camera buttons into the first player's keys. The camera's flags are only
// logged; they do not decide whether the bits are passed on.
void camera_buttons_frame(void* camera) {
    constexpr u16 kCameraBits = 0x0300;  // L and R
    constexpr u32 kCameraFlagsOffset = 0x154;
    constexpr u32 kCameraLive = 0x1000;
    // Has to run first, as it leaves the bits in the record that is read next.
    touch_camera_buttons();
    // The first player's controller record, where the corner routine leaves
    // its bits (not the touch records beside the pad words).
    const u8* record = PlayerTable_GameRecord(0);
    u16 held = 0, pressed = 0;
    if (record) {
        std::memcpy(&held, record + 4, 2);
        std::memcpy(&pressed, record + 6, 2);
    }
    // Only these two bits may pass: 0x0311 becomes 0x0300. They are then ORed in, so keys already
    // set stay set.
    held &= kCameraBits;
    pressed &= kCameraBits;
    game_keys_current(0) |= held;
    game_keys_pressed(0) |= pressed;
    u32 flags = 0;
    if (camera) std::memcpy(&flags, static_cast<const u8*>(camera) + kCameraFlagsOffset, 4);
    if (!g.camera_announced) {
        g.camera_announced = true;
        std::printf("[sub] camera buttons: Camera %p, +0x154 = %08x, live %s\n", camera, flags,
                    (flags & kCameraLive) ? "yes" : "NO");
        std::fflush(stdout);
    }
    // The stylus step of this frame has already counted its frame.
    probe_read();
    const int frame = g.frame > 0 ? g.frame - 1 : 0;
    if (touch_probe_entry_at(frame))
        std::fprintf(stderr, "[touch] f%d cam: Ctrl+4 held=%04x Ctrl+6 pressed=%04x  f49c=%04x f49e=%04x  gate(+0x154)=%08x\n",
                     frame, held, pressed, game_keys_current(0), game_keys_pressed(0), flags);
}

void stylus_reset_for_test() {
    // The exit handler stays registered across a reset, so this must survive or the census would
    // be registered and printed twice. The script itself is read again, as its count goes back to
    // -1.
    bool registered = g.census_registered;
    g = Stylus{};
    g.census_registered = registered;
}
