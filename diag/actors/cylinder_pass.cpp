#include "diag/actors/cylinder_pass.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "diag/actors/actor_diag_services.h"
#include "host/settings/env_switch.h"
#include "hosting/framework/framework_services.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/fx_math.h"
#include "src/stage/stage_services.h"

namespace {

// The bits of the kind word the pass reads: never pushed and never pushes;
// solid (the other is pushed out of it); notify (with solid: a smaller push,
// and the pushed owner is told); no push between two cylinders neither of
// which is solid. In the met bits of a pair: the hard contact, which marks
// both touch records and pushes only past 80.0 of overlap.
constexpr u32 kNoPush = 0x2, kSolid = 0x4, kNotify = 0x8, kNoSoftPush = 0x10000000;
constexpr u32 kHardContact = 0x4000000, kHardContactMark = 0x8000000;
constexpr fx32 kHardContactOverlap = 0x50000;

// A list longer than this is a cycle: the game never registers so many.
constexpr std::size_t kListBound = 1u << 16;
// The trace lists at most this many nodes.
constexpr int kTraceNodes = 200;

struct Listed {
    dCc_c* cylinder;
    Vec3 pos;
    u32 owner;
    u32 kind;
    u32 mask;
    fx32 radius;
    fx32 height;
};

// The king mode's record of one cylinder: the toucher with the smallest owner
// id this frame and that toucher's kind (with the hard-contact mark).
struct KingRecord {
    dCc_c* cylinder;
    u32 owner;
    u32 flags;
};

std::vector<Listed> g_rest;
std::vector<KingRecord> g_king;

// The copy's cylinders by x (indices into g_rest), for the heads to find the
// few they can reach; usable while every position of the copy lies within
// 2^29 of the origin on x and z (then no difference wraps, and a pair apart
// by its summed radii on one axis is apart), with the largest radius.
std::vector<u32> g_by_x;
std::vector<u32> g_reached;
bool g_sweep = false;
s64 g_widest = 0;
constexpr s64 kSweepBound = s64{1} << 29;

bool within_sweep(const Vec3& v) { return std::llabs(s64{v.x}) < kSweepBound && std::llabs(s64{v.z}) < kSweepBound; }

bool trace_on() {
    static const bool on = switch_present("PORT_TRACE_CYL");
    return on;
}

fx32 mul(fx32 s, fx32 v) { return static_cast<fx32>((static_cast<s64>(s) * v + 0x800) >> 12); }
// Differences of positions wrap as the console's do.
fx32 sub(fx32 a, fx32 b) { return static_cast<fx32>(static_cast<u32>(a) - static_cast<u32>(b)); }

// The rest of the list from `from`, in its order, with what the pass reads of
// each: positions and owners are read once per copy, as no step of the pass
// but the notification can move them.
void copy_from(dCc_c* from) {
    g_rest.clear();
    for (dCc_c* c = from; c; c = c->next) {
        if (g_rest.size() == kListBound) {
            std::fprintf(stderr, "FATAL: [cyl] the collider list runs past %zu cylinders: it is a cycle\n", kListBound);
            std::fflush(stderr);
            std::abort();
        }
        g_rest.push_back({c, *c->GetPos(), c->GetOwnerID(), c->kind, c->mask, c->radius, c->height});
    }
    g_sweep = true;
    g_widest = 0;
    g_by_x.resize(g_rest.size());
    for (u32 i = 0; i < g_rest.size(); ++i) {
        g_by_x[i] = i;
        g_sweep = g_sweep && within_sweep(g_rest[i].pos);
        g_widest = std::max<s64>(g_widest, g_rest[i].radius);
    }
    if (g_sweep)
        std::sort(g_by_x.begin(), g_by_x.end(), [](u32 a, u32 b) { return g_rest[a].pos.x < g_rest[b].pos.x; });
}

void king_note(dCc_c* c, u32 owner, u32 flags) {
    for (KingRecord& r : g_king) {
        if (r.cylinder != c) continue;
        if (owner < r.owner || (owner == r.owner && flags < r.flags)) {
            r.owner = owner;
            r.flags = flags;
        }
        c->hitOwnerId = r.owner;
        c->hitFlags = r.flags;
        return;
    }
    g_king.push_back({c, owner, flags});
    c->hitOwnerId = owner;
    c->hitFlags = flags;
}

void notify(const char* which, dCc_c* c) {
    if (trace_on()) {
        if (*which == 'h')
            std::fprintf(stderr, "[cylnotify] head=%p id=%08x\n", static_cast<void*>(c), c->hitOwnerId);
        else
            std::fprintf(stderr, "[cylnotify] other=%p id=%08x\n", static_cast<void*>(c), c->hitOwnerId);
    }
    Player_SeparateOnNodeById(c->hitOwnerId, c);
    if (trace_on()) cylinder_bad_tables(*which == 'h' ? "after-notify-head" : "after-notify-other");
}

// One pair, H the head at P with owner idH, O the other. Returns whether a
// notification ran.
bool meet(dCc_c* h, const Vec3& p, u32 id_h, const Listed& o, bool king) {
    const u32 m = (h->kind & o.mask) | (h->mask & o.kind);
    if (m == 0) return false;
    if (id_h != 0 && o.owner == id_h) return false;
    const fx32 dy = sub(o.pos.y, p.y);
    const fx32 v = dy < 0 ? o.height + dy : h->height - dy;
    if (v <= 0) return false;
    fx32 dx = sub(o.pos.x, p.x);
    const fx32 dz = sub(o.pos.z, p.z);
    // A distance of at least the summed radii leaves no overlap; either axis
    // alone shows it without the root (while the root's rounded value fits
    // its word, as it does for axes below 2^30).
    const s64 reach = s64{h->radius} + o.radius, ax = std::llabs(s64{dx}), az = std::llabs(s64{dz});
    if (ax < (s64{1} << 30) && az < (s64{1} << 30) && (ax >= reach || az >= reach)) return false;
    const Vec3 horizontal{dx, 0, dz};
    fx32 d = Vec3::HorzLen(&horizontal);
    if (d == 0) {
        d = 4096;
        dx = 4096;
    }
    fx32 pen = h->radius + o.radius - d;
    if (pen <= 0) return false;
    dCc_c* oc = o.cylinder;
    const u32 mark = (m & kHardContact) ? kHardContactMark : 0;
    if (king) {
        king_note(h, o.owner, o.kind | mark);
        king_note(oc, id_h, h->kind | mark);
    } else {
        h->hitFlags = o.kind | mark;
        oc->hitFlags = h->kind | mark;
        h->hitOwnerId = o.owner;
        oc->hitOwnerId = id_h;
    }
    if (mark) {
        pen -= kHardContactOverlap;
        if (pen < 0) return false;
    }
    if ((h->kind | o.kind) & kNoPush) return false;
    const bool solid_h = h->kind & kSolid, solid_o = o.kind & kSolid;
    bool notified = false;
    auto share = [&](bool notifies) {
        if (!notifies) return FxDiv(pen, d);
        const fx32 c = pen + ((3 * h->radius) >> 3) - h->radius;
        return c < 0 ? 0 : FxDiv(c, d);
    };
    if (solid_h && solid_o) {
        const fx32 half = v >> 1;
        h->push.y = dy < 0 ? half : -half;
        oc->push.y = dy < 0 ? -half : half;
        oc->push.x = oc->push.z = 0;
        h->push.x = h->push.z = 0;
    } else if (solid_h) {
        oc->push.y = dy < 0 ? -v : v;
        const bool notifies = h->kind & kNotify;
        const fx32 t = share(notifies);
        if (notifies) {
            notify("head", h);
            notified = true;
        }
        oc->push.x = mul(t, dx);
        oc->push.z = mul(t, dz);
        h->push.x = h->push.z = 0;
    } else if (solid_o) {
        h->push.y = dy < 0 ? v : -v;
        const bool notifies = o.kind & kNotify;
        const fx32 t = share(notifies);
        if (notifies) {
            notify("other", oc);
            notified = true;
        }
        h->push.x = -mul(t, dx);
        h->push.z = -mul(t, dz);
        oc->push.x = oc->push.z = 0;
    } else {
        if ((h->kind | o.kind) & kNoSoftPush) return false;
        const fx32 half = v >> 1;
        h->push.y = dy < 0 ? half : -half;
        oc->push.y = dy < 0 ? -half : half;
        const fx32 t = FxDiv(pen, d) >> 1;
        h->push.x = -mul(t, dx);
        h->push.z = -mul(t, dz);
        oc->push.x = mul(t, dx);
        oc->push.z = mul(t, dz);
    }
    return notified;
}

void trace_list(dCc_c* head) {
    int i = 0;
    for (dCc_c* c = head; c; c = c->next, ++i) {
        if (i > kTraceNodes) {
            std::fputs("[cyl] list runs away\n", stderr);
            break;
        }
        const u32* table = reinterpret_cast<const u32*>(static_cast<std::uintptr_t>(c->seat));
        const u32 get_pos = table ? table[2] : 0, get_owner = table ? table[3] : 0;
        const char* name = cylinder_table_name(c->seat);
        std::fprintf(stderr, "[cyl] %2d %p vt=%p %-26s GetPos=%p GetOwnerID=%p%s\n", i, static_cast<void*>(c),
                     static_cast<const void*>(table), name ? name : "?",
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(get_pos)),
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(get_owner)),
                     get_pos == 0 || get_owner == 0 ? "   <-- NULL SLOT" : "");
    }
    std::fprintf(stderr, "[cyl] %d nodes\n", i);
}

