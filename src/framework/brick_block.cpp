// The brick blocks: set-up by id, the range registration and culling words,
// the switch-activated block's partner and blinking, drawing, the reactions to
// attacks and the clean-up.

#include "src/framework/brick_block.h"

#include <cstdio>
#include <new>

#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/framework/hosting_parts.h"
#include "hosting/seats/level_common_entries.h"
#include "src/framework/heap.h"
#include "src/models/model.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr u16 kBrick = 15, kBigBrick = 16, kBlackBrick = 17, kSwitchBrick = 19, kTowerWall = 46;
constexpr u16 kExclamationSwitch = 11;
// A partner search walks the live actors of id 11; a damaged list (a cycle)
// ends the walk after this many.
constexpr int kPartnerSearchSteps = 4096;

}  // namespace

const BrickBlockFiles* brick_block_file_table() { return data_binding<const BrickBlockFiles>("brick_block.files"); }

namespace {

Model* model_of(daObjBlockL_c* b) { return reinterpret_cast<Model*>(b->model); }

const BrickBlockFiles* files_of(const daObjBlockL_c* b) {
    const BrickBlockFiles* rows = brick_block_file_table();
    if (!rows || b->variant > 2) {
        static bool told = false;
        if (!told) {
            std::fprintf(stderr, "[brick block] no file table row for variant %u: the block is not built\n",
                         unsigned(b->variant));
            told = true;
        }
        return nullptr;
    }
    return rows + b->variant;
}

u8 param_byte(const daObjBlockL_c* b, int n) { return u8(b->param >> (8 * n)); }

// Whether the switch flag of the block is set now.
u8 switch_flag(const daObjBlockL_c* b) { return TestGlobalFlagBit(b->switchNumber) ? 1 : 0; }

// Breaks the block through its slot 31, so a class's own break runs.
void break_block(daObjBlockL_c* b) { slot_call<slot::BgActorSlot31>(static_cast<dBgActor_c*>(b)); }

void unregister(daObjBlockL_c* b) {
    if (dBgW::IsRegistered(&b->mesh)) dBgW::Unregister(&b->mesh);
}

dActor_c* find_partner(const daObjBlockL_c* b) {
    dActor_c* sw = nullptr;
    for (int steps = 0; steps < kPartnerSearchSteps; ++steps) {
        sw = dActor_c::FindWithActorId(kExclamationSwitch, sw);
        if (!sw) return nullptr;
        if (exclamation_switch_number(sw) == int(b->switchNumber)) return sw;
    }
    return nullptr;
}

// The big block is drawn half as large again as the plain one: the same model
// file, scaled as its mesh is (6144 against the plain block's 4096).
const fx32 kBigScale[3] = {6144, 6144, 6144};

}  // namespace

u8 brick_block_variant(u16 id) { return id == kBlackBrick ? 1 : id == kTowerWall ? 2 : 0; }
const fx32* big_brick_block_scale() { return kBigScale; }

fBase_c* daObjBlockL_c_Create() {
    fBase_c* made = HostingUnit<daObjBlockL_c_row>::create();
    if (made) static_cast<daObjBlockL_c*>(static_cast<void*>(made))->starSlot = 255;
    return made;
}

dActor_c* daObjBlockL_c::Partner(daObjBlockL_c* b) {
    if (!b->partnerId) return nullptr;
    dActor_c* sw = dActor_c::FindWithUniqueId(b->partnerId);
    if (!sw || sw->profileId != kExclamationSwitch) {
        b->partnerId = 0;
        return nullptr;
    }
    return sw;
}

