// Curved-surface smoothing: the admission of assembled triangles, the level
// decision, point-normal patches, the model-space patch store with its matrix
// epochs, the emission of the sub-triangles and the per-frame reports.
#include "render/gx/surface_smoothing.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <array>

#include "platform/env.h"
#include "render/gx/gx_engine.h"
#include "render/gx/gx_polygon.h"
#include "render/gx/gx_services.h"

namespace {

// One remembered matrix state. An epoch number picks its slot by its low three bits, so a slot
// holds valid data for an epoch only while its own epoch field still equals that number. The
// initial 0xFFFFFFFF keeps an unused slot from matching a record of epoch 0.
struct EpochSlot {
    u32 epoch = 0xFFFFFFFFu;
    // Set once when the epoch opens. smooth_triangle takes the store path only when it is true,
    // because a curve built in model space matches the view-space one only under rotation, uniform
    // scale and translation.
    bool similar = false;
    float m[16] = {};
};

// Triangle counts that only grow. Smooth keeps two copies, the running total and the state at the
// last report, and the frame report prints their difference.
struct Counters {
    u64 in = 0, out = 0, sub = 0, flat = 0, nonrm = 0, rad = 0, edge = 0, w = 0, mode3 = 0, ortho = 0;
};

// The whole state of the smoother, held in one object so that smooth_reset_for_test can replace it
// in a single assignment.
struct Smooth {
    SmoothParams params;
    bool params_read = false;
    std::vector<SmoothEntry> entries;
    // Patch points of all entries, three floats each, back to back. Entries refer to them by
    // offset, since growth may move the storage.
    std::vector<float> pool;
    // Open-addressed hash table of entry numbers, -1 for a free slot. Its size is a power of two,
    // which lets a mask replace the modulo.
    std::vector<s32> index;
    u64 hits = 0, misses = 0, clears = 0;
    u64 live = 0, crossmtx = 0, nonsim = 0, zeronrm = 0;
    // Finer reasons behind the fallback counts: the why_ fields are counted per triangle in
    // smooth_triangle, the nonsim_ fields per matrix epoch in similar.
    u64 why_cross = 0, why_normal = 0, why_stale = 0, nonsim_len = 0, nonsim_ortho = 0, nonsim_vec = 0;
    Counters total, reported;
    // Matrix epochs.
    u32 epoch = 0;
    bool have_snapshot = false;
    GxMatrix last_position{}, last_vector{};
    EpochSlot slots[8];
    // Per-frame figures.
    u64 frame = 0;
    u64 prof_ns[3] = {}, prof_calls[3] = {};
    double prof_total_ms[3] = {};
    u64 ab_tris = 0, ab_disagree = 0;
    double ab_worst = 0, ab_worst_rel = 0;
};

Smooth& sm() {
    static Smooth s;
    return s;
}

// Unset or empty gives the fallback. Text that is not a number is read by strtof as 0, which for
// the radius and edge limits switches the limit off.
float env_float(const char* name, float fallback) {
    const char* v = env_get(name);
    if (!v || !*v) return fallback;
    return std::strtof(v, nullptr);
}

// Read once for the process. An empty value or one that starts with 0 counts as off, so "01" is
// off as well.
bool live_on() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_SMOOTH_LIVE");
        const bool set = v && *v && v[0] != '0';
        if (set)
            std::fprintf(stderr,
                         "  [smooth] VORNAX_SMOOTH_LIVE=1: every patch is rebuilt from its view-space corners every frame\n");
        return set;
    }();
    return on;
}
bool abdiff_on() {
    static const bool on = env_present("VORNAX_SMOOTH_ABDIFF");
    return on;
}
bool prof_on() {
    static const bool on = env_present("VORNAX_SMOOTH_PROF");
    return on;
}

u64 now_ns() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Limit for the patch store, read once. A negative size falls back to 32 MB, which is 33554432
// bytes; 0 is accepted and makes smooth_store_add refuse every patch, so all drawing goes through
// the live path.
u64 budget_bytes() {
    static const u64 bytes = [] {
        const char* v = env_get("VORNAX_SMOOTH_STORE_MB");
        double mb = 32.0;
        if (v && *v) {
            const double d = std::strtod(v, nullptr);
            mb = d < 0 ? 32.0 : d;
        }
        return static_cast<u64>(mb * 1024.0 * 1024.0);
    }();
    return bytes;
}

// Counts elements in use, not vector capacity: 44 bytes per entry, 4 per pooled float and 4 per
// index slot. The 44 must agree with the figure smooth_store_add uses for a new entry.
u64 held_bytes(const Smooth& s) { return 44ull * s.entries.size() + 4ull * s.pool.size() + 4ull * s.index.size(); }

