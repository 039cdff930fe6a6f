// Player-colour recolouring: the colour context, the palette strings and their
// style, the texel classification, and the move of each part's texels to the
// chosen colour in OKLab, keeping their shading.
#include "render/texture/player_colors.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "render/gx/gx_services.h"
#include "render/texture/palette_services.h"

namespace {

struct Target {
    u32 texel_offset;
    std::string name;
};

struct Context {
    int character = 0;
    int slot = -1;
    std::string parts[8];
    u64 style = 0;
    std::vector<Target> targets;
};
Context g_ctx;

constexpr double kPi = 3.14159265358979323846;

bool well_formed_field(const std::string& f) {
    if (f.empty()) return true;
    if (f.size() != 6) return false;
    for (char c : f)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

int hex(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

bool in_range(const float v[3]) {
    for (int i = 0; i < 3; ++i)
        if (!(v[i] >= -1e-4f && v[i] <= 1.0001f)) return false;
    return true;
}

bool lab_in_gamut(float l, float c, float h_deg) {
    const float h = static_cast<float>(h_deg * kPi / 180.0);
    float rgb[3];
    oklab_to_linear_srgb(l, c * std::cos(h), c * std::sin(h), rgb);
    return in_range(rgb);
}

// The largest in-gamut chroma in 0..0.5 at a lightness and hue, by 18 halvings.
float largest_chroma(float l, float h) {
    float lo = 0.0f, hi = 0.5f;
    for (int i = 0; i < 18; ++i) {
        const float mid = (lo + hi) * 0.5f;
        if (lab_in_gamut(l, mid, h)) lo = mid;
        else hi = mid;
    }
    return lo;
}

float max_c(float l, float h_deg) {
    const double h = h_deg * kPi / 180.0;
    return oklab_max_chroma(l, static_cast<float>(std::cos(h)), static_cast<float>(std::sin(h)));
}

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

void to_oklch(const u8 bytes[3], float* l, float* c, float* h) {
    const float rgb[3] = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f};
    srgb_to_oklch(rgb, l, c, h);
}

void recolour_part(std::vector<u16>& copies, const std::vector<int>& indices, const RecolourFit& fit) {
    float lt, ct, ht;
    srgb_to_oklch(fit.target, &lt, &ct, &ht);
    const float lp = fit.pivot_l, cp = fit.pivot_c, hp = fit.pivot_h;
    const float lower = lp <= lt ? std::fmin(1.0f, lt / std::fmax(fit.span_below, 1e-4f)) : lt / std::fmax(lp, 0.02f);
    const float upper = std::fmin(1.0f, std::fmax(0.0f, 0.95f - lt) / std::fmax(fit.span_above, 1e-4f));
    float k = 1.0f;
    if (!fit.grey && !(cp < 0.004f))
        k = (ct / std::fmax(0.004f, max_c(lt, ht))) / std::fmax(1e-4f, cp / std::fmax(0.004f, max_c(lp, hp)));
    for (int i : indices) {
        u16& c15 = copies[static_cast<std::size_t>(i)];
        u8 bytes[3];
        colour15_to_bytes(c15, bytes);
        float l, c, h;
        to_oklch(bytes, &l, &c, &h);
        const float d = l - lp;
        const float l2 = clamp01(lt + d * (d <= 0 ? lower : upper));
        float c2, h2;
        if (fit.grey) {
            c2 = ct;
            h2 = ht;
        } else {
            h2 = std::fmod(ht - hp + h, 360.0f);
            if (h2 < 0) h2 += 360.0f;
            const float m = max_c(l, h);
            const float relative = m < 0.004f ? 0.0f : c / m;
            c2 = max_c(l2, h2) * clamp01(relative * k);
        }
        float rgb[3];
        oklch_to_rgb(l2, c2, h2, rgb);
        u16 out = c15 & 0x8000;
        for (int ch = 0; ch < 3; ++ch) {
            int byte = static_cast<int>(std::floor(rgb[ch] * 255.0f + 0.5f));
            byte = byte < 0 ? 0 : byte > 255 ? 255 : byte;
            out |= static_cast<u16>(((byte * 31 + 127) / 255) << (5 * ch));
        }
        c15 = out;
    }
}

}  // namespace

void player_color_parse(const char* palettes, int index, std::string parts[8]) {
    for (int i = 0; i < 8; ++i) parts[i].clear();
    if (!palettes || index < 0 || index > 15 || std::strlen(palettes) > 1024) return;
    const std::string all(palettes);
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t comma = all.find(',', start);
        if (comma == std::string::npos) return;
        start = comma + 1;
    }
    const std::size_t end = all.find(',', start);
    const std::string item = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string fields[8];
    std::size_t at = 0;
    for (int f = 0; f < 8; ++f) {
        const std::size_t colon = item.find(':', at);
        if ((colon == std::string::npos) != (f == 7)) return;  // exactly eight fields
        fields[f] = item.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!well_formed_field(fields[f])) return;
        at = colon + 1;
    }
    for (int i = 0; i < 8; ++i) parts[i] = fields[i];
}

