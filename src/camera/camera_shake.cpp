// The camera's shake by a point's nearness (a landing, a pound, a falling
// giant): within the radius the shake strength 9 x radius / distance (at most
// 12.0) replaces the current camera's shake when it is stronger. Its own unit,
// so that a program can stand in for it.
#include "src/camera/camera.h"
#include "src/player/player_services.h"

namespace {

constexpr s64 kShakeFactor = 9;
constexpr fx32 kShakeMost = 12 * 4096;

}  // namespace

void camera_shake_by_proximity(const Vec3* at, fx32 radius) {
    Camera* camera = as_game_camera(game_current_camera());
    if (!camera || !at) return;
    const fx32 d = Vec3::Dist(&camera->mEye, at);
    if (d >= radius) return;
    s64 strength = d > 0 ? kShakeFactor * s64(radius) * 4096 / d : kShakeMost;
    if (strength > kShakeMost) strength = kShakeMost;
    if (fx32(strength) > camera->mShake) camera->mShake = fx32(strength);
}
