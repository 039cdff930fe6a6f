// The title engine's orbit camera with its eased eye, target and distance,
// the mapping of a screen point at a view depth into the scene through that
// camera (every touch on the lower screen goes through it), the billboards it
// sizes and places (textured quads standing for menu items in 3D), the light
// record, and two rotation helpers.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/engine.h"

namespace title {

struct TouchItem;

struct TitleCamera {
    u32 reserved;
    u32 motion;  // bit 0 eye tween, bit 1 target tween, bit 2 distance tween running
    Vec3 eye;
    Vec3 target;
    Vec3 up;
    fx32 distance;
    u16 pitch;
    u16 yaw;
    u16 third;
    u16 pad;
    P32<Tween> eye_tween;
    P32<Tween> target_tween;
    P32<Tween> distance_tween;
    Matrix4x3 view;
    fx32 projection[16];
    fx32 scale;
    u8 viewport[4];  // left, right, top, bottom
    u32 aspect[2];   // 32.32, low word first
    fx32 near_distance;
    fx32 far_distance;
    fx32 words[2];
    u16 half_fov;
    u16 pad2;

    static TitleCamera* New();
    void Init();
    static void Delete(TitleCamera* camera);
    void Orbit();
    void StepMotion();
    void ScreenToWorld(fx32 x, fx32 y, fx32 depth, Vec3* out) const;
    // The screen position (pixels) of a world point through the view matrix
    // and half field of view (the game framework's).
    static void WorldToScreen(const TitleCamera* camera, const Vec3* world, s16* x, s16* y);
    // Loads the main (0) or item (1) camera of the engine into the 3D engine.
    static void Project(s32 which);
    // Restores the main camera's defaults and applies one of the title
    // screen's presets.
    static void Preset(s32 preset);
    // The aspect in 20.12 (bits 20..51 of the stored value).
    fx32 Aspect() const;
};
static_assert(sizeof(TitleCamera) == 216);
static_assert(offsetof(TitleCamera, view) == 68);
static_assert(offsetof(TitleCamera, half_fov) == 212);

// The engine's main and item cameras that TitleCamera::Project loads.
P32<TitleCamera>& title_engine_camera(s32 which);

struct Billboard {
    u32 flags;  // bit 2: draw the shadow quad
    fx32 x, y;  // 20.12 pixels
    u16 width, height;
    fx32 depth;
    Vec3 world;
    fx32 world_width, world_height;
    fx32 sway_x, sway_y, sway_z;
    u16 tilt1, tilt2, turn;
    u16 pad;
    fx32 scale_x, scale_y;
    u16 colour;
    u16 colour_pairs[2][2];
    u16 polygon_id;
    fx32 alpha;
    u32 word0;
    u16 value_count;
    u16 value_word;
    P32<u32> values;
    u16 plain[2];
    u32 word1;
    u32 words[2];
    u32 cell_offset;
    fx32 shadow_scale_x, shadow_scale_y;
    u8 shadow_alpha_reduction, shadow_polygon_id;
    u16 shadow_state[3];
    u32 word2;

    static Billboard* New(u16 value_count);
    void Size(const TitleCamera* camera);
    void Project(const TitleCamera* camera);
    void SizeUnder(Billboard* child, const TitleCamera* camera) const;
    void DrawUnder(Billboard* child, const TitleCamera* camera) const;
    static void Delete(Billboard* billboard);
    // Multiplies the current matrix by the translation to the world position
    // plus the sway, the tilts and turn and the scale (z unscaled).
    void ApplyTransform() const;
    // The quad (and, with flag bit 2, its shadow quad) inside a pushed matrix.
    static void Draw(Billboard* billboard);
    // Draws a number (or the no-number mark for a negative value) under an
    // item's billboard with the sheet markers.
    static void DrawNumber(const TouchItem* item, s32 value);
};
static_assert(sizeof(Billboard) == 136);
static_assert(offsetof(Billboard, scale_x) == 60);
static_assert(offsetof(Billboard, values) == 92);
static_assert(offsetof(Billboard, cell_offset) == 112);

struct Light {
    u32 number;
    Vec3 position;
    Vec3 target;
    s16 direction[3];
    u16 colour;
    u32 enabled;

    static Light* New(u32 number);
    void Aim();
};
static_assert(sizeof(Light) == 40);

}  // namespace title

namespace Mtx43 {
// matrix = matrix x Rz(az) x Ry(ay) x Rx(ax).
void ApplyRotZYX(Matrix4x3* m, u16 ax, u16 ay, u16 az);
}  // namespace Mtx43
namespace Mtx33 {
// matrix = matrix x R(angle) for each non-zero angle, in the order x, y, z.
void ApplyRotXYZ(Matrix3x3* m, u16 ax, u16 ay, u16 az);
}  // namespace Mtx33
