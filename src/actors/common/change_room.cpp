// The change room: its zone from the parameter, and the player's area when it
// crosses to one side or the other.
#include "src/actors/common/course_object_services.h"
#include "src/actors/common/small_objects.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

constexpr fx32 kHalfWidthUnit = 0x32000, kHeightUnit = 0x64000, kBelow = -0x96000, kNear = 100 * 4096,
               kFar = 400 * 4096;

fx32 abs_of(fx32 v) { return v < 0 ? -v : v; }

}  // namespace

s32 daChRoom_c::InitResources() {
    // Nibble 0 gives a half-width of 50.0, nibble 3 gives 200.0; the added 1 keeps the zone from
    // having no width.
    classVector.x = fx32((param & 0xF) + 1) * kHalfWidthUnit;
    classVector.y = fx32(((param >> 4) & 0xF) + 1) * kHeightUnit;
    // Negated once here so that Behavior's rotation brings the player's offset into the room's own
    // axes.
    rotation[1] = u16(-rotation[1]);
    return 1;
}

s32 daChRoom_c::Behavior() {
    auto* p = static_cast<Player*>(game_player_actor(GetLocalPlayerIndex()));
    if (!p) return 1;
    const Vec3 rel{p->position.x - position.x, p->position.y - position.y, p->position.z - position.z};
    const Vec3 origin{0, 0, 0};
    Vec3 r;
    Vec3::RotateYAdd(&r, &origin, rotation[1], &rel);
    const fx32 z = abs_of(r.z);
    // Only the bands 100.0 to 400.0 from the centre plane count, so a player in the middle keeps
    // the current area.
    if (abs_of(r.x) < classVector.x && r.y > kBelow && r.y < classVector.y && z > kNear && z < kFar) {
        const s8 area = s8(r.z < 0 ? rotation[0] & 0xFF : rotation[2] & 0xFF);
        p->area = area;
        SetCurrentArea(area);
    }
    return 1;
}

