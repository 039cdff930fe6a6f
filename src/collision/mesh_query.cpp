// The ground, line and sphere queries of a KCL mesh, the wrappers by which the
// moving meshes answer them in their own space, and the pass-through rule.
#include <cstdlib>

#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/fx_math.h"

namespace {

// Products of a normal (10 fraction bits) and a KCL offset are 32-bit, as the
// console multiplies them; sums wrap the same way.
inline s32 mul32(s32 a, s32 b) { return s32(u32(a) * u32(b)); }
inline s32 add32(s32 a, s32 b) { return s32(u32(a) + u32(b)); }
inline s32 sub32(s32 a, s32 b) { return s32(u32(a) - u32(b)); }
// A normal with 10 fraction bits times an offset in 1/64 unit gives world units with 16 fraction
// bits, so 0x10000 is one unit; the edge distances, the sphere's R and the depths below use this
// scale.
inline s32 dot32(const KclNormal* n, s32 x, s32 y, s32 z) {
    return add32(add32(mul32(n->x, x), mul32(n->y, y)), mul32(n->z, z));
}
inline s64 abs32(s32 v) { return v < 0 ? -s64(v) : s64(v); }
inline s32 neg32(s32 v) { return s32(0u - u32(v)); }

// One scratch polygon info that every query reads triangle attributes into.
dBgPi& scratch_info() {
    // Shared by the ground, line and sphere queries, so each triangle read overwrites the last
    // one; record copies out what a query keeps.
    static dBgPi info;
    return info;
}

void record(dBgPi* info, u32 n, const dBgPi& from) {
    info->triangle = s16(n);
    info->clps = from.clps;
    info->normal = from.normal;
}

// The cell range of a box on one axis; false when it is empty.
struct CellBox {
    u32 lo[3], hi[3];
};
bool cell_box(const KclFile* f, const s32 mn[3], const s32 mx[3], CellBox* box) {
    for (int a = 0; a < 3; ++a) {
        // The 64 subtracted here and added below widen the box by one cell on each side. With
        // origin 0, a span of 100 to 200 gives 36 >> 6 = 0 and 264 >> 6 = 4.
        const s64 lo = (s64(mn[a]) - f->origin[a] - 64) >> 6;
        const s64 hi = (s64(mx[a]) - f->origin[a] + 64) >> 6;
        const s64 top = s64(~f->mask[a]);
        box->lo[a] = u32(lo < 0 ? 0 : lo > top ? top : lo);
        const s64 h = hi > top ? top : hi;
        if (h < 0 || s64(box->lo[a]) >= h) return false;
        box->hi[a] = u32(h);
    }
    return true;
}

// Visits every leaf whose cell meets the box, z outermost, then y, then x,
// each leaf list once per walk (a list met again in a later row is skipped).
template <class Visit> void walk_cells(const KclFile* f, const CellBox& b, Visit&& visit) {
    // Lists are remembered only up to this count; past it a list met again is visited again. A
    // triangle may also stand in several lists, so a visitor must give the same answer when it
    // sees one twice.
    constexpr int kSeen = 48;
    const u16* seen[kSeen];
    int seen_count = 0;
    for (u64 z = b.lo[2]; z <= b.hi[2];) {
        u64 dz = ~0ull;
        for (u64 y = b.lo[1]; y <= b.hi[1];) {
            u64 dy = ~0ull;
            for (u64 x = b.lo[0]; x <= b.hi[0];) {
                u32 s;
                const u16* list = kcl_find_leaf(f, u32(x), u32(y), u32(z), &s);
                const u64 cell = u64(1) << s, m = cell - 1;
                bool again = false;
                for (int i = 0; i < seen_count; ++i) {
                    if (seen[i] == list) {
                        again = true;
                        break;
                    }
                }
                if (!again) {
                    if (seen_count < kSeen) seen[seen_count++] = list;
                    for (const u16* t = list; *t; ++t) visit(u32(*t));
                }
                // Jumps to the next leaf's border: from x = 5 in a leaf of edge 4 the step is 4 -
                // 1 = 3, to 8. Rows and layers advance by the shortest such step met, so no
                // smaller neighbouring leaf is skipped.
                x += cell - (x & m);
                const u64 ay = cell - (y & m), az = cell - (z & m);
                if (ay < dy) dy = ay;
                if (az < dz) dz = az;
            }
            y += dy;
        }
        z += dz;
    }
}

bool edge_tests(const KclFile* f, const KclPrism* p, s32 x, s32 y, s32 z) {
    const s32 e1 = dot32(kcl::normal(f, p->edgeNormal1), x, y, z);
    const s32 e2 = dot32(kcl::normal(f, p->edgeNormal2), x, y, z);
    const s32 e3 = dot32(kcl::normal(f, p->edgeNormal3), x, y, z);
    // Edges 1 and 2 run through the stored vertex and edge 3 lies length away from it, so only the
    // third is bounded on both sides. 0x20000 allows two world units of slack.
    return e1 <= 0x20000 && e2 <= 0x20000 && e3 >= -0x20000 && e3 <= add32(p->length, 0x20000);
}

s32 round_mul(s32 a, s32 b) { return s32((s64(a) * b + 0x800) >> 12); }

// The push along one normal component for a depth.
inline s32 push_of(s32 c, s32 depth) { return s32((s64(c) * depth) >> 14) >> 2; }

// Keeps the strongest push each way per axis instead of a sum, so the triangles of one flat floor
// do not add up: pushes 5, 3 and -2 leave max 5 and min -2.
struct PushRange {
    s32 max[3] = {0, 0, 0};
    s32 min[3] = {0, 0, 0};
    void add(int axis, s32 v) {
        if (v > max[axis]) {
            max[axis] = v;
        } else if (v < min[axis]) {
            min[axis] = v;
        }
    }
};

void widen(fx32* cmin, fx32* cmax, s32 v) {
    if (v > *cmax) *cmax = v;
    if (v < *cmin) *cmin = v;
}

}  // namespace

