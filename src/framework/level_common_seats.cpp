#include "hosting/seats/level_common_seats.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/probed_bodies.h"
#include "hosting/seats/census.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/preset_tables.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "src/framework/actor.h"

namespace {

using namespace slot;

constexpr char kArrowSign[] = "ARROW_SIGN", kCannonHatch[] = "CANNON_HATCH",
               kExclamationSwitch[] = "EXCLAMATION_SWITCH", kHealingHeart[] = "HEALING_HEART",
               kRollingIronBall[] = "ROLLING_IRON_BALL", kSeesaw[] = "SEESAW_GRN", kShutter[] = "SHUTTER_GRN",
               kWarpPipe[] = "WARP_PIPE", kWaterBomb[] = "WATER_BOMB";

ActorSeat g_daObjPelloCap_c, g_Coin, g_HealingHeart, g_BrickBlock, g_RollingIronBall, g_WaterBomb;
BgActorSeat g_daObjCannonShutter_c, g_ExclamationSwitch, g_Seesaw, g_Shutter, g_WarpPipe;
SmallSeat<3> g_CommonModel;

s32 whole(fx32 v) { return v / 4096; }

const dActor_c* as_actor(const void* self) { return static_cast<const dActor_c*>(self); }

using slot_bodies::probed_bird_render;
using slot_bodies::probed_render;
using slot_bodies::then_zero;

// The own words 0, 3, 6, 9, 12 (empty), 16 and 17 of a class.
template <class T>
void own_words(T& t, InitResources::entry_type* init, CleanupResources::entry_type* cleanup,
               Behavior::entry_type* behavior, Render::entry_type* render,
               CompleteDestructor::entry_type* complete, DeletingDestructor::entry_type* deleting) {
    t.template put<InitResources>(init);
    t.template put<CleanupResources>(cleanup);
    t.template put<Behavior>(behavior);
    t.template put<Render>(render);
    t.template put<OnPendingDestroy>(empty<OnPendingDestroy>);
    t.template put<CompleteDestructor>(complete);
    t.template put<DeletingDestructor>(deleting);
}

#define MAIN3(Class)                                                \
    entry<InitResources, &cshim_##Class##_InitResources>,           \
        entry<CleanupResources, &cshim_##Class##_CleanupResources>, \
        entry<Behavior, &cshim_##Class##_Behavior>
#define DTORS(Destroy) census_wrapper<Destroy>, deleting_destructor<Destroy>

// The dBgActor_c classes' common words: the shared base tables first, then the
// set, destroyed as a dBgActor_c, slot 31 the dBgActor_c default.
template <const char* Label, class C>
BgActorSeat& bg_actor_seat(BgActorSeat& table, InitResources::entry_type* init,
                           CleanupResources::entry_type* cleanup, Behavior::entry_type* behavior,
                           Render::entry_type* render) {
    seat_shared_actor_base_tables();
    BgActorSeat& t = level_common_base_set(table);
    own_words(t, init, cleanup, behavior, render, DTORS(&dbgactor_destroy));
    t.put<BgActorSlot31>(&dbgactor_slot31_entry);
    return t;
}

// ---- Probes ----

bool actor_probe_on() {
    static const bool on = switch_present("VORNAX_ACTOR_PROBE");
    return on;
}

int g_coin_probes;
s32 coin_render(void* self) {
    Coin* coin = static_cast<Coin*>(self);
    if (actor_probe_on() && g_coin_probes < 2) {
        ++g_coin_probes;
        Model* model = model_member(coin);
        const CoinModelView v = coin_model_view(coin);
        const ModelProbeInfo info = model ? model_probe_info(model) : ModelProbeInfo{};
        std::fprintf(stdout, "[actor] %-17s model %p file %p pool %p mat.t (%d,%d,%d) scene\n", "COIN",
                     static_cast<void*>(model), v.file, v.pool, whole(info.translation[0]),
                     whole(info.translation[1]), whole(info.translation[2]));
    }
    return Coin_Render(coin);
}

u32 g_camtag_ticks;
s32 camtag_behavior(void* self) {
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

bool tag_probe_on() {
    static const bool on = switch_nonzero_on("VORNAX_TAG_PROBE");
    return on;
}

s32 tag_behavior(void* self) {
    BrickBlock* tag = static_cast<BrickBlock*>(self);
    if (tag_probe_on() && brick_block_tag_attached(tag)) {
        int steps = 0;
        for (ActorListNode* n = actor_list_head(); n && steps < 4096; n = n->next.get(), ++steps) {
            dActor_c* block = n->owner.get();
            if (!block) continue;
            const u16 id = block->profileId;
            if ((id == 15 || id == 16 || id == 17) && block_attached_tag(block) == self) {
                std::fprintf(stdout, "[tagprobe] tag %p id %u cell %u attached to block %p id %u -- calling daObjBlockL_c::Kill\n",
                             self, unsigned(as_actor(self)->profileId), brick_block_tag_cell(tag),
                             static_cast<void*>(block), unsigned(id));
                daObjBlockL_c_Kill(block);
                break;
            }
        }
    }
    return cshim_BrickBlock_Behavior(tag);
}

// The cap probes' per-cap records.
struct CapSeen {
    u32 uid;
    bool used;
    u8 behavior_flags;
    u32 owner, hit, vuln;
    bool render_seen;
    u32 render_key;
    bool tris_seen;
    u32 tris;
};
CapSeen g_caps[64];
CapManagerBytes g_capmgr;
bool g_capmgr_seen;
bool g_capmgr_marker;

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

s32 cap_behavior(void* self) {
    static const char* probe = env_get("VORNAX_CAP_PROBE");
    daObjPelloCap_c* cap = static_cast<daObjPelloCap_c*>(self);
    if (probe && probe[0] == '2') {
        const CapManagerBytes m = cap_manager_bytes();
        const bool changed = !g_capmgr_seen || std::memcmp(&m, &g_capmgr, sizeof m) != 0;
        if (changed) {
            g_capmgr = m;
            g_capmgr_seen = true;
            g_capmgr_marker = true;
            std::fprintf(stdout, "[capmgr] state628 %02x %02x %02x  busy62c %02x %02x %02x  count630 %u %u %u\n",
                         m.state628[0], m.state628[1], m.state628[2], m.busy62c[0], m.busy62c[1], m.busy62c[2],
                         m.count630[0], m.count630[1], m.count630[2]);
        }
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
            r->behavior_flags = v.flags3eb;
            r->owner = v.other_owner;
            r->hit = v.hit_flags;
            r->vuln = v.vuln_flags;
        }
    }
    return cshim_daObjPelloCap_c_Behavior(cap);
}

s32 cap_render(void* self) {
    static const bool probe = switch_present("VORNAX_CAP_PROBE");
    daObjPelloCap_c* cap = static_cast<daObjPelloCap_c*>(self);
    if (probe) {
        const CapView v = cap_view(cap);
        const u32 key = u32(v.type) | u32(v.model) << 8 | u32(v.unk_400) << 16 | u32(v.flags3eb) << 24;
        const u32 key2 = key ^ static_cast<u32>(v.scale_x) ^ u32(v.unk_3ff) << 4;
        bool fresh = false;
        if (CapSeen* r = cap_record(v.uid, &fresh)) {
            if (!r->render_seen || r->render_key != key2) {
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
    if (!tris) return cshim_daObjPelloCap_c_Render(cap);
    const u32 first = frame_triangle_count();
    const s32 r = cshim_daObjPelloCap_c_Render(cap);
    const TriangleSummary t = frame_triangles_since(first);
    const u32 uid = cap_view(cap).uid;
    bool fresh = false;
    if (CapSeen* rec = cap_record(uid, &fresh)) {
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

// ---- The item tag's state cells ----

constexpr u32 kItemTagCells[4] = {0x020B429C, 0x020B4250, 0x020B41F8, 0x020B42E4};

template <int Cell> s32 item_tag_cell(void* self) {
    if (tag_probe_on()) std::fprintf(stdout, "[tagprobe] DISPATCHED cell %d -> host body entered, self=%p\n", Cell, self);
    return cshim_BrickBlock_State(static_cast<BrickBlock*>(self), Cell);
}
constexpr StateEntry* kItemTagBodies[4] = {&item_tag_cell<0>, &item_tag_cell<1>, &item_tag_cell<2>, &item_tag_cell<3>};

bool g_coin_checked, g_cap_checked, g_switch_checked, g_item_tag_mounted;

}  // namespace

u32 item_tag_cell_address(int cell) { return kItemTagCells[cell]; }
u32 item_tag_cell_body(int cell) { return p32_narrow(reinterpret_cast<const void*>(kItemTagBodies[cell])); }

void item_tag_state_mount() {
    if (g_item_tag_mounted) return;
    StateMemberFn* cells = image_item_tag_state_cells();
    for (int i = 0; i < 4; ++i) {
        StateMemberFn& c = cells[i];
        const u32 body = item_tag_cell_body(i);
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
    g_item_tag_mounted = true;
}

// ---- The seats ----

void seat_ArrowSignRight() {
    seat_shared_actor_base_tables();
    BgActorSeat& t = level_common_base_set(arrow_sign_right_table());
    own_words(t, MAIN3(ArrowSignRight), &probed_bird_render<kArrowSign, ArrowSignRight>,
              DTORS(&cshim_ArrowSignRight_Dtor));
    t.put<OnAttacked1>(&then_zero<&cshim_ArrowSignRight_OnAttacked1>);
    t.put<OnHitByMegaChar>(&then_zero<&cshim_ArrowSignRight_OnHitByMegaChar>);
    t.put<BgActorSlot31>(entry<BgActorSlot31, &cshim_ArrowSignRight_Virtual31>);
}

void seat_daCamTag_c() {
    ActorSeat& t = level_common_base_set(image_daCamTag_c_table());
    own_words(t, returns<InitResources, 1>, returns<CleanupResources, 1>, &camtag_behavior, returns<Render, 1>,
              DTORS(&cshim_daCamTag_c_Dtor));
}

void seat_daObjCannonShutter_c() {
    bg_actor_seat<kCannonHatch, daObjCannonShutter_c>(
        g_daObjCannonShutter_c, MAIN3(daObjCannonShutter_c),
        &probed_render<kCannonHatch, &cshim_daObjCannonShutter_c_Render>);
}

void seat_daObjPelloCap_c() {
    if (!g_cap_checked) {
        cap_state_check();
        g_cap_checked = true;
    }
    ActorSeat& t = level_common_base_set(g_daObjPelloCap_c);
    own_words(t, entry<InitResources, &cshim_daObjPelloCap_c_InitResources>,
              entry<CleanupResources, &cshim_daObjPelloCap_c_CleanupResources>, &cap_behavior, &cap_render,
              DTORS(&cshim_daObjPelloCap_c_Dtor));
    t.put<OnPendingDestroy>(entry<OnPendingDestroy, &cshim_daObjPelloCap_c_OnPendingDestroy>);
    t.put<OnDinnetTryEat>(entry<OnDinnetTryEat, &cshim_daObjPelloCap_c_OnDinnetTryEat>);
    t.put<OnTurnIntoEgg>(&then_zero<&cshim_daObjPelloCap_c_OnTurnIntoEgg>);
}

void seat_CommonModel() {
    g_CommonModel.word[0] = entry_word(&cshim_ModelBase_DtorRomTable);
    g_CommonModel.word[1] = entry_word(&cshim_CommonModel_DeletingDtor);
    g_CommonModel.word[2] = entry_word(&cshim_CommonModel_SetFile);
}

void seat_Coin() {
    if (!g_coin_checked) {
        coin_state_check();
        g_coin_checked = true;
    }
    seat_CommonModel();
    ActorSeat& t = level_common_base_set(g_Coin);
    own_words(t, MAIN3(Coin), &coin_render, DTORS(&cshim_Coin_Dtor));
    t.put<OnDinnetTryEat>(entry<OnDinnetTryEat, &cshim_Coin_OnDinnetTryEat>);
    t.put<OnTurnIntoEgg>(&then_zero<&cshim_Coin_OnTurnIntoEgg>);
}

void seat_ExclamationSwitch() {
    if (!g_switch_checked) {
        exclamation_switch_state_check();
        g_switch_checked = true;
    }
    BgActorSeat& t = bg_actor_seat<kExclamationSwitch, ExclamationSwitch>(
        g_ExclamationSwitch, MAIN3(ExclamationSwitch),
        &probed_render<kExclamationSwitch, &cshim_ExclamationSwitch_Render>);
    t.put<OnGroundPounded>(&then_zero<&cshim_ExclamationSwitch_OnGroundPounded>);
}

void seat_HealingHeart() {
    own_words(level_common_base_set(g_HealingHeart), MAIN3(HealingHeart),
              &probed_bird_render<kHealingHeart, HealingHeart>, DTORS(&cshim_HealingHeart_Dtor));
}

void seat_daBar_c() {
    own_words(level_common_base_set(image_daBar_c_table()), entry<InitResources, &cshim_daBar_c_InitResources>,
              returns<CleanupResources, 1>, entry<Behavior, &cshim_daBar_c_Behavior>, returns<Render, 1>,
              DTORS(&cshim_daBar_c_Dtor));
}

void seat_daSCoin_c() {
    own_words(level_common_base_set(image_daSCoin_c_table()), MAIN3(daSCoin_c), returns<Render, 1>,
              DTORS(&cshim_daSCoin_c_Dtor));
}

void seat_BrickBlock() {
    item_tag_state_mount();
    own_words(level_common_base_set(g_BrickBlock), entry<InitResources, &cshim_BrickBlock_InitResources>,
              entry<CleanupResources, &cshim_BrickBlock_CleanupResources>, &tag_behavior, returns<Render, 1>,
              DTORS(&cshim_BrickBlock_Dtor));
}

void seat_RollingIronBall() {
    ActorSeat& t = level_common_base_set(g_RollingIronBall);
    own_words(t, MAIN3(RollingIronBall), &probed_render<kRollingIronBall, &cshim_RollingIronBall_Render>,
              DTORS(&cshim_RollingIronBall_Dtor));
    t.put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &cshim_RollingIronBall_OnAimedAtWithEgg>);
}

void seat_Seesaw() {
    BgActorSeat& t =
        bg_actor_seat<kSeesaw, Seesaw>(g_Seesaw, MAIN3(Seesaw), &probed_bird_render<kSeesaw, Seesaw>);
    t.put<OnGroundPounded>(&then_zero<&cshim_Seesaw_OnGroundPounded>);
}

void seat_Shutter() {
    bg_actor_seat<kShutter, Shutter>(g_Shutter, MAIN3(Shutter), &probed_bird_render<kShutter, Shutter>);
}

void seat_WarpPipe() {
    bg_actor_seat<kWarpPipe, WarpPipe>(g_WarpPipe, MAIN3(WarpPipe), &probed_bird_render<kWarpPipe, WarpPipe>);
}

void seat_daWarpkun_c() {
    own_words(level_common_base_set(image_daWarpkun_c_table()), entry<InitResources, &cshim_daWarpkun_c_InitResources>,
              returns<CleanupResources, 1>, entry<Behavior, &cshim_daWarpkun_c_Behavior>, returns<Render, 1>,
              DTORS(&cshim_daWarpkun_c_Dtor));
}

void seat_WaterBomb() {
    own_words(level_common_base_set(g_WaterBomb), MAIN3(WaterBomb),
              &probed_render<kWaterBomb, &cshim_WaterBomb_Render>, DTORS(&cshim_WaterBomb_Dtor));
}

BgActorSeat& daObjCannonShutter_c_seat() { return g_daObjCannonShutter_c; }
ActorSeat& daObjPelloCap_c_seat() { return g_daObjPelloCap_c; }
ActorSeat& Coin_seat() { return g_Coin; }
BgActorSeat& ExclamationSwitch_seat() { return g_ExclamationSwitch; }
ActorSeat& HealingHeart_seat() { return g_HealingHeart; }
ActorSeat& BrickBlock_seat() { return g_BrickBlock; }
ActorSeat& RollingIronBall_seat() { return g_RollingIronBall; }
BgActorSeat& Seesaw_seat() { return g_Seesaw; }
BgActorSeat& Shutter_seat() { return g_Shutter; }
BgActorSeat& WarpPipe_seat() { return g_WarpPipe; }
ActorSeat& WaterBomb_seat() { return g_WaterBomb; }
SmallSeat<3>& CommonModel_seat() { return g_CommonModel; }

// ---- The spawn watch ----

namespace {

// One number in decimal, octal (leading 0) or hexadecimal (leading 0x).
bool read_number(const char*& p, u32* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 0);
    if (end == p) return false;
    *out = static_cast<u32>(v);
    p = end;
    return true;
}

}  // namespace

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
            read_number(p, &ignored);
        }
        if (*p == '@') {
            ++p;
            read_number(p, &ignored);
        }
        ids[n++] = id;
        while (*p && *p != ',' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    return n;
}

void spawn_watch(int tick) {
    static u32 ids[16];
    static int count = -1;
    static u32 calls;
    if (count < 0) count = spawn_watch_parse(env_get("VORNAX_SPAWN_ACTOR"), ids);
    if (count == 0) return;
    if (calls++ % 60 != 0) return;
    std::fprintf(stdout, "[watch] frame %d coins %d:", tick, game_coin_count());
    for (int i = 0; i < count; ++i) {
        int live = 0;
        const dActor_c* first = nullptr;
        int steps = 0;
        for (ActorListNode* n = actor_list_head(); n && steps < 4096; n = n->next.get(), ++steps) {
            const dActor_c* a = n->owner.get();
            if (!a || a->profileId != ids[i]) continue;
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

#undef MAIN3
#undef DTORS
