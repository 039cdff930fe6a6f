// A synthetic KCL collision file built from triangles given in world units:
// the header, one stored vertex per triangle, a face and three edge normals per
// triangle, and an octree whose top-level cells are split once into eight
// leaves (or left as leaves). Every triangle is listed in each leaf its bounding
// box (plus one unit) meets. The tests, the benchmarks and the fuzz seeds share
// it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kcl_fixture {

struct Tri {
    double a[3], b[3], c[3];  // counter-clockwise seen from the front
    uint16_t attribute = 0;
};

struct Options {
    double origin[3] = {-64, -64, -64};  // world units, multiple of 1/64
    int size_log2 = 7;                   // the octree spans 2^size world units per axis
    int top_shift = 5;                   // top-level cells of 2^shift units
    bool split = true;                   // each top-level cell split into eight leaves
    int depth = 1;                       // with split: how many times each cell is split
    int32_t thickness = 0x140000;        // plane distance
};

inline int32_t kcl(double world) { return int32_t(std::lround(world * 64.0)); }
inline int16_t unit10(double v) { return int16_t(std::lround(v * 1024.0)); }

struct V3 {
    double x, y, z;
};
inline V3 sub(const double* a, const double* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 unit(V3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

inline std::vector<uint8_t> build(const std::vector<Tri>& tris, const Options& o = {}) {
    struct Prism {
        int32_t length;
        uint16_t pos, n, e1, e2, e3, attr;
    };
    std::vector<int32_t> positions;
    std::vector<int16_t> normals;
    std::vector<Prism> prisms;
    auto add_normal = [&](V3 v) {
        normals.push_back(unit10(v.x));
        normals.push_back(unit10(v.y));
        normals.push_back(unit10(v.z));
        return uint16_t(normals.size() / 3 - 1);
    };
    for (const Tri& t : tris) {
        const V3 n = unit(cross(sub(t.b, t.a), sub(t.c, t.a)));
        const V3 e1 = unit(cross(sub(t.b, t.a), n));  // out of edge a-b
        const V3 e2 = unit(cross(sub(t.a, t.c), n));  // out of edge c-a
        const V3 e3 = unit(cross(sub(t.c, t.b), n));  // out of edge b-c
        Prism p{};
        p.pos = uint16_t(positions.size() / 3);
        for (double v : t.a) positions.push_back(kcl(v));
        p.n = add_normal(n);
        p.e1 = add_normal(e1);
        p.e2 = add_normal(e2);
        p.e3 = add_normal(e3);
        p.attr = t.attribute;
        // The distance from the stored vertex to the opposite edge along edge
        // normal 3, as a plane distance.
        const int16_t* en = &normals[p.e3 * 3];
        p.length = int32_t(en[0] * (kcl(t.b[0]) - kcl(t.a[0])) + en[1] * (kcl(t.b[1]) - kcl(t.a[1])) +
                           en[2] * (kcl(t.b[2]) - kcl(t.a[2])));
        prisms.push_back(p);
    }

    // Octree.
    const int cells = 1 << o.size_log2;
    const int top = cells >> o.top_shift;
    const int levels = o.split ? o.depth : 0;
    const int leaf_shift = o.top_shift - levels;
    const int leaves_per_axis = cells >> leaf_shift;
    auto box_of = [&](const Tri& t, int axis, double* lo, double* hi) {
        *lo = std::fmin(t.a[axis], std::fmin(t.b[axis], t.c[axis])) - o.origin[axis] - 1;
        *hi = std::fmax(t.a[axis], std::fmax(t.b[axis], t.c[axis])) - o.origin[axis] + 1;
    };
    // The triangle list of each leaf, leaves indexed x + y*n + z*n*n.
    std::vector<std::vector<uint16_t>> lists(size_t(leaves_per_axis) * leaves_per_axis * leaves_per_axis);
    for (size_t i = 0; i < tris.size(); ++i) {
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            double l, h;
            box_of(tris[i], a, &l, &h);
            lo[a] = std::max(0, int(std::floor(l)) >> leaf_shift);
            hi[a] = std::min(leaves_per_axis - 1, int(std::floor(h)) >> leaf_shift);
        }
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x)
                    lists[size_t(x) + size_t(y) * leaves_per_axis + size_t(z) * leaves_per_axis * leaves_per_axis]
                        .push_back(uint16_t(i + 1));
    }

    const uint32_t header = 56;
    const uint32_t pos_off = header;
    const uint32_t nrm_off = pos_off + uint32_t(positions.size() * 4);
    uint32_t tri_off = nrm_off + uint32_t(normals.size() * 2);
    tri_off = (tri_off + 3) & ~3u;
    const uint32_t oct_off = tri_off + uint32_t(prisms.size() * 16);
    const uint32_t top_words = uint32_t(top) * top * top;
    const uint32_t lists_off = oct_off + top_words * 4;

    std::vector<uint8_t> out(lists_off);
    auto put32 = [&](uint32_t at, uint32_t v) {
        if (out.size() < at + 4) out.resize(at + 4);
        std::memcpy(&out[at], &v, 4);
    };
    auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    const uint32_t mask = ~uint32_t(cells - 1);
    put32(0, pos_off);
    put32(4, nrm_off);
    put32(8, tri_off - 16);
    put32(12, oct_off);
    put32(16, uint32_t(o.thickness));
    for (int a = 0; a < 3; ++a) put32(20 + 4 * a, uint32_t(kcl(o.origin[a])));
    for (int a = 0; a < 3; ++a) put32(32 + 4 * a, mask);
    int log_top = 0;
    while ((1 << log_top) < top) ++log_top;
    put32(44, uint32_t(o.top_shift));
    put32(48, uint32_t(log_top));
    put32(52, uint32_t(2 * log_top));
    std::memcpy(&out[pos_off], positions.data(), positions.size() * 4);
    std::memcpy(&out[nrm_off], normals.data(), normals.size() * 2);
    for (size_t i = 0; i < prisms.size(); ++i) std::memcpy(&out[tri_off + 16 * i], &prisms[i], 16);
    auto leaf_index = [&](int x, int y, int z) {
        return size_t(x) + size_t(y) * leaves_per_axis + size_t(z) * leaves_per_axis * leaves_per_axis;
    };
    // The word of the cell (x, y, z) at `level` (0 the top), at `at` in the
    // array that starts at `base`; groups are appended as they are made, and
    // the leaf lists after every group (offsets only count forward).
    struct Pending {
        uint32_t at, base;
        size_t leaf;
    };
    std::vector<Pending> pending;
    auto word_of = [&](auto&& self, int x, int y, int z, int level, uint32_t at, uint32_t base) -> void {
        if (level == levels) {
            pending.push_back({at, base, leaf_index(x, y, z)});
            return;
        }
        const uint32_t group = (uint32_t(out.size()) + 3) & ~3u;
        out.resize(group + 32, 0);
        put32(at, group - base);
        for (int k = 0; k < 8; ++k) {
            self(self, 2 * x + (k & 1), 2 * y + ((k >> 1) & 1), 2 * z + ((k >> 2) & 1), level + 1, group + 4 * k,
                 group);
        }
    };
    for (int z = 0; z < top; ++z)
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < top; ++x) {
                const uint32_t index = uint32_t(x + y * top + z * top * top);
                word_of(word_of, x, y, z, 0, oct_off + 4 * index, oct_off);
            }
    std::vector<uint32_t> list_at(lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        list_at[i] = uint32_t(out.size());
        out.resize(out.size() + 2 * (lists[i].size() + 2), 0);
        for (size_t k = 0; k < lists[i].size(); ++k) put16(list_at[i] + 2 + uint32_t(2 * k), lists[i][k]);
    }
    for (const Pending& p : pending) put32(p.at, 0x80000000u | (list_at[p.leaf] - p.base));
    return out;
}

