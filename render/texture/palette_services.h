// What the player-colour recolouring calls of the palette recolouring that the
// mods service owns: the fit of one palette part, the largest in-gamut chroma
// and the OKLab conversions. Until that service is built, its stand-in in
// seams/palette_recolour.cpp answers "no fit", so no part is recoloured.
#pragma once

#include "hosting/types.h"

// Recolour parameters of one palette part.
struct RecolourFit {
    float target[3];       // red, green, blue 0..1
    float pivot_l, pivot_c, pivot_h;
    float span_below, span_above;
    bool grey;
};

// Fits a part from its texels (15-bit colours, the listed indices) and the
// target colour bytes; false when no fit can be made.
bool recolour_fit(const u16* colours, const int* indices, int count, const u8 target[3], RecolourFit* fit);
// The largest in-gamut chroma at an OKLab lightness and hue (cos h, sin h).
float oklab_max_chroma(float lightness, float cos_h, float sin_h);
// sRGB (0..1) to OKLCh (lightness, chroma, hue in degrees).
void srgb_to_oklch(const float rgb[3], float* lightness, float* chroma, float* hue);
// OKLab to linear sRGB, and to gamma-encoded sRGB.
void oklab_to_linear_srgb(float l, float a, float b, float rgb[3]);
void oklab_to_srgb(float l, float a, float b, float rgb[3]);
// A 15-bit colour (red in bits 0-4) to three bytes.
void colour15_to_bytes(u16 colour, u8 bytes[3]);
