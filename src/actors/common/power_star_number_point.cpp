// The point on the star's model where its numbers and effects appear: the
// first node's place on the normal model, turned by the star's motion yaw and
// set on its position, raised by the model data's height word. Computed once
// a frame (Behavior clears the cache to the zero vector).
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"

namespace {

constexpr fx32 kModelToWorld = 8;  // the node matrices are in model units (world >> 3)
constexpr s32 kHeightWordFactor = 13;

}  // namespace

const Vec3* PowerStar::GetNumberPoint(PowerStar* s) {
    if (s->numberPoint.x != 0 || s->numberPoint.y != 0 || s->numberPoint.z != 0) return &s->numberPoint;
    Vec3 offset{0, 0, 0};
    if (const Matrix4x3* first = s->modelNormal.data.matrices.get()) {
        // The node's translation is its offset from the model's root, in model
        // units.
        offset = {fx32(u32(first->m[3][0]) * kModelToWorld), fx32(u32(first->m[3][1]) * kModelToWorld),
                  fx32(u32(first->m[3][2]) * kModelToWorld)};
    }
    Vec3 at{};
    Vec3::RotateYAdd(&at, &s->position, s->motionAngle[1], &offset);
    at.y += kHeightWordFactor * star_model_height_word(s);
    s->numberPoint = at;
    return &s->numberPoint;
}
