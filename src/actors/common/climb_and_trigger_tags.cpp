/*
 * Sets up the pole's and the warp's cylinders from their parameters and runs the three actors'
 * frames. The pole and the warp clear and register their cylinder again on each frame; the warp
 * reads the recorded contact before that, because clearing would lose it. The star creator has no
 * cylinder and asks whether a player is near instead.
 */
#include "src/actors/common/climb_and_trigger_tags.h"

#include "hosting/seats/level_common_entries.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kPoleRadius = 0x35555, kStep = 64 * kOne, kCreateRange = 0x64000;
constexpr u16 kProfilePowerStar = 178, kProfilePlayer = 191;
constexpr u32 kStarCreated = 0x40;
constexpr u8 kWarpDestinationBits = 0x70;

Player* player_of(dActor_c* a) {
    return a && a->profileId == kProfilePlayer ? reinterpret_cast<Player*>(a) : nullptr;
}

}  // namespace

// ---- The pole ----

fx32 daBar_c::HeightOf(u32 param) {
    const u32 b = param & 0xFF;
    // Byte 30 gives 300.0 - 100.0 = 200.0; at 10 or less the formula would give zero or a negative
    // height.
    return b <= 10 ? kOne : fx32(b) * 10 * kOne - 100 * kOne;
}

s32 daBar_c::InitResources() {
    const fx32 h = HeightOf(param);
    SetClipRanges(this, h / 2, h / 2, h / 2 + 1600 * kOne, 0);
    dCcAc_c::Init(&cylinder, this, kPoleRadius, h, (param & 0x100) ? 0x280000C : 0x80000C, 0);
    return 1;
}

s32 daBar_c::Behavior() {
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

// ---- The warp trigger ----

s32 daWarpkun_c::InitResources() {
    const fx32 r = fx32((param & 0xF) + 1) * kStep;
    const fx32 h = fx32(((param >> 4) & 0xF) + 1) * kStep;
    SetClipRanges(this, 0, r, r + 2000 * kOne, 0);
    dCcAc_c::Init(&cylinder, this, r, h, 2, 0x400000);
    return 1;
}

s32 daWarpkun_c::Behavior() {
    if (!cylinder.hitFlags) {
        used = 0;
    } else if (Player* p = player_of(FindWithUniqueId(cylinder.hitOwnerId)); p && !used) {
        if (p->IsInState(ST_TELEPORT)) {
            // Once the player is teleporting, the destination is left alone until the contact ends
            // and used is cleared.
            used = 1;
        } else if (p->mPlayerNo == GetLocalPlayerIndex() && !p->IsInBlockingState()) {
            // Parameter 0x2000 gives (2 + 1) << 4 = 0x30; the mask keeps the byte's other bits as
            // they were.
            if (u8* warp = game_player_warp_byte(p->mPlayerNo))
                *warp = u8((*warp & ~kWarpDestinationBits) | ((((param >> 12) + 1) << 4) & kWarpDestinationBits));
        }
    }
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

// ---- The star creator ----

s32 daSCre_c::Behavior() {
    if (IsClosestPlayerNear(kCreateRange >> 12))
        Actor::Spawn(kProfilePowerStar, (param & 0xF) | kStarCreated, &position, rotation, area, 0xFFFF);
    MarkForDestruction();
    return 1;
}

// ---- The C entries of the classes' seats ----

