// The rasteriser's self-checks and traces (render/raster/raster_checks.cpp), all
// switched by environment variables and silent by default; raster_services.h
// declares what the frame driver calls. Start: each switch is read once, and
// its exit summary is registered when it is first found on. State:
// process-wide statics, game thread only. No registers are hooked.
#pragma once

#include "hosting/types.h"

// Writes a rectangle of a 32-bit picture as a 24-bit bottom-up BMP file;
// nothing happens when the file cannot be opened.
void raster_write_bmp(const char* path, const u32* picture, int stride, int left, int top, int width, int height);

// The renderer A/B check's verdict so far: "PASS", "FAIL", or "NOFRAMES" when
// no card frame was compared (the exit summary prints it).
const char* renderer_ab_verdict();
// The raster A/B check's verdict so far: "PASS", "FAIL", or "NOFRAMES" when no
// pass ran under it.
const char* raster_ab_verdict();
