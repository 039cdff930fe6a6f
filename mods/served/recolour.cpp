// The palette recolouring: console colours to Oklab and back, the gamut search
// along a hue's cusp, and the transfer of a group of shades to a new colour
// relative to the group's anchor.
#include "mods/served/recolour.h"

#include <cmath>

namespace {

// Moves a group of related 15-bit colours to a new base colour while keeping their shading. One
// pass over the group picks an anchor colour and measures how far the other shades lie below and
// above it in lightness. A second pass places each shade around the target in the same relation,
// squeezed where it would not fit, and packs it again. Both work in Oklab and treat chroma as a
// share of the largest displayable one, so vivid and dull hues compare fairly. The only lasting
// state is a table built on first need.
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
// Colours outside the gamut can arrive here negative; they take the straight branch, so std::pow
// never sees a negative base.
float linear_to_srgb(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// The largest displayable chroma at a lightness and a hue in degrees.
float max_chroma_at(float l, float h) {
    return colour_max_chroma(l, std::cos(h * kDegrees), std::sin(h * kDegrees));
}

void colour_555_to_oklch(u16 colour, float* l, float* c, float* h) {
    u8 rgb[3];
    colour_555_to_rgb(colour, rgb);
    colour_srgb_to_oklch(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, l, c, h);
}

}  // namespace

void colour_555_to_rgb(u16 colour, u8 rgb[3]) {
    // The division truncates: 16 becomes 16 * 255 / 31 = 131. colour_rgb_to_555 rounds to the
    // nearest step and turns 131 back into 16, so an unchanged colour survives the round trip.
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<u8>(((colour >> (5 * i)) & 31) * 255 / 31);
}

u16 colour_rgb_to_555(u8 r, u8 g, u8 b, u16 keep) {
    const u16 out = static_cast<u16>((r * 31 + 127) / 255 | ((g * 31 + 127) / 255) << 5 | ((b * 31 + 127) / 255) << 10);
    return static_cast<u16>(out | (keep & 0x8000));
}

void colour_555_to_hsl(u16 colour, float* hue, float* saturation, float* lightness) {
    u8 rgb[3];
    colour_555_to_rgb(colour, rgb);
    const float r = rgb[0] / 255.0f, g = rgb[1] / 255.0f, b = rgb[2] / 255.0f;
    const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    const float l = (mx + mn) * 0.5f, d = mx - mn;
    *lightness = l;
    // A grey has no hue, and black would divide by zero below, so both values are set to 0 here.
    if (d <= 1.0f / 8388608.0f) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return;
    }
    *saturation = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    float h;
    // Each branch measures from the sector of the largest channel, in sixths of the circle. Adding
    // 6 keeps reds that lean to blue positive; pure blue gives 0 / 1 + 4, which is 240 degrees.
    if (mx == r) h = (g - b) / d + (g < b ? 6.0f : 0.0f);
    else if (mx == g) h = (b - r) / d + 2.0f;
    else h = (r - g) / d + 4.0f;
    *hue = h * 60.0f;
}

void colour_srgb_to_oklch(float r, float g, float b, float* l, float* c, float* h) {
    const float lr = srgb_to_linear(r), lg = srgb_to_linear(g), lb = srgb_to_linear(b);
    const float lms_l = std::cbrt(0.4122214708f * lr + 0.5363325363f * lg + 0.0514459929f * lb);
    const float lms_m = std::cbrt(0.2119034982f * lr + 0.6806995451f * lg + 0.1073969566f * lb);
    const float lms_s = std::cbrt(0.0883024619f * lr + 0.2817188376f * lg + 0.6299787005f * lb);
    const float L = 0.2104542553f * lms_l + 0.7936177850f * lms_m - 0.0040720468f * lms_s;
    const float A = 1.9779984951f * lms_l - 2.4285922050f * lms_m + 0.4505937099f * lms_s;
    const float B = 0.0259040371f * lms_l + 0.7827717662f * lms_m - 0.8086757660f * lms_s;
    *l = L;
    *c = std::sqrt(A * A + B * B);
    float hue = std::atan2(B, A) / kDegrees;
    if (hue < 0.0f) hue += 360.0f;
    // A tiny negative hue plus 360 can round to exactly 360, which must wrap to 0 to keep the
    // range below 360.
    if (hue >= 360.0f) hue -= 360.0f;
    *h = hue;
}

void colour_oklab_to_linear(float l, float a, float b, float rgb[3]) {
    const float l_ = l + 0.3963377774f * a + 0.2158037573f * b;
    const float m_ = l - 0.1055613458f * a - 0.0638541728f * b;
    const float s_ = l - 0.0894841775f * a - 1.2914855480f * b;
    const float L = l_ * l_ * l_, M = m_ * m_ * m_, S = s_ * s_ * s_;
    rgb[0] = 4.0767416621f * L - 3.3077115913f * M + 0.2309699292f * S;
    rgb[1] = -1.2684380046f * L + 2.6097574011f * M - 0.3413193965f * S;
    rgb[2] = -0.0041960863f * L - 0.7034186147f * M + 1.7076147010f * S;
}

