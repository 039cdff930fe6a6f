/*
 * Freezes the camera for scripts and places its eye and look-at point; the setters write to the
 * current game camera, if any.
 */
#include "src/camera/camera.h"
#include "src/fader/fader.h"
#include "src/game_services.h"

void Camera::EnterScriptMode() {
    mFlags |= kCamFrozen;
    ReleaseStageWipeOverride();
}

void Camera::SetScriptEye(const Vec3* eye) {
    if (Camera* c = as_game_camera(game_current_camera())) c->mEye = *eye;
}

void Camera::SetScriptTarget(const Vec3* target) {
    if (Camera* c = as_game_camera(game_current_camera())) c->mTarget = *target;
}