// FNV-1a over the bytes; the product wraps modulo 2 to the 32, as unsigned arithmetic does.
// Lookup, insertion and rebuild must all hash the same 36 key bytes or entries could not be found
// again.
u32 fnv32(const u8* p, std::size_t n) {
    u32 h = 0x811C9DC5u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// A vector shorter than about 1e-8 becomes exactly zero instead of being divided by a tiny length.
// smooth_level relies on that exact zero to recognise a missing normal.
void normalise(float v[3]) {
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (q <= 1e-16f) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    const float l = std::sqrt(q);
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

float dist3(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Position of grid point (i, k) in a triangular list whose row i holds n - i + 1 points. For n = 2
// the rows start at 0, 3 and 5, so (1, 1) is 1 * 3 - 0 + 1 = 4. smooth_patch_points must push its
// points in this same order.
int point_index(int i, int k, int n) { return i * (n + 1) - i * (i - 1) / 2 + k; }

// Tests whether the position matrix is a rotation with uniform scale and the vector matrix carries
// the same rotation. Rows must agree in squared length and be perpendicular within one percent of
// the first row's squared length. Each failure raises one counter, for the first test that fails.
bool similar(const GxMatrix& p, const GxMatrix& v, Smooth& s) {
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const float* r0 = p.m[0];
    const float* r1 = p.m[1];
    const float* r2 = p.m[2];
    const float d = dot(r0, r0);
    // Written as a negated comparison so that a NaN length is rejected together with a zero one.
    if (!(d > 1e-12f) || std::fabs(dot(r1, r1) - d) > 0.01f * d || std::fabs(dot(r2, r2) - d) > 0.01f * d) {
        ++s.nonsim_len;
        return false;
    }
    if (std::fabs(dot(r0, r1)) > 0.01f * d || std::fabs(dot(r0, r2)) > 0.01f * d || std::fabs(dot(r1, r2)) > 0.01f * d) {
        ++s.nonsim_ortho;
        return false;
    }
    const float vd = dot(v.m[0], v.m[0]);
    if (!(vd > 1e-12f)) {
        ++s.nonsim_vec;
        return false;
    }
    // Each matrix is divided by the length of its own first row, so a different overall scale in
    // the two is accepted and only the directions are compared.
    const float pl = std::sqrt(d), vl = std::sqrt(vd);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(p.m[r][c] / pl - v.m[r][c] / vl) > 0.01f) {
                ++s.nonsim_vec;
                return false;
            }
    return true;
}

// Takes a view-space point through the current projection as a row vector, so the translation sits
// in row 3. The view position is kept in ex, ey and ez with ew at 1, as in the vertices
// smooth_triangle accepts.
GxVertex project(const GxEngineState& st, const float e[3]) {
    GxVertex v{};
    const float in[4] = {e[0], e[1], e[2], 1.0f};
    float clip[4];
    const auto& p = st.projection.m;
    for (int j = 0; j < 4; ++j) clip[j] = in[0] * p[0][j] + in[1] * p[1][j] + in[2] * p[2][j] + in[3] * p[3][j];
    if (gx_is_perspective(st.projection)) {
        // The same aspect correction the vertex command applies.
        const float w = static_cast<float>(ppu_3d_width());
        const float h = static_cast<float>(ppu_3d_height());
        // The factor is 1 for a 4:3 picture; at 1920 by 1080 it is 1080 / 1920 * 4 / 3 = 0.75.
        // Without it the new points would not line up with neighbouring triangles that came
        // through the vertex command.
        if (w > 0.0f) clip[0] *= h / w * 4.0f / 3.0f;
    }
    v.x = clip[0];
    v.y = clip[1];
    v.z = clip[2];
    v.w = clip[3];
    v.ex = e[0];
    v.ey = e[1];
    v.ez = e[2];
    v.ew = 1.0f;
    return v;
}

// Blends one 8-bit channel with the three corner weights, rounds, and clamps to 0..255 so that
// rounding error in the weights cannot spill into the neighbouring channel.
u8 lerp_byte(u32 a, u32 b, u32 c, int shift, float u, float v, float w) {
    const float x = u * static_cast<float>((a >> shift) & 0xFF) + v * static_cast<float>((b >> shift) & 0xFF) +
                    w * static_cast<float>((c >> shift) & 0xFF);
    const float r = std::round(x);
    return static_cast<u8>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Emits the patch of subdivision n from its points (view space, or model space
// with `matrix`).
void emit(const SmoothCorner corners[3], int n, const float* points, const float* matrix) {
    const GxEngineState& st = gx_state();
    const int count = (n + 1) * (n + 2) / 2;
    std::vector<GxVertex> verts(static_cast<std::size_t>(count));
    for (int i = 0; i <= n; ++i) {
        for (int k = 0; k <= n - i; ++k) {
            const int idx = point_index(i, k, n);
            const float* p = points + 3 * idx;
            float e[3];
            if (matrix) {
                // The matrix is flat with its rows one after another: elements 0, 4 and 8 start
                // the axis rows and 12 starts the translation.
                for (int j = 0; j < 3; ++j) e[j] = matrix[j] * p[0] + matrix[4 + j] * p[1] + matrix[8 + j] * p[2] + matrix[12 + j];
            } else {
                e[0] = p[0];
                e[1] = p[1];
                e[2] = p[2];
            }
            GxVertex v = project(st, e);
            const float u = static_cast<float>(i) / static_cast<float>(n);
            const float vv = static_cast<float>(k) / static_cast<float>(n);
            // Rounding can leave 1 - u - vv slightly below zero on the far edge, so the third
            // weight is held at zero there. smooth_patch_points does the same, which keeps the
            // attributes and the positions on the same weights.
            const float w = std::fmax(0.0f, 1.0f - u - vv);
            const SmoothCorner &a = corners[0], &b = corners[1], &c = corners[2];
            v.s = u * a.s + vv * b.s + w * c.s;
            v.t = u * a.t + vv * b.t + w * c.t;
            v.nx = u * a.nx + vv * b.nx + w * c.nx;
            v.ny = u * a.ny + vv * b.ny + w * c.ny;
            v.nz = u * a.nz + vv * b.nz + w * c.nz;
            v.colour = 0;
            for (int shift = 0; shift < 32; shift += 8)
                v.colour |= static_cast<u32>(lerp_byte(a.colour, b.colour, c.colour, shift, u, vv, w)) << shift;
            verts[static_cast<std::size_t>(idx)] = v;
        }
    }
    const std::vector<int>& tris = smooth_sub_triangles(n);
    for (std::size_t t = 0; t + 2 < tris.size() + 0; t += 3)
        gx_clip_emit(verts[static_cast<std::size_t>(tris[t])], verts[static_cast<std::size_t>(tris[t + 1])],
                     verts[static_cast<std::size_t>(tris[t + 2])]);
}

// Packs the raw model-space input that decides a patch: positions in bytes 0 to 17, packed normals
// in 20 to 31 and the level in 32 to 35. The zero initialisation matters, because bytes 18 and 19
// are not written but are hashed.
SmoothKey make_key(const GxSmoothRecord* const r[3], int level) {
    SmoothKey k{};
    u8* p = k.bytes;
    for (int i = 0; i < 3; ++i) {
        const s16 v[3] = {r[i]->x, r[i]->y, r[i]->z};
        std::memcpy(p + 6 * i, v, 6);
    }
    for (int i = 0; i < 3; ++i) std::memcpy(p + 20 + 4 * i, &r[i]->normal, 4);
    const u32 l = static_cast<u32>(level);
    std::memcpy(p + 32, &l, 4);
    return k;
}

// Rebuilds the corners from the key instead of the vertices, so a stored patch depends on nothing
// outside its key. A coordinate of 4096 becomes 1.0 and a normal component of 256 becomes 0.5.
// Texture coordinates and colour keep their defaults, as the position maths does not read them.
void key_corners(const SmoothKey& k, SmoothCorner out[3]) {
    for (int i = 0; i < 3; ++i) {
        s16 v[3];
        std::memcpy(v, k.bytes + 6 * i, 6);
        u32 n;
        std::memcpy(&n, k.bytes + 20 + 4 * i, 4);
        out[i] = SmoothCorner{};
        out[i].x = static_cast<float>(v[0]) / 4096.0f;
        out[i].y = static_cast<float>(v[1]) / 4096.0f;
        out[i].z = static_cast<float>(v[2]) / 4096.0f;
        out[i].nx = static_cast<float>(gx_signed_bits(n, 0, 10)) / 512.0f;
        out[i].ny = static_cast<float>(gx_signed_bits(n, 10, 10)) / 512.0f;
        out[i].nz = static_cast<float>(gx_signed_bits(n, 20, 10)) / 512.0f;
    }
}

// Sizes the table from the entry count and inserts every entry again, since a new mask changes the
// home slots. With 128 entries it needs at least 2 * 128 + 128 = 384 slots, which gives 512. The
// spare room avoids a rebuild at every insertion.
void rebuild_index(Smooth& s) {
    std::size_t size = 256;
    while (size < 2 * s.entries.size() + 128) size *= 2;
    s.index.assign(size, -1);
    for (std::size_t e = 0; e < s.entries.size(); ++e) {
        std::size_t slot = fnv32(s.entries[e].key.bytes, 36) & (size - 1);
        while (s.index[slot] != -1) slot = (slot + 1) & (size - 1);
        s.index[slot] = static_cast<s32>(e);
    }
}

bool key_equal(const SmoothKey& a, const SmoothKey& b) {
    // The level word first, then per corner its packed normal and positions.
    if (std::memcmp(a.bytes + 32, b.bytes + 32, 4) != 0) return false;
    for (int i = 0; i < 3; ++i) {
        if (std::memcmp(a.bytes + 20 + 4 * i, b.bytes + 20 + 4 * i, 4) != 0) return false;
        if (std::memcmp(a.bytes + 6 * i, b.bytes + 6 * i, 6) != 0) return false;
    }
    return true;
}

// Adds the time since t0 to one of the three profile groups: 0 for the level decision, 1 for the
// patch maths, 2 for the emission.
void timed(int which, u64 t0) {
    Smooth& s = sm();
    s.prof_ns[which] += now_ns() - t0;
    ++s.prof_calls[which];
}


// ---- census ----

struct CensusRecord {
    float p[3][3];
    float n[3][3];
    s32 subdivision;
};
static_assert(sizeof(CensusRecord) == 76);

std::vector<CensusRecord>& census() {
    static std::vector<CensusRecord> c;
    return c;
}

// Looked at once per frame, at the frame step.
bool g_census = false;
// A plain flag instead of a look at the environment, because smooth_triangle asks for every
// triangle that reaches the level decision.
bool census_on() { return g_census; }

// Logarithmic histogram bin: 0 below 1, then one bin per doubling. A length of 5 goes 2.5, 1.25,
// 0.625 and lands in bin 3. The cap of 11 keeps the result inside the twelve-element arrays of
// census_report.
int halvings(float v) {
    int b = 0;
    while (v >= 1.0f && b < 11) {
        v *= 0.5f;
        ++b;
    }
    return b;
}

// Rounds to steps of 1/64 with halves going away from zero, so a value and its negative land
// symmetrically: 1/128 gives 1 and -1/128 gives -1. Corners that differ by float noise usually
// fall on the same step and can be matched.
s32 quantise(float v) {
    const double q = static_cast<double>(v) * 64.0;
    return static_cast<s32>(q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5));
}

// The cubic curve of a patch edge from a (normal na) to b (normal nb) at t.
void edge_curve(const float* a, const float* na, const float* b, const float* nb, float t, float out[3]) {
    const float wab = (b[0] - a[0]) * na[0] + (b[1] - a[1]) * na[1] + (b[2] - a[2]) * na[2];
    const float wba = (a[0] - b[0]) * nb[0] + (a[1] - b[1]) * nb[1] + (a[2] - b[2]) * nb[2];
    const float u = 1.0f - t;
    for (int k = 0; k < 3; ++k) {
        const float c1 = (2 * a[k] + b[k] - wab * na[k]) * 0.33333334f;
        const float c2 = (2 * b[k] + a[k] - wba * nb[k]) * 0.33333334f;
        out[k] = u * u * u * a[k] + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * b[k];
    }
}

struct EdgeUse {
    int triangle;
    float a[3], na[3], b[3], nb[3];  // endpoints in key order
    int subdivision;
};

// Matches the frame's triangles along their edges and compares the curves each side would give a
// common edge. A gap between them is where neighbouring patches could part. It empties the list at
// the end, so every report covers only what was gathered since the last one.
void census_report(unsigned long long frame) {
    std::vector<CensusRecord>& list = census();
    if (list.empty()) return;
    std::map<std::array<s32, 6>, std::vector<EdgeUse>> edges;
    int flat = 0, curved = 0, accepted = 0;
    int edgelen[12] = {}, acceptlen[12] = {}, radius[12] = {};
    for (std::size_t t = 0; t < list.size(); ++t) {
        const CensusRecord& r = list[t];
        bool is_curved = false;
        for (int e = 0; e < 3; ++e) {
            const int i = e, j = (e + 1) % 3;
            std::array<s32, 3> qi = {quantise(r.p[i][0]), quantise(r.p[i][1]), quantise(r.p[i][2])};
            std::array<s32, 3> qj = {quantise(r.p[j][0]), quantise(r.p[j][1]), quantise(r.p[j][2])};
            // Neighbours usually run along a common edge in opposite directions. Putting the
            // smaller quantised endpoint first gives both the same map key, and the endpoints and
            // normals stored below follow that order so they can be compared one to one.
            const bool swap = qj < qi;
            const int first = swap ? j : i, second = swap ? i : j;
            std::array<s32, 6> key;
            const std::array<s32, 3>& lo = swap ? qj : qi;
            const std::array<s32, 3>& hi = swap ? qi : qj;
            for (int k = 0; k < 3; ++k) {
                key[static_cast<std::size_t>(k)] = lo[static_cast<std::size_t>(k)];
                key[static_cast<std::size_t>(k + 3)] = hi[static_cast<std::size_t>(k)];
            }
            EdgeUse use{};
            use.triangle = static_cast<int>(t);
            use.subdivision = r.subdivision;
            std::memcpy(use.a, r.p[first], sizeof use.a);
            std::memcpy(use.na, r.n[first], sizeof use.na);
            std::memcpy(use.b, r.p[second], sizeof use.b);
            std::memcpy(use.nb, r.n[second], sizeof use.nb);
            edges[key].push_back(use);
            const float len = dist3(r.p[i], r.p[j]);
            ++edgelen[halvings(len)];
            if (r.subdivision > 1) ++acceptlen[halvings(len)];
            const float dn = dist3(r.n[i], r.n[j]);
            // dn is the chord between two unit normals; 0.017 is roughly one degree. Edges below
            // it are treated as straight and stay out of the radius histogram, where dividing by a
            // tiny dn would give meaningless sizes.
            if (dn > 0.017f) {
                is_curved = true;
                ++radius[halvings(len / dn)];
            }
        }
        if (is_curved) ++curved;
        else ++flat;
        if (r.subdivision > 1) ++accepted;
    }
    int shared = 0, disagreeing = 0;
    int turnhist[6] = {};
    float worst_turn = 0, worst_gap = 0, gap_joint = 0, gap_crease = 0;
    for (const auto& [key, uses] : edges) {
        if (uses.size() < 2) continue;
        ++shared;
        bool any_sub = false;
        for (const EdgeUse& u : uses) any_sub = any_sub || u.subdivision > 1;
        // If no triangle on this edge is subdivided, the edge is drawn straight and the gap of the
        // curves does not matter.
        if (!any_sub) continue;
        float turn = 0, gap = 0;
        // An edge may have more than two users, so every pair is compared and the worst normal
        // difference and gap are kept. The seven samples at eighths are the inner edge points of
        // the finest subdivision.
        for (std::size_t a = 0; a < uses.size(); ++a)
            for (std::size_t b = a + 1; b < uses.size(); ++b) {
                turn = std::fmax(turn, std::fmax(dist3(uses[a].na, uses[b].na), dist3(uses[a].nb, uses[b].nb)));
                for (int k = 1; k <= 7; ++k) {
                    float ca[3], cb[3];
                    const float t = static_cast<float>(k) / 8.0f;
                    edge_curve(uses[a].a, uses[a].na, uses[a].b, uses[a].nb, t, ca);
                    edge_curve(uses[b].a, uses[b].na, uses[b].b, uses[b].nb, t, cb);
                    gap = std::fmax(gap, dist3(ca, cb));
                }
            }
        if (turn > 0.017f) {
            ++disagreeing;
            const int bin = turn < 0.2f ? 0 : turn < 0.5f ? 1 : turn < 1.0f ? 2 : turn < 1.5f ? 3 : turn < 1.9f ? 4 : 5;
            ++turnhist[bin];
        }
        worst_turn = std::fmax(worst_turn, turn);
        worst_gap = std::fmax(worst_gap, gap);
        // Splits the worst gap by how far the normals turn. A chord of 1.5 is about 97 degrees, so
        // smaller turns are listed as joints and the rest as creases.
        if (turn < 1.5f) gap_joint = std::fmax(gap_joint, gap);
        else gap_crease = std::fmax(gap_crease, gap);
    }
    std::fprintf(stderr,
                 "[smooth] f%llu tris %d (flat %d curved %d accepted %d) edges %d shared %d disagreeing %d worst_turn %.4f worst_gap %.4f\n",
                 frame, static_cast<int>(list.size()), flat, curved, accepted, static_cast<int>(edges.size()), shared,
                 disagreeing, worst_turn, worst_gap);
    std::fprintf(stderr, "[smooth] f%llu turnhist %d %d %d %d %d %d gap_joint %.4f gap_crease %.4f\n", frame, turnhist[0],
                 turnhist[1], turnhist[2], turnhist[3], turnhist[4], turnhist[5], gap_joint, gap_crease);
    std::fprintf(stderr, "[smooth] f%llu edgelen", frame);
    for (int b : edgelen) std::fprintf(stderr, " %d", b);
    std::fprintf(stderr, "\n[smooth] f%llu acceptlen", frame);
    for (int b : acceptlen) std::fprintf(stderr, " %d", b);
    std::fprintf(stderr, "\n[smooth] f%llu radius", frame);
    for (int b : radius) std::fprintf(stderr, " %d", b);
    std::fprintf(stderr, "\n");
    list.clear();
}

void census_add(const SmoothCorner c[3], int n) {
    std::vector<CensusRecord>& list = census();
    // Bounds the list at 200000 records, about 15 MB; further triangles of that frame are left out
    // of the report.
    if (list.size() >= 200000) return;
    CensusRecord r{};
    for (int i = 0; i < 3; ++i) {
        r.p[i][0] = c[i].x;
        r.p[i][1] = c[i].y;
        r.p[i][2] = c[i].z;
        r.n[i][0] = c[i].nx;
        r.n[i][1] = c[i].ny;
        r.n[i][2] = c[i].nz;
        normalise(r.n[i]);
    }
    r.subdivision = n;
    list.push_back(r);
}

}  // namespace

void smooth_set_mode(int level) {
    Smooth& s = sm();
    level = level < 0 ? 0 : level > 3 ? 3 : level;
    // The patches belong to the old subdivision, so a change of level empties the store. Setting
    // the same level again keeps it. The comparison has to come before the new level is stored.
    if (level != s.params.level) smooth_store_clear();
    s.params.level = level;
}

int smooth_get_mode() { return sm().params.level; }

// The three limits are read on the first call only, while the level is set by smooth_set_mode.
// smooth_triangle goes through here, so the limits are in place before it decides a level.
const SmoothParams& smooth_params() {
    Smooth& s = sm();
    if (!s.params_read) {
        s.params_read = true;
        s.params.flat_cos = env_float("VORNAX_SMOOTH_FLAT_COS", 0.99985f);
        s.params.max_radius = env_float("VORNAX_SMOOTH_MAX_RADIUS", 128.0f);
        s.params.max_edge = env_float("VORNAX_SMOOTH_MAX_EDGE", 0.0f);
    }
    return s.params;
}

// Returns the number of parts per edge, 1 for a triangle to leave alone, with the cause in reason:
// 1 off, 2 a corner without normal, 3 flat, 4 edge too long, 5 too gently curved. The normals are
// normalised here, so callers may pass them at any length.
int smooth_level(const SmoothCorner c[3], const SmoothParams& params, int* reason) {
    int why = 0;
    int n = 1;
    if (params.level <= 0) {
        why = 1;
    } else {
        float nn[3][3];
        for (int i = 0; i < 3; ++i) {
            nn[i][0] = c[i].nx;
            nn[i][1] = c[i].ny;
            nn[i][2] = c[i].nz;
            normalise(nn[i]);
        }
        bool zero = false;
        for (int i = 0; i < 3; ++i) zero = zero || (nn[i][0] == 0 && nn[i][1] == 0 && nn[i][2] == 0);
        if (zero) {
            why = 2;
        } else {
            auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            const float d01 = dot(nn[0], nn[1]), d12 = dot(nn[1], nn[2]), d20 = dot(nn[2], nn[0]);
            // The triangle is flat only when all three pairs of normals agree. The default cosine
            // of 0.99985 corresponds to about one degree. The negated comparisons also send NaN
            // results to the flat case.
            if (!(d01 < params.flat_cos) && !(d12 < params.flat_cos) && !(d20 < params.flat_cos)) {
                why = 3;
            } else {
                const float P[3][3] = {{c[0].x, c[0].y, c[0].z}, {c[1].x, c[1].y, c[1].z}, {c[2].x, c[2].y, c[2].z}};
                float longest = 0;
                float radius = 3.4e38f;
                for (int e = 0; e < 3; ++e) {
                    const int i = e, j = (e + 1) % 3;
                    const float len = dist3(P[i], P[j]);
                    longest = std::fmax(longest, len);
                    const float dn = dist3(nn[i], nn[j]);
                    // Edge length over the change of the unit normal estimates the radius of
                    // curvature: length 2 with a change of 0.5 gives 4. The tightest edge counts,
                    // and edges whose normals agree are skipped to avoid dividing by zero.
                    if (dn > 1e-6f) radius = std::fmin(radius, len / dn);
                }
                if (params.max_edge > 0 && !(params.max_edge > longest)) why = 4;
                else if (params.max_radius > 0 && params.max_radius < radius) why = 5;
                else n = 1 << params.level;
            }
        }
    }
    if (reason) *reason = why;
    return n;
}

// Builds the ten control points of a cubic triangle: the corners, two points per edge and a
// centre. An edge depends only on its two corners and their normals, so triangles that share both
// produce the same curve and meet without a gap.
SmoothPatch smooth_patch_build(const SmoothCorner c[3]) {
    constexpr float third = 0.33333334f, sixth = 0.16666667f;
    float P[3][3], N[3][3];
    for (int i = 0; i < 3; ++i) {
        P[i][0] = c[i].x;
        P[i][1] = c[i].y;
        P[i][2] = c[i].z;
        N[i][0] = c[i].nx;
        N[i][1] = c[i].ny;
        N[i][2] = c[i].nz;
        normalise(N[i]);
    }
    auto w = [&](int i, int j) {
        return (P[j][0] - P[i][0]) * N[i][0] + (P[j][1] - P[i][1]) * N[i][1] + (P[j][2] - P[i][2]) * N[i][2];
    };
    SmoothPatch patch{};
    auto edge = [&](float* out, int i, int j) {
        const float wij = w(i, j);
        // Takes the point a third of the way from i to j and drops it onto the tangent plane at i.
        // From (0,0,0) to (3,0,0) with normal (0.6,0.8,0), wij is 1.8 and the result is
        // (0.64,-0.48,0), perpendicular to the normal.
        for (int k = 0; k < 3; ++k) out[k] = (2 * P[i][k] + P[j][k] - wij * N[i][k]) * third;
    };
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) patch.p[i][k] = P[i][k];
    edge(patch.p[3], 0, 1);  // b210
    edge(patch.p[4], 1, 0);  // b120
    edge(patch.p[5], 1, 2);  // b021
    edge(patch.p[6], 2, 1);  // b012
    edge(patch.p[7], 0, 2);  // b201
    edge(patch.p[8], 2, 0);  // b102
    for (int k = 0; k < 3; ++k) {
        float e = 0;
        for (int i = 3; i < 9; ++i) e += patch.p[i][k];
        e *= sixth;
        const float v = (P[0][k] + P[1][k] + P[2][k]) * third;
        // Pushes the centre beyond the mean of the edge points by half its distance from the
        // corner centroid. When the edge points lie on the straight edges, both means coincide and
        // the patch stays flat.
        patch.p[9][k] = e + (e - v) / 2;
    }
    return patch;
}

std::vector<float> smooth_patch_points(const SmoothCorner c[3], int n) {
    if (n > 8) n = 8;
    // Without subdivision there is no grid, so just the first corner is returned; callers that
    // draw a patch come with n of at least 2.
    if (n <= 1) return {c[0].x, c[0].y, c[0].z};
    const SmoothPatch b = smooth_patch_build(c);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>((n + 1) * (n + 2) / 2 * 3));
    for (int i = 0; i <= n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        for (int k = 0; k <= n - i; ++k) {
            const float v = static_cast<float>(k) / static_cast<float>(n);
            const float w = std::fmax(0.0f, 1.0f - u - v);
            // Cubic Bernstein weights, in exactly the order of the control points in
            // smooth_patch_build: corners, edge points, centre. They add up to 1, so the patch
            // moves rigidly with its corners.
            const float f[10] = {u * u * u, v * v * v, w * w * w, 3 * u * u * v, 3 * u * v * v,
                                 3 * v * v * w, 3 * v * w * w, 3 * u * u * w, 3 * u * w * w, 6 * u * v * w};
            for (int k3 = 0; k3 < 3; ++k3) {
                float sum = 0;
                for (int q = 0; q < 10; ++q) sum += f[q] * b.p[q][k3];
                out.push_back(sum);
            }
        }
    }
    return out;
}

