// The name tags.
#include "render/twod/name_tags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/settings/settings.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_memory.h"
#include "render/twod/twod_services.h"

namespace {

// Draws a tag over each other player who is present, has an actor and projects in front of the
// camera. The frame entry point first picks a mode. Outside party mode it decodes the message font
// from video memory into a process-wide glyph cache, and draws nothing until that succeeds. Each
// slot's world position is then raised, projected to a picture point, and handed to one of two
// painters: the cached glyphs for a name and star count, or the overlay painter for party names. A
// glyph's ink is a 4-bit value per pixel, of which only zero or nonzero matters when drawing.
struct Glyph {
    u8 ink[16][8];
    int advance;
    bool has;
};

struct Font {
    bool ready = false;
    Glyph glyphs[95] = {};
};
Font& font() {
    static Font f;
    return f;
}

// The variable is read once per process. A value starting with 2 gives level 2, and being set to
// anything else, even 0, gives level 1.
int probe_level() {
    static const int level = [] {
        const char* v = env_get("VORNAX_TAG_PROBE");
        if (!v) return 0;
        return *v == '2' ? 2 : 1;
    }();
    return level;
}

// Maps a character to its cell in the game font, which is not in ASCII order: A is 10, a is 45,
// space is 77. Punctuation gives -1 and becomes a blank gap.
int font_index(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
    if (c >= 'a' && c <= 'z') return 45 + (c - 'a');
    if (c == ' ') return 77;
    return -1;
}

// Writes one clipped pixel, so callers may pass points outside the picture. The top byte of the
// colour is ignored and the result is opaque. In between, each channel blends separately: alpha
// 128 with 255 over 0 gives 128.
void put(const TagTarget& t, int x, int y, u32 colour, int alpha) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || alpha <= 0) return;
    u32& p = t.pixels[static_cast<long>(y) * t.stride + x];
    if (alpha >= 255) {
        p = colour | 0xFF000000u;
        return;
    }
    u32 out = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int n = static_cast<int>((colour >> shift) & 0xFF), o = static_cast<int>((p >> shift) & 0xFF);
        out |= static_cast<u32>((alpha * n + (255 - alpha) * o) / 255) << shift;
    }
    p = out;
}

}  // namespace

void tag_font_reset_for_tests() { font() = Font{}; }

// Returns false while the font cannot be read yet, so the caller can simply try again next frame.
// After one success the glyphs are kept and video memory is not read again.
bool tag_font_decode() {
    Font& f = font();
    if (f.ready) return true;
    if (!twod::memory_ready()) return false;
    const u32 base = G2::GetBG3CharPtr();
    if (!base) return false;
    bool loaded = false;
    // Bytes 320 to 351 are tile 10, the top half of the letter A. If all are zero the font has not
    // been uploaded, and decoding now would cache blank glyphs for good.
    for (u32 i = 320; i < 352 && !loaded; ++i) loaded = twod::mem8(base + i) != 0;
    if (!loaded) return false;
    const u8* widths = data_binding<const u8>("text.font_widths");
    for (int c = 32; c <= 126; ++c) {
        Glyph& g = f.glyphs[c - 32];
        g = Glyph{};
        const int n = font_index(static_cast<char>(c));
        if (n < 0) {
            g.advance = 6;
            continue;
        }
        g.has = true;
        // Glyphs are two 32-byte tiles high and sit 32 to a row, so each glyph row spans 64 tiles
        // and the lower half lies 32 tiles on. For a, n is 45: the top is tile 64 + 13 = 77 and
        // the bottom is 109.
        const u32 tile = static_cast<u32>((n / 32) * 64 + n % 32);
        for (int half = 0; half < 2; ++half) {
            const u32 at = base + (tile + 32u * static_cast<u32>(half)) * 32u;
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 8; x += 2) {
                    const u8 b = twod::mem8(at + static_cast<u32>(r * 4 + x / 2));
                    // Two pixels share a byte, with the left one in the low four bits.
                    g.ink[half * 8 + r][x] = b & 15;
                    g.ink[half * 8 + r][x + 1] = b >> 4;
                }
        }
        const int w = widths ? widths[n] : 0;
        g.advance = w >= 1 && w <= 16 ? w : 6;
    }
    f.ready = true;
    std::fprintf(stderr,
                 "[tag] the ROM's message font is decoded from VRAM %08x: 8x16 glyphs, 32-tile rows, widths from data_0208f074\n",
                 base);
    return true;
}

