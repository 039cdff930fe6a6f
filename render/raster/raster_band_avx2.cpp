// The band renderer's AVX2 lanes (raster_band_avx2_lanes.inc): the nearest
// sampler and the edge smoothing; raster_band_avx2_filtered.cpp has the
// filtering samplers.
#define BAND_LANES_NEAREST
#include "render/raster/raster_band_avx2_lanes.inc"

void band_nearest(int band) { draw_nearest(band); }
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed) { return smooth_row(r, x, end, changed); }

}  // namespace band_avx2
#include "render/raster/raster_band_lanes_end.inc"
