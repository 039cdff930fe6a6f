// The title camera, the screen-to-world mapping, billboards, the light and the
// rotation helpers.
#include "src/title/camera.h"

#include <algorithm>
#include <cstdlib>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/g3d/g3.h"

namespace title {

namespace {

// The engine's two cameras, kept in the image so that a savestate carries them.
struct TitleCameraWords {
    P32<TitleCamera> cameras[2];
};
VX_IMAGE_BAND_OBJECT(TitleCameraWords, vornax_band_title_cameras, 16);

// 20.12 product without rounding: the shift rounds towards minus infinity, so a tiny negative
// product becomes -1, not 0.
fx32 trunc_mul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b) >> 12); }

void identity(Matrix4x3* m) {
    *m = Matrix4x3{};
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 4096;
}

// abs(depth) x sin of the half field of view, rounded.
fx32 depth_sine(const TitleCamera* c, fx32 depth) {
    // Widened to 64 bits first, because the most negative 32-bit depth has no positive 32-bit
    // counterpart.
    return title_mul(static_cast<fx32>(std::llabs(static_cast<s64>(depth))), sin_of(c->half_fov));
}

// Builds the 4x3 rotation and keeps its upper three rows. The axis must be 0, 1 or 2, as nothing
// else fills the matrix.
void rotation33(Matrix3x3* out, int axis, u16 angle) {
    Matrix4x3 m;
    if (axis == 0) Mtx43::LoadRotationX(&m, angle);
    if (axis == 1) Mtx43::LoadRotationY(&m, angle);
    if (axis == 2) Mtx43::LoadRotationZ(&m, angle);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m[i][j] = m.m[i][j];
}

}  // namespace

// Any number other than 1 selects the first camera. The result is a reference to the slot itself,
// so a caller can also install a camera through it.
P32<TitleCamera>& title_engine_camera(s32 which) { return vornax_band_title_cameras.cameras[which == 1 ? 1 : 0]; }

TitleCamera* TitleCamera::New() {
    auto* c = static_cast<TitleCamera*>(Engine::AllocZeroed(sizeof(TitleCamera)));
    if (!c) return nullptr;
    c->eye_tween = Tween::NewVector(&c->eye);
    c->target_tween = Tween::NewVector(&c->target);
    c->distance_tween = Tween::NewScalar(&c->distance);
    // A camera lacking any of its tweens is not handed out; Delete takes back what was built.
    if (!c->eye_tween || !c->target_tween || !c->distance_tween) {
        Delete(c);
        return nullptr;
    }
    c->Init();
    return c;
}

// Resets the viewing values but not the tween pointers, so a camera in use keeps its tweens.
void TitleCamera::Init() {
    reserved = 0;
    motion = 0;
    eye = Vec3{0, 0, 4096};
    target = Vec3{0, 0, 0};
    up = Vec3{0, 4096, 0};
    distance = 0;
    pitch = yaw = third = 0;
    identity(&view);
    // Entries 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, giving the identity with 4096 as
    // 1.0.
    for (int i = 0; i < 16; ++i) projection[i] = i % 5 == 0 ? 4096 : 0;
    scale = 4096;
    viewport[0] = 0;
    viewport[1] = 255;
    viewport[2] = 0;
    viewport[3] = 191;
    // 0x4000 / 0x3000 is 4/3, kept with 32 fractional bits and split over two words. Aspect joins
    // them and shifts down by 20, giving 5461 in 20.12.
    const u64 aspect = static_cast<u64>(div_unit(2, s64{0x4000} << 32, 0x3000).quotient);
    this->aspect[0] = static_cast<u32>(aspect);
    this->aspect[1] = static_cast<u32>(aspect >> 32);
    near_distance = 4096;
    far_distance = 0x190000;
    words[0] = 4096;
    words[1] = 3072;
    // Angles count 65536 to the full turn, so 30 degrees is 5461, and the whole field of view is
    // 60 degrees.
    half_fov = static_cast<u16>(30 * 65536 / 360);
}

void TitleCamera::Delete(TitleCamera* c) {
    if (!c) return;
    Engine::Free(c->eye_tween);
    Engine::Free(c->target_tween);
    Engine::Free(c->distance_tween);
    // Empties an engine slot that still names this camera, so a later Project finds null instead
    // of freed memory.
    for (P32<TitleCamera>& slot : vornax_band_title_cameras.cameras)
        if (slot.get() == c) slot = nullptr;
    Engine::Free(c);
}

fx32 TitleCamera::Aspect() const {
    const u64 aspect = (static_cast<u64>(this->aspect[1]) << 32) | this->aspect[0];
    return static_cast<fx32>(static_cast<u32>(aspect >> 20));
}

