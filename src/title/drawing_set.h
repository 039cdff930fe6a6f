// The drawing toy's elastic drawing set: what the player draws with the stylus
// becomes rubber bands. Each committed stroke is a chain of particles held in
// shape by planar springs; every particle is also tied to one shared grab
// point, and the ends of each stroke after the first are joined to the
// nearest points of other strokes. A grabbed point drags the figure, which
// stretches and settles back. Prepared drawings replay point by point (each
// point carries the frame it was drawn at); the figure can be jittered,
// scaled, turned and pulled toward a point.
//
// Every projection goes through the set's camera at the camera's distance in
// front of it. Prepared drawings are outside input: a drawing with more
// strokes than the set's stroke limit or more points than its point limit is
// refused with one line and leaves the set empty.
//
// Start: DrawingSet::New. Stop: DrawingSet::Delete. State: the record and its
// arrays on the engine's heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/springs.h"
#include "src/title/stroke.h"

namespace title {

struct TitleCamera;

// The set's parameters (game data).
struct DrawingParams {
    fx32 mass;
    fx32 damping;
    s32 min_step;
    s32 max_step;
    s32 merge_angle;
    u32 unused;
    s32 simplify_angle;  // negative: keep every point
    fx32 loop_ratio;
};
static_assert(sizeof(DrawingParams) == 32);

// Spring constants (game data): chain k and c, grab k and c, join k and c.
struct DrawingConstants {
    fx32 chain_k, chain_c;
    fx32 grab_k, grab_c;
    fx32 join_k, join_c;
};
static_assert(sizeof(DrawingConstants) == 24);

struct DrawingSet {
    enum : u32 { kFollow = 0, kOffset = 1, kAnchored = 2 };
    u32 spare0;
    u32 grab_mode;
    u32 stroke_count;
    u32 stroke_limit;
    u32 point_limit;
    u32 points_in_use;
    P32<const DrawingConstants> constants;
    P32<const DrawingParams> params;
    P32<Stroke> recording;
    P32<Vec3> recording_points;
    P32<P32<Vec3>> current;
    P32<P32<Vec3>> rest;
    u32 spare1;
    P32<P32<P32<Spring>>> grab_springs;
    P32<P32<Stroke>> strokes;
    P32<P32<Chain>> chains;
    P32<P32<Spring>> start_joins;
    P32<P32<Spring>> end_joins;
    P32<s16> start_target_stroke;
    P32<s16> end_target_stroke;
    P32<s16> start_target_point;
    P32<s16> end_target_point;
    s32 grabbed_stroke;
    s32 grabbed_point;
    Vec3 grab_offset;
    P32<Particle> grab_particle;
    Vec3 grab_point;
    Vec3 saved_grab_point;
    Vec3 shake;
    P32<Particle> anchor_particle;
    Vec3 anchor_point;
    P32<Spring> anchor_spring;
    P32<TitleCamera> camera;
    s32 replay_stroke;
    s32 replay_point;
    s16 replay_blend;
    u16 pad;
    Vec3 box_min;
    Vec3 box_max;

    // Null when the engine's hooks give no memory (what was taken is given back).
    static DrawingSet* New(u32 stroke_limit, u32 point_limit, u16 recording_capacity, TitleCamera* camera,
                           const DrawingParams* params, const DrawingConstants* constants);
    void Reset();
    void Clear(bool delete_strokes);
    static void Delete(DrawingSet* set);
    // 0 refused, 1 taken, 2 the point limit is reached.
    u32 Record(s32 x, s32 y, u32 value);
    // 0 nothing added, 1 added, 2 added and the stroke limit now reached.
    u32 Commit();
    // A prepared drawing: `count` strokes whose lengths[i] points follow one
    // another in xs, ys and values (20.12 words for format 0, pixel bytes for
    // format 1). False, with one line, for a drawing past the set's limits.
    bool Load(u32 count, const u16* lengths, const void* xs, const void* ys,
                     const u32* values, u32 format);
    static void Settle(DrawingSet* set);
    void Step(u32 shift);
    static void Pick(DrawingSet* set, const Vec3* point, bool only_revealed);
    void Drag(const Vec3* point);
    u32 Attract(const Vec3* point, fx32 strength, fx32 snap_radius, fx32 reach_radius,
                       fx32 blend);
    void Jitter(u32 how, s32 percent, s32 range_x, s32 range_y, fx32 scale);
    void Scale(fx32 sx, fx32 sy);
    void Transform(const fx32 matrix[4]);
    static void Relax(DrawingSet* set, u32 stroke, fx32 blend);
    void RestAll(u32 source);
    void RestChains(bool from_rest_points);
    void SavePose();
    void Reproject();
    // 0 in progress, 1 moved to the next stroke, 2 finished.
    u32 Replay(u32 time);
    void Draw(fx32 width, u16 colour, u32 alpha) const;
    void DrawAll(fx32 width, u16 colour, u32 alpha) const;
    void DrawHighlighted(fx32 width, u16 colour, u32 alpha, u32 stroke, u16 colour2,
                                u32 alpha2) const;
    void Centre(Vec3* out) const;
    u32 TotalTime() const;
    u32 TotalPoints() const;
    void FitBox();
};
static_assert(sizeof(DrawingSet) == 208);
static_assert(offsetof(DrawingSet, grab_particle) == 108);
static_assert(offsetof(DrawingSet, camera) == 168);

}  // namespace title
