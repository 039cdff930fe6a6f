// mods/served: the modifications of cartridge files as they are served, and
// the palette recolouring they and the 3D engine's player colours share. Calls
// the cartridge file layer (hal/cartridge), the geometry command table of the
// 3D engine (render/gx), host/settings and the platform layer.
//
// This header: colour conversions between console colours and Oklab in its
// polar form (lightness L, chroma C, hue h in degrees), the gamut search, the
// anchor choice and the shading-preserving transfer of a group of colours.
// All arithmetic is single precision. State: the cusp table, built on first
// use and kept for the process (immutable afterwards).
#pragma once

#include "hosting/types.h"
#include "render/texture/palette_services.h"

// Each 5-bit value from an 8-bit channel as (c x 31 + 127) / 255; bit 15 is
// copied from `keep`.
u16 colour_rgb_to_555(u8 r, u8 g, u8 b, u16 keep);
// Hue in degrees, saturation and lightness 0..1 of a console colour.
void colour_555_to_hsl(u16 colour, float* hue, float* saturation, float* lightness);
// sRGB channels 0..1 to OkLCh.
void colour_srgb_to_oklch(float r, float g, float b, float* l, float* c, float* h);
// Oklab to linear sRGB, and to gamma-encoded sRGB (not clamped).
void colour_oklab_to_linear(float l, float a, float b, float rgb[3]);
void colour_oklab_to_srgb(float l, float a, float b, float rgb[3]);
// Whether linear channels are displayable: each in [-0.0001, 1.0001].
bool colour_linear_displayable(const float rgb[3]);
// The largest displayable chroma at a lightness and hue (cos h, sin h), by 18
// halvings of [0, 0.5].
float colour_max_chroma(float l, float cos_h, float sin_h);
// The displayable sRGB colour (each channel 0..1) nearest an OkLCh colour along
// the line to its hue's cusp lightness.
void colour_oklch_to_srgb(float l, float c, float h, float rgb[3]);

// For each whole hue degree: the lightness of its largest displayable chroma,
// and that chroma.
struct ColourCuspTable {
    float lightness[360];
    float chroma[360];
};
const ColourCuspTable& colour_cusp_table();