// Triangles of the point grid as index triples, n * n of them, built on first use per n. The lists
// are static, so the returned reference stays valid. For n = 2 the list is 0 3 1, 3 4 1, 1 4 2, 3
// 5 4.
const std::vector<int>& smooth_sub_triangles(int n) {
    static std::vector<int> lists[9];
    static const std::vector<int> one = {0, 1, 2};
    if (n <= 1 || n > 8) return one;
    std::vector<int>& l = lists[n];
    if (l.empty()) {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n - j; ++k) {
                const int a = point_index(j, k, n), b = point_index(j + 1, k, n);
                l.insert(l.end(), {a, b, a + 1});
                // The second, inverted triangle of a cell is missing at the end of each row. Both
                // kinds wind the same way as the source corners, so facing is preserved.
                if (k < n - 1 - j) l.insert(l.end(), {b, b + 1, a + 1});
            }
    }
    return l;
}

const SmoothEntry* smooth_store_find(const SmoothKey& key) {
    Smooth& s = sm();
    if (s.index.empty()) return nullptr;
    const std::size_t mask = s.index.size() - 1;
    // Linear probing ends at the first free slot. smooth_store_add keeps the table at most half
    // full, so a free slot exists and the loop terminates.
    for (std::size_t slot = fnv32(key.bytes, 36) & mask;; slot = (slot + 1) & mask) {
        const s32 e = s.index[slot];
        if (e < 0) return nullptr;
        if (key_equal(s.entries[static_cast<std::size_t>(e)].key, key)) return &s.entries[static_cast<std::size_t>(e)];
    }
}

