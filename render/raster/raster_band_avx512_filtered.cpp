// The band renderer's AVX-512 lanes: the bilinear and trilinear samplers, compiled
// apart from the nearest one (raster_band_avx512.cpp) so that neither unit is slow
// to build.
#define BAND_LANES_FILTERED
#include "render/raster/raster_band_avx512_lanes.inc"

void band_bilinear(int band) { draw_bilinear(band); }
void band_trilinear(int band) { draw_trilinear(band); }

}  // namespace band_avx512
#include "render/raster/raster_band_lanes_end.inc"