// Places the eye on a sphere around the target: pitch sets its height, and the rest of the
// distance, h, is spread over x and z by yaw. With both angles 0 the eye sits at the target plus
// the distance along z. Any earlier eye position is overwritten.
void TitleCamera::Orbit() {
    const fx32 sp = sin_of(pitch), cp = cos_of(pitch);
    const fx32 sy = sin_of(yaw), cy = cos_of(yaw);
    const fx32 h = trunc_mul(cp, distance);
    eye.x = trunc_mul(sy, h) + target.x;
    eye.y = trunc_mul(sp, distance) + target.y;
    eye.z = trunc_mul(cy, h) + target.z;
}

void TitleCamera::StepMotion() {
    // Each motion bit runs one tween: 1 the eye, 2 the target, 4 the distance. A step that returns
    // non-zero ends that motion by clearing its bit.
    if ((motion & 1) && eye_tween && eye_tween->StepVector()) motion &= ~1u;
    if ((motion & 2) && target_tween && target_tween->StepVector()) motion &= ~2u;
    if ((motion & 4) && distance_tween && distance_tween->StepScalar()) motion &= ~4u;
}

void TitleCamera::ScreenToWorld(fx32 x, fx32 y, fx32 depth, Vec3* out) const {
    // Moves the origin to the screen centre at (128, 96) and turns y to point up. Depth goes in
    // with its sign, while the scale below uses its magnitude.
    Vec3 v{x - 128 * 4096, 96 * 4096 - y, depth};
    // f is depth times the tangent of half_fov, the world distance from the centre to the top
    // edge. Those are 96 pixels, so dividing by 96 gives world units per pixel, and x uses the
    // same scale to keep pixels square. At y = 0 the offset is the full f.
    const fx32 f = FxDiv(depth_sine(this, depth), cos_of(half_fov));
    v.x = title_mul(f, v.x) / 96;
    v.y = title_mul(f, v.y) / 96;
    Matrix4x3 inverse;
    identity(&inverse);
    Mtx43::Inverse(&view, &inverse);  // a singular view leaves the identity
    Vec3::MulMtx43(&v, &inverse, out);
}

// The inverse of ScreenToWorld: the point in view space, then its x and y
// over the width the half field of view gives at its depth (96 pixels from
// the centre to the top). A point at the eye's depth maps to the centre.
void TitleCamera::WorldToScreen(const TitleCamera* c, const Vec3* world, s16* x, s16* y) {
    *x = 128;
    *y = 96;
    if (!c || !world) return;
    Vec3 v;
    Vec3::MulMtx43(world, &c->view, &v);
    const fx32 f = FxDiv(depth_sine(c, v.z), cos_of(c->half_fov));
    if (f <= 0) return;
    auto pixels = [f](s32 along) {
        const s64 n = static_cast<s64>(along) * 96;
        // Adds half the divisor away from zero, so both signs round to the nearest pixel. A point
        // f above the centre gives 96, hence y = 96 - 96 = 0.
        const s64 q = (n >= 0 ? n + f / 2 : n - f / 2) / f;
        // Limited here and once more after the centre is added, since 128 + 32767 no longer fits
        // 16 bits.
        return q < -0x8000 ? s64{-0x8000} : q > 0x7FFF ? s64{0x7FFF} : q;
    };
    *x = static_cast<s16>(std::clamp<s64>(128 + pixels(v.x), -0x8000, 0x7FFF));
    *y = static_cast<s16>(std::clamp<s64>(96 - pixels(v.y), -0x8000, 0x7FFF));
}

void TitleCamera::Project(s32 which) {
    if (which != 0 && which != 1) return;
    TitleCamera* c = title_engine_camera(which);
    if (!c) return;
    const fx32 s = sin_of(c->half_fov), co = cos_of(c->half_fov);
    if (which == 0) {
        G3::Perspective(s, co, c->Aspect(), c->near_distance, c->far_distance, 4096, true, nullptr);
        // The order matters: the tweens move target and distance, Orbit derives the eye from them,
        // and LookAt then builds the view from the result. Camera 1 skips both steps and uses its
        // eye as stored.
        c->StepMotion();
        c->Orbit();
    } else {
        G3::Perspective(s, co, c->Aspect(), c->near_distance, c->far_distance, c->scale, true, c->projection);
    }
    // Both screen mappings read this matrix, so they follow a camera change only after the next
    // Project.
    Mtx43::LookAt(&c->eye, &c->up, &c->target, true, &c->view);
}

// ---- Billboards ----

Billboard* Billboard::New(u16 value_count) {
    auto* b = static_cast<Billboard*>(Engine::AllocZeroed(sizeof(Billboard)));
    if (!b) return nullptr;
    // With a count of 0 no array is allocated and values stays null.
    if (value_count > 0) {
        b->values = static_cast<u32*>(Engine::AllocZeroed(4u * value_count));
        if (!b->values) {
            Engine::Free(b);
            return nullptr;
        }
    }
    b->scale_x = b->scale_y = 4096;
    b->colour = 0x7fff;
    b->colour_pairs[0][0] = b->colour_pairs[0][1] = b->colour_pairs[1][0] = b->colour_pairs[1][1] = 0x7fff;
    b->polygon_id = 35;
    // 31 in 20.12, the largest alpha the drawing uses. With the reduction of 25 set below, a
    // shadow is drawn at alpha 6.
    b->alpha = 0x1f000;
    b->value_count = value_count;
    b->plain[0] = b->plain[1] = 1;
    b->word1 = 3;
    b->shadow_scale_x = b->shadow_scale_y = 4096;
    b->shadow_alpha_reduction = 0x19;
    b->shadow_polygon_id = 0x24;
    return b;
}