// Adds a patch the caller has just failed to find; a duplicate is not checked for. The returned
// pointer, like the one from smooth_store_find, points into a vector and holds only until the next
// add or clear.
const SmoothEntry* smooth_store_add(const SmoothKey& key, int n, const std::vector<float>& points) {
    Smooth& s = sm();
    const u64 count = points.size() / 3;
    const u64 need = 12 * count + 44;
    // There is no eviction of single entries: when the budget would be passed, the whole store is
    // dropped and filled again. A patch larger than the budget itself is refused with null, and
    // the caller then draws it live. A patch of 8 parts has 45 points and needs 584 bytes.
    if (need + held_bytes(s) > budget_bytes()) {
        smooth_store_clear();
        if (need > budget_bytes()) return nullptr;
    }
    // Grows before inserting, so the new entry still leaves half of the slots free. The first
    // table of 256 slots lasts until 128 entries are held, because 2 * 128 + 2 exceeds 256.
    if (s.index.empty() || s.index.size() < 2 * s.entries.size() + 2) {
        s.entries.reserve(s.entries.size() + 1);
        rebuild_index(s);
    }
    SmoothEntry e{};
    e.key = key;
    e.subdivision = count ? static_cast<u32>(n) : 1;
    e.pool_offset = static_cast<u32>(s.pool.size());
    s.pool.insert(s.pool.end(), points.begin(), points.end());
    s.entries.push_back(e);
    const std::size_t mask = s.index.size() - 1;
    std::size_t slot = fnv32(key.bytes, 36) & mask;
    while (s.index[slot] != -1) slot = (slot + 1) & mask;
    s.index[slot] = static_cast<s32>(s.entries.size() - 1);
    return &s.entries.back();
}

