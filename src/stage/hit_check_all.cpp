// dCc_c::CheckAll, the frame's hit-cylinder pass: each cylinder at the head of
// the list meets every cylinder after it; interacting pairs that overlap
// record each other's flags and owner and are pushed apart; then the head
// leaves the list. Pushes are 20.12 products rounded by adding 0x800 before
// the shift.
#include <cstring>

#include "src/collision/hit_cylinder.h"
#include "src/stage/stage_services.h"

namespace {

// The flag bits the pass reads: a cylinder that is not pushed, one pushed only
// vertically, one that keeps more of its radius, and a pair never pushed.
constexpr u32 kNoPush = 1u << 1, kVerticalOnly = 1u << 2, kKeepRadius = 1u << 3, kNoPairPush = 1u << 28;
constexpr u32 kHardHit = 0x4000000, kHardHitMark = 0x8000000;
constexpr fx32 kHardHitOverlap = 0x50000;  // 80.0

fx32 mul(fx32 s, fx32 v) { return static_cast<fx32>((static_cast<s64>(s) * v + 0x800) >> 12); }

// The horizontal share of the push: h / d, or for a cylinder that keeps its
// radius (bit 3) only what passes three eighths of A's radius.
fx32 push_share(fx32 h, fx32 d, bool keeps_radius, fx32 radius_a) {
    if (!keeps_radius) return FxDiv(h, d);
    const fx32 c = h + ((3 * radius_a) >> 3) - radius_a;
    return c < 0 ? 0 : FxDiv(c, d);
}

// Whether the pair's horizontal distance, the rounded root HorzLen gives,
// is at least the summed radii r, decided without the root: that root,
// (floor(sqrt(4s)) + 1) / 2 of the squared distance s, is at least r exactly
// when 4s >= (2r - 1)^2. Only sums of 1..2^31-1 and squares whose fourfold
// fits 64 bits are decided here; the rest take the root.
bool apart(fx32 dx, fx32 dz, s64 r) {
    if (r < 1 || r > 0x7FFFFFFF) return false;
    const u64 s = u64(s64{dx} * dx) + u64(s64{dz} * dz);
    if (s >= (u64{1} << 62)) return false;
    const u64 edge = u64(2 * r - 1);
    return 4 * s >= edge * edge;
}

void meet(dCc_c* a, const Vec3& pa, u32 owner_a, dCc_c* b) {
    const u32 m = (a->kind & b->mask) | (a->mask & b->kind);
    if (m == 0) return;
    const u32 owner_b = b->GetOwnerID();
    if (owner_a != 0 && owner_a == owner_b) return;
    const Vec3 pb = *b->GetPos();
    const fx32 dy = pb.y - pa.y;
    const fx32 v = dy < 0 ? b->height + dy : a->height - dy;
    if (v <= 0) return;
    fx32 dx = pb.x - pa.x;
    const fx32 dz = pb.z - pa.z;
    if (apart(dx, dz, s64{a->radius} + b->radius)) return;
    const Vec3 horizontal{dx, 0, dz};
    fx32 d = Vec3::HorzLen(&horizontal);
    if (d == 0) {
        // Coincident cylinders push along +x.
        d = 4096;
        dx = 4096;
    }
    fx32 h = a->radius + b->radius - d;
    if (h <= 0) return;
    a->hitFlags = b->kind;
    b->hitFlags = a->kind;
    a->hitOwnerId = owner_b;
    b->hitOwnerId = owner_a;
    if (m & kHardHit) {
        a->hitFlags |= kHardHitMark;
        b->hitFlags |= kHardHitMark;
        h -= kHardHitOverlap;
        if (h < 0) return;
    }
    if ((a->kind | b->kind) & kNoPush) return;
    const bool va = a->kind & kVerticalOnly, vb = b->kind & kVerticalOnly;
    if (va && vb) {
        const fx32 half = v >> 1;
        a->push.y = dy >= 0 ? -half : half;
        b->push.y = dy >= 0 ? half : -half;
        a->push.x = a->push.z = b->push.x = b->push.z = 0;
    } else if (va) {
        b->push.y = dy >= 0 ? v : -v;
        const bool keeps = a->kind & kKeepRadius;
        const fx32 s = push_share(h, d, keeps, a->radius);
        if (keeps) Player_SeparateOnNodeById(a->hitOwnerId, a);
        b->push.x = mul(s, dx);
        b->push.z = mul(s, dz);
        a->push.x = a->push.z = 0;
    } else if (vb) {
        a->push.y = dy >= 0 ? -v : v;
        const bool keeps = b->kind & kKeepRadius;
        const fx32 s = push_share(h, d, keeps, a->radius);
        if (keeps) Player_SeparateOnNodeById(b->hitOwnerId, b);
        a->push.x = -mul(s, dx);
        a->push.z = -mul(s, dz);
        b->push.x = b->push.z = 0;
    } else {
        if ((a->kind | b->kind) & kNoPairPush) return;
        const fx32 half = v >> 1;
        a->push.y = dy >= 0 ? -half : half;
        b->push.y = dy >= 0 ? half : -half;
        const fx32 s = FxDiv(h, d) >> 1;
        a->push.x = -mul(s, dx);
        a->push.z = -mul(s, dz);
        b->push.x = mul(s, dx);
        b->push.z = mul(s, dz);
    }
}

}  // namespace

