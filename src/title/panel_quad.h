// A panel element of the menu engine, as its quad emitter reads it, and the
// emitter: one textured rectangle through the geometry ports, at the element's
// size, texture and corner colours. The element draw that calls it (twice for
// an element with a second layer), the texture binder and the engine's
// alternative rectangle are the menu engine's (menu_engine_services.h).
//
// Start: none. Stop: none. State: none of its own. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

// A texture record of an element's table: its size as codes (8 << code texels).
struct PanelTexture {
    u8 widthCode;
    u8 heightCode;
};

inline constexpr u32 kPanelCornerColours = 0x2;  // first word: one colour per corner

struct PanelElement {
    u32 flags;
    u16 pixelWidth, pixelHeight;  // its own size in texels
    fx32 width, height;           // 20.12
    u16 cornerColour[4];          // 15-bit colours, in the order the corners are sent
    u32 polygonAttr;
    u16 textureIndex;
    u16 textureCount;             // entries of `textures`
    P32<const PanelTexture> textures;
    u32 textureWords[3];
    u16 repeatX, repeatY;
    s16 originS, originT;         // whole texels
    u32 extra;                    // handed to the alternative rectangle
};

// The flags argument: bits 0-1 clear draw through the engine's alternative
// rectangle; bit 0x8 hands it the element's extra word.
inline constexpr u32 kPanelInlineQuad = 0x3, kPanelPassExtra = 0x8;

// Emits the element's rectangle with `colour`, `alpha` (0 draws nothing and
// writes no register), `polygon_id` and `flags` at `position` (three s16),
// scaled by the engine's element scale, inside a matrix push and pop.
void DrawPanelQuad(const PanelElement* element, u16 colour, u32 alpha, u32 polygon_id, u32 flags,
                   const s16* position);