void leave_list(P32<dCc_c>& head, dCc_c* c) {
    head = c->next;
    // The new head's link back to the cylinder that left goes too, so that
    // its own later unlink does not write into a cylinder out of the list.
    if (dCc_c* next = c->next) next->prev = nullptr;
    c->prev = nullptr;
    c->next = nullptr;
}

}  // namespace

const char* cylinder_table_name(u32 table) {
    if (table == 0) return nullptr;
    if (table == dccpos_seat().address()) return "CylinderClsnWithPos";
    if (table == dccac_seat().address() || table == image_hit_cylinder_table(false).address())
        return "MovingCylinderClsn";
    if (table == dccacpos_seat().address() || table == image_hit_cylinder_table(true).address())
        return "MovingCylinderClsnWithPos";
    return nullptr;
}

bool cylinder_bad_tables(const char* label) {
    bool found = false;
    int i = 0;
    const u32 cirrop = HostingUnit<CirropBro_row>::hosted_table().address();
    for (dCc_c* c = collider_list_head(); c && i <= kTraceNodes; c = c->next, ++i) {
        if (cylinder_table_name(c->seat)) continue;
        found = true;
        const u32* table = reinterpret_cast<const u32*>(static_cast<std::uintptr_t>(c->seat));
        std::fprintf(stderr, "[cylbad] %s: node %d %p vt=%p (cirrop vt=%p delta=%ld) vt[2]=%p vt[3]=%p\n", label, i,
                     static_cast<void*>(c), static_cast<const void*>(table),
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(cirrop)),
                     static_cast<long>(s64{c->seat} - s64{cirrop}),
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(table ? table[2] : 0)),
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(table ? table[3] : 0)));
    }
    return found;
}

