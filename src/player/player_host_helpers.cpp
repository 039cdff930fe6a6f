// Small Player-side helpers of the host.
#include "src/player/player_host_helpers.h"

#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "src/framework/bg_actor.h"
#include "src/player/player.h"

namespace {
// Stateless helpers that test a player for standing still, compute a bone's height, and filter one
// actor callback.
constexpr fx32 kStillBelow = 4096;
constexpr u16 kSharedCallbackClass = 17;
constexpr u32 kSkippedParam = 2;
}  // namespace

bool player_is_standing_still(const Player* p) {
    if (!p || p->mAirborne || p->mIsNoControl || p->mGiantForm) return false;
    return p->horzSpeed > -kStillBelow && p->horzSpeed < kStillBelow;
}

s32 matrix_row_height(const Matrix4x3* m, const fx32* bone, fx32 scale) {
    const s64 dot = s64(m->m[0][1]) * bone[0] + s64(m->m[1][1]) * bone[1] + s64(m->m[2][1]) * bone[2];
    // Adding 0x800 rounds to nearest before the shift. With m[1][1] 4096, bone (0, 4096, 0), scale
    // 8192 and m[3][1] 4096, this gives 4096, then 8192 scaled, and 12288 returned.
    const s32 rotated = s32((dot + 0x800) >> 12);
    return s32((s64(rotated) * scale + 0x800) >> 12) + m->m[3][1];
}

s32 slot31_unless_kind17(dBgActor_c* actor, dActor_c* other) {
    if (!actor) return 0;
    if (actor->profileId == kSharedCallbackClass && other && other->param == kSkippedParam) return 0;
    slot_call<slot::BgActorSlot31>(actor);
    return 0;
}
