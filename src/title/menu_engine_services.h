// What the panel quad calls of the title scene's menu engine: the binder of an
// element's texture words, the engine's alternative rectangle and its element
// scale. The binder and the rectangle are src/title/menu_engine.cpp; a
// stand-in in seams/ answers the scale until the engine builds it.
#pragma once

#include "hosting/types.h"

// Binds the texture an element's three texture words name.
void MenuEngine_BindTexture(const u32* words);
// Draws an element's rectangle the engine's other way: its size in texels,
// the texture origin, the repeat counts, the extra word and the texture's
// width.
void MenuEngine_DrawRectangle(u32 width, u32 height, s32 origin_s, s32 origin_t, u32 repeat_x, u32 repeat_y, u32 extra,
                              u32 texture_width);
// The game-wide scale of the elements (Fix12).
fx32 menu_element_scale();