const float* smooth_store_points(const SmoothEntry& entry) { return sm().pool.data() + entry.pool_offset; }

void smooth_store_clear() {
    Smooth& s = sm();
    s.entries.clear();
    s.pool.clear();
    s.index.clear();
    ++s.clears;
}

// Opens a new epoch when either matrix differs byte for byte from the last snapshot, and stamps
// the current number on the engine state. Going back to an earlier matrix also opens a new epoch,
// since only the latest snapshot is compared.
void smooth_epoch_update(GxEngineState& state) {
    Smooth& s = sm();
    const bool changed = !s.have_snapshot || std::memcmp(&s.last_position, &state.position, sizeof(GxMatrix)) != 0 ||
                         std::memcmp(&s.last_vector, &state.vector, sizeof(GxMatrix)) != 0;
    if (changed) {
        ++s.epoch;
        s.have_snapshot = true;
        s.last_position = state.position;
        s.last_vector = state.vector;
        // Eight epochs are remembered in a ring. Epoch 11 overwrites the slot of epoch 3, and a
        // record still naming 3 then fails the epoch check in smooth_triangle.
        EpochSlot& slot = s.slots[s.epoch & 7];
        slot.epoch = s.epoch;
        slot.similar = similar(state.position, state.vector, s);
        std::memcpy(slot.m, state.position.m, sizeof slot.m);
    }
    state.smooth_epoch = s.epoch;
}

