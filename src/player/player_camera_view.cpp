// What the camera reads of a Player it follows, from the Player's record: the
// ground height, the camera attribute and record index of the floor it stands
// on, water and sinking, and death in a pit.
#include "src/camera/camera_services.h"
#include "src/player/player.h"

namespace {
const Player* as_player(const dActor_c* actor) {
    return actor && actor->profileId == kPlayerProfileId ? static_cast<const Player*>(actor) : nullptr;
}
}  // namespace

bool camera_player_view(const dActor_c* actor, CameraPlayerView* out) {
    const Player* p = as_player(actor);
    if (!p) return false;
    *out = CameraPlayerView{};
    out->groundY = p->mGroundY;
    out->floorAttribute = u8(p->mFloorAttr15);
    out->floorRecord = u8(p->mFloorAttr6);
    out->inWater = p->mInWater != 0;
    out->sunk = p->mSunk != 0;
    out->deadInPit = p->IsDeadInPit();
    // The Player's record keeps no wide-view byte of its own: the view stays narrow.
    out->wideView = false;
    return true;
}
