// What the panel quad and the file-select touch step call of the title
// scene's menu engine: the binder of an element's texture words, the engine's
// alternative rectangle and its element scale; its cursor and touch records,
// its navigation and its per-page panel tables. The binder, the rectangle and
// the navigation are src/title/menu_engine.cpp; stand-ins in seams/ answer for
// the rest until the engine builds them.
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

struct FileSelectCursor;
struct FileSelectTouch;
struct PanelElement;

// The engine's cursor record and touch state (null while the engine has none).
FileSelectCursor* file_select_cursor();
FileSelectTouch* file_select_touch();
// The engine's last-item word.
s16* file_select_last_item();
// The next item from the current item, the request and the touch.
s16 FileSelect_Navigate(s16 current, s16 requested, const FileSelectTouch* touch);
// Sets the page panel up from the title module's per-page tables (texture,
// texture origin, own size, second layer's polygon id and offset) with the
// position word, then has the engine refresh it.
void FileSelect_SetUpPagePanel(PanelElement* panel, u32 page, fx32 position);