// ---- Pass-through ----

bool dBgCh::ShouldPassThroughImpl(const dBgW*, const CLPS& clps, const dBgCh& checker, bool is_wall) {
    // The tests run in order and the first that decides wins. A test that matches without deciding
    // makes the triangle solid unless a later one lets the checker pass: a low word of 0x20 lets a
    // checker without flag 0x02 through, and stops one with it even if flag 0x01 is clear.
    const u32 l = clps.low;
    const u8 f = checker.flags;
    bool matched = false;
    bool pass = false;
    bool decided = false;
    auto decide = [&](bool p) {
        pass = p;
        decided = true;
    };
    if (l & 0x20) {
        if (!(f & 0x02)) decide(true);
        else matched = true;
    }
    if (!decided && (l & 0x2000000)) {
        if (!(f & 0x08)) decide(true);
        else matched = true;
    }
    if (!decided && (l & 0x1000000)) {
        if (f & 0x04) decide(true);
        else matched = true;
    }
    if (!decided && (l & 0x4000000)) {
        if (!(f & 0x04)) decide(true);
        else matched = true;
    }
    const u32 kind = (l >> 19) & 0x1F;
    if (!decided && kind == 17) {
        if (f & 0x20) decide(true);
        else matched = true;
    }
    // This rule decides both ways, so for a wall it overrides earlier matches and flag 0x01; a
    // triangle of this kind that is no wall falls to the general rule.
    if (!decided && is_wall && kind == 20) decide((f & 0x40) != 0);
    if (!decided) pass = matched ? false : !(f & 0x01);
    if (narrowret_armed()) {
        narrowret_audit(pass, pass, 1, "_ZN5dBgCh21ShouldPassThroughImplEPvRK4CLPSRKS_b", __builtin_return_address(0));
    }
    return pass;
}

// ---- Ground ----

