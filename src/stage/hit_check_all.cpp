// dCc_c::CheckAll, the frame's hit-cylinder pass: each cylinder at the head of
// the list meets every cylinder after it; interacting pairs that overlap
// record each other's flags and owner and are pushed apart; then the head
// leaves the list. Pushes are 20.12 products rounded by adding 0x800 before
// the shift.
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

void dCc_c::CheckAll() {
    P32<dCc_c>& head = collider_list_head();
    while (dCc_c* a = head) {
        const Vec3 pa = *a->GetPos();
        const u32 owner_a = a->GetOwnerID();
        for (dCc_c* b = a->next; b; b = b->next) meet(a, pa, owner_a, b);
        head = a->next;
        if (dCc_c* next = a->next) next->prev = nullptr;
        a->prev = nullptr;
        a->next = nullptr;
    }
}
