// What the collision gives the host above it: the probes the frame's
// self-test and diagnostics run against a mesh.
#pragma once

#include "hosting/types.h"

// The collision queries: the ground below a point within `depth` (the hit
// height), and a segment against the mesh (the hit point). 20.12 fixed point.
bool kcl_query_ground_below(void* mesh, s32 x, s32 y, s32 z, s32 depth, s32* height);
bool kcl_query_line(void* mesh, const s32 from[3], const s32 to[3], s32 hit[3]);
