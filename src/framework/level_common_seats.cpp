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
#include "src/framework/common_factories.h"
#include "src/framework/hosting_parts.h"
#include "src/game_services.h"
#include "src/player/player_services.h"

namespace {

using namespace slot;

constexpr char kArrowSign[] = "ARROW_SIGN", kCannonHatch[] = "CANNON_HATCH",
               kExclamationSwitch[] = "EXCLAMATION_SWITCH",
               kRollingIronBall[] = "ROLLING_IRON_BALL", kSeesaw[] = "SEESAW_GRN", kShutter[] = "SHUTTER_GRN",
               kWarpPipe[] = "WARP_PIPE", kWaterBomb[] = "WATER_BOMB";

SmallSeat<3> g_CommonModel;

s32 whole(fx32 v) { return v / 4096; }

const dActor_c* as_actor(const void* self) { return static_cast<const dActor_c*>(self); }

using slot_bodies::probed_bird_render;
using slot_bodies::probed_render;
using slot_bodies::then_zero;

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
        const CoinModelView v = coin_model_view(coin);
        std::fprintf(stdout, "[actor] %-17s model %p file %p pool %p mat.t (%d,%d,%d) scene\n", "COIN", v.model,
                     v.file, v.pool, whole(v.translation[0]), whole(v.translation[1]), whole(v.translation[2]));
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

StateMemberFn* item_tag_state_cells() {
    if (StateMemberFn* cells = data_binding<StateMemberFn>("item_tag.states")) return cells;
    static StateMemberFn host[4] = {{item_tag_cell_body(0), 0}, {item_tag_cell_body(1), 0}, {item_tag_cell_body(2), 0},
                                    {item_tag_cell_body(3), 0}};
    return host;
}

void item_tag_state_mount() {
    if (g_item_tag_mounted) return;
    StateMemberFn* cells = item_tag_state_cells();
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

void seat_CommonModel() {
    g_CommonModel.word[0] = entry_word(&cshim_ModelBase_DtorRomTable);
    g_CommonModel.word[1] = entry_word(&cshim_CommonModel_DeletingDtor);
    g_CommonModel.word[2] = entry_word(&cshim_CommonModel_SetFile);
}

namespace {

// The one-time state checks that run before a seat's first fill.
void coin_check_once() {
    if (g_coin_checked) return;
    coin_state_check();
    g_coin_checked = true;
}
void cap_check_once() {
    if (g_cap_checked) return;
    cap_state_check();
    g_cap_checked = true;
}
void switch_check_once() {
    if (g_switch_checked) return;
    exclamation_switch_state_check();
    g_switch_checked = true;
}

// The rows: every table starts from the level-common set with slot 12 empty,
// generic traps; the census and the deleting entry run the class's
// destruction routine (a dBgActor_c's, for the solid classes destroyed as one).
// The image rows reach the game's table through its accessor.
#define MAIN3(Class)                                                                            \
    Own<InitResources, &cshim_##Class##_InitResources>,                                        \
        Own<CleanupResources, &cshim_##Class##_CleanupResources>, Own<Behavior, &cshim_##Class##_Behavior>

struct LevelCommonRow : UnitRow {
    static constexpr TableHome home = TableHome::LevelCommon;
};
// The solid classes: the shared base tables filled first, slot 31 the
// dBgActor_c entry.
struct SolidRow : LevelCommonRow {
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &dbgactor_destroy;
};

struct ArrowSignRight_row : LevelCommonRow {
    static constexpr int words = 32;
    static u32* image_table() { return arrow_sign_right_table().word; }
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &cshim_ArrowSignRight_Dtor;
    using own = OwnSlots<MAIN3(ArrowSignRight), OwnWord<Render, &probed_bird_render<kArrowSign, ArrowSignRight>>,
                         OwnWord<OnAttacked1, &then_zero<&cshim_ArrowSignRight_OnAttacked1>>,
                         OwnWord<OnHitByMegaChar, &then_zero<&cshim_ArrowSignRight_OnHitByMegaChar>>,
                         Own<BgActorSlot31, &cshim_ArrowSignRight_Virtual31>>;
};
struct daCamTag_c_row : LevelCommonRow {
    static u32* image_table() { return data_binding<u32>("camera_tag.class_table"); }
    static constexpr auto census_target = &cshim_daCamTag_c_Dtor;
    using own = OwnSlots<OwnWord<Behavior, &camtag_behavior>>;
};
struct daObjCannonShutter_c_row : SolidRow {
    static constexpr char class_name[] = "daObjCannonShutter_c";
    static constexpr UnitId ids[] = {{kProfileCannonHatch, "CANNON_HATCH", true}};
    static constexpr u32 size = kCannonHatchFactorySize;
    using base = BgActorRoot;
    using own = OwnSlots<MAIN3(daObjCannonShutter_c),
                         OwnWord<Render, &probed_render<kCannonHatch, &cshim_daObjCannonShutter_c_Render>>>;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct daObjPelloCap_c_row : LevelCommonRow {
    static constexpr char class_name[] = "daObjPelloCap_c";
    static constexpr UnitId ids[] = {{kCapProfile, "CAP", true}};
    static constexpr u32 size = kCapFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daObjPelloCap_c, cylinder)>,
                            Member<dBgCh_Actr, offsetof(daObjPelloCap_c, checker)>,
                            Member<ModelAnim, offsetof(daObjPelloCap_c, model)>,
                            Member<ShadowModel, offsetof(daObjPelloCap_c, shadow)>,
                            Member<dCapIcon_c, offsetof(daObjPelloCap_c, icon)>>;
    using prelude = Calls<&cap_check_once>;
    static constexpr auto census_target = &cshim_daObjPelloCap_c_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_daObjPelloCap_c_InitResources>,
                         Own<CleanupResources, &cshim_daObjPelloCap_c_CleanupResources>,
                         OwnWord<Behavior, &cap_behavior>, OwnWord<Render, &cap_render>,
                         Own<OnPendingDestroy, &cshim_daObjPelloCap_c_OnPendingDestroy>,
                         Own<OnDinnetTryEat, &cshim_daObjPelloCap_c_OnDinnetTryEat>,
                         OwnWord<OnTurnIntoEgg, &then_zero<&cshim_daObjPelloCap_c_OnTurnIntoEgg>>>;
};
#pragma GCC diagnostic pop
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct Coin_row : LevelCommonRow {
    static constexpr char class_name[] = "Coin";
    static constexpr UnitId ids[] = {{kProfileYellowCoin, "COIN", true},
                                     {kProfileRedCoinActor, "RED_COIN", false},
                                     {kProfileBlueCoinActor, "BLUE_COIN", false}};
    static constexpr u32 size = kCoinFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<CommonModel, offsetof(Coin, nearModel)>, Member<CommonModel, offsetof(Coin, farModel)>,
                            Member<ShadowModel, offsetof(Coin, shadow)>, Member<dCcAc_c, offsetof(Coin, cylinder)>,
                            Member<dBgCh_Actr, offsetof(Coin, checker)>>;
    using prelude = Calls<&seat_CommonModel, &coin_check_once>;
    static constexpr auto census_target = &cshim_Coin_Dtor;
    using own = OwnSlots<MAIN3(Coin), OwnWord<Render, &coin_render>, Own<OnDinnetTryEat, &cshim_Coin_OnDinnetTryEat>,
                         OwnWord<OnTurnIntoEgg, &then_zero<&cshim_Coin_OnTurnIntoEgg>>>;
};
#pragma GCC diagnostic pop
struct ExclamationSwitch_row : SolidRow {
    static constexpr char class_name[] = "ExclamationSwitch";
    static constexpr UnitId ids[] = {{kProfileExclamationSwitch, "EXCLAMATION_SWITCH", true},
                                     {kProfileStarSwitch, "STAR_SWITCH", false}};
    static constexpr u32 size = kSwitchFactorySize;
    using base = BgActorRoot;
    using prelude = Calls<&switch_check_once, &seat_shared_actor_base_tables>;
    using own = OwnSlots<MAIN3(ExclamationSwitch),
                         OwnWord<Render, &probed_render<kExclamationSwitch, &cshim_ExclamationSwitch_Render>>,
                         OwnWord<OnGroundPounded, &then_zero<&cshim_ExclamationSwitch_OnGroundPounded>>>;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct daBar_c_row : LevelCommonRow {
    static constexpr char class_name[] = "daBar_c";
    static constexpr UnitId ids[] = {{kProfileInvisiblePole, "INVISIBLE_POLE", true}};
    static constexpr u32 size = sizeof(daBar_c);
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daBar_c, cylinder)>>;
    static u32* image_table() { return data_binding<u32>("invisible_pole.class_table"); }
    static constexpr auto census_target = &cshim_daBar_c_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_daBar_c_InitResources>, Own<Behavior, &cshim_daBar_c_Behavior>>;
};
#pragma GCC diagnostic pop
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct daSCoin_c_row : LevelCommonRow {
    static constexpr char class_name[] = "daSCoin_c";
    static constexpr UnitId ids[] = {{kProfileInvisibleSecret, "INVISIBLE_SECRET", true}};
    static constexpr u32 size = kSecretFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daSCoin_c, cylinder)>>;
    static u32* image_table() { return data_binding<u32>("invisible_secret.class_table"); }
    static constexpr auto census_target = &cshim_daSCoin_c_Dtor;
    using own = OwnSlots<MAIN3(daSCoin_c)>;
};
// The flames: the actor's family bodies, the census over the unit's own
// destructor, the shared empty body in slot 19.
struct daObjFire_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjFire_c";
    static constexpr UnitId ids[] = {{kProfileRedFlame, "RED_FLAME", true}, {kProfileBlueFlame, "BLUE_FLAME", false}};
    static constexpr u32 size = kFlameFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daObjFire_c, cylinder)>>;
    using own = OwnSlots<Own<InitResources, &cshim_daObjFire_c_InitResources>, Own<Behavior, &cshim_daObjFire_c_Behavior>,
                         Empty<OnTurnIntoEgg>>;
};
#pragma GCC diagnostic pop
struct BrickBlock_row : LevelCommonRow {
    static constexpr char class_name[] = "BrickBlock";
    static constexpr UnitId ids[] = {{321, "ONE_UP_MUSHROOM_BLOCK_TAG", true},
                                     {322, "MEGA_MUSHROOM_BLOCK_TAG", false},
                                     {323, "GREEN_SHELL_BLOCK_TAG", false},
                                     {324, "SILVER_STAR_BLOCK_TAG", false}};
    static constexpr u32 size = kItemTagFactorySize;
    using base = ActorRoot;
    using prelude = Calls<&item_tag_state_mount>;
    static constexpr auto census_target = &cshim_BrickBlock_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_BrickBlock_InitResources>,
                         Own<CleanupResources, &cshim_BrickBlock_CleanupResources>, OwnWord<Behavior, &tag_behavior>>;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct RollingIronBall_row : LevelCommonRow {
    static constexpr char class_name[] = "RollingIronBall";
    static constexpr UnitId ids[] = {{kProfileRollingIronBall, "ROLLING_IRON_BALL", true}};
    static constexpr u32 size = kIronBallFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dBgCh_Actr, offsetof(RollingIronBall, checker)>,
                            Member<Model, offsetof(RollingIronBall, model)>,
                            Member<ShadowModel, offsetof(RollingIronBall, shadow)>,
                            Member<dCcAc_c, offsetof(RollingIronBall, cylinder)>>;
    static constexpr auto census_target = &cshim_RollingIronBall_Dtor;
    using own = OwnSlots<MAIN3(RollingIronBall),
                         OwnWord<Render, &probed_render<kRollingIronBall, &cshim_RollingIronBall_Render>>,
                         Own<OnAimedAtWithEgg, &cshim_RollingIronBall_OnAimedAtWithEgg>>;
};
#pragma GCC diagnostic pop
struct Seesaw_row : SolidRow {
    static constexpr char class_name[] = "Seesaw";
    static constexpr UnitId ids[] = {{28, nullptr, true},   {39, nullptr, false},  {128, nullptr, false},
                                     {133, nullptr, false}, {143, nullptr, false}, {149, nullptr, false},
                                     {150, nullptr, false}};
    static constexpr u32 size = 808;
    using base = BgActorRoot;
    using own = OwnSlots<MAIN3(Seesaw), OwnWord<Render, &probed_bird_render<kSeesaw, Seesaw>>,
                         OwnWord<OnGroundPounded, &then_zero<&cshim_Seesaw_OnGroundPounded>>>;
};
struct Shutter_row : SolidRow {
    using own = OwnSlots<MAIN3(Shutter), OwnWord<Render, &probed_bird_render<kShutter, Shutter>>>;
};
struct WarpPipe_row : SolidRow {
    static constexpr char class_name[] = "StaticMesh";
    static constexpr UnitId ids[] = {{61, "STATIC_ROCK", true},   {59, "ROCK_TRIANGLE", false},
                                     {49, "FORTRESS_TOWER", false}, {298, "WARP_PIPE", false},
                                     {340, "CG_STAIRS", false},     {341, "ROPE_BARRIER", false}};
    static constexpr u32 size = kStaticMeshFactorySize;
    using base = BgActorRoot;
    using own = OwnSlots<MAIN3(WarpPipe), OwnWord<Render, &probed_bird_render<kWarpPipe, WarpPipe>>>;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct daWarpkun_c_row : LevelCommonRow {
    static constexpr char class_name[] = "daWarpkun_c";
    static constexpr UnitId ids[] = {{kProfileWarp, "WARP", true}};
    static constexpr u32 size = sizeof(daWarpkun_c);
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(daWarpkun_c, cylinder)>>;
    static u32* image_table() { return data_binding<u32>("warp.class_table"); }
    static constexpr auto census_target = &cshim_daWarpkun_c_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_daWarpkun_c_InitResources>,
                         Own<Behavior, &cshim_daWarpkun_c_Behavior>>;
};
#pragma GCC diagnostic pop
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct WaterBomb_row : LevelCommonRow {
    static constexpr char class_name[] = "WaterBomb";
    static constexpr UnitId ids[] = {{kProfileWaterBomb, "WATER_BOMB", true}};
    static constexpr u32 size = kWaterBombFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(WaterBomb, cylinder)>,
                            Member<dBgCh_Actr, offsetof(WaterBomb, checker)>, Member<Model, offsetof(WaterBomb, model)>,
                            Member<ShadowModel, offsetof(WaterBomb, shadow)>>;
    using prelude = Calls<&port_waterbomb_state_seat>;
    static constexpr auto census_target = &cshim_WaterBomb_Dtor;
    using own = OwnSlots<MAIN3(WaterBomb), OwnWord<Render, &probed_render<kWaterBomb, &cshim_WaterBomb_Render>>>;
};
#pragma GCC diagnostic pop

#undef MAIN3

}  // namespace

// Each class's seat builder, by its row; and the seat of a class whose table
// is the host's own.
#define SEAT(Class) \
    void seat_##Class() { HostingUnit<Class##_row>::seat(); }
#define HOSTED(Class) \
    SEAT(Class)       \
    HostingUnit<Class##_row>::seat_type& Class##_seat() { return HostingUnit<Class##_row>::hosted_table(); }
SEAT(ArrowSignRight)
SEAT(daCamTag_c)
HOSTED(daObjCannonShutter_c)
HOSTED(daObjPelloCap_c)
HOSTED(Coin)
HOSTED(ExclamationSwitch)
SEAT(daBar_c)
SEAT(daSCoin_c)
SEAT(daObjFire_c)
HOSTED(BrickBlock)
HOSTED(RollingIronBall)
HOSTED(Seesaw)
HOSTED(Shutter)
HOSTED(WarpPipe)
SEAT(daWarpkun_c)
HOSTED(WaterBomb)
#undef HOSTED
#undef SEAT

fBase_c* daBar_c_Create() { return HostingUnit<daBar_c_row>::create(); }
void cshim_daBar_c_Dtor(daBar_c* self) { HostingUnit<daBar_c_row>::destruct(self); }
fBase_c* daWarpkun_c_Create() { return HostingUnit<daWarpkun_c_row>::create(); }
void cshim_daWarpkun_c_Dtor(daWarpkun_c* self) { HostingUnit<daWarpkun_c_row>::destruct(self); }
fBase_c* WaterBomb_Create() { return HostingUnit<WaterBomb_row>::create(); }
// The members last to first, then the enemy base.
void cshim_WaterBomb_Dtor(WaterBomb* self) { HostingUnit<WaterBomb_row>::destruct(self); }
fBase_c* Seesaw_Create() { return HostingUnit<Seesaw_row>::create(); }
const ActorClassRow* seesaw_rows(SpawnInfo* (*record_of)(u16 id)) { return UnitList<Seesaw_row>::rows(record_of); }
fBase_c* Coin_Create() { return HostingUnit<Coin_row>::create(); }
fBase_c* RollingIronBall_Create() { return HostingUnit<RollingIronBall_row>::create(); }
// The members last to first, then the enemy base.
void cshim_RollingIronBall_Dtor(RollingIronBall* self) { HostingUnit<RollingIronBall_row>::destruct(self); }
void cshim_Coin_Dtor(Coin* self) { HostingUnit<Coin_row>::destruct(self); }
fBase_c* BrickBlock_Create() { return HostingUnit<BrickBlock_row>::create(); }
void cshim_BrickBlock_Dtor(BrickBlock* self) { HostingUnit<BrickBlock_row>::destruct(self); }
fBase_c* daObjCannonShutter_c_Create() { return HostingUnit<daObjCannonShutter_c_row>::create(); }
fBase_c* WarpPipe_Create() { return HostingUnit<WarpPipe_row>::create(); }
void cshim_daObjCannonShutter_c_Dtor(daObjCannonShutter_c* self) { HostingUnit<daObjCannonShutter_c_row>::destruct(self); }
void cshim_WarpPipe_Dtor(WarpPipe* self) { HostingUnit<WarpPipe_row>::destruct(self); }
fBase_c* ExclamationSwitch_Create() { return HostingUnit<ExclamationSwitch_row>::create(); }
fBase_c* daSCoin_c_Create() { return HostingUnit<daSCoin_c_row>::create(); }
void cshim_daSCoin_c_Dtor(daSCoin_c* self) { HostingUnit<daSCoin_c_row>::destruct(self); }
fBase_c* daObjFire_c_Create() { return HostingUnit<daObjFire_c_row>::create(); }
fBase_c* daObjPelloCap_c_Create() { return HostingUnit<daObjPelloCap_c_row>::create(); }
// The members last to first, then the enemy base.
void cshim_daObjPelloCap_c_Dtor(daObjPelloCap_c* self) { HostingUnit<daObjPelloCap_c_row>::destruct(self); }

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
    std::fprintf(stdout, "[watch] frame %d coins %d:", tick, *player_coin_count(GetLocalPlayerIndex()));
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