// Projects a fixed-point world position (4096 to the unit) to picture pixels. The outputs are
// written only when it returns true; depth is the clip-space w.
bool world_to_picture(const s32 world[3], float* x, float* y, float* depth) {
    s32 view[12];
    float proj[16];
    int vp[4];
    if (!frame_camera_matrices(view, proj, vp)) return false;
    double p[3];
    // World positions are divided by 8, rounded, before the view matrix applies: 819200, or 200
    // units, becomes 25.0.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<double>((world[i] + 4) >> 3) / 4096.0;
    double v[4];
    for (int c = 0; c < 3; ++c) {
        // Vectors are rows here, so the translation is the fourth row of the view matrix, elements
        // 9 to 11.
        v[c] = view[9 + c] / 4096.0;
        for (int r = 0; r < 3; ++r) v[c] += p[r] * (view[r * 3 + c] / 4096.0);
    }
    v[3] = 1.0;
    double clip[4];
    for (int c = 0; c < 4; ++c) {
        clip[c] = 0;
        for (int r = 0; r < 4; ++r) clip[c] += v[r] * proj[r * 4 + c];
    }
    // Rejects points behind or almost at the camera, and keeps the division below away from zero.
    if (clip[3] <= 0.01) return false;
    const double sx = (clip[0] / clip[3] + 1.0) * 0.5 * vp[2] + vp[0];
    const double sy = (1.0 - (clip[1] / clip[3] + 1.0) * 0.5) * vp[3] + vp[1];
    // Written as a negated range so that NaN fails too, before the values are narrowed and later
    // rounded to int.
    if (!(sx >= -100000.0 && sx <= 100000.0 && sy >= -100000.0 && sy <= 100000.0)) return false;
    *x = static_cast<float>(sx);
    *y = static_cast<float>(sy);
    *depth = static_cast<float>(clip[3]);
    return true;
}

// Returns the text width in pixels, drawn or only measured. Mode 0 stamps every inked pixel at its
// eight neighbours in black, ignoring the colour; mode 1 stamps the pixel itself. Characters
// outside 32 to 126 are skipped without advancing.
int tag_text_pass(const TagTarget& t, int x, int y, const char* text, int size, u32 colour, int mode, bool measure_only,
                  int alpha) {
    const Font& f = font();
    int pen = 0;
    for (const char* c = text; *c; ++c) {
        const int code = static_cast<unsigned char>(*c);
        if (code < 32 || code > 126) continue;
        const Glyph& g = f.glyphs[code - 32];
        if (!measure_only && g.has) {
            for (int r = 0; r < 16; ++r)
                for (int q = 0; q < 8; ++q) {
                    if (!g.ink[r][q]) continue;
                    const int bx = x + pen + q * size, by = y + r * size;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const bool self = dx == 0 && dy == 0;
                            if (mode == 0 ? self : !self) continue;  // 0 outline, 1 face
                            const u32 col = mode == 0 ? 0xFF000000u : colour;
                            for (int py = 0; py < size; ++py)
                                for (int px = 0; px < size; ++px)
                                    put(t, bx + dx * size + px, by + dy * size + py, col, alpha);
                        }
                }
        }
        pen += g.advance * size;
    }
    return pen;
}

// Here x is the centre of the text and y its top. The outline of the whole string goes down before
// any face, otherwise a letter's outline would cover the edge of the one before it.
void tag_text_draw(const TagTarget& t, int x, int y, const char* text, int size, u32 colour, int alpha) {
    const int width = tag_text_pass(t, x, y, text, size, colour, 0, true, alpha);
    x -= width / 2;
    tag_text_pass(t, x, y, text, size, colour, 0, false, alpha);
    tag_text_pass(t, x, y, text, size, colour, 1, false, alpha);
}

// Opaque up to 512 units, gone from 3072, linear between: 1792 is halfway and gives 128.
int tag_adventure_alpha(double d) {
    if (d <= 512.0) return 255;
    if (d >= 3072.0) return 0;
    const int a = static_cast<int>((3072.0 - d) / 2560.0 * 255.0 + 0.5);
    return a < 1 ? 0 : a;
}

namespace {

// Party mode: VORNAX_PARTY is set and the UDP link is up.
bool party_mode() { return env_get("VORNAX_PARTY") != nullptr && loopback_get_status().installed == 1; }

// A party member's tag: the name alone, in the overlay painter's font over a
// darkened box, its top 12 u above the anchor.
void party_tag_draw(const TagTarget& t, int slot, float ax, float ay) {
    if (ax < 0.0f || ax > static_cast<float>(picture_width) || ay < 0.0f || ay > static_cast<float>(picture_height))
        return;
    const char* raw = player_name(slot);
    if (!raw || !*raw) return;
    std::string name(raw);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    OverlayPainter painter{t.pixels, t.width, t.height, t.stride, nullptr, nullptr};
    overlay_painter_bind(painter);
    // Text scale from whole multiples of 384 x 256, at least 1: a 1280 x 720 picture gives min(3,
    // 2) = 2.
    const int u = std::max(1, std::min(picture_width / 384, picture_height / 256));
    int width = 0;
    // The width must follow what the painter will draw with, or the name and its box would be off
    // centre. Characters the font lacks are measured as a question mark.
    if (painter.font) {
        for (char ch : name) {
            const int c = static_cast<unsigned char>(ch);
            if (c == ' ')
                width += 5 * u;
            else
                width += u * painter.font->advance[(c >= 32 && c <= 126 ? c : '?') - 32];
        }
    } else if (painter.measure) {
        width = painter.measure(name.c_str(), u);
    } else {
        width = 6 * u * static_cast<int>(name.size());
    }
    const int x = static_cast<int>(std::lround(ax)) - width / 2;
    const int y = static_cast<int>(std::lround(ay)) - 12 * u;
    overlay_darken_rect(painter, x - 3, y - 2, width + 6, 12 * u, 135);
    if (!painter.font) overlay_draw_text(painter, x + u, y + u, name.c_str(), 0xFF101020u, u);
    overlay_draw_text(painter, x, y, name.c_str(), 0xFFFFFFFFu, u);
    if (probe_level() >= 1)
        std::fprintf(stderr, "[nametag] slot=%d name=%s screen=%d,%d\n", slot, raw, static_cast<int>(std::lround(ax)),
                     static_cast<int>(std::lround(ay)));
}

}  // namespace

