// What the follow step and the special placements share inside src/camera:
// the rounded product, the camera's collision probes, the level's camera
// records and the once-per-level notes of damaged level data.
#pragma once

#include "hosting/types.h"
#include "src/collision/bgw.h"
#include "src/framework/fx_math.h"

struct Camera;
struct CameraRecord;

namespace camera_follow {

fx32 rmul(fx32 a, fx32 b);
// A line probe from `from` to `to` with the camera's checker set-up; the hit
// point and the polygon's normal when it hits.
bool line_probe(const Camera* c, const Vec3& from, const Vec3& to, Vec3* hit, Vec3* normal);
// A ground probe down from `at` over `range`; the ground height and the
// polygon's attributes when it finds ground.
bool ground_probe(const Camera* c, const Vec3& at, fx32 range, bool flag2, fx32* height, CLPS* clps);
Vec3 record_point(const CameraRecord* r);
// The level's camera record `index`, or null past the level's table.
const CameraRecord* record_at(u32 index);
// True the first time a note's bit is asked for in this level.
bool note_once(u32 bit);
// A new level: every note may be made again.
void notes_reset();

}  // namespace camera_follow