s32 daObjBlockL_c::InitResources(daObjBlockL_c* b) {
    const u16 id = b->profileId;
    b->variant = brick_block_variant(id);
    const BrickBlockFiles* f = files_of(b);
    if (!f) return 0;
    model_setfile(model_of(b), model_loadfile(f->model.get()), 1, -1);
    b->filesHeld = 1;
    dBgActor_c::UpdateModelMatrix(b);
    dBgActor_c::UpdateClsnTransform(b);
    b->starSlot = 255;
    if (id == kBlackBrick) {
        // Parameter byte 0 names the star the block holds (255 for none).
        const u8 star = param_byte(b, 0);
        b->star = star == 255 ? 0 : star;
        if (b->star && param_byte(b, 1) == 255) b->starSlot = u8(SlotTable12::Take(b, b->star, 2));
    }
    const fx32 scale = b->variant == 2 ? 409 : id == kBigBrick ? 6144 : 4096;
    // A refused collision file: no block rather than one the player falls
    // through.
    if (!dBgActor_c_TakeMesh(b, f, scale, &b->filesHeld)) return 0;
    if (id == kSwitchBrick) b->switchNumber = param_byte(b, 0) & 0xF;
    b->switchState = switch_flag(b);
    b->switchLast = b->switchState;
    const s8 level = game_current_level();
    if (id == kBlackBrick && b->rotation[0] != 0 && level == 1) {
        const auto* player = b->ClosestPlayer();
        if (player && player_is_in_blocking_state(player)) return 0;
    }
    if (id == kTowerWall && level == 7 && b->position.y >= 14336000 &&
        !(game_current_act() != 1 && SaveData::IsStarCollectedInLevel(level, 1)))
        return 0;
    return 1;
}

s32 daObjBlockL_c::Behavior(daObjBlockL_c* b) {
    const u16 id = b->profileId;
    if (id != kSwitchBrick) {
        const bool big = id == kBigBrick || id == kBlackBrick || id == kTowerWall;
        b->mesh.SetCullRange(big ? 0x1C2000 : 0x15E000);
        b->mesh.SetCullHeightOffset(big ? 0x96000 : 0x64000);
        dBgActor_c::UpdateClsnByRangeIfShown(b, 0x600000, 0);
        return 1;
    }
    const u8 flag = switch_flag(b);
    if (flag != b->switchLast) b->hidden = 0;
    // The search repeats every step until a partner is found; each search is
    // bounded, so a level without a matching switch costs one short walk.
    if (!Partner(b)) {
        if (dActor_c* sw = find_partner(b)) b->partnerId = sw->serialId;
    }
    if (flag && !b->hidden) {
        b->mesh.SetCullRange(0x15E000);
        b->mesh.SetCullHeightOffset(0x64000);
        dBgActor_c::UpdateClsnByRangeIfShown(b, 0x150000, 0);
    } else {
        unregister(b);
    }
    b->switchLast = flag;
    return 1;
}

s32 daObjBlockL_c::Render(daObjBlockL_c* b) {
    const u16 id = b->profileId;
    if (id == kSwitchBrick) {
        if (!switch_flag(b) || b->hidden) return 1;
        if (dActor_c* sw = Partner(b)) {
            s32 first = 0, second = 0;
            exclamation_switch_timers(sw, &first, &second);
            const s32 difference = first - second;
            if (difference < 45 && (difference & 1)) return 1;
        }
    }
    Model* model = model_of(b);
    Model::Render(model, id == kBigBrick ? kBigScale : nullptr);
    return 1;
}

s32 daObjBlockL_c::CleanupResources(daObjBlockL_c* b) {
    unregister(b);
    if (b->filesHeld) dBgActor_c_ReleaseFiles(files_of(b), &b->filesHeld);
    return 1;
}

s32 daObjBlockL_c::OnAttackFirst(daObjBlockL_c* b, Player* attacker) {
    const u8 kind = player_attack_kind(attacker);
    if (kind == 3) return 0;
    if (b->profileId == kBlackBrick && kind != 2) return 0;
    break_block(b);
    return 0;
}

s32 daObjBlockL_c::OnAttackSecond(daObjBlockL_c* b, Player* attacker) {
    if (b->profileId == kTowerWall) break_block(b);
    return OnAttackFirst(b, attacker);
}

s32 daObjBlockL_c::OnHitByMegaChar(daObjBlockL_c* b, Player*) {
    break_block(b);
    return 0;
}
s32 daObjBlockL_c::Virtual31(daObjBlockL_c* b) {
    BreakBlock(b);
    return 0;
}

// What the item tags read of the block they sit in, and its kill routine (the
// break through slot 31).
void* block_attached_tag(void* block) { return static_cast<daObjBlockL_c*>(block)->contents.get(); }
void daObjBlockL_c_Kill(void* block) { break_block(static_cast<daObjBlockL_c*>(block)); }