// Two triangles covering the quad a-b-c-d (counter-clockwise from the front).
inline void quad(std::vector<Tri>* out, const double a[3], const double b[3], const double c[3], const double d[3],
                 uint16_t attribute = 0) {
    Tri t1{}, t2{};
    for (int i = 0; i < 3; ++i) {
        t1.a[i] = a[i];
        t1.b[i] = b[i];
        t1.c[i] = c[i];
        t2.a[i] = a[i];
        t2.b[i] = c[i];
        t2.c[i] = d[i];
    }
    t1.attribute = t2.attribute = attribute;
    out->push_back(t1);
    out->push_back(t2);
}

// Rolling ground of 100 x 100 quads of two units around the origin: 20,000
// triangles, heights 1.0 to 5.0 (the collision and camera benchmarks).
inline std::vector<Tri> rolling_terrain() {
    std::vector<Tri> tris;
    auto h = [](double x, double z) { return 3.0 + 2.0 * std::sin(x * 0.11) * std::cos(z * 0.07); };
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            const double x0 = -100 + 2 * i, z0 = -100 + 2 * j, x1 = x0 + 2, z1 = z0 + 2;
            const double a[3] = {x0, h(x0, z0), z0}, b[3] = {x0, h(x0, z1), z1}, c[3] = {x1, h(x1, z1), z1},
                         d[3] = {x1, h(x1, z0), z0};
            quad(&tris, a, b, c, d);
        }
    }
    return tris;
}
inline Options rolling_terrain_options() {
    Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -128;
    o.size_log2 = 8;
    o.top_shift = 6;
    o.depth = 4;
    return o;
}

// The test scene: a floor (y = 0 over x, z in [0, 16]), a slope rising from the
// floor's x = 16 edge to y = 8 at x = 32, a wall facing -z at z = 16 over x in
// [0, 16] and y in [0, 16], and a ceiling facing down at y = 10 over x in
// [-16, 0], z in [0, 16].
inline std::vector<Tri> test_scene() {
    std::vector<Tri> t;
    const double f0[3] = {0, 0, 0}, f1[3] = {0, 0, 16}, f2[3] = {16, 0, 16}, f3[3] = {16, 0, 0};
    quad(&t, f0, f1, f2, f3, 0);
    const double s0[3] = {16, 0, 0}, s1[3] = {16, 0, 16}, s2[3] = {32, 8, 16}, s3[3] = {32, 8, 0};
    quad(&t, s0, s1, s2, s3, 1);
    const double w0[3] = {0, 0, 16}, w1[3] = {0, 16, 16}, w2[3] = {16, 16, 16}, w3[3] = {16, 0, 16};
    quad(&t, w0, w1, w2, w3, 2);
    const double c0[3] = {-16, 10, 0}, c1[3] = {0, 10, 0}, c2[3] = {0, 10, 16}, c3[3] = {-16, 10, 16};
    quad(&t, c0, c1, c2, c3, 3);
    return t;
}

}  // namespace kcl_fixture