void smooth_note_assembled() {
    if (smooth_get_mode() > 0) ++sm().total.in;
}
void smooth_note_emitted() {
    if (smooth_get_mode() > 0) ++sm().total.out;
}

// Decides whether the triangle is subdivided and draws it if so; on false the caller must draw it
// itself. Stored model-space points are preferred because they survive camera and object movement.
// Every obstacle on that route falls through to the live path at the end, which needs only the
// view-space corners.
bool smooth_triangle(const GxVertex* const v[3], const GxSmoothRecord* const r[3]) {
    Smooth& s = sm();
    const SmoothParams& params = smooth_params();
    if (params.level <= 0) return false;
    const GxEngineState& st = gx_state();
    if (((st.polygon_attr >> 4) & 3) == 3) {
        ++s.total.mode3;
        return false;
    }
    if (!gx_is_perspective(st.projection)) {
        ++s.total.ortho;
        return false;
    }
    for (int i = 0; i < 3; ++i)
        if (v[i]->ew != 1.0f) {
            ++s.total.w;
            return false;
        }
    SmoothCorner c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = SmoothCorner{v[i]->ex, v[i]->ey, v[i]->ez, v[i]->nx, v[i]->ny, v[i]->nz, v[i]->s, v[i]->t, v[i]->colour};
    const bool prof = prof_on();
    u64 t0 = prof ? now_ns() : 0;
    int reason = 0;
    const int n = smooth_level(c, params, &reason);
    if (prof) timed(0, t0);
    // Recorded before the rejection below, so that the census also contains the undivided
    // neighbours along each edge.
    if (census_on()) census_add(c, n);
    if (n <= 1) {
        if (reason == 2) ++s.total.nonrm;
        else if (reason == 3) ++s.total.flat;
        else if (reason == 4) ++s.total.edge;
        else if (reason == 5) ++s.total.rad;
        return false;
    }
    ++s.total.sub;
    if (!live_on()) {
        bool usable = r[0] && r[1] && r[2] && r[0]->valid && r[1]->valid && r[2]->valid;
        if (usable && (r[0]->normal == 0 || r[1]->normal == 0 || r[2]->normal == 0)) {
            ++s.zeronrm;
            usable = false;
        }
        // Corners transformed by different matrices, as at a joint, have no common model space, so
        // one stored patch under one matrix cannot reproduce them.
        if (usable && (r[0]->position_epoch != r[1]->position_epoch || r[1]->position_epoch != r[2]->position_epoch)) {
            ++s.crossmtx;
            ++s.why_cross;
            usable = false;
        }
        if (usable) {
            for (int i = 0; i < 3; ++i)
                if (r[i]->normal_epoch != r[i]->position_epoch) {
                    ++s.crossmtx;
                    ++s.why_normal;
                    usable = false;
                    break;
                }
        }
        const EpochSlot* slot = usable ? &s.slots[r[2]->position_epoch & 7] : nullptr;
        if (usable && (slot->epoch != r[2]->position_epoch || !slot->similar)) {
            ++s.why_stale;
            // why_stale counts both causes; nonsim singles out the case where the epoch is still
            // held but its matrices are not similar.
            if (slot->epoch == r[2]->position_epoch) ++s.nonsim;
            usable = false;
        }
        if (usable) {
            const SmoothKey key = make_key(r, params.level);
            const SmoothEntry* entry = smooth_store_find(key);
            if (entry) {
                ++s.hits;
            } else {
                ++s.misses;
                SmoothCorner model[3];
                key_corners(key, model);
                t0 = prof ? now_ns() : 0;
                const std::vector<float> points = smooth_patch_points(model, n);
                if (prof) timed(1, t0);
                entry = smooth_store_add(key, n, points);
            }
            // entry is null when the patch exceeded the budget. The subdivision check keeps emit
            // from reading more points than were stored; a mismatch goes to the live path.
            if (entry && static_cast<int>(entry->subdivision) == n) {
                const float* points = smooth_store_points(*entry);
                if (abdiff_on()) {
                    // The level decision from the model-space corners against the view-space one.
                    SmoothCorner model[3];
                    key_corners(key, model);
                    int why = 0;
                    // The level is judged again from the model-space corners. Since lengths scale
                    // with the matrix, the edge and radius limits can decide differently there,
                    // and this counts how often.
                    if (smooth_level(model, params, &why) != n) ++s.ab_disagree;
                    const std::vector<float> fresh = smooth_patch_points(c, n);
                    const float edge = dist3(&fresh[0], &fresh[3 * static_cast<std::size_t>(n)]);
                    double worst = 0;
                    for (std::size_t p = 0; p + 2 < fresh.size(); p += 3) {
                        float e[3];
                        const float* q = points + p;
                        for (int j = 0; j < 3; ++j)
                            e[j] = slot->m[j] * q[0] + slot->m[4 + j] * q[1] + slot->m[8 + j] * q[2] + slot->m[12 + j];
                        worst = std::fmax(worst, dist3(e, &fresh[p]));
                    }
                    ++s.ab_tris;
                    if (worst > s.ab_worst) {
                        s.ab_worst = worst;
                        s.ab_worst_rel = edge > 0 ? worst / edge : 0;
                    }
                }
                t0 = prof ? now_ns() : 0;
                // The view-space corners supply the attributes, while the stored points and the
                // epoch's matrix supply the positions. The remembered matrix is used because the
                // current one may already have changed since these vertices were sent.
                emit(c, n, points, slot->m);
                if (prof) timed(2, t0);
                return true;
            }
        }
    }
    ++s.live;
    t0 = prof ? now_ns() : 0;
    const std::vector<float> points = smooth_patch_points(c, n);
    if (prof) timed(1, t0);
    t0 = prof ? now_ns() : 0;
    emit(c, n, points.data(), nullptr);
    if (prof) timed(2, t0);
    return true;
}

