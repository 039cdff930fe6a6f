// The self-test's clip line of its first frames: the range of depths the
// global clipper keeps (its near and far), where the local player stands and
// the current camera's aspect, near and far words, which the clipper's view
// is set from. A unit of its own so that the self-test's tests can choose the
// line.
#include "src/camera/camera.h"
#include "src/g3d/g3.h"
#include "src/player/player.h"
#include "src/player/player_host_views.h"
#include "src/player/player_services.h"

bool selftest_clip_view(SelftestClipView* out) {
    const Player* p = static_cast<const Player*>(game_player_actor(GetLocalPlayerIndex()));
    if (!p || !out) return false;
    SelftestClipView v{};
    const Frustum& clipper = global_frustum();
    v.min_z = clipper.near;
    v.max_z = clipper.far;
    v.p0[0] = p->position.x, v.p0[1] = p->position.y, v.p0[2] = p->position.z;
    if (const Camera* camera = static_cast<const Camera*>(game_current_camera()))
        v.camera[0] = camera->mAspect, v.camera[1] = camera->mNear, v.camera[2] = camera->mFar;
    *out = v;
    return true;
}
