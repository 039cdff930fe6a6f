/*
 * Seats CommonModel's three-word table, wraps several actors' behavior and render entries with
 * switchable text probes, points the item tag's four state cells at host functions, and prints a
 * periodic count of watched actors. The coin, item tag and cap entries end in the class's own body
 * and return its result; the camera tag's just answers 1. Switches read here are kept in statics,
 * so a later change to the environment has no effect. The cap's behavior and render probes share
 * one record table keyed by uid, which lets them print on a change instead of on each call.
 */
#include "hosting/seats/level_common_seats.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/models/model_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/preset_tables.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "platform/env.h"
#include "src/actors/common/climb_and_trigger_tags.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/exclamation_switch.h"
#include "src/actors/common/flame.h"
#include "src/actors/common/healing_heart.h"
#include "src/actors/common/invisible_secret.h"
#include "src/actors/common/iron_ball.h"
#include "src/actors/common/item_tags.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/common/water_bomb.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_parts.h"
#include "src/game_services.h"
#include "src/player/player_services.h"

namespace {

SmallSeat<3> g_CommonModel;

// Drops the 12 fraction bits, rounding toward zero: 6144 gives 1 and -6144 gives -1, where a right
// shift would give -2.
s32 whole(fx32 v) { return v / 4096; }

const dActor_c* as_actor(const void* self) { return static_cast<const dActor_c*>(self); }

// ---- Probes ----

int g_coin_probes;
}  // namespace

s32 coin_probed_render(void* self) {
    Coin* coin = static_cast<Coin*>(self);
    // The count is shared by all coins, so two renders in total are printed, not two per coin.
    if (actor_probe_on() && g_coin_probes < 2) {
        ++g_coin_probes;
        const CoinModelView v = coin_model_view(coin);
        std::fprintf(stdout, "[actor] %-17s model %p file %p pool %p mat.t (%d,%d,%d) scene\n", "COIN", v.model,
                     v.file, v.pool, whole(v.translation[0]), whole(v.translation[1]), whole(v.translation[2]));
    }
    return Coin_Render(coin);
}

namespace {

// Counts calls over all camera tags, not per tag, and moves only while the probe is on.
u32 g_camtag_ticks;
}  // namespace

s32 camera_tag_probed_behavior(void* self) {
    static const bool on = switch_present("VORNAX_CAMTAG_PROBE");
    if (on) {
        const dActor_c* a = as_actor(self);
        ++g_camtag_ticks;
        std::fprintf(stdout, "[camtagprobe] tick %u %p id %u pos (%d,%d,%d) param 0x%x area %d\n", g_camtag_ticks,
                     self, unsigned(a->profileId), whole(a->position.x), whole(a->position.y), whole(a->position.z),
                     a->param, int(a->area));
        std::fflush(stdout);
    }
    return 1;
}

namespace {

bool tag_probe_on() {
    static const bool on = switch_nonzero_on("VORNAX_TAG_PROBE");
    return on;
}

}  // namespace

// With the probe on this changes the game: for an attached tag, the first listed block of id 15,
// 16 or 17 that holds it is killed before the tag's own behavior runs.
s32 item_tag_probed_behavior(void* self) {
    BrickBlock* tag = static_cast<BrickBlock*>(self);
    if (tag_probe_on() && brick_block_tag_attached(tag)) {
        int steps = 0;
        // The 4096-step limit ends the walk even if the links form a loop.
        for (ActorListNode* n = actor_list_head(); n && steps < 4096; n = n->next.get(), ++steps) {
            dActor_c* block = n->owner.get();
            if (!block) continue;
            const u16 id = block->profileId;
            if ((id == 15 || id == 16 || id == 17) && block_attached_tag(block) == self) {
                std::fprintf(stdout, "[tagprobe] tag %p id %u cell %u attached to block %p id %u -- calling daObjBlockL_c::Kill\n",
                             self, unsigned(as_actor(self)->profileId), brick_block_tag_cell(tag),
                             static_cast<void*>(block), unsigned(id));
                daObjBlockL_c_Kill(block);
                // Leaving at once means n is not read again after the kill, and one call kills at
                // most one block.
                break;
            }
        }
    }
    return tag->Behavior();
}

