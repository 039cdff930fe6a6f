// Probes of the screen composition: the screen-routing registers ("  [screens]"),
// the displayed OAM against the game's shadow ("[objparity]"), engine B's BG2
// ("[bg2b]") and the window's client points through the layout ("[touchmap]").
// Each is off unless its switch is set; the switches are read once.

#include "render/twod/screen_probes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

// ---- the screen-routing registers ----

struct ScreensState {
    // False until the first frame is stored. It makes that frame count as a change and keeps the
    // bit 15 comparison away from the initial zeros.
    bool have = false;
    u16 powcnt = 0, bg2cnt_b = 0;
    u32 capcnt = 0, dispcnt_b = 0;
    u8 vram_c = 0, vram_d = 0;
    // Running totals for the census line; unlike the fields above, they are never compared.
    long frames = 0, a_lower = 0, bit15_changes = 0, entered_armed = 0;
};

// ---- the OAM parity ----

const char* screen_of(u16 powcnt) { return (powcnt & 0x8000) ? "upper" : "lower"; }

// ---- BG2 of engine B ----

struct Bg2State {
    // One reading of BG2's registers and the extent of its used map entries. bg2_trace keeps the
    // last one printed and compares each new reading with it.
    bool have = false;
    u32 dispcnt_b = 0, x = 0, y = 0, map = 0;
    u16 cnt = 0, hofs = 0, vofs = 0;
    u32 entries = 0;
    int col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    // Leaves out have, so the caller must check that an earlier reading exists before it trusts a
    // match.
    bool operator==(const Bg2State& o) const {
        return dispcnt_b == o.dispcnt_b && x == o.x && y == o.y && map == o.map && cnt == o.cnt && hofs == o.hofs &&
               vofs == o.vofs && entries == o.entries && col0 == o.col0 && col1 == o.col1 && row0 == o.row0 &&
               row1 == o.row1;
    }
};

Bg2State read_bg2() {
    Bg2State s;
    s.have = true;
    s.dispcnt_b = reg32(0x04001000);
    s.cnt = reg16(0x0400100C);
    s.hofs = reg16(0x04001018) & 0x1FF;
    s.vofs = reg16(0x0400101A) & 0x1FF;
    s.x = reg32(0x04001028);
    s.y = reg32(0x0400102C);
    // The screen base counts in 2 KB steps from the start of engine B's BG memory: a BG2CNT of
    // 0x0500 gives 0x06202800.
    s.map = 0x06200000 + ((s.cnt >> 8) & 31u) * 0x800u;
    // The starting limits lie outside the map on the far side, so the first used entry sets all
    // four through min and max.
    s.col0 = s.row0 = 999;
    s.col1 = s.row1 = -1;
    // 64 x 32 entries: two screen blocks of 32 x 32, left and right.
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 64; ++col) {
            // Each block holds 1024 two-byte entries, and the right block follows the left one.
            // Column 40 of row 2 is entry 1024 + 64 + 8 = 1096, at byte offset 2192.
            const u32 at = s.map + 2u * static_cast<u32>((col / 32) * 1024 + row * 32 + col % 32);
            // Only the 10-bit tile number decides whether an entry is used; one with tile 0 is
            // skipped even if its flip or palette bits are set.
            if (at + 2 > 0x06200000u + 0x80000u || (mem16(at) & 0x3FF) == 0) continue;
            ++s.entries;
            s.col0 = std::min(s.col0, col);
            s.col1 = std::max(s.col1, col);
            s.row0 = std::min(s.row0, row);
            s.row1 = std::max(s.row1, row);
        }
    // An empty map reports -1 for all four limits, so the 999 used above never reaches the trace.
    if (!s.entries) s.col0 = s.col1 = s.row0 = s.row1 = -1;
    return s;
}

// ---- the client-point report ----

struct ClientPoint {
    int x, y;
};

// "x,y;x,y;...": the points that parse, at most 16.
int parse_points(const char* text, ClientPoint* out, int max) {
    // Parsing stops at the first malformed pair and keeps the points before it: "10,20;30" yields
    // one point and "10,20;30,40" two. Reaching max ends it as well.
    int n = 0;
    const char* p = text;
    while (p && *p && n < max) {
        char* end = nullptr;
        const long x = std::strtol(p, &end, 10);
        // An unmoved end pointer means no digits were read, which is how a missing number is told
        // from a real 0.
        if (end == p || *end != ',') break;
        const char* q = end + 1;
        const long y = std::strtol(q, &end, 10);
        if (end == q) break;
        out[n++] = {static_cast<int>(x), static_cast<int>(y)};
        // The point is already stored here, so text other than a semicolon after it ends the list
        // without losing it.
        if (*end != ';') break;
        p = end + 1;
    }
    return n;
}