u32 dBgW_Kc::DetectGround(dBgCh_Gnd* c) {
    const KclFile* f = file;
    if (!f) return 0;  // a mesh not set up answers nothing
    const s32 x = c->point.x >> 6, y = c->point.y >> 6, z = c->point.z >> 6;
    const s64 rx = s64(x) - f->origin[0], ry = s64(y) - f->origin[1], rz = s64(z) - f->origin[2];
    if (rx < 0 || u64(rx >> 6) > u64(~f->mask[0])) return 0;
    if (rz < 0 || u64(rz >> 6) > u64(~f->mask[2])) return 0;
    if (ry < 0) return 0;
    const u32 xc = u32(rx >> 6), zc = u32(rz >> 6);
    s64 n = ry >> 6;
    // A point above the mesh starts in the top cell of its column, while one below the origin or
    // outside in x or z was refused.
    if (n > s64(~f->mask[1])) n = s64(~f->mask[1]);
    // Starting from the checker's own height means only a higher floor replaces what an earlier
    // query left there.
    s32 best = c->height >> 6;
    bool found = false;
    dBgPi& attr = scratch_info();
    while (n >= 0) {
        u32 s;
        const u16* list = kcl_find_leaf(f, xc, u32(n), zc, &s);
        for (const u16* t = list; *t; ++t) {
            const KclPrism* p = kcl::prism(f, *t);
            const KclNormal* N = kcl::normal(f, p->faceNormal);
            // Only faces that look upward count, which also keeps the divisor N->y below clear of
            // zero.
            if (N->y <= 8) continue;
            const KclPosition* V = kcl::position(f, p->position);
            const s32 dx = sub32(x, V->x), dz = sub32(z, V->z);
            const s32 num = add32(s32((s64(N->z) * dz) >> 10), s32((s64(N->x) * dx) >> 10));
            const s32 h = neg32(FxDiv(num, N->y) >> 2);
            if (!edge_tests(f, p, dx, h, dz)) continue;
            // The point must lie on or in front of the face; seen from behind it is no floor.
            if (s64(N->x) * dx + s64(N->z) * dz + s64(N->y) * (s64(y) - V->y) < 0) continue;
            const s32 H = add32(h, V->y);
            // The height test comes before the attribute read: both only filter,
            // so the order changes nothing but the cost.
            if (!(H >= f->origin[1] && best < H && H < y)) continue;
            slot_call<bgw_slot::GetTriangleClsn>(static_cast<dBgW*>(this), s32(*t), &attr);
            if (dBgCh::ShouldPassThroughImpl(this, attr.clps, *c, false)) continue;
            record(&c->info, *t, attr);
            best = H;
            found = true;
        }
        // Goes to the cell just under this leaf: n = 13 in a leaf with s = 2 gives 12 - 1 = 11.
        // The column is walked to the bottom even after a find, with best choosing the highest.
        n = (n & ~s64((u64(1) << s) - 1)) - 1;
    }
    if (!found) return 0;
    c->height = s32(u32(best) << 6);
    c->hit = 1;
    return 1;
}

// ---- Line ----

u32 dBgW_Kc::DetectLine(dBgCh_Lin* c) {
    const KclFile* f = file;
    if (!f) return 0;  // a mesh not set up answers nothing
    const s32 S[3] = {c->start.x >> 6, c->start.y >> 6, c->start.z >> 6};
    // On entry hitPoint holds the line's end; a hit replaces it with the crossing.
    const s32 E[3] = {c->hitPoint.x >> 6, c->hitPoint.y >> 6, c->hitPoint.z >> 6};
    s32 mn[3], mx[3];
    for (int a = 0; a < 3; ++a) {
        mn[a] = S[a] < E[a] ? S[a] : E[a];
        mx[a] = S[a] < E[a] ? E[a] : S[a];
    }
    CellBox box;
    if (!cell_box(f, mn, mx, &box)) return 0;
    s32 limit = c->distance >> 6;
    bool kept = false;
    s32 hit[3] = {0, 0, 0};
    dBgPi& attr = scratch_info();
    const Vec3 start{S[0], S[1], S[2]};
    walk_cells(f, box, [&](u32 n) {
        const KclPrism* p = kcl::prism(f, n);
        const KclNormal* N = kcl::normal(f, p->faceNormal);
        const KclPosition* V = kcl::position(f, p->position);
        const s32 ps[3] = {sub32(S[0], V->x), sub32(S[1], V->y), sub32(S[2], V->z)};
        const s32 pe[3] = {sub32(E[0], V->x), sub32(E[1], V->y), sub32(E[2], V->z)};
        const s32 a = dot32(N, ps[0], ps[1], ps[2]);
        const s32 b = dot32(N, pe[0], pe[1], pe[2]);
        // Only a crossing from the front to the back counts; ending exactly on the plane does not.
        if (!(a > 0 && b < 0)) return;
        const s32 ab = sub32(a, b);
        // A difference under 144 is dropped, which keeps the divisor ab >> 4 above 8; one that
        // wrapped negative goes too.
        if (ab <= 15 || abs32(ab >> 4) <= 8) return;
        // The share of the line before the crossing, with 16 fraction bits: a = 0x10000 and b =
        // -0x30000 give 0x4000, a quarter.
        const s32 t = s32(u32(FxDiv(a >> 4, ab >> 4)) << 4);
        s32 C[3];
        for (int k = 0; k < 3; ++k) C[k] = add32(ps[k], s32((s64(sub32(pe[k], ps[k])) * t) >> 16));
        if (!edge_tests(f, p, C[0], C[1], C[2])) return;
        const Vec3 at{add32(C[0], V->x), add32(C[1], V->y), add32(C[2], V->z)};
        // The crossing's distance from the start in whole world units (the
        // KCL distance >> 6), compared with the limit (the distance field
        // >> 6): once a crossing is kept, a later one must be nearer by a
        // whole unit.
        const s32 d = Vec3::Dist(&at, &start) >> 6;
        if (!(d < limit)) return;
        slot_call<bgw_slot::GetTriangleClsn>(static_cast<dBgW*>(this), s32(n), &attr);
        const bool wall = attr.normal.y >= -3275 && attr.normal.y <= 1535;
        if (dBgCh::ShouldPassThroughImpl(this, attr.clps, *c, wall)) return;
        hit[0] = at.x;
        hit[1] = at.y;
        hit[2] = at.z;
        record(&c->info, n, attr);
        limit = d;
        kept = true;
    });
    if (!kept) return 0;
    c->distance = s32(u32(limit) << 6);
    c->hitPoint = {s32(u32(hit[0]) << 6), s32(u32(hit[1]) << 6), s32(u32(hit[2]) << 6)};
    c->hit = 1;
    return 1;
}