namespace {

// The cap probes' per-cap records.
struct CapSeen {
    u32 uid;
    bool used;
    u8 behavior_flags;
    u32 owner, hit, vuln;
    // Kept apart from used: the behavior probe may have made the record first, and then the first
    // render would not count as fresh.
    bool render_seen;
    u32 render_key;
    bool tris_seen;
    u32 tris;
};
CapSeen g_caps[64];
CapManagerBytes g_capmgr;
bool g_capmgr_seen;
bool g_capmgr_marker;

// Returns the uid's record, or claims the first free one and sets fresh. The whole table is
// searched before anything is claimed, which keeps a uid to one record. Records are not given
// back, so after 64 different uids a new one gets null, with fresh left untouched.
CapSeen* cap_record(u32 uid, bool* fresh) {
    for (CapSeen& c : g_caps)
        if (c.used && c.uid == uid) {
            *fresh = false;
            return &c;
        }
    for (CapSeen& c : g_caps)
        if (!c.used) {
            c = CapSeen{};
            c.used = true;
            c.uid = uid;
            *fresh = true;
            return &c;
        }
    return nullptr;  // the table is full: not reported
}

}  // namespace

s32 cap_probed_behavior(void* self) {
    static const char* probe = env_get("VORNAX_CAP_PROBE");
    daObjPelloCap_c* cap = static_cast<daObjPelloCap_c*>(self);
    if (probe && probe[0] == '2') {
        const CapManagerBytes m = cap_manager_bytes();
        // The seen flag forces the first print: g_capmgr starts as zeros, and a first reading of
        // zeros would compare equal.
        const bool changed = !g_capmgr_seen || std::memcmp(&m, &g_capmgr, sizeof m) != 0;
        if (changed) {
            g_capmgr = m;
            g_capmgr_seen = true;
            g_capmgr_marker = true;
            std::fprintf(stdout, "[capmgr] state628 %02x %02x %02x  busy62c %02x %02x %02x  count630 %u %u %u\n",
                         m.state628[0], m.state628[1], m.state628[2], m.busy62c[0], m.busy62c[1], m.busy62c[2],
                         m.count630[0], m.count630[1], m.count630[2]);
        }
        // Taken before Behavior runs, so the lines show the state the call starts from.
        const CapView v = cap_view(cap);
        bool fresh = false;
        if (CapSeen* r = cap_record(v.uid, &fresh)) {
            if (fresh || r->behavior_flags != v.flags3eb) {
                const bool raised = (v.flags3eb & 2) != 0;
                std::fprintf(stdout,
                             "[capb] uid %u pos(%d,%d,%d) area %d type %d model %d unk_400 %02x unk_3ff %02x f3eb %02x bit1 %d -> %s\n",
                             v.uid, v.pos[0], v.pos[1], v.pos[2], int(v.area), int(v.type), int(v.model), v.unk_400,
                             v.unk_3ff, v.flags3eb, raised ? 1 : 0,
                             raised ? "RAISED, collectable" : "HIDDEN, Behavior returns early");
            }
            if (fresh || r->owner != v.other_owner || r->hit != v.hit_flags || r->vuln != v.vuln_flags)
                std::fprintf(stdout, "[capcc] uid %u otherOwner %08x hitFlags %08x vulnFlags %08x\n", v.uid,
                             v.other_owner, v.hit_flags, v.vuln_flags);
            // Saved last: storing the owner, hit and vuln words any earlier would make the
            // comparison above find no change.
            r->behavior_flags = v.flags3eb;
            r->owner = v.other_owner;
            r->hit = v.hit_flags;
            r->vuln = v.vuln_flags;
        }
    }
    return cap->Behavior();
}