void cylinder_pass() {
    P32<dCc_c>& head = collider_list_head();
    if (!head) return;
    const bool trace = trace_on();
    if (trace) trace_list(head);
    const bool king = vs_king_target() > 0;
    g_king.clear();
    copy_from(head->next);
    std::size_t first = 0;  // the first of g_rest after the current head
    for (int index = 0; dCc_c* h = head; ++index) {
        if (trace) {
            const char* name = cylinder_table_name(h->seat);
            std::fprintf(stderr, "[cylhead] %2d %p %s\n", index, static_cast<void*>(h), name ? name : "FOREIGN");
            cylinder_bad_tables("head-top");
        }
        const Vec3 p = *h->GetPos();
        const u32 id_h = h->GetOwnerID();
        bool reread = false;
        std::size_t from = first;
        if (g_sweep && within_sweep(p)) {
            // Only the cylinders closer on x than the head's radius and the
            // widest one can overlap it; they meet it in the list's order.
            const s64 reach = s64{h->radius} + g_widest;
            g_reached.clear();
            auto at = std::lower_bound(g_by_x.begin(), g_by_x.end(), s64{p.x} - reach,
                                       [](u32 i, s64 x) { return s64{g_rest[i].pos.x} <= x; });
            for (; at != g_by_x.end() && s64{g_rest[*at].pos.x} < s64{p.x} + reach; ++at)
                if (*at >= first) g_reached.push_back(*at);
            std::sort(g_reached.begin(), g_reached.end());
            from = g_rest.size();
            for (const u32 j : g_reached) {
                if (!meet(h, p, id_h, g_rest[j], king)) continue;
                // Player code ran: the rest is read again, and met in full.
                copy_from(g_rest[j].cylinder->next);
                first = 0;
                from = 0;
                reread = true;
                break;
            }
        }
        for (std::size_t j = from; j < g_rest.size(); ++j) {
            if (!meet(h, p, id_h, g_rest[j], king)) continue;
            // Player code ran: the cylinders after this one are read again
            // from the list as it now stands.
            dCc_c* o = g_rest[j].cylinder;
            copy_from(o->next);
            first = 0;
            j = static_cast<std::size_t>(-1);
            reread = true;
        }
        dCc_c* next = h->next;
        leave_list(head, h);
        if (reread || (next && (first >= g_rest.size() || g_rest[first].cylinder != next))) {
            copy_from(next ? next->next : nullptr);
            first = 0;
        } else {
            ++first;
        }
    }
}
