// The probes' summaries of what a render added to the frame's triangle list:
// the count, the screen box, the alpha range, the textured ones, and the first
// textured triangle's texture and texels.

#include <algorithm>

#include "hosting/seats/course_cast_entries.h"
#include "render/gx/frame_triangle.h"

namespace {

// The records from `first` to the end of the list; none when the list is
// shorter (it was emptied by a new frame since `first` was taken).
const FrameTriangle* added_since(u32 first, u32* count) {
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    *count = t && u32(n) > first ? u32(n) - first : 0;
    return *count ? t + first : nullptr;
}

}  // namespace

TriangleSummary frame_triangles_since(u32 first) {
    TriangleSummary s{};
    u32 n = 0;
    const FrameTriangle* t = added_since(first, &n);
    if (!t) return s;
    s.count = n;
    s.x_min = s.x_max = t[0].v[0].x;
    s.y_min = s.y_max = t[0].v[0].y;
    s.alpha_min = s.alpha_max = t[0].alpha;
    bool first_textured = true;
    for (u32 i = 0; i < n; ++i) {
        const FrameTriangle& f = t[i];
        for (const FrameVertex& v : f.v) {
            s.x_min = std::min(s.x_min, v.x);
            s.x_max = std::max(s.x_max, v.x);
            s.y_min = std::min(s.y_min, v.y);
            s.y_max = std::max(s.y_max, v.y);
        }
        s.alpha_min = std::min<u32>(s.alpha_min, f.alpha);
        s.alpha_max = std::max<u32>(s.alpha_max, f.alpha);
        if (!f.pixels) continue;
        ++s.textured;
        if (first_textured) {
            // The texture as the console named it: the image word in force
            // when the triangle was emitted, and the bound picture's size.
            first_textured = false;
            s.teximage = f.teximage_param;
            s.tex_w = f.tex_width;
            s.tex_h = f.tex_height;
        }
    }
    return s;
}

bool frame_first_textured_texels(u32 first, const u32** texels, u32* count) {
    u32 n = 0;
    const FrameTriangle* t = added_since(first, &n);
    for (u32 i = 0; i < n; ++i) {
        const FrameTriangle& f = t[i];
        if (!f.pixels || f.tex_width <= 0 || f.tex_height <= 0) continue;
        *texels = f.pixels.get();
        *count = u32(f.tex_width) * u32(f.tex_height);
        return true;
    }
    return false;
}
