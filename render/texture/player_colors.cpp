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

// Style 0 is the off state: player_color_style_for then matches no texture, whatever the other
// fields still hold. An empty string in `parts` means that part keeps its own colours.
struct Context {
    int character = 0;
    int slot = -1;
    std::string parts[8];
    u64 style = 0;
    std::vector<Target> targets;
};
Context g_ctx;

// Only lower-case digits pass, and that is what lets hex() treat every character above '9' as a-f:
// 'c' gives 12.
bool well_formed_field(const std::string& f) {
    if (f.empty()) return true;
    if (f.size() != 6) return false;
    for (char c : f)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

int hex(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

// Items are split at commas and fields at colons. `parts` is cleared first and filled only after
// all eight fields have passed, so a bad string leaves eight empty parts and never half a palette.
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
        // A missing colon must coincide with the eighth field. Seven fields stop at f = 6 with no
        // colon, nine stop at f = 7 with one too many; both leave the parts empty.
        if ((colon == std::string::npos) != (f == 7)) return;  // exactly eight fields
        fields[f] = item.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!well_formed_field(fields[f])) return;
        at = colon + 1;
    }
    for (int i = 0; i < 8; ++i) parts[i] = fields[i];
}

// 64-bit FNV-1a over the eight strings, with the character folded in at the end so that equal
// colours on two characters give different styles. The result goes into the texture cache key,
// where it separates recoloured pictures from the plain ones.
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
        // The separator makes the position count: without it "ff0000" in part 0 and the same text
        // in part 1 would hash alike.
        mix(0x3A);
    }
    if (!any) return 0;
    return h ^ static_cast<u32>(character + 1);
}

// A non-empty player string is indexed by slot and rules out the local one, even if its item turns
// out malformed; the local string is indexed by character. With no targets, or more than 64, the
// style stays set but the list is empty, so no texture matches.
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
    // The names are copied, so the caller's array need not outlive the call. A null name becomes
    // "", which still matches by offset.
    for (int i = 0; i < count; ++i) c.targets.push_back(Target{targets[i].texel_offset, targets[i].name ? targets[i].name : ""});
}

void player_color_reset() {
    g_ctx.style = 0;
    g_ctx.slot = -1;
    g_ctx.targets.clear();
}

u64 player_color_current_style() { return g_ctx.style; }
int player_color_target_count() { return static_cast<int>(g_ctx.targets.size()); }

// The first target at the offset wins. The returned name points into the context's own string and
// holds only until the next player_color_set or player_color_reset.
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

// The tests run in order and the first match decides, so moving one changes which part a texel
// joins. Position is taken as a fraction of the size, which keeps the regions in place when a
// larger replacement picture is classified.
int texel_part(int character, const char* name, int column, int row, int width, int height, u32 colour) {
    const float R = static_cast<float>((colour >> 16) & 0xFF), G = static_cast<float>((colour >> 8) & 0xFF),
                B = static_cast<float>(colour & 0xFF);
    const float mx = std::fmax(R, std::fmax(G, B)), mn = std::fmin(R, std::fmin(G, B));
    const float x = width > 0 ? static_cast<float>(column) / static_cast<float>(width) : 0.0f;
    const float y = height > 0 ? static_cast<float>(row) / static_cast<float>(height) : 0.0f;
    const bool eye = name && std::strstr(name, "eye");
    const bool body = name && std::strstr(name, "body");
    // Each channel must exceed the next by a ratio and also pass a floor. 200, 150, 110 passes:
    // 200 > 162, 150 > 126.5, and all three are above their floors.
    const bool skin = R > 1.08f * G && G > 1.15f * B && R > 140 && G > 85 && B > 45;
    // This character has a table of its own that returns on every path; none of the tests below
    // apply to it.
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
    // Decided by place alone, so it must come before the colour tests. On a 64x64 picture, rows
    // from 48 down split into columns 0-11 for part 5, 12-39 for part 4 and the rest for part 3.
    if (body && character == 0 && y >= 0.75f) return x < 0.1875f ? 5 : x < 0.625f ? 4 : 3;
    if (body && character == 1 && x >= 0.65f && y >= 0.32f && y < 0.68f) return 4;
    if (skin && !(body && character == 1)) return 5;
    if (!body) {
        // For character 2 the near-white and blue tests count only in the upper left corner; for
        // the others the whole picture qualifies.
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

// Works in two passes: every texel is classified from the original words, then each part is fitted
// and rewritten as one group. Classifying after a part had been rewritten would sort texels by
// their new colour.
void player_color_recolour(u32* words, int width, int height, int character, const char* name,
                           const std::string parts[8]) {
    if (!words || width <= 0 || height <= 0) return;
    if (player_color_style(parts, character) == 0) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<u16> copies(n);
    for (std::size_t i = 0; i < n; ++i) {
        const u32 w = words[i];
        // The palette functions take 15-bit colours with red lowest, so the top five bits of each
        // channel are kept and red and blue change places.
        copies[i] = static_cast<u16>(((w >> 19) & 31) | ((w >> 11) & 31) << 5 | ((w >> 3) & 31) << 10);
    }
    std::vector<int> collected[8];
    for (std::size_t i = 0; i < n; ++i) {
        // Fully transparent texels stay out of the groups, so their hidden colour cannot shift the
        // fit of the visible shades.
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
        const int count = static_cast<int>(collected[p].size());
        const RecolourTarget fit = recolour_target_build(copies.data(), collected[p].data(), count, target);
        // Reading and writing the same array works because a texel belongs to one part at most: no
        // group reads an entry that another has rewritten.
        recolour_apply(copies.data(), collected[p].data(), count, fit, copies.data());
        for (int i : collected[p]) {
            u8 rgb[3];
            colour_555_to_rgb(copies[static_cast<std::size_t>(i)], rgb);
            u32& w = words[static_cast<std::size_t>(i)];
            // Alpha is carried over. Texels outside the groups are never written back, so they
            // keep their full 8-bit channels.
            w = (w & 0xFF000000u) | u32(rgb[0]) << 16 | u32(rgb[1]) << 8 | rgb[2];
        }
    }
}