// ---- Sphere ----

u32 dBgW_Kc::DetectSphere(dBgCh_SphCrr* c) {
    const KclFile* f = file;
    if (!f) return 0;  // a mesh not set up answers nothing
    const s32 cc[3] = {c->sphere.centre.x >> 6, c->sphere.centre.y >> 6, c->sphere.centre.z >> 6};
    const s32 r = c->sphere.radius;
    const s32 e = r >> 6;
    s32 mn[3], mx[3];
    for (int a = 0; a < 3; ++a) {
        mn[a] = sub32(cc[a], e);
        mx[a] = add32(cc[a], e);
    }
    CellBox box;
    if (!cell_box(f, mn, mx, &box)) return 0;
    const s32 R = s32(u32(r) << 4);
    const s64 R2 = s64(R) * R;
    u32 result = 0;
    bool floor_met = false;
    PushRange range;
    dBgPi& attr = scratch_info();
    const s32 shift = edgeShift;

    walk_cells(f, box, [&](u32 n) {
        const KclPrism* pr = kcl::prism(f, n);
        const KclPosition* V = kcl::position(f, pr->position);
        const KclNormal* N = kcl::normal(f, pr->faceNormal);
        const KclNormal* Ed[3] = {kcl::normal(f, pr->edgeNormal1), kcl::normal(f, pr->edgeNormal2),
                                  kcl::normal(f, pr->edgeNormal3)};
        const s32 p[3] = {sub32(cc[0], V->x), sub32(cc[1], V->y), sub32(cc[2], V->z)};
        // Distances beyond each edge, positive on the outside. The third is taken from the stored
        // vertex, which lies length away from edge 3, so length comes off.
        s32 d[3] = {dot32(Ed[0], p[0], p[1], p[2]), dot32(Ed[1], p[0], p[1], p[2]),
                    sub32(dot32(Ed[2], p[0], p[1], p[2]), pr->length)};
        const s32 u = dot32(N, p[0], p[1], p[2]);
        if (d[0] >= R || d[1] >= R || d[2] >= R || u > R) return;
        // How far the centre may be behind the face and still be pushed out: 0x50000 is 5 units
        // and 0xA0000 is 10.
        s32 floor_limit;
        if (flatThickness) {
            floor_limit = -0x50000;
        } else if (directionalThickness) {
            const Vec3 n4{N->x << 2, N->y << 2, N->z << 2};
            floor_limit = Vec3_Dot(&n4, &moveDirection) > directionalThreshold ? neg32(f->thickness) : -0xA0000;
        } else {
            floor_limit = neg32(f->thickness);
        }
        if (u < floor_limit) return;
        s32 depth = sub32(R, u);
        slot_call<bgw_slot::GetTriangleClsn>(static_cast<dBgW*>(this), s32(n), &attr);
        const Vec3 nv = attr.normal;
        const int cls = ClassifySlope(nv.y);
        if (dBgCh::ShouldPassThroughImpl(this, attr.clps, *c, cls == 1)) return;

        // Region: the edge the centre lies furthest beyond.
        int a = (d[0] > d[1] && d[0] > d[2]) ? 0 : (d[1] > d[2] ? 1 : 2);
        // 0 is a face contact, 2 an edge and 3 a vertex; walls later read it to decide on a
        // vertical push.
        int kind = 0;
        if (d[a] > 0) {
            if (!edgeContacts) return;
            int b;
            if (a == 0) b = d[1] > d[2] ? 1 : 2;
            else if (a == 1) b = d[2] > d[0] ? 2 : 0;
            else b = d[0] > d[1] ? 0 : 1;
            const KclNormal* Ea = Ed[a];
            const KclNormal* Eb = Ed[b];
            const s64 cos = ((s64(Ea->x) * Eb->x) >> 10) + ((s64(Ea->y) * Eb->y) >> 10) + ((s64(Ea->z) * Eb->z) >> 10);
            // Past the end of the edge the nearest point is a vertex. For edges at a right angle
            // cos is 0, so d[b] = 1 means the vertex and d[b] = -1 the edge.
            if (s64(d[b]) >= ((cos * d[a]) >> 10)) {
                // Vertex contact: edges (i, j) = (1, 2), (3, 1) or (2, 3).
                const int lo = a < b ? a : b, hi = a < b ? b : a;
                int i, j;
                if (lo == 0 && hi == 1) i = 0, j = 1;
                else if (lo == 0 && hi == 2) i = 2, j = 0;
                else i = 1, j = 2;
                const s64 k = ((cos * cos) >> 10) - 1024;
                if ((k < 0 ? -k : k) <= 8) return;
                // Finds alpha and beta so that alpha * Ei + beta * Ej lies d[i] and d[j] beyond
                // the two edges; that sum, q, is the centre's offset from the vertex along the
                // face. At a right angle alpha is d[i] and beta is d[j].
                const s32 alpha = FxDiv(s32(((cos * d[j]) >> 10) - d[i]), s32(k)) >> 2;
                const s32 beta = s32(d[j] - ((s64(alpha) * cos) >> 10));
                const KclNormal* Ei = Ed[i];
                const KclNormal* Ej = Ed[j];
                const s64 q[3] = {((s64(alpha) * Ei->x) >> 10) + ((s64(beta) * Ej->x) >> 10),
                                  ((s64(alpha) * Ei->y) >> 10) + ((s64(beta) * Ej->y) >> 10),
                                  ((s64(alpha) * Ei->z) >> 10) + ((s64(beta) * Ej->z) >> 10)};
                // The squares are summed in 64 bits, wrapping as the console's do.
                const s64 q2 = s64(u64(q[0]) * u64(q[0]) + u64(q[1]) * u64(q[1]) + u64(q[2]) * u64(q[2]));
                const s64 rest = s64(u64(R2) - u64(q2));
                // The centre must be in front, at least as far above the face as it is aside from
                // the vertex, and the vertex must lie inside the radius.
                if ((c->query & kSphNoVertices) || u < 0 || s64(u) * u < q2 || rest <= 0) return;
                // The lift along the normal until the sphere just touches the vertex: R = 5, an
                // offset of 3 and u = 3 give 4 - 3 = 1.
                depth = sub32(s32(sqrt_unit(u64(rest))), u);
                if (depth < 0) return;
                kind = 3;
            } else {
                const s32 dd = d[a];
                bool accept = false;
                // Comparing u with dd asks for a centre at least 45 degrees above the face. A
                // shift above 0 asks for more: with shift 2, dd = 9 needs u of 36 or above.
                if (c->query & kSphStrictEdges) {
                    accept = cls == 1 ? u >= dd : (u >> shift) >= dd;
                } else if (cls == 1) {
                    accept = (attr.clps.GetField12() == 1 || lenientWallEdges) ? (u >> shift) >= dd : u >= dd;
                } else if ((u >> shift) >= dd) {
                    accept = true;
                } else if (cls == 0 && !(c->query & kSphNoSteepFloors)) {
                    // Second chance for a floor edge: the cosine of the angle between the normal
                    // and the line from edge to centre must reach the normal's dot with up. For u
                    // = 3 and dd = 4 that cosine is 0.6.
                    const s64 a4 = dd >> 4, b4 = u >> 4;
                    const s32 g = s32(sqrt_unit(u64(a4 * a4 + b4 * b4)));
                    if (abs32(g) <= 8) return;
                    accept = FxDiv(u >> 4, g) >= Vec3_Dot(&nv, &up);
                }
                if (!accept) return;
                depth = sub32(s32(sqrt_unit(u64(R2 - s64(dd) * dd))), u);
                if (depth < 0) return;
                kind = 2;
            }
        }
        if (nv.y > c->maxFloorNy) return;
        // A wall low enough to step over is ignored. The file stores one vertex, so the other two
        // corners are found by following edges 2 and 1 from it until edge 3. The unsigned compare
        // also keeps a negative length out of this test.
        if (cls == 1 && c->stepHeight > 0 && u32(pr->length) < 0x10000000u) {
            const s32 t = c->stepHeight;
            Vec3 corner[3];
            corner[0] = {s32(u32(V->x) << 6), s32(u32(V->y) << 6), s32(u32(V->z) << 6)};
            const KclNormal* E3 = Ed[2];
            const KclNormal* dirs_from[2] = {Ed[1], Ed[0]};
            for (int m = 0; m < 2; ++m) {
                const KclNormal* Eo = dirs_from[m];
                const s16 dir[3] = {s16(((s64(N->y) * Eo->z) >> 10) - ((s64(N->z) * Eo->y) >> 10)),
                                    s16(((s64(N->z) * Eo->x) >> 10) - ((s64(N->x) * Eo->z) >> 10)),
                                    s16(((s64(N->x) * Eo->y) >> 10) - ((s64(N->y) * Eo->x) >> 10))};
                const s32 sdot = s32((s64(E3->x) * dir[0] + s64(E3->y) * dir[1] + s64(E3->z) * dir[2]) >> 10);
                if (abs32(sdot) <= 8) return;
                const s32 lambda = FxDiv(pr->length, sdot) >> 2;
                for (int k = 0; k < 3; ++k) {
                    (&corner[m + 1].x)[k] = add32((&corner[0].x)[k], s32((s64(lambda) * dir[k]) >> 14));
                }
            }
            bool all_within = true;
            for (const Vec3& k : corner) {
                Vec3 rel;
                Vec3::Sub(&rel, &k, &c->sphere.centre);
                const s32 h = Vec3_Dot(&rel, &up);
                // Heights are taken from the centre and -r is the sphere's bottom: with r = 50 and
                // t = 10 a corner must lie between -60 and -40.
                if (s64(h) < -s64(t) - r || s64(h) > s64(t) - r) all_within = false;
            }
            if (all_within) return;
        }
        // Record.
        record(&c->info, n, attr);
        c->query |= kSphContact;
        if (cls == 0) {
            floor_met = true;
            // The first floor is kept and reported in result; later ones still push and set
            // floor_met. Walls and ceilings instead keep the last triangle.
            if (!(c->query & kSphFloor)) {
                record(&c->floor, n, attr);
                result |= 1;
            }
            c->query |= kSphFloor;
            // A floor pushes only along y, so a slope does not move the sphere sideways. push_of
            // takes off the 16 fraction bits of depth: a normal.y of 4096 and a depth of 0x20000
            // give 8192.
            range.add(1, push_of(nv.y, depth));
            if (nv.y > c->floorNormal.y) c->floorNormal = nv;
        } else if (cls == 1) {
            c->query |= kSphWall;
            record(&c->wall, n, attr);
            result |= 2;
            range.add(0, push_of(nv.x, depth));
            range.add(2, push_of(nv.z, depth));
            // A flat wall contact leaves y alone; an edge or vertex contact may also push up or
            // down.
            if (kind != 0) range.add(1, push_of(nv.y, depth));
        } else {
            c->query |= kSphCeiling;
            record(&c->ceiling, n, attr);
            result |= 4;
            range.add(0, push_of(nv.x, depth));
            range.add(1, push_of(nv.y, depth));
            range.add(2, push_of(nv.z, depth));
        }
    });
    // A sphere that already had a floor can have result 0 here and still get its push written.
    if (!result && !floor_met) return 0;
    fx32* cmin = &c->pushMin.x;
    fx32* cmax = &c->pushMax.x;
    for (int k = 0; k < 3; ++k) {
        widen(cmin + k, cmax + k, range.max[k]);
        widen(cmin + k, cmax + k, range.min[k]);
    }
    return result;
}

