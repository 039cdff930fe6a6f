// The drawing toy's strokes in the 3D scene: a polyline as a flat ribbon of
// a width in the screen's plane (x, y), one quad strip, its material plain
// colour with both faces shown. Each point gets a crossbar half the width to
// either side, square to the line through its neighbours; a point on top of
// both neighbours keeps the crossbar before it. The coordinates go out as
// 16-bit vertices under a scale of a power of two that makes the ribbon's
// largest coordinate fit.
#include <algorithm>
#include <vector>

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

constexpr u32 kQuadStrip = 3, kPopOne = 1;
constexpr u32 kBothFaces = 0xC0, kRibbonPolygonId = 6;
constexpr s32 kVertexLimit = 0x7FFF;
constexpr s64 kDirectionLimit = s64{1} << 30;

void gx(u32 address, u32 value) { io_write(address, value, 4); }
u32 pair16(s32 lo, s32 hi) { return u32(u16(lo)) | u32(u16(hi)) << 16; }

struct Corner {
    s64 x, y, z;
};

}  // namespace

void Ribbon::SetMaterial(u16 colour, u32 alpha) {
    gx(g3reg::TEXIMAGE_PARAM, 0);
    gx(g3reg::COLOR, colour & 0x7FFF);
    gx(g3reg::POLYGON_ATTR, kRibbonPolygonId << 24 | (std::min<u32>(alpha, 31)) << 16 | kBothFaces);
}

void Ribbon::Draw(u32 count, const Vec3* points, fx32 width, fx32 blend) {
    if (!points || count < 2) return;
    std::vector<Vec3> p(points, points + count);
    // The last point on its way from its predecessor.
    Vec3& last = p[count - 1];
    const Vec3& before = p[count - 2];
    last = {before.x + fx32((s64(last.x) - before.x) * blend / 4096),
            before.y + fx32((s64(last.y) - before.y) * blend / 4096),
            before.z + fx32((s64(last.z) - before.z) * blend / 4096)};
    const s64 half = s64(width) / 2;
    std::vector<Corner> corners;
    corners.reserve(2 * count);
    s64 nx = 0, ny = half;  // a line with no length yet: the crossbar stands upright
    for (u32 i = 0; i < count; ++i) {
        const Vec3& a = p[i == 0 ? 0 : i - 1];
        const Vec3& b = p[i + 1 == count ? i : i + 1];
        s64 dx = s64(b.x) - a.x, dy = s64(b.y) - a.y;
        // The direction alone counts: held small enough that its square fits.
        while (dx > kDirectionLimit || -dx > kDirectionLimit || dy > kDirectionLimit || -dy > kDirectionLimit) {
            dx /= 2;
            dy /= 2;
        }
        const s64 length = Sqrt64(u64(dx * dx + dy * dy));
        if (length != 0) {
            nx = -dy * half / length;
            ny = dx * half / length;
        }
        corners.push_back({p[i].x + nx, p[i].y + ny, p[i].z});
        corners.push_back({p[i].x - nx, p[i].y - ny, p[i].z});
    }
    s64 largest = 0;
    for (const Corner& c : corners)
        for (s64 v : {c.x, c.y, c.z}) largest = std::max(largest, v < 0 ? -v : v);
    u32 shift = 0;
    while ((largest >> shift) > kVertexLimit) ++shift;
    gx(g3reg::MTX_PUSH, 0);
    for (int axis = 0; axis < 3; ++axis) gx(g3reg::MTX_SCALE, 4096u << shift);
    gx(g3reg::BEGIN_VTXS, kQuadStrip);
    for (const Corner& c : corners) {
        gx(g3reg::VTX_16, pair16(s32(c.x >> shift), s32(c.y >> shift)));
        gx(g3reg::VTX_16, u32(u16(s32(c.z >> shift))));
    }
    gx(g3reg::END_VTXS, 0);
    gx(g3reg::MTX_POP, kPopOne);
}

}  // namespace title
