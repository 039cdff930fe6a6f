// Curved-surface smoothing: triangles whose corner normals disagree are replaced
// by a cubic point-normal patch tessellated into n x n triangles (n = 2, 4, 8 by
// the level), computed once in model space and kept in a bounded store while the
// model's transform is a rotation with uniform scale.
//
// Start: smooth_set_mode at start-up with the SmoothModels setting (the
// thresholds are read from the environment on first use). Stop: nothing to
// release; the store lives for the process. State: process-wide statics of
// render/gx/surface_smoothing.cpp, game thread only. Hooks no registers: the
// geometry engine calls smooth_epoch_update at its normal and vertex commands,
// smooth_triangle for every assembled triangle and smooth_frame_step at gx_reset.
#pragma once

#include <vector>

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"

struct GxSmoothRecord;

void smooth_set_mode(int level);
int smooth_get_mode();

struct SmoothParams {
    int level = 0;
    float flat_cos = 0.99985f;
    float max_radius = 128.0f;
    float max_edge = 0.0f;
};
const SmoothParams& smooth_params();

// One triangle corner in view space.
struct SmoothCorner {
    float x, y, z;
    float nx, ny, nz;
    float s, t;
    u32 colour;
};
static_assert(sizeof(SmoothCorner) == 36);

struct SmoothPatch {
    float p[10][3];  // P0, P1, P2, b210, b120, b021, b012, b201, b102, b111
};

// n (1 with a reason: 1 off, 2 zero normal, 3 flat, 4 edge, 5 radius; else 2, 4, 8).
int smooth_level(const SmoothCorner corners[3], const SmoothParams& params, int* reason);
SmoothPatch smooth_patch_build(const SmoothCorner corners[3]);
// (n + 1)(n + 2) / 2 points, three floats each; n <= 1 gives P0 alone.
std::vector<float> smooth_patch_points(const SmoothCorner corners[3], int n);
// The n x n sub-triangles as point indices (three per triangle).
const std::vector<int>& smooth_sub_triangles(int n);

struct SmoothKey {
    u8 bytes[36];
};
struct SmoothEntry {
    SmoothKey key;
    u32 subdivision;
    u32 pool_offset;
};
static_assert(sizeof(SmoothEntry) == 44);
const SmoothEntry* smooth_store_find(const SmoothKey& key);
const SmoothEntry* smooth_store_add(const SmoothKey& key, int n, const std::vector<float>& points);
void smooth_store_clear();
const float* smooth_store_points(const SmoothEntry& entry);

void smooth_frame_step();

struct SmoothTotals {
    u64 in = 0, out = 0, sub = 0, flat = 0, nonrm = 0, rad = 0, edge = 0, w = 0, mode3 = 0, ortho = 0;
    u64 hits = 0, misses = 0, entries = 0, bytes = 0, clears = 0;
    u64 live = 0, crossmtx = 0, nonsim = 0, zeronrm = 0;
};
SmoothTotals smooth_totals();
// Forgets the thresholds read, the store and the counters (tests).
void smooth_reset_for_test();