// ---- Moving meshes ----

u32 dBgW_KcMbg::DetectSphere(dBgCh_SphCrr* c) {
    dBgCh_SphCrr local;
    Vec3 centre;
    ToLocal(&c->sphere.centre, &centre);
    BgCheck_InitForActor(&local, &centre, round_mul(c->sphere.radius, inverseScale), nullptr);
    local.stepHeight = round_mul(c->stepHeight, inverseScale);
    // The three contact bits are cleared so that a floor hit yields a nonzero result even if the
    // caller already has a floor; left set, the early return below would drop the hit.
    local.query = c->query & ~(kSphFloor | kSphWall | kSphCeiling);
    local.flags = c->flags;
    local.ownerId = c->ownerId;
    local.owner = c->owner;
    local.maxFloorNy = c->maxFloorNy;
    u32 result = dBgW_Kc::DetectSphere(&local);
    if (!result) return 0;
    fx32* cmin = &c->pushMin.x;
    fx32* cmax = &c->pushMax.x;
    for (int k = 0; k < 3; ++k) {
        widen(cmin + k, cmax + k, round_mul((&local.pushMax.x)[k], scale));
        widen(cmin + k, cmax + k, round_mul((&local.pushMin.x)[k], scale));
    }
    dBgPi::Copy(&c->info, &local.info);
    c->query |= kSphContact;
    if (local.query & kSphFloor) {
        if (!(c->query & kSphFloor)) {
            dBgPi::Copy(&c->floor, &local.floor);
        } else {
            // The caller keeps its first floor, so the floor bit is not reported again.
            result &= ~1u;
        }
        c->query |= kSphFloor;
        if (local.floorNormal.y > c->floorNormal.y) c->floorNormal = local.floorNormal;
    }
    if (local.query & kSphWall) {
        dBgPi::Copy(&c->wall, &local.wall);
        c->query |= kSphWall;
    }
    if (local.query & kSphCeiling) {
        dBgPi::Copy(&c->ceiling, &local.ceiling);
        c->query |= kSphCeiling;
    }
    return result;
}

