#include "src/camera/camera.h"
#include "src/fader/fader.h"

void Camera::EnterScriptMode(Camera* c) {
    c->mFlags |= kCamFrozen;
    ReleaseStageWipeOverride();
}
