// The camera's cutscene commands: the 39 handlers that a cutscene record of
// the camera runs each frame of its window, their table in the image (host
// entry points, proved at start-up), and the spline paths they run the eye and
// the look-at point along.
//
// Scripts and their paths are cartridge data that mods replace: a command id
// past the table, parameters past the script's data, a path or its points
// outside the script's data are refused with one "[cam]" line; a command whose
// actor is missing does nothing that frame.
//
// Start: the table is written on first use. Stop: never. State: the table is
// a host static; the commands work on the camera's fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/camera/camera.h"

inline constexpr u32 kCameraScriptCommands = 39;

// A handler: the camera, the parameter bytes, the window's first and last frame.
using CameraScriptHandler = u32(Camera* c, const u8* params, s16 start, s16 end);

// One table entry: a host entry point and the adjustment of the camera pointer.
struct CameraScriptEntry {
    u32 handler;
    s32 adjust;
};
static_assert(sizeof(CameraScriptEntry) == 8);

// The 39 entries, written on first use.
const CameraScriptEntry* camera_script_table();
// How many parameter bytes command id reads (0 past the table).
u32 camera_script_param_bytes(u8 id);

// The distance, pitch and yaw of a point around a base, and the inverse.
struct DistPitchYaw {
    fx32 dist;
    s16 pitch;
    u16 yaw;
};
DistPitchYaw ToDistPitchYaw(const Vec3* base, const Vec3* point);
void FromDistPitchYaw(Vec3* out, const Vec3* base, fx32 dist, s16 pitch, u16 yaw);

// The uniform cubic B-spline of four points at t (0..4096).
void CubicBSpline(Vec3* out, fx32 t, const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* p3);

namespace CameraPath {
// Whether a path record and its points lie whole inside the game data that
// holds `within` (the script); a path with no span is refused.
bool Readable(const u8* path, const void* within);
// Places point on the path at node and progress and steps them; 1 when the
// path has ended (the point is not moved), else 0.
u32 Follow(Vec3* point, s16* node, s32* progress, const u8* path);
}  // namespace CameraPath
