// The stroke record: the path the stylus leaves, as a list of points with the
// length and heading of the segment that ends at each, and optionally one
// 32-bit value per point. Flat strokes hold separate x and y arrays (20.12
// screen coordinates) with headings; spatial strokes hold 3 x 32-bit points.
// Appending enforces a minimum and a maximum step and drops points along a
// nearly straight run. Segment lengths count in 1/64 of a screen unit (the
// integer square root of the rounded 20.12 squares).
//
// With the stroke: the nearest-point and extreme-point searches over point
// arrays and value arrays. Every index a caller passes is checked against the
// count; arrays come from the engine's hooks.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct Stroke {
    enum : u32 { kFlat = 0, kSpatial = 1 };
    u32 type;
    u32 flags;  // bit 0: has the per-point value array
    u16 count;
    u16 capacity;
    u16 min_x, min_y, zero, max_x, max_y;
    u16 pad;
    P32<u32> lengths;
    P32<u16> headings;
    P32<u32> values;
    P32<fx32> xs;
    P32<fx32> ys;
    P32<Vec3> points;

    // Null when the hooks give no memory.
    static Stroke* New(u32 type, u16 capacity, bool with_values);
    void Clear();
    static void Delete(Stroke* s);
    static Stroke* NewWithValues(u16 count, const u32* values);
    static Stroke* FromInts(u16 count, const fx32* xs, const fx32* ys, const u32* values);
    static Stroke* FromBytes(u16 count, const u8* xs, const u8* ys, const u32* values);
    void Measure(u32 i);
    void MeasureAll();
    void Bounds();
    // 1 when the point was taken, 0 when refused.
    u32 Append(fx32 x, fx32 y, s32 min_step, s32 max_step, s32 merge_angle);
    static u32 IsStraight(const Stroke* s, s32 i, s32 degrees);
    void Remove(u32 i);
    void Simplify(s32 degrees);
    // Null when the range is not inside the stroke or memory runs out.
    Stroke* CopyRange(u32 first, u32 last) const;
    u32 TotalLength() const;
};
static_assert(sizeof(Stroke) == 48);
static_assert(offsetof(Stroke, lengths) == 24);

// The length of segment (dx, dy) in 1/64 screen units, and its heading.
u32 stroke_segment_length(fx32 dx, fx32 dy);
u16 stroke_heading(fx32 dx, fx32 dy);

namespace Points {
void Extremes(const Vec3* points, s32 count, s32* min_x, s32* max_x, s32* min_y, s32* max_y, s32* min_z, s32* max_z);
s32 Nearest(const Vec3* points, s32 count, const Vec3* point, s32 limit, s32* distance);
}  // namespace Points
namespace Values {
void Extremes(const s32* values, s32 count, s32* min, s32* max);
s32 Nearest2D(const fx32* xs, const fx32* ys, s32 count, fx32 x, fx32 y, s32 limit, s32* distance);
}  // namespace Values

}  // namespace title
