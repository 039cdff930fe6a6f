// The versus lobby's and menu's graphics: compressed files decoded into the
// engines' memory, each load planned first (file, destination, room) and then
// run, so that what goes where can be read back.
#pragma once

#include "hosting/types.h"

// The file ids the versus entry's data gives by language (index
// VsLanguageIndex): five each, read by key from the game's data; null fields
// are absent from this build.
struct VsEntryFileTables {
    const u32* lobbyBg2Chars;     // the main BG2 characters of the lobby
    const u32* lobbyObjChars;     // the main sprites of the lobby (at 0x06402000)
    const u32* lobbySubObjChars;  // the sub sprites of the lobby
    const u32* menuSubBg2Chars;   // the sub BG2 characters of the menu
    const u32* menuSubBg3Chars;   // the sub BG3 characters of the menu (at +0x6000)
    const u32* menuSubObjBlock;   // the menu's sprite block of the language (at 0x06600000)
    const u32* menuObjChars;      // the main sprites of the menu (at 0x06400000)
    const u32* resultsObjChars;   // the main sprites of the results (at 0x06400000)
    const u32* resultsSubObjChars;  // the sub sprites of the results (at 0x06606000)
};
VsEntryFileTables vs_entry_file_tables();

// One planned load: the file decoded into `destination` (a console address),
// at most `room` bytes (0: to the end of the destination's range).
struct VsGraphicsLoad {
    u32 file;
    u32 destination;
    u32 room;
};
inline constexpr int kVsGraphicsLoadsMax = 8;
// The loads of the lobby's and the menu's graphics for the current language
// and background registers; how many (a language table absent from this build
// leaves its load out).
int vs_lobby_graphics_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax]);
int vs_menu_graphics_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax]);
// The sprite characters of the menu's set-up (the language's sprite block of
// the sub engine only with `sub_block`) and of the results' set-up.
int vs_menu_sprites_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax], bool sub_block);
int vs_results_sprites_plan(VsGraphicsLoad out[kVsGraphicsLoadsMax]);

void VsLoadLobbyGraphics();
void VsLoadMenuGraphics();
void VsLoadMenuSprites(bool sub_block);
void VsLoadResultsSprites();