void smooth_frame_step() {
    Smooth& s = sm();
    ++s.frame;
    const unsigned long long f = s.frame;
    if (census_on()) census_report(f);
    // Read after the report, once per frame, so the switch can change during a run and the list
    // covers whole frames between two steps.
    g_census = env_present("VORNAX_SMOOTH_CENSUS");
    if (env_present("VORNAX_SMOOTH_COUNTERS")) {
        const Counters& t = s.total;
        Counters& r = s.reported;
        std::fprintf(stderr,
                     "[smoothcnt] f%llu in %llu out %llu sub %llu | flat %llu nonrm %llu rad %llu edge %llu w %llu mode3 %llu ortho %llu | TOTin %llu TOTout %llu\n",
                     f, static_cast<unsigned long long>(t.in - r.in), static_cast<unsigned long long>(t.out - r.out),
                     static_cast<unsigned long long>(t.sub - r.sub), static_cast<unsigned long long>(t.flat - r.flat),
                     static_cast<unsigned long long>(t.nonrm - r.nonrm), static_cast<unsigned long long>(t.rad - r.rad),
                     static_cast<unsigned long long>(t.edge - r.edge), static_cast<unsigned long long>(t.w - r.w),
                     static_cast<unsigned long long>(t.mode3 - r.mode3), static_cast<unsigned long long>(t.ortho - r.ortho),
                     static_cast<unsigned long long>(t.in), static_cast<unsigned long long>(t.out));
        // Moves the baseline of the differences. If the counters are switched off for some frames,
        // the next line covers everything since the last printed one. The store and reason lines
        // below print running totals instead.
        r = t;
        std::fprintf(stderr,
                     "[smoothstore] f%llu hits %llu misses %llu entries %llu bytes %llu cap %llu clears %llu | live %llu crossmtx %llu nonsim %llu zeronrm %llu\n",
                     f, static_cast<unsigned long long>(s.hits), static_cast<unsigned long long>(s.misses),
                     static_cast<unsigned long long>(s.entries.size()), static_cast<unsigned long long>(held_bytes(s)),
                     static_cast<unsigned long long>(budget_bytes()), static_cast<unsigned long long>(s.clears),
                     static_cast<unsigned long long>(s.live), static_cast<unsigned long long>(s.crossmtx),
                     static_cast<unsigned long long>(s.nonsim), static_cast<unsigned long long>(s.zeronrm));
        std::fprintf(stderr, "[smoothwhy] f%llu cross corner %llu normal %llu stale %llu | nonsim len %llu ortho %llu vec %llu\n",
                     f, static_cast<unsigned long long>(s.why_cross), static_cast<unsigned long long>(s.why_normal),
                     static_cast<unsigned long long>(s.why_stale), static_cast<unsigned long long>(s.nonsim_len),
                     static_cast<unsigned long long>(s.nonsim_ortho), static_cast<unsigned long long>(s.nonsim_vec));
    }
    if (prof_on()) {
        double ms[3];
        for (int i = 0; i < 3; ++i) {
            ms[i] = static_cast<double>(s.prof_ns[i]) / 1e6;
            s.prof_total_ms[i] += ms[i];
        }
        std::fprintf(stderr,
                     "[smoothprof] f%llu policy %.3f ms (%llu) maths %.3f ms (%llu) sink %.3f ms (%llu) | TOT policy %.1f maths %.1f sink %.1f\n",
                     f, ms[0], static_cast<unsigned long long>(s.prof_calls[0]), ms[1],
                     static_cast<unsigned long long>(s.prof_calls[1]), ms[2],
                     static_cast<unsigned long long>(s.prof_calls[2]), s.prof_total_ms[0], s.prof_total_ms[1],
                     s.prof_total_ms[2]);
        // The nanoseconds and calls start again each frame; the milliseconds were added to
        // prof_total_ms above. The comparison figures printed below are not cleared and describe
        // the whole run.
        for (int i = 0; i < 3; ++i) s.prof_ns[i] = s.prof_calls[i] = 0;
    }
    if (abdiff_on()) {
        std::fprintf(stderr, "[smoothab] f%llu tris %llu verdict-disagree %llu worst_dev %.3e view units (%.3e of the longest edge)\n",
                     f, static_cast<unsigned long long>(s.ab_tris), static_cast<unsigned long long>(s.ab_disagree),
                     s.ab_worst, s.ab_worst_rel);
    }
}

SmoothTotals smooth_totals() {
    const Smooth& s = sm();
    SmoothTotals t;
    t.in = s.total.in;
    t.out = s.total.out;
    t.sub = s.total.sub;
    t.flat = s.total.flat;
    t.nonrm = s.total.nonrm;
    t.rad = s.total.rad;
    t.edge = s.total.edge;
    t.w = s.total.w;
    t.mode3 = s.total.mode3;
    t.ortho = s.total.ortho;
    t.hits = s.hits;
    t.misses = s.misses;
    t.entries = s.entries.size();
    t.bytes = held_bytes(s);
    t.clears = s.clears;
    t.live = s.live;
    t.crossmtx = s.crossmtx;
    t.nonsim = s.nonsim;
    t.zeronrm = s.zeronrm;
    return t;
}

// Restores level 0, empties the store and lets the limits be read again. Switches held in function
// statics, the census list and the sub-triangle lists live outside this object and keep their
// values. Pointers to entries or points become invalid.
void smooth_reset_for_test() { sm() = Smooth{}; }