void colour_oklab_to_srgb(float l, float a, float b, float rgb[3]) {
    colour_oklab_to_linear(l, a, b, rgb);
    for (int i = 0; i < 3; ++i) rgb[i] = linear_to_srgb(rgb[i]);
}

// The range test is negated as a whole so that a NaN channel counts as not displayable.
bool colour_linear_displayable(const float rgb[3]) {
    for (int i = 0; i < 3; ++i)
        if (!(rgb[i] >= -0.0001f && rgb[i] <= 1.0001f)) return false;
    return true;
}

float colour_max_chroma(float l, float cos_h, float sin_h) {
    // lo only ever moves to a chroma that passed the test, so the result errs on the low side, by
    // at most 0.5 / 2^18. It stays 0 when no tested chroma passes.
    float lo = 0.0f, hi = 0.5f;
    for (int i = 0; i < 18; ++i) {
        const float mid = (lo + hi) * 0.5f;
        float rgb[3];
        colour_oklab_to_linear(l, mid * cos_h, mid * sin_h, rgb);
        if (colour_linear_displayable(rgb)) lo = mid;
        else hi = mid;
    }
    return lo;
}

const ColourCuspTable& colour_cusp_table() {
    static const ColourCuspTable table = [] {
        ColourCuspTable t{};
        for (int d = 0; d < 360; ++d) {
            const float hue = static_cast<float>(d);
            float best_l = 0.0f, best_c = -1.0f;
            // Coarse pass over lightness in steps of 1/32; the ends 0 and 1 are left out.
            for (int j = 1; j <= 31; ++j) {
                const float l = static_cast<float>(j) / 32.0f;
                const float c = max_chroma_at(l, hue);
                if (c > best_c) {
                    best_c = c;
                    best_l = l;
                }
            }
            const float coarse = best_l;
            // Fine pass in steps of 1/256. Eight steps either way reach the neighbouring coarse
            // samples, so a peak between two of them is found.
            for (int k = -8; k <= 8; ++k) {
                const float l = clamp01(coarse + static_cast<float>(k) / 256.0f);
                const float c = max_chroma_at(l, hue);
                if (c > best_c) {
                    best_c = c;
                    best_l = l;
                }
            }
            t.lightness[d] = best_l;
            t.chroma[d] = best_c;
        }
        return t;
    }();
    return table;
}

void colour_oklch_to_srgb(float l, float c, float h, float rgb[3]) {
    l = clamp01(l);
    // The negated test also turns a NaN chroma into 0.
    if (!(c > 0.0f)) c = 0.0f;
    const float ca = std::cos(h * kDegrees), sa = std::sin(h * kDegrees);
    float lin[3];
    colour_oklab_to_linear(l, c * ca, c * sa, lin);
    float use_l = l, use_c = c;
    if (!colour_linear_displayable(lin)) {
        // The table holds whole degrees, so 59.9 uses entry 59; the clamp keeps the index valid
        // for hues outside 0..359.
        int degree = static_cast<int>(std::floor(h));
        degree = degree < 0 ? 0 : degree > 359 ? 359 : degree;
        const float cusp_l = colour_cusp_table().lightness[degree];
        // Searches the line from the grey at the cusp lightness (u = 0) to the wanted colour (u =
        // 1). With a cusp at 0.6, L 0.9 and C 0.3, u = 0.5 tries L 0.75 and C 0.15. Lightness
        // gives way along with chroma, and the hue stays as asked.
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 22; ++i) {
            const float u = (lo + hi) * 0.5f;
            float v[3];
            colour_oklab_to_linear(cusp_l + u * (l - cusp_l), u * c * ca, u * c * sa, v);
            if (colour_linear_displayable(v)) lo = u;
            else hi = u;
        }
        use_l = cusp_l + lo * (l - cusp_l);
        use_c = lo * c;
    }
    colour_oklab_to_srgb(use_l, use_c * ca, use_c * sa, rgb);
    // The displayable test allows 0.0001 of excess, which is cut off here.
    for (int i = 0; i < 3; ++i) rgb[i] = clamp01(rgb[i]);
}

