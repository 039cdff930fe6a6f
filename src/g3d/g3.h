// src/g3d: the game's 3D helpers: the default 3D state and scene set-ups, the
// projection and camera matrices, matrix loads and stack handling, the
// display-list sends, the view frustum and its sphere test, and the model-draw
// and primitive helpers that send a model's materials, joint matrices and
// display lists. Every write goes to the console's geometry ports and 3D
// registers through io_write (qvo/io), which hands it to the 3D engine. Calls
// qvo/io, the 3D engine's DMA-style copy (render/gx), the register layer's DMA
// request, src/framework, src/models, the VRAM bank queries (src/twod) and the
// game camera's fields (the stage's, declared below).
//
// Start: none (the scene set-ups run when scenes start). Stop: none. Hooks no
// register. State: the global frustum, the pending-swap flag, the model-draw
// globals (base matrix, uniform scale, texture-transform mode and factors) and
// the toon-cycle table are host statics. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace g3reg {
inline constexpr u32 GXFIFO = 0x04000400, DISP3DCNT = 0x04000060, ALPHA_TEST_REF = 0x04000340;
inline constexpr u32 CLEAR_COLOR = 0x04000350, CLEAR_DEPTH = 0x04000354, MTX_MODE = 0x04000440;
inline constexpr u32 MTX_PUSH = 0x04000444, MTX_POP = 0x04000448, MTX_STORE = 0x0400044C;
inline constexpr u32 MTX_IDENTITY = 0x04000454, MTX_LOAD_4x4 = 0x04000458, MTX_LOAD_4x3 = 0x0400045C;
inline constexpr u32 MTX_SCALE = 0x0400046C, MTX_TRANS = 0x04000470, COLOR = 0x04000480, NORMAL = 0x04000484;
inline constexpr u32 TEXCOORD = 0x04000488, VTX_16 = 0x0400048C, VTX_XY = 0x04000494;
inline constexpr u32 POLYGON_ATTR = 0x040004A4, TEXIMAGE_PARAM = 0x040004A8, PLTT_BASE = 0x040004AC;
inline constexpr u32 DIF_AMB = 0x040004C0, SPE_EMI = 0x040004C4, LIGHT_VECTOR = 0x040004C8, LIGHT_COLOR = 0x040004CC;
inline constexpr u32 SHININESS = 0x040004D0, BEGIN_VTXS = 0x04000500, END_VTXS = 0x04000504;
inline constexpr u32 SWAP_BUFFERS = 0x04000540, VIEWPORT = 0x04000580, GXSTAT = 0x04000600;
inline constexpr u32 TOON_TABLE = 0x04000380, EDGE_TABLE = 0x04000330, FOG_TABLE = 0x04000360;
}  // namespace g3reg

// The view frustum: four outward side-plane normals, then the projection.
struct Frustum {
    Vec3 left, top, right, bottom;
    fx32 aspect, near, far;
    u16 angle;
    u16 pad;
};
static_assert(sizeof(Frustum) == 64);
Frustum& global_frustum();
// The static Clipper's first view, as the cartridge's initialiser makes it:
// aspect 4:3, half angle 3640, near 1.0, far 5000.0.
inline constexpr fx32 kStaticClipperAspect = 5461, kStaticClipperNear = 4096, kStaticClipperFar = 20480000;
inline constexpr u16 kStaticClipperAngle = 3640;

// The view part of a scene record: its viewport bytes in the order x1, x2, y1,
// y2, the half field-of-view angle, the aspect (32 fraction bits), near and
// far, and the copy of the projection the set-up makes.
struct SceneView {
    u8 viewport[4];
    u16 half_angle;
    u16 pad;
    s64 aspect;
    fx32 near, far;
    fx32 projection[16];
};

// The game camera's fields the projection and the screen projection use; the
// camera itself is the camera class's (src/camera/camera.h), whose
// Camera::SetProjection sets the reciprocals and the global frustum.
struct Camera;
fx32 camera_aspect(const Camera* camera);
fx32 camera_near(const Camera* camera);
fx32 camera_far(const Camera* camera);
u16 camera_view_angle(const Camera* camera);
const Matrix4x3* camera_view_matrix(const Camera* camera);
void camera_angle_reciprocals_set(Camera* camera, fx32 sin_reciprocal, fx32 cos_reciprocal);

// Records the sixteen words of the projection just loaded as the game's current
// projection set-up (src/g3d/current_projection.cpp); g3_load_projection_setup
// (hosting/seats/course_cast_entries.h) loads it again.
void g3_current_projection_set(const u32 words[16]);

namespace G3 {
void InitDefaultState(u32 clear_alpha);
void ResetGeometry();
void ClearEdgeFogTables();
void ResetState();
void ResetMatrixStacks();
void SetupScene3D();
void SetupSceneView(SceneView* scene);
// Ends the program through Crash when no VRAM bank holds texture images or
// texture palettes.
void SetupSceneDisplay3D();
void ProjectToScreen(const Camera* camera, const Vec3* point, s32* out_x, s32* out_y);
// The 3D display control's anti-aliasing (bit 4), alpha blending (bit 3) and
// shading (bit 1 clear: toon, set: highlight), and the buffer-swap mode that
// the swap command latches (bit 0: translucent polygons kept in their order,
// bit 1: W-buffering).
void SetDisplayControl(bool anti_alias, bool alpha_blend, bool toon, u32 swap_mode);
void SwapBuffersIfPending();
bool& swap_pending();
// out: sixteen words of the 4x4, row by row (or null). A loaded projection
// becomes the game's current projection set-up.
void Perspective(fx32 s, fx32 c, fx32 aspect, fx32 n, fx32 f, fx32 scale_w, bool load, fx32* out);
void LoadMtx43(const Matrix4x3* m);
void MultMtx43(const Matrix4x3* m);
void MultMtx33Trans(const Matrix3x3* m, const Vec3* t);
void MultMtx33(const Matrix3x3* m);
void LoadTexMtx(const fx32 words[16]);
u32 FlushFifoAndWait();
void SendDisplayList(u32 channel, const void* list, u32 bytes);
void SendDisplayListAsync(u32 channel, const void* list, u32 bytes, void (*callback)(u32), u32 user);
void SetClearColor(u32 rgb, u32 alpha, u32 depth, u32 poly_id, bool fog);
void LoadToonTable(const u16 table[32]);
s32 GetPosStackLevel(u32* out);
s32 GetProjStackLevel(u32* out);
}  // namespace G3

namespace GX {
void WaitDma(u32 channel);
}

namespace Mtx43 {
void LookAt(const Vec3* eye, const Vec3* up, const Vec3* target, bool load, Matrix4x3* out);
}

namespace Clipper {
void SetPerspective(Frustum* frustum, fx32 aspect, u16 angle, fx32 near, fx32 far);
void UpdatePlanes(Frustum* frustum);
s32 ViewDepth(const Frustum* clipper, const Matrix4x3* matrix, const Vec3* point, fx32 radius, Vec3* out);
// The same against the global clipper (the camera's frustum), for a caller
// that needs only the depth.
s32 ViewDepth(const Matrix4x3* matrix, const Vec3* point, fx32 radius);
}  // namespace Clipper
// Depth of a camera-space sphere, or 0x7FFFFFFF when it is outside; `memory`
// (or null) is the remembered plane.
s32 Clipper_TestSphere(const Frustum* clipper, const Vec3* position, fx32 radius, u8* memory);
