// The camera's fields as the 3D set-up reads and writes them.
#include "src/camera/camera.h"
#include "src/g3d/g3.h"

fx32 camera_aspect(const Camera* c) { return c->mAspect; }
fx32 camera_near(const Camera* c) { return c->mNear; }
fx32 camera_far(const Camera* c) { return c->mFar; }
u16 camera_view_angle(const Camera* c) { return c->mFov; }
const Matrix4x3* camera_view_matrix(const Camera* c) { return &c->mViewMatrix; }
void camera_angle_reciprocals_set(Camera* c, fx32 sin_reciprocal, fx32 cos_reciprocal) {
    c->mInvSinFov = sin_reciprocal;
    c->mInvCosFov = cos_reciprocal;
}