void name_tags_draw(u32* picture, int stride) {
    if (!picture || !settings_name_tags()) return;
    const bool versus = versus_match_running();
    const bool adventure = settings_adventure_enabled() != 0;
    const bool party = party_mode();
    if (!versus && !adventure && !party) return;
    // Party tags use the overlay painter, so they need not wait for the game font.
    if (!party && !tag_font_decode()) return;
    const TagTarget t{picture, stride, std::min(picture_width, stride), picture_height};
    const int local = game_local_player_slot();
    void* me = game_player_actor(local);
    s32 mx = 0, my = 0, mz = 0;
    if (me) player_position_get(me, &mx, &my, &mz);
    // Rounds the picture height to the nearest multiple of 384, held to 1 to 4: 768 gives 2 and
    // 1080 gives 3.
    int o = std::clamp((picture_height + 192) / 384, 1, 4);
    for (int slot = 0; slot < 16; ++slot) {
        if (slot == local) continue;
        void* actor = game_player_actor(slot);
        if (!actor || !game_player_present(slot)) continue;
        if (adventure && !versus && !adventure_peer_in_level(slot)) continue;
        s32 pos[3];
        player_position_get(actor, &pos[0], &pos[1], &pos[2]);
        // The anchor is 819200 / 4096 = 200 world units above the player's position.
        const s32 anchor_world[3] = {pos[0], pos[1] + 819200, pos[2]};
        float ax, ay, depth;
        if (!world_to_picture(anchor_world, &ax, &ay, &depth)) continue;
        if (party) {
            party_tag_draw(t, slot, ax, ay);
            continue;
        }
        int size = o, alpha = 255;
        // Outside versus, tags fade with distance from the local player, and stay opaque if there
        // is no local actor to measure from. In versus they never fade, but double in size when
        // close to the camera.
        if (!versus) {
            if (me) {
                const double dx = (pos[0] - mx) / 4096.0, dy = (pos[1] - my) / 4096.0, dz = (pos[2] - mz) / 4096.0;
                alpha = tag_adventure_alpha(std::sqrt(dx * dx + dy * dy + dz * dz));
                if (alpha < 1) continue;
            }
        } else if (depth < 200.0f) {
            size = o * 2;
        }
        // Height of one text row: 16 glyph rows plus a gap of 2, times the scale.
        const int u = 18 * size;
        if (ax < -256.0f || ax > 1624.0f || ay - 2 * u < -2 * u || ay - 2 * u > 768.0f) continue;
        const char* raw = player_name(slot);
        char name[64];
        if (raw && *raw)
            std::snprintf(name, sizeof name, "%s", raw);
        else
            std::snprintf(name, sizeof name, "PLAYER %d", slot + 1);
        const int stars = VsRules_PlayerStarByte(slot);
        char star_text[32];
        std::snprintf(star_text, sizeof star_text, "%d STAR%s", stars, stars == 1 ? "" : "S");
        const int x = static_cast<int>(std::lround(ax)), y = static_cast<int>(std::lround(ay));
        // Both rows sit above the anchor, stars on top in versus and the name on top otherwise. At
        // size 2 with y = 300, the rows start at 228 and 264.
        const int star_y = versus ? y - 2 * u : y - u, name_y = versus ? y - u : y - 2 * u;
        tag_text_draw(t, x, star_y, star_text, size, 0xFFFFE060u, alpha);
        tag_text_draw(t, x, name_y, name, size, 0xFFFFFFFFu, alpha);
        if (probe_level() >= 1)
            std::fprintf(stderr, "[tag] slot %d \"%s\" %s at (%.0f,%.0f) w=%.2f scale %d\n", slot, name, star_text, ax, ay,
                         depth, size);
        if (probe_level() >= 2) {
            float fx, fy, fd;
            if (world_to_picture(pos, &fx, &fy, &fd))
                std::fprintf(stderr, "[tag]   ruler: feet y=%.1f world at screen y %.0f, so +%d world lifts the anchor %.0f px\n",
                             pos[1] / 4096.0, fy, 200, fy - ay);
        }
    }
}