// Turns the pixel size into the world size that covers as many pixels at the billboard's depth. A
// height of 192 comes out as the whole visible height there. Depth has to be set first.
void Billboard::Size(const TitleCamera* c) {
    const fx32 r = depth_sine(c, depth);
    const fx32 below = cos_of(c->half_fov) * 96;
    world_width = FxDiv(title_mul(r, static_cast<fx32>(width) * 4096), below);
    world_height = FxDiv(title_mul(r, static_cast<fx32>(height) * 4096), below);
}

void Billboard::Project(const TitleCamera* c) { c->ScreenToWorld(x, y, depth, &world); }

void Billboard::SizeUnder(Billboard* child, const TitleCamera* c) const {
    const fx32 depth = child->depth;
    // A child's depth is relative to its parent. It is made absolute just for the sizing and then
    // put back, so repeated calls do not add up.
    child->depth += this->depth;
    child->Size(c);
    child->depth = depth;
}

void Billboard::DrawUnder(Billboard* child, const TitleCamera* c) const {
    // Scale, colour and alpha are taken over from the parent and stay on the child afterwards,
    // unlike the position, which is restored.
    child->scale_x = scale_x;
    child->scale_y = scale_y;
    child->colour = colour;
    child->alpha = alpha;
    const fx32 x = child->x, y = child->y, depth = child->depth;
    child->x += this->x;
    child->y += this->y;
    child->depth += this->depth;
    child->Project(c);
    // Draw adds the child's world position to the current matrix, which already holds the parent's
    // transform when called as DrawNumber does. Only the difference is therefore left in it. The
    // parent's own world position must be up to date before this call.
    child->world.x -= world.x;
    child->world.y -= world.y;
    child->world.z -= world.z;
    Billboard::Draw(child);
    child->x = x;
    child->y = y;
    child->depth = depth;
}

void Billboard::Delete(Billboard* b) {
    if (!b) return;
    Engine::Free(b->values);
    Engine::Free(b);
}

// ---- Light ----

Light* Light::New(u32 number) {
    auto* l = static_cast<Light*>(Engine::AllocZeroed(sizeof(Light)));
    if (!l) return nullptr;
    l->number = number;
    // Without this data the target keeps the zeros from the allocation.
    if (const Vec3* target = data_binding<const Vec3>("title.light.default_target")) l->target = *target;
    l->colour = 0x7fff;
    l->enabled = 1;
    l->Aim();
    return l;
}

void Light::Aim() {
    // The vector runs from the target to the light's position. Aim has to be called again after
    // either one changes.
    Vec3 d{position.x - target.x, position.y - target.y, position.z - target.z};
    Vec3 n{0, 0, 0};
    // A light on its own target has no direction: it keeps none.
    if (d.x || d.y || d.z) Vec3::Normalize(&d, &n);
    const fx32 parts[3] = {n.x, n.y, n.z};
    // A light straight along a positive axis gives 4096, which is stored as 4095; negative parts
    // are not limited.
    for (int i = 0; i < 3; ++i) direction[i] = static_cast<s16>(parts[i] > 4095 ? 4095 : parts[i]);
}

}  // namespace title

// ---- Rotations ----

namespace Mtx43 {
// Multiplies in Z, then Y, then X, each time with m as both input and result. Rotations do not
// commute, so another order gives another orientation.
void ApplyRotZYX(Matrix4x3* m, u16 ax, u16 ay, u16 az) {
    Matrix4x3 r;
    LoadRotationZ(&r, az);
    Multiply(m, &r, m);
    LoadRotationY(&r, ay);
    Multiply(m, &r, m);
    LoadRotationX(&r, ax);
    Multiply(m, &r, m);
}
}  // namespace Mtx43

namespace Mtx33 {
void ApplyRotXYZ(Matrix3x3* m, u16 ax, u16 ay, u16 az) {
    const u16 angles[3] = {ax, ay, az};
    for (int axis = 0; axis < 3; ++axis) {
        // A zero angle would multiply by the identity, so the step is skipped. The others are
        // applied in the order X, Y, Z, the reverse of ApplyRotZYX.
        if (angles[axis] == 0) continue;
        Matrix3x3 r;
        title::rotation33(&r, axis, angles[axis]);
        Multiply(m, &r, m);
    }
}
}  // namespace Mtx33