RecolourTarget recolour_target_build(const u16* colours, const int* indices, int count, const u8 target_rgb[3]) {
    RecolourTarget t{};
    for (int i = 0; i < 3; ++i) t.target[i] = target_rgb[i] / 255.0f;
    // Must come before indices[0] is read; an empty group gets the target colour only.
    if (count <= 0) return t;
    int anchor = indices[0];
    float best = 0.0f, anchor_saturation = 0.0f;
    for (int i = 0; i < count; ++i) {
        float h, s, l;
        colour_555_to_hsl(colours[indices[i]], &h, &s, &l);
        // Favours saturated colours of middle lightness: saturation 1 at lightness 0.5 scores 1,
        // at 0.25 only 0.75, and a middle grey scores 0.
        const float score = s - std::fabs(l - 0.5f);
        if (i == 0 || score >= best) {  // a later colour wins a tie
            best = score;
            anchor = indices[i];
            anchor_saturation = s;
        }
    }
    colour_555_to_oklch(colours[anchor], &t.anchor_l, &t.anchor_c, &t.anchor_h);
    // The spans are the largest distances below and above the anchor, and recolour_apply scales by
    // them to keep the extremes in range.
    for (int i = 0; i < count; ++i) {
        float l, c, h;
        colour_555_to_oklch(colours[indices[i]], &l, &c, &h);
        if (l < t.anchor_l) t.darker_span = std::fmax(t.darker_span, t.anchor_l - l);
        else t.lighter_span = std::fmax(t.lighter_span, l - t.anchor_l);
    }
    t.grey = anchor_saturation < 0.15f;
    return t;
}

void recolour_apply(const u16* colours, const int* indices, int count, const RecolourTarget& target,
                    u16* destination) {
    float lt, ct, ht;
    colour_srgb_to_oklch(target.target[0], target.target[1], target.target[2], &lt, &ct, &ht);
    const float la = target.anchor_l, ca = target.anchor_c, ha = target.anchor_h;
    // A target at least as light as the anchor keeps the dark distances, shrunk only if the
    // darkest shade would fall below 0. A darker target scales them by lt / la, so black stays
    // black: with la 0.6 and lt 0.3, a shade at 0.4 lands at 0.3 - 0.5 * 0.2 = 0.2.
    const float darker = lt >= la ? std::fmin(1.0f, lt / std::fmax(target.darker_span, 0.0001f))
                                  : lt / std::fmax(la, 0.02f);
    // Holds the lightest shade to 0.95: with lt 0.8 and a span of 0.3 the factor is 0.5, giving
    // 0.8 + 0.15. A target of 0.95 or more merges all lighter shades into its own lightness.
    const float lighter = std::fmin(1.0f, std::fmax(0.0f, 0.95f - lt) / std::fmax(target.lighter_span, 0.0001f));
    // How much fuller the target is than the anchor, each as a share of its largest chroma. Shares
    // of 0.8 and 0.4 give 2, so a shade at 0.3 goes to 0.6 and one at 0.7 stops at 1. A nearly
    // neutral anchor keeps 1, since its share is too small to divide by.
    float ratio = 1.0f;
    if (!target.grey && !(ca < 0.004f))
        ratio = (ct / std::fmax(0.004f, max_chroma_at(lt, ht))) /
                std::fmax(0.0001f, ca / std::fmax(0.004f, max_chroma_at(la, ha)));
    for (int i = 0; i < count; ++i) {
        const int at = indices[i];
        const u16 source = colours[at];
        float l, c, h;
        colour_555_to_oklch(source, &l, &c, &h);
        const float d = l - la;
        const float new_l = clamp01((d <= 0.0f ? darker : lighter) * d + lt);
        float new_c, new_h;
        // The hues of a grey group carry no meaning, so every shade takes the target's hue and
        // chroma and differs in lightness only.
        if (target.grey) {
            new_c = ct;
            new_h = ht;
        } else {
            // Keeps each shade's hue distance from the anchor: target 30, anchor 350 and shade 10
            // give -310, which wraps to 50, again 20 degrees on.
            new_h = std::fmod(ht - ha + h, 360.0f);
            if (new_h < 0.0f) new_h += 360.0f;
            if (new_h >= 360.0f) new_h -= 360.0f;
            const float largest = max_chroma_at(l, h);
            const float relative = largest < 0.004f ? 0.0f : c / largest;
            new_c = max_chroma_at(new_l, new_h) * clamp01(relative * ratio);
        }
        float rgb[3];
        colour_oklch_to_srgb(new_l, new_c, new_h, rgb);
        u8 bytes[3];
        for (int ch = 0; ch < 3; ++ch) {
            int v = static_cast<int>(std::floor(rgb[ch] * 255.0f + 0.5f));
            bytes[ch] = static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        // Bit 15 comes from the source colour. Writing over the source table works, as the
        // anchor's values are already in `target`, but an index listed twice would then be
        // converted twice.
        destination[at] = colour_rgb_to_555(bytes[0], bytes[1], bytes[2], source);
    }
}