u64 player_color_style(const std::string parts[8], int character) {
    u64 h = 0xcbf29ce484222325ull;
    bool any = false;
    auto mix = [&](u8 b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    for (int i = 0; i < 8; ++i) {
        for (char c : parts[i]) {
            mix(static_cast<u8>(c));
            any = true;
        }
        mix(0x3A);
    }
    if (!any) return 0;
    return h ^ static_cast<u32>(character + 1);
}

void player_color_set(int slot, int character, const PlayerColorTarget* targets, int count) {
    const char* player = env_get("VORNAX_PLAYER_PALETTES");
    Context& c = g_ctx;
    if (player && *player) player_color_parse(player, slot, c.parts);
    else player_color_parse(env_get("VORNAX_LOCAL_PALETTES"), character, c.parts);
    c.character = character;
    c.slot = slot;
    c.style = player_color_style(c.parts, character);
    c.targets.clear();
    if (c.style == 0 || !targets || count <= 0 || count > 64) return;
    for (int i = 0; i < count; ++i) c.targets.push_back(Target{targets[i].texel_offset, targets[i].name ? targets[i].name : ""});
}

void player_color_reset() {
    g_ctx.style = 0;
    g_ctx.slot = -1;
    g_ctx.targets.clear();
}

u64 player_color_current_style() { return g_ctx.style; }
int player_color_target_count() { return static_cast<int>(g_ctx.targets.size()); }

u64 player_color_style_for(u32 texel_offset, const char** name) {
    if (name) *name = nullptr;
    if (g_ctx.style == 0) return 0;
    for (const Target& t : g_ctx.targets)
        if (t.texel_offset == texel_offset) {
            if (name) *name = t.name.c_str();
            return g_ctx.style;
        }
    return 0;
}

void player_color_active(int* slot, int* character) {
    if (slot) *slot = g_ctx.slot;
    if (character) *character = g_ctx.character;
}

void player_color_recolour_bound(u32* words, int width, int height, const char* name) {
    player_color_recolour(words, width, height, g_ctx.character, name, g_ctx.parts);
}

int texel_part(int character, const char* name, int column, int row, int width, int height, u32 colour) {
    const float R = static_cast<float>((colour >> 16) & 0xFF), G = static_cast<float>((colour >> 8) & 0xFF),
                B = static_cast<float>(colour & 0xFF);
    const float mx = std::fmax(R, std::fmax(G, B)), mn = std::fmin(R, std::fmin(G, B));
    const float x = width > 0 ? static_cast<float>(column) / static_cast<float>(width) : 0.0f;
    const float y = height > 0 ? static_cast<float>(row) / static_cast<float>(height) : 0.0f;
    const bool eye = name && std::strstr(name, "eye");
    const bool body = name && std::strstr(name, "body");
    const bool skin = R > 1.08f * G && G > 1.15f * B && R > 140 && G > 85 && B > 45;
    if (character == 3) {
        if (G > 1.2f * R && G > 1.2f * B) return 1;
        if (eye) return -1;
        if (mx - mn < 35 && mx > 110) return 5;
        if (R > 1.4f * G && G > 1.4f * B && G > 45) return 4;
        if (R > 1.8f * G && R > 1.8f * B) {
            if (x < 0.26f && y < 0.6f) return 0;
            if (x > 0.65f && y > 0.25f && y < 0.7f) return 2;
        }
        return -1;
    }
    if (eye) {
        if (skin) return 5;
        if (R > 1.25f * G && G > B && mx < 150) return 6;
        return -1;
    }
    if (body && character == 0 && y >= 0.75f) return x < 0.1875f ? 5 : x < 0.625f ? 4 : 3;
    if (body && character == 1 && x >= 0.65f && y >= 0.32f && y < 0.68f) return 4;
    if (skin && !(body && character == 1)) return 5;
    if (!body) {
        const bool region = character != 2 || (x < 0.27f && y < 0.38f);
        if (mx - mn < 45 && mn > 130 && region) return 7;
        if (character == 2) {
            if (B > 1.15f * R && B > 1.3f * G && region) return 7;
            if (R > 1.8f * B && G > 1.8f * B && G > 0.55f * R) return 0;
        }
        if (character == 0 && R > 1.5f * G && R > 1.5f * B) return 0;
        if (character == 1 && G > 1.15f * R && G > 1.15f * B) return 0;
        if (mx < 70) return 6;
        if (R > 1.15f * G && G >= B) return mx < 200 ? 6 : -1;
        return -1;
    }
    if (mx - mn < 40 && mx > 130) return 3;
    if (character == 0 || character == 1) {
        if (B > 1.2f * R && B > 1.08f * G) return 2;
        if (character == 0 && R > 1.7f * G && R > 1.7f * B) return 1;
        if (character == 1 && G > 1.25f * R && G > 1.25f * B) return 1;
    }
    if (character == 2) {
        if (R > 1.4f * G && B > 1.2f * G) return 2;
        if (R > 1.7f * B && G > 1.7f * B && G > 0.6f * R) return 1;
    }
    if (mx < 90) return 4;
    if (R > 1.12f * G && G > 1.12f * B) return 4;
    if (character == 2 && G > 1.3f * R) return G > 1.3f * B ? 4 : -1;
    return -1;
}

void player_color_recolour(u32* words, int width, int height, int character, const char* name,
                           const std::string parts[8]) {
    if (!words || width <= 0 || height <= 0) return;
    if (player_color_style(parts, character) == 0) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<u16> copies(n);
    for (std::size_t i = 0; i < n; ++i) {
        const u32 w = words[i];
        copies[i] = static_cast<u16>(((w >> 19) & 31) | ((w >> 11) & 31) << 5 | ((w >> 3) & 31) << 10);
    }
    std::vector<int> collected[8];
    for (std::size_t i = 0; i < n; ++i) {
        if ((words[i] >> 24) == 0) continue;
        const int part = texel_part(character, name, static_cast<int>(i % static_cast<std::size_t>(width)),
                                    static_cast<int>(i / static_cast<std::size_t>(width)), width, height, words[i]);
        if (part >= 0 && part < 8 && !parts[part].empty()) collected[part].push_back(static_cast<int>(i));
    }
    for (int p = 0; p < 8; ++p) {
        if (collected[p].empty()) continue;
        const std::string& t = parts[p];
        const u8 target[3] = {static_cast<u8>(hex(t[0]) << 4 | hex(t[1])), static_cast<u8>(hex(t[2]) << 4 | hex(t[3])),
                              static_cast<u8>(hex(t[4]) << 4 | hex(t[5]))};
        RecolourFit fit{};
        if (!recolour_fit(copies.data(), collected[p].data(), static_cast<int>(collected[p].size()), target, &fit))
            continue;
        recolour_part(copies, collected[p], fit);
        for (int i : collected[p]) {
            const u16 c = copies[static_cast<std::size_t>(i)];
            const u32 r = (c & 31) * 255 / 31, g = ((c >> 5) & 31) * 255 / 31, b = ((c >> 10) & 31) * 255 / 31;
            u32& w = words[static_cast<std::size_t>(i)];
            w = (w & 0xFF000000u) | r << 16 | g << 8 | b;
        }
    }
}

const OklabCusp& oklab_cusp_table() {
    static const OklabCusp table = [] {
        OklabCusp t{};
        for (int h = 0; h < 360; ++h) {
            const float hue = static_cast<float>(h);
            float best_l = 0, best_c = -1;
            for (int j = 1; j <= 31; ++j) {
                const float l = static_cast<float>(j) / 32.0f;
                const float c = largest_chroma(l, hue);
                if (c > best_c) {
                    best_c = c;
                    best_l = l;
                }
            }
            const float centre = best_l;
            for (int k = -8; k <= 8; ++k) {
                const float l = clamp01(centre + static_cast<float>(k) / 256.0f);
                const float c = largest_chroma(l, hue);
                if (c > best_c) {
                    best_c = c;
                    best_l = l;
                }
            }
            t.lightness[h] = best_l;
            t.chroma[h] = best_c;
        }
        return t;
    }();
    return table;
}

void oklch_to_rgb(float l, float c, float h_deg, float rgb[3]) {
    l = clamp01(l);
    if (c < 0) c = 0;
    const float h = static_cast<float>(h_deg * kPi / 180.0);
    const float ca = std::cos(h), sa = std::sin(h);
    float lin[3];
    oklab_to_linear_srgb(l, c * ca, c * sa, lin);
    float use_l = l, use_c = c;
    if (!in_range(lin)) {
        int hue = static_cast<int>(std::floor(h_deg));
        hue = ((hue % 360) + 360) % 360;
        const float l0 = oklab_cusp_table().lightness[hue];
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 22; ++i) {
            const float u = (lo + hi) * 0.5f;
            float v[3];
            oklab_to_linear_srgb(l0 + (l - l0) * u, u * c * ca, u * c * sa, v);
            if (in_range(v)) lo = u;
            else hi = u;
        }
        use_l = l0 + (l - l0) * lo;
        use_c = lo * c;
    }
    oklab_to_srgb(use_l, use_c * ca, use_c * sa, rgb);
    for (int i = 0; i < 3; ++i) rgb[i] = clamp01(rgb[i]);
}
