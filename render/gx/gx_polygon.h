// Polygon assembly: the open vertex list is cut into triangles by its primitive
// type, near-clipped, mapped into the viewport and appended to the frame's
// FrameTriangle list (render/gx/frame_triangle.h).
#pragma once

#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"

// Appends a vertex (and its smoothing record when smoothing is on; null
// otherwise) to the open list and emits the triangles it completes.
void gx_primitive_add(const GxVertex& vertex, const GxSmoothRecord* record);

// One assembled triangle: offered to the curved-surface smoothing when it is on,
// otherwise (or when that path declines) clipped and emitted.
void gx_triangle_out(const GxVertex& v0, const GxVertex& v1, const GxVertex& v2,
                     const GxSmoothRecord* r0, const GxSmoothRecord* r1, const GxSmoothRecord* r2);

// Clips against the near plane, maps and appends zero, one or two records.
void gx_clip_emit(const GxVertex& v0, const GxVertex& v1, const GxVertex& v2);

// Maps one clip-space vertex into the current viewport.
FrameVertex gx_screen_map(const GxVertex& v);

// 1 when the triangle is drawn translucent: alpha 1..30, a textured triangle in a
// format with per-texel alpha (1 or 6), or a shadow polygon (mode 3).
u8 gx_translucent(u32 polygon_attr, u32 teximage_param, bool textured);
