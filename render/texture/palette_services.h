// What the player-colour recolouring calls of the palette recolouring that the
// mods service owns (mods/served/recolour.h): the 15-bit colour to bytes, the
// target of one group of colours and its shading-keeping transfer. One
// implementation serves the player colours and the served-file palettes.
#pragma once

#include "hosting/types.h"

// The recolour target of one group of colours: the target colour, the group's
// anchor in OkLCh and how far the group's shades lie below and above it.
struct RecolourTarget {
    float target[3];  // red, green, blue 0..1
    float anchor_l, anchor_c, anchor_h;
    float darker_span, lighter_span;
    bool grey;
};

// A console colour (red in bits 0-4) to three 8-bit channels, floor(v x 255 / 31).
void colour_555_to_rgb(u16 colour, u8 rgb[3]);
// The target of the listed colours (indices into `colours`) for a target colour.
RecolourTarget recolour_target_build(const u16* colours, const int* indices, int count, const u8 target_rgb[3]);
// Rewrites the listed entries of `destination` from the same entries of `colours`.
void recolour_apply(const u16* colours, const int* indices, int count, const RecolourTarget& target,
                    u16* destination);
