// The minigame framework's drawing routes: every sprite the framework and the
// games draw goes through one of them. In a dual-screen 3D minigame whose
// pause panel is closed, the 3D picture holds one screen and the main engine
// shows whichever screen the selector (+0x4664 of the scene) names, so the
// routes draw only what belongs on that screen, and all of it on the main
// engine; otherwise they draw on the engine each names. Without a current
// minigame every route draws nothing and gives 0. Game thread.
//
// The both-screens forms put a sprite of the two-screen plane (y 0..191 the
// touch screen, the top screen above it past the sub-screen offset) on the
// main engine at y + offset + 192 and on the sub engine at y; they are the
// drawers behind the gapless layer (render/band, declared there).
#pragma once

#include "hosting/types.h"

struct dScMgBase_c;

// Whether the scene draws its dual-screen 3D way now: slot 26 gives 2 and the
// panel is closed.
bool mg_draws_dual_3d(dScMgBase_c* scene);
// The dual-screen base's screen selector: 1 the main engine shows the top
// screen's sprites, 0 the touch screen's.
s32 mg_screen_selector(const dScMgBase_c* scene);

// A sprite with palette and priority overrides (-1 keeps the definition's).
s32 MgDrawSprite(const void* sprite, s32 x, s32 y, s32 palette, s32 priority);
// A sprite on the main engine at scale 1.0.
s32 MgDrawMainSprite(const void* sprite, s32 x, s32 y);
// A sprite list on the main engine, entry by entry up to and with the entry
// whose fourth word is 0xffff; in the dual-screen 3D way each entry's tile index is
// lowered by 512 (the framework's graphics live only in the main engine).
s32 MgDrawMainCellList(const void* cells, s32 x, s32 y, const s16* matrix);
// One object on the sub engine (the main engine in the dual-screen 3D way,
// only while the selector is 0) or on the main engine.
s32 MgDrawSubObject(const void* object, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix);
s32 MgDrawMainObject(const void* object, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix);

// The route word of the number writers and messages: -1 both screens, 0 the
// sub-engine object route, anything else the main-engine object route.
inline constexpr s32 kMgRouteBoth = -1, kMgRouteSub = 0, kMgRouteMain = 1;
s32 mg_draw_by_route(s32 route, const void* object, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix);

// The framework's both-screens cell forms with fewer arguments: palette
// and/or priority -1.
s32 MgDrawSpriteOnScreen(const void* cells, s32 x, s32 y, s32 palette, const s16* matrix);
s32 MgDrawSpriteOnScreenNoPrio(const void* cells, s32 x, s32 y, const s16* matrix);
// One rotated and scaled entry of the two-screen plane: list 0 for the top
// screen (y in [-gap - 256, -gap), moved to y + gap + 192), else list 1 for
// y -64..191; in the dual-screen 3D way only while the selector is 1, all on
// list 0. The entry written, or null.
u16* MgPlaceSpriteOnScreens(const void* entry, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle);

// The same drawers under the names the gapless layer calls them by
// (render/band): the both-screens cell with its two shorter forms, the
// both-screens scaled sprite and the placed entry.
s32 mg_draw_cell(const void* cells, s32 x, s32 y, s32 palette, s32 priority, const s16* matrix);
s32 mg_draw_cell_nod(const void* cells, s32 x, s32 y, s32 palette, const s16* matrix);
s32 mg_draw_cell_nocd(const void* cells, s32 x, s32 y, const s16* matrix);
void mg_draw_scaled(const void* sprite, s32 x, s32 y, s32 palette, s32 priority);
u16* mg_draw_entry(const void* entry, s32 x, s32 y, s32 palette, s32 priority, s32 scale, s32 angle);