namespace {

// The list's cylinders with their kind bits and masks, taken once per pass:
// the pass writes neither the links of the cylinders after the head nor any
// cylinder's kind or mask, so the pairs are tried in the list's order from a
// compact copy. Each block of 32 cylinders keeps the union of its kinds and
// of its masks, so a head that meets none of a block skips it whole; inside a
// block the pairs are tested eight at a time (the copy is padded with empty
// words). A list longer than the copy holds is walked link by link.
constexpr int kCopied = 1024, kLanes = 8, kBlock = 32, kBlocks = kCopied / kBlock;
typedef u32 Lanes __attribute__((vector_size(kLanes * sizeof(u32))));
alignas(32) u32 g_kind[kCopied + kBlock], g_mask[kCopied + kBlock];
u32 g_block_kind[kBlocks], g_block_mask[kBlocks];
dCc_c* g_cylinders[kCopied];

void consume_head(P32<dCc_c>& head, dCc_c* a) {
    head = a->next;
    if (dCc_c* next = a->next) next->prev = nullptr;
    a->prev = nullptr;
    a->next = nullptr;
}

// Every listed cylinder from `from` to `to` (less than the count) that the
// head's kind bits and mask meet, in the list's order.
void meet_range(dCc_c* a, const Vec3& pa, u32 owner_a, int from, int to) {
    const Lanes kinds = Lanes{} + a->kind, masks = Lanes{} + a->mask;
    for (int j = from; j < to; j += kLanes) {
        Lanes bk, bm;
        std::memcpy(&bk, &g_kind[j], sizeof bk);
        std::memcpy(&bm, &g_mask[j], sizeof bm);
        const Lanes m = (kinds & bm) | (masks & bk);
        u64 words[kLanes / 2];
        std::memcpy(words, &m, sizeof words);
        if (!(words[0] | words[1] | words[2] | words[3])) continue;
        for (int k = 0; k < kLanes && j + k < to; ++k)
            if (m[k]) meet(a, pa, owner_a, g_cylinders[j + k]);
    }
}

// The pass over a list copied whole (n cylinders).
void check_copied(P32<dCc_c>& head, int n) {
    for (int k = n; k < n + kBlock; ++k) g_kind[k] = g_mask[k] = 0;
    const int blocks = (n + kBlock - 1) / kBlock;
    for (int b = 0; b < blocks; ++b) {
        u32 kinds = 0, masks = 0;
        for (int k = b * kBlock; k < (b + 1) * kBlock; ++k) {
            kinds |= g_kind[k];
            masks |= g_mask[k];
        }
        g_block_kind[b] = kinds;
        g_block_mask[b] = masks;
    }
    for (int i = 0; i < n; ++i) {
        dCc_c* a = g_cylinders[i];
        const Vec3 pa = *a->GetPos();
        const u32 owner_a = a->GetOwnerID();
        for (int b = (i + 1) / kBlock; b < blocks; ++b) {
            if (!((a->kind & g_block_mask[b]) | (a->mask & g_block_kind[b]))) continue;
            const int from = b * kBlock > i + 1 ? b * kBlock : i + 1;
            const int to = (b + 1) * kBlock < n ? (b + 1) * kBlock : n;
            meet_range(a, pa, owner_a, from, to);
        }
        consume_head(head, a);
    }
}

}  // namespace

void dCc_c::CheckAll() {
    P32<dCc_c>& head = collider_list_head();
    int n = 0;
    for (dCc_c* c = head; c && n <= kCopied; c = c->next) {
        if (n < kCopied) {
            g_kind[n] = c->kind;
            g_mask[n] = c->mask;
            g_cylinders[n] = c;
        }
        ++n;
    }
    if (n <= kCopied) {
        check_copied(head, n);
        return;
    }
    while (dCc_c* a = head) {
        const Vec3 pa = *a->GetPos();
        const u32 owner_a = a->GetOwnerID();
        for (dCc_c* b = a->next; b; b = b->next) meet(a, pa, owner_a, b);
        consume_head(head, a);
    }
}
