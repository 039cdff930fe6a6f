// Strokes: building, measuring, appending, simplifying and copying, and the
// point searches.
#include "src/title/stroke.h"

#include <cstring>

#include "src/title/engine.h"

namespace title {

namespace {

// Builds strokes from parallel arrays and keeps each segment's length and heading in step with the
// points. New allocates the record and its arrays, the From functions fill the points and measure
// them, and Append and Remove change one point at a time and remeasure the segment they touch.
// IsStraight compares neighbouring headings, so Append and Simplify depend on Measure having run
// first. The searches at the end work on plain arrays and hand back indices; the two nearest-point
// searches share one distance and limit check.
s64 rounded_square(fx32 d) { return (static_cast<s64>(d) * d + 0x800) >> 12; }

// A count of zero still asks for one element, so a null result means failure and never an empty
// stroke.
void* alloc_array(u32 count, u32 size) {
    return Engine::AllocZeroed(count ? count * size : size);
}

// The count is the one after the removal: taking index 1 out of 5 passes 4 and moves 3 elements.
// The ranges overlap, hence memmove.
template <class T> void move_down(T* array, u32 i, u32 count) {
    if (array) std::memmove(array + i, array + i + 1, (count - i) * sizeof(T));
}

// The points stay at zero and unmeasured here; a null values pointer leaves the value array
// zeroed.
Stroke* new_flat(u16 count, const u32* values) {
    Stroke* s = Stroke::New(Stroke::kFlat, count, true);
    if (!s) return nullptr;
    s->count = count;
    if (values) std::memcpy(s->values.get(), values, count * sizeof(u32));
    return s;
}

// Widening before the subtraction keeps the differences from wrapping. The squares are not
// rounded, so their root is again in the units of the coordinates.
u64 dist_sq(fx32 ax, fx32 ay, fx32 az, fx32 bx, fx32 by, fx32 bz) {
    const s64 dx = static_cast<s64>(ax) - bx, dy = static_cast<s64>(ay) - by, dz = static_cast<s64>(az) - bz;
    return static_cast<u64>(dx * dx) + static_cast<u64>(dy * dy) + static_cast<u64>(dz * dz);
}

// A negative limit means no limit. Otherwise the limit is squared and compared, so a point exactly
// at the limit still counts. The distance is written only on success.
s32 finish_nearest(s32 best, u64 best_sq, s32 limit, s32* distance) {
    if (best < 0) return -1;
    if (limit >= 0 && static_cast<u64>(static_cast<s64>(limit) * limit) < best_sq) return -1;
    if (distance) *distance = static_cast<s32>(Sqrt64(best_sq));
    return best;
}

}  // namespace

// Each rounded square keeps 12 fraction bits, so the root has 6, which makes 1/64 units. A step of
// 3 and 4 units gives 36864 + 65536 = 102400, whose root is 320, or 5 * 64.
u32 stroke_segment_length(fx32 dx, fx32 dy) {
    const s64 sum = rounded_square(dx) + rounded_square(dy);
    return sum > 0 ? sqrt_unit(static_cast<u64>(sum)) : 0;
}
// The cut to 16 bits wraps the negated angle into one turn of 65536, the scale IsStraight uses;
// -0x4000 is stored as 0xC000.
u16 stroke_heading(fx32 dx, fx32 dy) { return static_cast<u16>(-cstd::atan2(dx, dy)); }

// Any type but kSpatial becomes flat. Flat strokes get headings, xs and ys, spatial ones get
// points, so the other type's arrays stay null.
Stroke* Stroke::New(u32 type, u16 capacity, bool with_values) {
    auto* s = static_cast<Stroke*>(Engine::AllocZeroed(sizeof(Stroke)));
    if (!s) return nullptr;
    s->type = type == kSpatial ? kSpatial : kFlat;
    s->flags = with_values ? 1 : 0;
    s->capacity = capacity;
    // The chain stops at the first failed allocation; the pointers it did not reach are still null
    // from the zeroed record when Delete runs.
    bool ok = (s->lengths = static_cast<u32*>(alloc_array(capacity, 4))) != nullptr;
    if (s->type == kFlat) {
        ok = ok && (s->headings = static_cast<u16*>(alloc_array(capacity, 2)));
        ok = ok && (s->xs = static_cast<fx32*>(alloc_array(capacity, 4)));
        ok = ok && (s->ys = static_cast<fx32*>(alloc_array(capacity, 4)));
    } else {
        ok = ok && (s->points = static_cast<Vec3*>(alloc_array(capacity, sizeof(Vec3))));
    }
    if (with_values) ok = ok && (s->values = static_cast<u32*>(alloc_array(capacity, 4)));
    if (!ok) {
        Delete(s);
        return nullptr;
    }
    s->Clear();
    return s;
}

// Zeroes the whole capacity, not just the used part, and keeps type, flags and arrays, so the
// stroke can be filled again.
void Stroke::Clear() {
    count = 0;
    min_x = min_y = zero = max_x = max_y = 0;
    const u32 n = capacity;
    if (lengths) std::memset(lengths.get(), 0, n * 4);
    if (headings) std::memset(headings.get(), 0, n * 2);
    if (values) std::memset(values.get(), 0, n * 4);
    if (xs) std::memset(xs.get(), 0, n * 4);
    if (ys) std::memset(ys.get(), 0, n * 4);
    if (points) std::memset(points.get(), 0, n * sizeof(Vec3));
}

// The arrays go first because their pointers live in the record.
void Stroke::Delete(Stroke* s) {
    if (!s) return;
    Engine::Free(s->lengths);
    Engine::Free(s->headings);
    Engine::Free(s->values);
    Engine::Free(s->xs);
    Engine::Free(s->ys);
    Engine::Free(s->points);
    Engine::Free(s);
}

Stroke* Stroke::NewWithValues(u16 count, const u32* values) { return new_flat(count, values); }

// Coordinates are taken as 20.12 already. Capacity equals count, so Append refuses until a point
// is removed.
Stroke* Stroke::FromInts(u16 count, const fx32* xs, const fx32* ys, const u32* values) {
    Stroke* s = new_flat(count, values);
    if (!s) return nullptr;
    std::memcpy(s->xs.get(), xs, count * sizeof(fx32));
    std::memcpy(s->ys.get(), ys, count * sizeof(fx32));
    s->MeasureAll();
    return s;
}

Stroke* Stroke::FromBytes(u16 count, const u8* xs, const u8* ys, const u32* values) {
    Stroke* s = new_flat(count, values);
    if (!s) return nullptr;
    for (u32 i = 0; i < count; ++i) {
        // Bytes are whole units: 200 becomes 819200.
        s->xs[i] = static_cast<fx32>(xs[i]) << 12;
        s->ys[i] = static_cast<fx32>(ys[i]) << 12;
    }
    s->MeasureAll();
    return s;
}

// Depends on the point before, so moving point i makes the entry of i + 1 stale as well.
void Stroke::Measure(u32 i) {
    if (i >= count) return;
    if (i == 0) {
        lengths[0] = 0;
        if (headings) headings[0] = 0;
        return;
    }
    if (type == kFlat) {
        const fx32 dx = xs[i] - xs[i - 1];
        const fx32 dy = ys[i] - ys[i - 1];
        lengths[i] = stroke_segment_length(dx, dy);
        headings[i] = stroke_heading(dx, dy);
        // Point 0 ends no segment and borrows the first segment's heading.
        if (i == 1) headings[0] = headings[1];
    } else {
        const Vec3& a = points[i - 1];
        const Vec3& b = points[i];
        const s64 sum = rounded_square(b.x - a.x) + rounded_square(b.y - a.y) + rounded_square(b.z - a.z);
        lengths[i] = sum > 0 ? sqrt_unit(static_cast<u64>(sum)) : 0;
    }
}

void Stroke::MeasureAll() {
    if (type != kFlat) return;
    // Upward order matters: Measure(0) zeroes the first heading, then Measure(1) fills it.
    for (u32 i = 0; i < count; ++i) Measure(i);
}

// Stores the indices of the extreme points, not their coordinates; ties keep the earliest. Append
// and Remove leave these indices alone, so call this again after a change.
void Stroke::Bounds() {
    min_x = min_y = zero = max_x = max_y = 0;
    if (type != kFlat) return;
    for (u16 i = 1; i < count; ++i) {
        if (xs[i] < xs[min_x]) min_x = i;
        if (xs[i] > xs[max_x]) max_x = i;
        if (ys[i] < ys[min_y]) min_y = i;
        if (ys[i] > ys[max_y]) max_y = i;
    }
}

u32 Stroke::Append(fx32 x, fx32 y, s32 min_step, s32 max_step, s32 merge_angle) {
    if (count >= capacity) return 0;
    // The first point, or a negative limit on either side, skips the step test.
    if (count > 0 && min_step >= 0 && max_step >= 0) {
        const u32 last = count - 1u;
        Vec3 now{x, y, 0};
        Vec3 before = type == kFlat ? Vec3{xs[last], ys[last], 0} : points[last];
        const s64 d = Vec3::DistHw(&now, &before);
        // Steps are whole units scaled to 20.12, both ends allowed: a minimum of 2 refuses
        // distances below 8192.
        if (d < static_cast<s64>(min_step) * 4096 || d > static_cast<s64>(max_step) * 4096) return 0;
    }
    const u32 i = count;
    if (type == kFlat) {
        xs[i] = x;
        ys[i] = y;
    } else {
        points[i] = Vec3{x, y, 0};
    }
    // The count must rise first, since Measure ignores an index outside it.
    count = static_cast<u16>(i + 1);
    Measure(i);
    // If the path barely turns at the previous point, that point goes and Remove measures the new
    // one over the longer segment. The call still returns 1 although the count has not grown.
    if (IsStraight(this, static_cast<s32>(count) - 1, merge_angle)) Remove(count - 2u);
    return 1;
}

u32 Stroke::IsStraight(const Stroke* s, s32 i, s32 degrees) {
    // Index 2 is the first with two real segments to compare.
    if (degrees < 0 || i < 2 || i >= s->count || !s->headings) return 0;
    // Degrees to 65536ths of a turn: 10 becomes 1820.
    const s64 a = static_cast<s64>(degrees) * 65536 / 360;
    // The 16-bit difference takes the short way round: 0x0010 - 0xFFF0 is 32. The test is strict,
    // so an angle of 0 merges nothing.
    const s64 turn = static_cast<s16>(static_cast<u16>(s->headings[i] - s->headings[i - 1]));
    return turn * turn < a * a ? 1 : 0;
}

void Stroke::Remove(u32 i) {
    if (count == 0 || i >= count) return;
    count = static_cast<u16>(count - 1);
    if (i == count) return;
    const u32 n = count;
    move_down(lengths.get(), i, n);
    move_down(values.get(), i, n);
    if (type == kFlat) {
        move_down(xs.get(), i, n);
        move_down(ys.get(), i, n);
        move_down(headings.get(), i, n);
        // The point that moved into slot i has a new predecessor, so its segment is measured
        // again.
        Measure(i);
    } else {
        move_down(points.get(), i, n);
    }
}

// Removes inner points only; the first and last stay. The loop reads count afresh because Remove
// lowers it.
void Stroke::Simplify(s32 degrees) {
    if (count < 3 || type != kFlat) return;
    for (s32 i = 2; i < count; ++i) {
        if (IsStraight(this, i, degrees)) Remove(static_cast<u32>(i - 1));
    }
}

// Both ends are included: 2 to 5 copies four points.
Stroke* Stroke::CopyRange(u32 first, u32 last) const {
    if (first > last || last >= count) return nullptr;
    const u16 n = static_cast<u16>(last - first + 1);
    Stroke* c = New(type, n, (flags & 1) != 0);
    if (!c) return nullptr;
    c->count = n;
    std::memcpy(c->lengths.get(), lengths.get() + first, n * 4u);
    if (c->values) std::memcpy(c->values.get(), values.get() + first, n * 4u);
    if (type == kFlat) {
        std::memcpy(c->xs.get(), xs.get() + first, n * 4u);
        std::memcpy(c->ys.get(), ys.get() + first, n * 4u);
        // The first copied point has lost its predecessor, so its length must return to 0;
        // headings are not copied but rebuilt here.
        c->MeasureAll();
        c->Bounds();
    } else {
        std::memcpy(c->points.get(), points.get() + first, n * sizeof(Vec3));
        // MeasureAll skips spatial strokes, so each point is measured directly.
        for (u32 i = 0; i < n; ++i) c->Measure(i);
    }
    return c;
}

// The sum is in 1/64 units; entry 0 adds nothing because no segment ends there.
u32 Stroke::TotalLength() const {
    u32 total = 0;
    for (u32 i = 0; i < count; ++i) total += lengths[i];
    return total;
}

// ---- Searches ----

namespace Points {

// Writes indices; ties keep the earliest. An empty array gives 0 everywhere, so the caller must
// check the count, and null outputs are skipped.
void Extremes(const Vec3* p, s32 count, s32* min_x, s32* max_x, s32* min_y, s32* max_y, s32* min_z, s32* max_z) {
    s32 ix[6] = {0, 0, 0, 0, 0, 0};
    for (s32 i = 1; i < count; ++i) {
        if (p[i].x < p[ix[0]].x) ix[0] = i;
        if (p[i].x > p[ix[1]].x) ix[1] = i;
        if (p[i].y < p[ix[2]].y) ix[2] = i;
        if (p[i].y > p[ix[3]].y) ix[3] = i;
        if (p[i].z < p[ix[4]].z) ix[4] = i;
        if (p[i].z > p[ix[5]].z) ix[5] = i;
    }
    s32* out[6] = {min_x, max_x, min_y, max_y, min_z, max_z};
    for (int k = 0; k < 6; ++k)
        if (out[k]) *out[k] = ix[k];
}

s32 Nearest(const Vec3* p, s32 count, const Vec3* point, s32 limit, s32* distance) {
    s32 best = -1;
    u64 best_sq = 0;
    for (s32 i = 0; i < count; ++i) {
        const u64 d = dist_sq(p[i].x, p[i].y, p[i].z, point->x, point->y, point->z);
        // The test on best lets the first point in whatever its distance; on equal distances the
        // earlier one stays.
        if (best < 0 || d < best_sq) best = i, best_sq = d;
    }
    return finish_nearest(best, best_sq, limit, distance);
}

}  // namespace Points

namespace Values {

// Also gives indices: 5, 2, 2, 9 yields 1 and 3.
void Extremes(const s32* v, s32 count, s32* min, s32* max) {
    s32 lo = 0, hi = 0;
    for (s32 i = 1; i < count; ++i) {
        if (v[i] < v[lo]) lo = i;
        if (v[i] > v[hi]) hi = i;
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

// With z fixed at 0 this is the flat form of Points::Nearest; for 20.12 input a limit of 4096
// reaches one unit.
s32 Nearest2D(const fx32* xs, const fx32* ys, s32 count, fx32 x, fx32 y, s32 limit, s32* distance) {
    s32 best = -1;
    u64 best_sq = 0;
    for (s32 i = 0; i < count; ++i) {
        const u64 d = dist_sq(xs[i], ys[i], 0, x, y, 0);
        if (best < 0 || d < best_sq) best = i, best_sq = d;
    }
    return finish_nearest(best, best_sq, limit, distance);
}

}  // namespace Values

}  // namespace title
