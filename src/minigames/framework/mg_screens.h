// The minigame framework's screen words beside the scene: the sub-screen
// offset (the rows the games put between the two screens of their plane), the
// eighth background's scroll, and the files the screens' set-up loads. The set-up itself is the
// scene's slots 31, 32 and 33 (dScMgBase_c), the canvas brush its slot 34.
#pragma once

#include "hosting/types.h"

struct dScMgBase_c;

// The sub-screen offset: 0 after slot 33, set by the games.
s32 MgGetSubScreenOffset();
void MgSetSubScreenOffset(s32 rows);

namespace BgScroll {
// The scroll of the eighth background (the sub engine's background 3).
void Set8(s32 x, s32 y);
}  // namespace BgScroll

// The localized files of the screens' set-up, by language index (the game's
// data): the framework's sprite tiles, the panel's and the settings'
// background tiles.
enum MgScreenFile : s32 { kMgSpriteTilesFile, kMgPanelTilesFile, kMgSettingsTilesFile };
u32 mg_screen_file(MgScreenFile which);
// The files the set-up names by number: the sprite palettes, the panel's and
// the settings' screens.
inline constexpr u32 kMgSpritePaletteFile = 195, kMgPanelScreenFile = 103, kMgSettingsScreenFile = 91;

// The canvas brush (slot 34 of the scene) at (x0, y0) and along the line to
// (x1, y1), one point a step along the longer axis.
void MgDrawLine(dScMgBase_c* scene, s32 x0, s32 y0, s32 x1, s32 y1, s32 colour, s32 size);