const char* region_of(int sx, int sy, int source_w, int source_h, const ScreenLayout& l) {
    // The sideways test comes first, so a point beside the image is a bar at any height. Ranges
    // include their start and exclude their end: with screen_height and band_y 400 and bottom_y
    // 420, row 399 is the top screen, 400 the GAP and 420 the bottom screen.
    if (sx < 0 || sx >= source_w) return "bar";
    if (sy >= 0 && sy < l.screen_height) return "top screen";
    if (l.band_height > 0 && sy >= l.band_y && sy < l.bottom_y) return "GAP";
    if (sy >= l.bottom_y && sy < source_h) return "bottom screen";
    return "bar";
}

}  // namespace

void screens_probe() {
    static const bool on = switch_nonzero_on("VORNAX_SCREENS_PROBE");
    if (!on || !memory_ready()) return;
    static ScreensState s;
    // The registers are read once into locals, so the counters, the comparison and the printed
    // line all work on the same values.
    const u16 powcnt = reg16(0x04000304), bg2cnt_b = reg16(0x0400100C);
    const u32 capcnt = reg32(0x04000064), dispcnt_b = reg32(0x04001000);
    const u8 vram_c = static_cast<u8>(io_read(0x04000242, 1)), vram_d = static_cast<u8>(io_read(0x04000243, 1));
    ++s.frames;
    if (!(powcnt & 0x8000)) ++s.a_lower;
    // The exclusive or leaves only the bits that differ: 8003 after 0003 gives 8000, one change of
    // screen.
    if (s.have && ((powcnt ^ s.powcnt) & 0x8000)) ++s.bit15_changes;
    // Bit 31 is tested before display_capture runs in the same composition, so this counts frames
    // that arrived with a capture requested.
    if (capcnt & 0x80000000u) ++s.entered_armed;
    // The counters are left out of the comparison; they move every frame and would print a line
    // each time.
    const bool changed = !s.have || powcnt != s.powcnt || capcnt != s.capcnt || dispcnt_b != s.dispcnt_b ||
                         bg2cnt_b != s.bg2cnt_b || vram_c != s.vram_c || vram_d != s.vram_d;
    if (changed)
        std::fprintf(stderr,
                     "  [screens] f%ld POWCNT1=%04x (engine A on the %s screen) DISPCAPCNT=%08x (armed %u, block %u, "
                     "offset %u, size %u, source %u) DISPCNT_B=%08x BG2CNT_B=%04x VRAMCNT_C=%02x VRAMCNT_D=%02x\n",
                     s.frames, powcnt, screen_of(powcnt), capcnt, capcnt >> 31, (capcnt >> 16) & 3, (capcnt >> 18) & 3,
                     (capcnt >> 20) & 3, (capcnt >> 29) & 3, dispcnt_b, bg2cnt_b, vram_c, vram_d);
    s.have = true;
    s.powcnt = powcnt;
    s.capcnt = capcnt;
    s.dispcnt_b = dispcnt_b;
    s.bg2cnt_b = bg2cnt_b;
    s.vram_c = vram_c;
    s.vram_d = vram_d;
    // The census comes at frames 300, 600 and so on, whether or not a register changed, and reads
    // the BG2 offsets afresh.
    if (s.frames % 300 == 0)
        std::fprintf(stderr,
                     "  [screens] census over %ld frames: engine A on the lower screen in %ld, POWCNT1 bit 15 changed "
                     "%ld times, %ld entered with the capture armed; BG2 offsets A (%u,%u) B (%u,%u)\n",
                     s.frames, s.a_lower, s.bit15_changes, s.entered_armed, reg16(0x04000018) & 0x1FFu,
                     reg16(0x0400001A) & 0x1FFu, reg16(0x04001018) & 0x1FFu, reg16(0x0400101A) & 0x1FFu);
}