s32 cap_probed_render(void* self) {
    // Asks only that the switch is present, without the leading '2' the behavior probe needs.
    static const bool probe = switch_present("VORNAX_CAP_PROBE");
    daObjPelloCap_c* cap = static_cast<daObjPelloCap_c*>(self);
    if (probe) {
        const CapView v = cap_view(cap);
        // Packs four fields a byte apart: type 1, model 2, unk_400 3 and flags 2 give 0x02030201.
        const u32 key = u32(v.type) | u32(v.model) << 8 | u32(v.unk_400) << 16 | u32(v.flags3eb) << 24;
        // Folds the scale and unk_3ff over the same 32 bits, so the key serves to notice a change
        // and cannot be unpacked again.
        const u32 key2 = key ^ static_cast<u32>(v.scale_x) ^ u32(v.unk_3ff) << 4;
        bool fresh = false;
        if (CapSeen* r = cap_record(v.uid, &fresh)) {
            if (!r->render_seen || r->render_key != key2) {
                // A forecast from the fields, made before Render is called, not its result. A
                // scale_x of 255 counts as early, 256 as drawn unless the type is 1.
                const bool early = v.type == 1 || v.scale_x < 256;
                std::fprintf(stdout,
                             "[cap] uid %u pos(%d,%d,%d) type %d model %d unk_400 %02x unk_3ff %02x flags3eb %02x scaleX %d -> Render %s\n",
                             v.uid, v.pos[0], v.pos[1], v.pos[2], int(v.type), int(v.model), v.unk_400, v.unk_3ff,
                             v.flags3eb, v.scale_x, early ? "RETURNS EARLY, nothing drawn" : "draws");
            }
            r->render_seen = true;
            r->render_key = key2;
        }
    }
    static const bool tris = switch_present("VORNAX_CAP_TRIS");
    if (!tris) return cap->Render();
    // The count before Render marks where this cap's triangles begin; taken afterwards, the
    // summary would miss them.
    const u32 first = frame_triangle_count();
    const s32 r = cap->Render();
    const TriangleSummary t = frame_triangles_since(first);
    const u32 uid = cap_view(cap).uid;
    bool fresh = false;
    if (CapSeen* rec = cap_record(uid, &fresh)) {
        // Prints on the first measured render and then when the count changes; a moved box or new
        // alpha with the same count stays silent.
        if (!rec->tris_seen || rec->tris != t.count) {
            if (t.count == 0)
                std::fprintf(stderr, "[captris] uid %u: 0 triangles submitted\n", uid);
            else
                std::fprintf(stderr,
                             "[captris] uid %u: %u triangles, %d textured, alpha %u..%u, screen box x[%.0f..%.0f] y[%.0f..%.0f]\n",
                             uid, t.count, t.textured, t.alpha_min, t.alpha_max, t.x_min, t.x_max, t.y_min, t.y_max);
        }
        rec->tris_seen = true;
        rec->tris = t.count;
    }
    return r;
}

namespace {

// ---- The item tag's state cells ----

constexpr u32 kItemTagCells[4] = {0x020B429C, 0x020B4250, 0x020B41F8, 0x020B42E4};

// A state entry receives only the object, so the cell number is fixed at compile time, one
// function per cell.
template <int Cell> s32 item_tag_cell(void* self) {
    if (tag_probe_on()) std::fprintf(stdout, "[tagprobe] DISPATCHED cell %d -> host body entered, self=%p\n", Cell, self);
    return static_cast<BrickBlock*>(self)->Release(Cell);
}
// Same order as kItemTagCells: the mount uses one index for both.
constexpr StateEntry* kItemTagBodies[4] = {&item_tag_cell<0>, &item_tag_cell<1>, &item_tag_cell<2>, &item_tag_cell<3>};

bool g_cap_checked, g_item_tag_mounted;

}  // namespace

// The cell must be 0 to 3; neither this nor item_tag_cell_body checks it.
u32 item_tag_cell_address(int cell) { return kItemTagCells[cell]; }
u32 item_tag_cell_body(int cell) { return p32_narrow(reinterpret_cast<const void*>(kItemTagBodies[cell])); }

// Gives the bound cells when there are any, otherwise a host table that already holds the host
// bodies, so mounting it changes nothing.
StateMemberFn* item_tag_state_cells() {
    if (StateMemberFn* cells = data_binding<StateMemberFn>("item_tag.states")) return cells;
    static StateMemberFn host[4] = {{item_tag_cell_body(0), 0}, {item_tag_cell_body(1), 0}, {item_tag_cell_body(2), 0},
                                    {item_tag_cell_body(3), 0}};
    return host;
}

// Checks each cell against its own expected word before replacing it. Cell 0 holding 0x020B429C
// with adjustment 0 gets the host body; holding cell 1's 0x020B4250 it aborts, so swapped cells
// are caught too.
void item_tag_state_mount() {
    if (g_item_tag_mounted) return;
    StateMemberFn* cells = item_tag_state_cells();
    for (int i = 0; i < 4; ++i) {
        StateMemberFn& c = cells[i];
        const u32 body = item_tag_cell_body(i);
        // Already mounted, as in the host table; without this case the host body would count as
        // wrong bytes.
        if (c.function == body && c.adjustment == 0) continue;
        if (c.function == kItemTagCells[i] && c.adjustment == 0) {
            c.function = body;
            continue;
        }
        std::fprintf(stderr,
                     "FATAL: item-tag state cell %d: the sinit left %08x/%u, the ROM's own record says %08x/0 -- WRONG BYTES\n",
                     i, c.function, static_cast<unsigned>(c.adjustment), kItemTagCells[i]);
        std::fflush(stderr);
        std::abort();
    }
    // Set after all four cells have passed, so later calls return at once.
    g_item_tag_mounted = true;
}

