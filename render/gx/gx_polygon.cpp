/*
 * Vertices enter through gx_primitive_add, which keeps the open list in the shared engine state
 * and works out which triangles the newest vertex completes. Each goes through gx_triangle_out,
 * where smoothing may take it over; otherwise gx_clip_emit cuts it at the near plane and appends
 * the pieces. Texture, polygon attributes and viewport are read from the engine state when a piece
 * is appended, so they must be current before the completing vertex arrives.
 * raster_frame_triangles hands the finished list to its reader.
 */
#include "render/gx/gx_polygon.h"

#include <cmath>

#include "render/gx/gx_services.h"

namespace {

// Stands in for the real records when the record list does not match the vertex list one to one.
constexpr GxSmoothRecord kEmptyRecord{};

struct ClipVertex {
    GxVertex v;
    float d;  // distance to the near plane; kept when >= 0
};

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Runs in clip space, before the divide by w, so plain linear steps stay correct under
// perspective. t runs from 0 at a to 1 at b.
GxVertex crossing(const GxVertex& a, const GxVertex& b, float t) {
    GxVertex o;
    o.x = lerp(a.x, b.x, t);
    o.y = lerp(a.y, b.y, t);
    o.z = lerp(a.z, b.z, t);
    o.w = lerp(a.w, b.w, t);
    o.s = lerp(a.s, b.s, t);
    o.t = lerp(a.t, b.t, t);
    o.ex = lerp(a.ex, b.ex, t);
    o.ey = lerp(a.ey, b.ey, t);
    o.ez = lerp(a.ez, b.ez, t);
    o.ew = lerp(a.ew, b.ew, t);
    o.nx = lerp(a.nx, b.nx, t);
    o.ny = lerp(a.ny, b.ny, t);
    o.nz = lerp(a.nz, b.nz, t);
    u32 colour = 0;
    // Each 8-bit channel is blended on its own and truncated: 0 to 255 at t = 0.25 gives 63.75,
    // stored as 63.
    for (int shift = 0; shift < 32; shift += 8) {
        float c = lerp(static_cast<float>((a.colour >> shift) & 0xFF), static_cast<float>((b.colour >> shift) & 0xFF), t);
        // The clamp must precede the cast: a channel above 255 would spill into its neighbour, and
        // casting a negative or NaN float to u32 is undefined.
        c = c >= 0.0f ? (c > 255.0f ? 255.0f : c) : 0.0f;  // NaN reads as 0
        colour |= static_cast<u32>(c) << shift;
    }
    o.colour = colour;
    return o;
}

bool finite_position(const GxVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

void append(const GxEngineState& s, const GxEngineSide& side, const GxVertex& a, const GxVertex& b, const GxVertex& c,
            std::vector<FrameTriangle>& out) {
    FrameTriangle t{};
    t.v[0] = gx_screen_map(a);
    t.v[1] = gx_screen_map(b);
    t.v[2] = gx_screen_map(c);
    t.pixels = s.tex_pixels;
    t.tex_width = s.tex_width;
    t.tex_height = s.tex_height;
    t.texel_scale = s.tex_scale ? s.tex_scale : 1;
    t.card_id = s.tex_card_id;
    const u32 attr = s.polygon_attr;
    t.face = static_cast<u8>((attr >> 6) & 3);
    t.alpha = static_cast<u8>((attr >> 16) & 31);
    t.wrap = s.tex_wrap;
    t.translucent = gx_translucent(attr, side.teximage_param, s.tex_pixels != nullptr);
    t.mode = static_cast<u8>((attr >> 4) & 3);
    t.poly_id = static_cast<u8>((attr >> 24) & 63);
    t.teximage_param = side.teximage_param;
    out.push_back(t);
    smooth_note_emitted();
}

}  // namespace

// Alpha 31 and alpha 0 both fall through to the format and mode tests; only 1 to 30 decides by
// itself.
u8 gx_translucent(u32 polygon_attr, u32 teximage_param, bool textured) {
    const u32 alpha = (polygon_attr >> 16) & 31;
    const u32 mode = (polygon_attr >> 4) & 3;
    const u32 format = (teximage_param >> 26) & 7;
    if (alpha >= 1 && alpha <= 30) return 1;
    if (textured && (format == 1 || format == 6)) return 1;
    return mode == 3 ? 1 : 0;
}

FrameVertex gx_screen_map(const GxVertex& v) {
    const GxEngineState& s = gx_state();
    // With w almost zero the factor becomes 0 instead of infinite, which puts the vertex at the
    // viewport centre with depth 0.5.
    const float inv = std::fabs(v.w) > 1e-6f ? 1.0f / v.w : 0.0f;
    FrameVertex o;
    o.x = (v.x * inv + 1.0f) * 0.5f * static_cast<float>(s.viewport_width) + static_cast<float>(s.viewport_x);
    // Y is flipped: y/w = 1 lands on viewport_y and y/w = -1 a full viewport height below it.
    o.y = (1.0f - (v.y * inv + 1.0f) * 0.5f) * static_cast<float>(s.viewport_height) +
          static_cast<float>(s.viewport_y);
    o.depth = (v.z * inv + 1.0f) * 0.5f;
    o.w = v.w;
    o.s = v.s;
    o.t = v.t;
    o.colour = v.colour;
    o.ex = v.ex;
    o.ey = v.ey;
    o.ez = v.ez;
    o.ew = v.ew;
    o.nx = v.nx;
    o.ny = v.ny;
    o.nz = v.nz;
    return o;
}

void gx_clip_emit(const GxVertex& v0, const GxVertex& v1, const GxVertex& v2) {
    // A vertex that left the finite numbers (a matrix scaled past the float
    // range gives w = inf or NaN) has no place on screen: the triangle is
    // dropped here, before any crossing factor or colour is made from it.
    if (!finite_position(v0) || !finite_position(v1) || !finite_position(v2)) return;
    GxEngineState& s = gx_state();
    const bool perspective = gx_is_perspective(s.projection);
    const GxVertex* in[3] = {&v0, &v1, &v2};
    float d[3];
    // A vertex is kept when its distance is not negative: z >= -w under perspective, otherwise w
    // of at least 0.001.
    for (int i = 0; i < 3; ++i) d[i] = perspective ? in[i]->w + in[i]->z : in[i]->w - 0.001f;

    // One plane cuts a triangle into at most four corners, so four slots are enough.
    GxVertex out[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (d[i] >= 0.0f) out[n++] = *in[i];
        if ((d[i] >= 0.0f) != (d[j] >= 0.0f)) {
            // The signs differ here, so the divisor is not zero: distances 3 and -1 give t = 0.75.
            // Sums that overflowed to infinity can still make t NaN, and then nothing is appended.
            const float t = d[i] / (d[i] - d[j]);
            if (!std::isfinite(t)) return;
            out[n] = crossing(*in[i], *in[j], t);
            if (!finite_position(out[n])) return;
            ++n;
        }
    }
    if (n < 3) return;
    const GxEngineSide& side = gx_side();
    // A fan around the first corner keeps the winding; four corners give 0,1,2 and 0,2,3.
    for (int k = 1; k + 1 < n; ++k) append(s, side, out[0], out[k], out[k + 1], s.triangles);
}

void gx_triangle_out(const GxVertex& v0, const GxVertex& v1, const GxVertex& v2, const GxSmoothRecord* r0,
                     const GxSmoothRecord* r1, const GxSmoothRecord* r2) {
    smooth_note_assembled();
    if (smooth_get_mode() > 0 && finite_position(v0) && finite_position(v1) && finite_position(v2)) {
        const GxVertex* const vertices[3] = {&v0, &v1, &v2};
        const GxSmoothRecord* const records[3] = {r0, r1, r2};
        if (smooth_triangle(vertices, records)) return;
    }
    gx_clip_emit(v0, v1, v2);
}

void gx_primitive_add(const GxVertex& vertex, const GxSmoothRecord* record) {
    GxEngineState& s = gx_state();
    s.vertices.push_back(vertex);
    const bool smoothing = smooth_get_mode() > 0;
    if (smoothing && record) s.smooth_records.push_back(*record);
    const std::size_t n = s.vertices.size();

    // Emits the triangle of list positions a, b, c (copies: the list may change).
    auto out = [&](std::size_t a, std::size_t b, std::size_t c) {
        const GxVertex va = s.vertices[a], vb = s.vertices[b], vc = s.vertices[c];
        if (!smoothing) {
            gx_triangle_out(va, vb, vc, nullptr, nullptr, nullptr);
            return;
        }
        // Records are stored only while smoothing is on, so switching it on in mid-list leaves
        // fewer records than vertices, and indexing them would pair wrongly or overrun.
        const bool paired = s.smooth_records.size() == n;
        const GxSmoothRecord ra = paired ? s.smooth_records[a] : kEmptyRecord;
        const GxSmoothRecord rb = paired ? s.smooth_records[b] : kEmptyRecord;
        const GxSmoothRecord rc = paired ? s.smooth_records[c] : kEmptyRecord;
        gx_triangle_out(va, vb, vc, &ra, &rb, &rc);
    };

    switch (s.primitive) {
    case kPrimTriangles:
        if (n == 3) {
            out(0, 1, 2);
            s.vertices.clear();
            s.smooth_records.clear();
        }
        break;
    case kPrimQuads:
        if (n == 4) {
            out(0, 1, 2);
            out(0, 2, 3);
            s.vertices.clear();
            s.smooth_records.clear();
        }
        break;
    case kPrimTriStrip:
        if (n >= 3) {
            // Every second triangle swaps its first two corners to keep the winding: n = 3 gives
            // 0,1,2, n = 4 gives 2,1,3, n = 5 gives 2,3,4. The parity counts from the strip's
            // start, so the list is not cleared here.
            if (n % 2 == 1) out(n - 3, n - 2, n - 1);
            else out(n - 2, n - 3, n - 1);
        }
        break;
    case kPrimQuadStrip:
        if (n >= 4 && n % 2 == 0) {
            // Strip vertices arrive in pairs, so the last two swap places around the quad: n = 4
            // gives 0,1,3 and 0,3,2.
            out(n - 4, n - 3, n - 1);
            out(n - 4, n - 1, n - 2);
        }
        break;
    default:
        break;
    }
}

// The pointer goes stale once another triangle makes the vector grow. An empty list gives null and
// a count of 0.
FrameTriangle* raster_frame_triangles(int* count) {
    std::vector<FrameTriangle>& list = gx_state().triangles;
    if (count) *count = static_cast<int>(list.size());
    return list.empty() ? nullptr : list.data();
}