void obj_parity_probe() {
    static const bool on = switch_nonzero_on("VORNAX_OBJ_PARITY");
    static const long frames = switch_nonempty("VORNAX_OBJ_PARITY_FRAMES")
                                   ? switch_number("VORNAX_OBJ_PARITY_FRAMES", 40)
                                   : 40;
    static long done = 0;
    // Frames before the memory is ready don't use up the limit, so the default of 40 covers 40
    // frames that are really examined.
    if (!on || done >= frames || !memory_ready()) return;
    ++done;
    const u16 powcnt = reg16(0x04000304);
    // Reads the same switch as the composition. In late mode this frame's upload is still to come
    // when the probe runs, so a shadow newer than the OAM shows up here as a difference.
    static const bool late = switch_number("VORNAX_OAM_LOAD_LATE", 0) != 0;
    std::fprintf(stderr, "[objparity] f%ld engine A drives the %s screen; OAM load %s\n", done, screen_of(powcnt),
                 late ? "LATE (after the sub scan-out)" : "EARLY (in engine A's compose)");
    for (int engine = 0; engine < 2; ++engine) {
        const u32 base = engine ? 0x07000400u : 0x07000000u;
        const u8* shadow = game_oam_shadow(engine);
        const char name = engine ? 'B' : 'A';
        u32 live = 0, parked = 0, differ = 0;
        for (u32 e = 0; e < 128; ++e) {
            const u32 at = base + e * 8;
            const u16 a0 = mem16(at), a1 = mem16(at + 2), a2 = mem16(at + 4);
            // An entry is off through the disable setting of bits 8-9 or through being parked at y
            // 192; either keeps it out of the live count.
            const bool off = (a0 & 0x0300) == 0x0200 || (a0 & 0xFF) == 0xC0;
            bool same = true;
            // Only the three attribute halfwords are compared. The last two bytes of each 8-byte
            // entry belong to the affine matrices. Without a shadow every entry counts as the
            // same, and the summary below says so in its own wording.
            if (shadow) same = std::memcmp(shadow + e * 8, mem(at), 6) == 0;
            differ += !same;
            if (off) {
                ++parked;
                // Parked entries are printed only when they differ, while live ones are printed in
                // full below; this keeps the log to the sprites that matter.
                if (!same)
                    std::fprintf(stderr, "[objparity] f%ld %c #%3u parked, the shadow differs\n", done, name, e);
                continue;
            }
            ++live;
            // The raw fields are printed without sign: a sprite 8 pixels off the left edge shows x
            // 504.
            std::fprintf(stderr, "[objparity] f%ld %c #%3u x%3u y%3u tile%4u%s\n", done, name, e, a1 & 0x1FFu,
                         a0 & 0xFFu, a2 & 0x3FFu, same ? "" : "  shadow differs");
        }
        if (shadow)
            std::fprintf(stderr, "[objparity] f%ld %c %u live, %u parked; %u entries differ from the shadow written this frame\n",
                         done, name, live, parked, differ);
        else
            std::fprintf(stderr, "[objparity] f%ld %c %u live, %u parked; the game's shadow is not there\n", done, name,
                         live, parked);
    }
}

void bg2_trace(long composition) {
    static const bool on = switch_nonzero_on("VORNAX_BG2_TRACE");
    static Bg2State last;
    if (!on || !memory_ready()) return;
    const Bg2State now = read_bg2();
    // The first reading is printed because last.have is still false. After that a line appears
    // only when something differs, which includes a change of scroll alone.
    if (last.have && now == last) return;
    last = now;
    std::fprintf(stderr,
                 "[bg2b] f%ld DISPCNT_B=%08x BG2CNT_B=%04x ofs(%u,%u) BG2X=%08x BG2Y=%08x map=%08x: %u non-zero "
                 "entries of 64x32, columns %d..%d, rows %d..%d\n",
                 composition, now.dispcnt_b, now.cnt, now.hofs, now.vofs, now.x, now.y, now.map, now.entries, now.col0,
                 now.col1, now.row0, now.row1);
}

void touch_client_probe() {
    static const char* const list = env_get("VORNAX_TOUCH_CLIENT_PROBE");
    static int calls = 0;
    static bool reported = false;
    if (!list || reported) return;
    ++calls;
    const PresentRect& r = layout_present_rect();
    const bool published = r.present_width > 0 && r.present_height > 0;
    // Waits for the present rectangle and at least the third call, but gives up waiting at call
    // 30. A rectangle published by call 5 is reported then; if none ever appears, the report at
    // call 30 uses the fallback.
    if (!(published && calls >= 3) && calls < 30) return;
    // Set before the printing, so the report appears once per process and later layout changes are
    // not followed.
    reported = true;
    if (!published)
        std::fprintf(stderr,
                     "[touchmap] NO PRESENT RECTANGLE was ever published (headless run, no window). What follows is the fixed-zoom fallback, not the windowed transform.\n");
    const ScreenLayout& l = screen_layout_get();
    const bool stacked = dual_screen_layout() != 0;
    std::fprintf(stderr, "[touchmap] rect x%d y%d w%d h%d src %dx%d, layout %s, image %dx%d top_y %d band %d+%d bottom_y %d\n",
                 r.present_x, r.present_y, r.present_width, r.present_height, r.source_width, r.source_height,
                 stacked ? "stacked" : "inset", l.image_width, l.image_height, 0, l.band_y, l.band_height, l.bottom_y);
    ClientPoint points[16];
    const int n = parse_points(list, points, 16);
    for (int i = 0; i < n; ++i) {
        // All results start at zero, so a point that a transform rejects still prints defined
        // numbers.
        int sx = 0, sy = 0, sw = 0, sh = 0, px = 0, py = 0, tx = 0, ty = 0;
        layout_client_to_source(points[i].x, points[i].y, &sx, &sy, &sw, &sh);
        // The two mappings are asked separately from the region name, so the line shows whether
        // they agree with it.
        const bool top = layout_client_to_top(points[i].x, points[i].y, &px, &py);
        const bool sub = layout_client_to_touch(points[i].x, points[i].y, &tx, &ty);
        std::fprintf(stderr, "[touchmap] client (%d,%d) -> src(%d,%d) %s | top %s fb(%d,%d) | sub %s qv(%d,%d)\n",
                     points[i].x, points[i].y, sx, sy, region_of(sx, sy, sw, sh, l), top ? "IN " : "out", px, py,
                     sub ? "IN " : "out", tx, ty);
    }
    std::fflush(stderr);
}