// ---- The seats ----

void seat_CommonModel() {
    // The ModelBase part's destruction through the cartridge-layout table, the
    // same with the storage back to the game heap, and the set-file slot.
    g_CommonModel.word[0] = entry_word(destroy_entry<&CommonModel::Destroy>);
    g_CommonModel.word[1] = entry_word(deleting_destructor<&CommonModel::Destroy>);
    g_CommonModel.word[2] = entry_word(entry<model_slot::DoSetFile, &CommonModel::DoSetFile>);
}

// The one-time state checks that run before a seat's first fill.
void cap_state_check_once() {
    if (g_cap_checked) return;
    cap_state_check();
    g_cap_checked = true;
}

SmallSeat<3>& CommonModel_seat() { return g_CommonModel; }

// ---- The spawn watch ----

namespace {

// One number in decimal, octal (leading 0) or hexadecimal (leading 0x).
bool read_number(const char*& p, u32* out) {
    char* end = nullptr;
    // Base 0 lets the prefix choose: "23" gives 23, "017" gives 15 and "0x1F" gives 31.
    const unsigned long v = std::strtoul(p, &end, 0);
    // No digits were read: p and out stay as they were, and the caller decides whether that ends
    // the list.
    if (end == p) return false;
    *out = static_cast<u32>(v);
    p = end;
    return true;
}

}  // namespace

// Reads up to 16 ids parted by commas or spaces, each with an optional :number and then @number
// that are read past and dropped. "28:3@5, 0x10" gives 28 and 16 and returns 2. Null or empty text
// gives 0, and an item that does not start with a number ends the list.
int spawn_watch_parse(const char* value, u32 ids[16]) {
    int n = 0;
    const char* p = value;
    while (p && *p && n < 16) {
        while (*p == ',' || std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        u32 id = 0, ignored = 0;
        if (!read_number(p, &id)) break;
        if (*p == ':') {
            ++p;
            // The result is not tested, so "28:" still yields 28.
            read_number(p, &ignored);
        }
        if (*p == '@') {
            ++p;
            read_number(p, &ignored);
        }
        // Duplicates are kept. Whatever is left of the item is then skipped up to the next
        // separator, so "28abc" counts as 28.
        ids[n++] = id;
        while (*p && *p != ',' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    return n;
}

void spawn_watch(int tick) {
    static u32 ids[16];
    // -1 means the variables have not been parsed yet; 0 means there is nothing to watch, which
    // must not trigger another parse.
    static int count = -1;
    static u32 calls;
    if (count < 0) {
        // The spawned ids, then those VORNAX_ACTOR_WATCH names: actors the
        // level places itself, watched the same way without a spawn.
        count = spawn_watch_parse(env_get("VORNAX_SPAWN_ACTOR"), ids);
        // A separate buffer, because the parser may write 16 ids whatever ids already holds. With
        // 10 spawned and 10 placed, the first 6 placed ones are kept.
        u32 placed[16];
        const int more = spawn_watch_parse(env_get("VORNAX_ACTOR_WATCH"), placed);
        for (int i = 0; i < more && count < 16; ++i) ids[count++] = placed[i];
    }
    if (count == 0) return;
    // Goes by calls, not by tick: the 1st, 61st and 121st calls print.
    if (calls++ % 60 != 0) return;
    std::fprintf(stdout, "[watch] frame %d coins %d:", tick, *player_coin_count(GetLocalPlayerIndex()));
    for (int i = 0; i < count; ++i) {
        int live = 0;
        const dActor_c* first = nullptr;
        int steps = 0;
        for (ActorListNode* n = actor_list_head(); n && steps < 4096; n = n->next.get(), ++steps) {
            const dActor_c* a = n->owner.get();
            if (!a || a->profileId != ids[i]) continue;
            // The position printed is that of the first match in list order; the others are only
            // counted.
            if (!first) first = a;
            ++live;
        }
        std::fprintf(stdout, "  %u x%d", ids[i], live);
        if (first)
            std::fprintf(stdout, " @(%d,%d,%d)", whole(first->position.x), whole(first->position.y),
                         whole(first->position.z));
    }
    std::fputc('\n', stdout);
}