u32 dBgW_KcMbg::DetectLine(dBgCh_Lin* c) {
    Vec3 from, to;
    ToLocal(&c->start, &from);
    ToLocal(&c->hitPoint, &to);
    // One line checker serves both the line and the ground query, so its results are copied out
    // before returning.
    dBgCh_Lin& s = shared_line_checker();
    dBgCh_Lin::SetLine(&s, &from, &to, nullptr);
    if (c->hit) s.hit = 1;
    s.flags = c->flags;
    s.ownerId = c->ownerId;
    s.owner = c->owner;
    if (!dBgW_Kc::DetectLine(&s)) return 0;
    ToWorld(&s.hitPoint, &c->hitPoint);
    c->distance = s.distance;
    dBgPi::Copy(&c->info, &s.info);
    c->hit = 1;
    return 1;
}

u32 dBgW_KcMbg::DetectGround(dBgCh_Gnd* c) {
    fx32 bottom = sub32(c->point.y, c->searchRange);
    // A ground query becomes a line straight down, ending at the floor already found if that is
    // higher: point 100, range 50 and height 70 stop it at 70 instead of 50, so a lower floor is
    // not searched for.
    if (c->hit && c->height > bottom) bottom = c->height;
    const Vec3 low{c->point.x, bottom, c->point.z};
    Vec3 from, to;
    ToLocal(&c->point, &from);
    ToLocal(&low, &to);
    dBgCh_Lin& s = shared_line_checker();
    dBgCh_Lin::SetLine(&s, &from, &to, nullptr);
    s.flags = c->flags;
    s.ownerId = c->ownerId;
    s.owner = c->owner;
    if (!dBgW_Kc::DetectLine(&s)) return 0;
    Vec3 world;
    ToWorld(&s.hitPoint, &world);
    c->height = world.y;
    dBgPi::Copy(&c->info, &s.info);
    c->hit = 1;
    return 1;
}
