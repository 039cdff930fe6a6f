// What the versus entry scene shares with others and needs of them: the versus
// globals the level's versus rules and the wireless layer share with it (in
// the console image, src/versus/vs_globals.cpp), the scene's cartridge data
// (stage levels, sprites, panel tables, row places; by key,
// src/versus/vs_entry_scene_data.cpp), the players' newly pressed keys, the
// link's counts, the level loader's preload, the loopback transport and the
// graphics callback slot. What is not built yet answers through the stand-ins
// in seams/vs_entry.cpp.
#pragma once

#include "hosting/types.h"

struct fBase_c;

// The versus globals, each field naming the game's own bytes.
struct VsGlobals {
    u8* joined;          // 4: one per player slot
    u8* playerCount;     // the match's player count
    u8* ordinal;         // 4: each slot's ordinal, 255 absent
    u8* wins;            // 4: running win totals (at most 99)
    u8* stars;           // 4: stars of the last match
    u16* points;         // 4: points of the last match
    u8* winners;         // 4: winner flags
    u8* selectedStage;   // 0-3, 4 none
    u8* linkState;       // 0 idle, 1 and 3 lobby, 4 running, 5 after, 6 lost
    u8* playersLeft;     // mask of the slots that left
    u32* preloadedMap;   // a preloaded compressed map (console address), 0 none
    u8* leaving;         // set when the scene leaves
    u8* versusLoaded;    // set by the stage load
    u8* levelVersusByte; // the level's versus data byte the stage start sets to 4
    u8* controlMode;     // the current control mode (0-2)
    u8* onePlayerLink;   // the one-player link flag
    u8* connectedCount;  // consoles connected over the link
};
VsGlobals& vs_globals();

// The scene's cartridge data (its overlay's data in the image, read by key).
// Sprite fields are console addresses of sprite definitions; 0 or null:
// absent.
struct VsEntrySceneData {
    u8 stageLevels[4];
    const u32* stagePictures;   // 8: the stage pictures, then their greyed forms
    const u32* stageCursors;    // 4
    u32 arrows[2];              // left, right
    u32 titleSprite;            // the results' title
    u32 stageSelectSprite;
    const u32* modePreviews;    // 3
    u32 pointer;
    const u32* optionSprites;   // 3
    const u32* titleParts;      // the join title's parts
    u32 titlePartCount;
    const u32* winnerParts;     // the winner's sprite sequence
    u32 winnerPartCount;
    const u32* loserParts;
    u32 loserPartCount;
    u32 starSprite;             // its tile plus the stars shows the count
    u32 pointsSprite;
    const u32* digits;          // 10: the points' digits
    const u32* winDigits;       // 10: the win totals' digits
    const u32* linkIcons;       // the link-strength sprites
    u32 linkIconCount;
    u32 winnerPanels;           // console address of a VsPanelTable
    u32 loserPanels[2];
    const s16* rowX;            // 5: the rows' first x by player count
    s16 displayOffset;          // added to the shown points and wins
    const s16* backX;           // 5: the back icon's x by language index
    const u16* optionMessages;  // 3: the options' first text by sound output mode
    const u16* joinRows;        // 3: the join screen's name rows of players 1-3 (sub BG0 map places)
    const u16* winnerNameLine;  // 2: the results' winner name line: sub BG0 map offset, width in pixels
};
// False when this build's data binds none of it.
bool vs_entry_scene_data(VsEntrySceneData* out);

// The player's newly pressed keys this frame (bit 0 A, 1 B, 2 Select,
// 3 Start, 4-7 the directions): the game's input words (hal/online), 0 for
// a player outside them.
u16 player_keys_pressed(int player);
// The player's control mode into its controller record (nothing for a
// player without one).
void SetControlMode(int player, u8 mode);

// The level loader's preload of a level's overlay, and its pending byte (in
// the console image, src/versus/vs_entry_helpers.cpp).
void Level_PreloadOverlay(int level);
u8& level_preload_pending();
// The loopback transport configured from the environment, once per process
// (hal/online, built; the transport word of the direct boot is read there).
bool loopback_configure();
// The compressed map file loaded into a block of the current game heap
// (console address), 0 when absent (one line); and the block freed
// (vs_entry_maps.cpp).
u32 vs_preload_map(u32 file);
void vs_free_map(u32 map);
// Decodes a compressed map block into the destination (console address),
// bounded by the file and the destination's range.
void vs_uncompress_map(u32 map, u32 destination);
// The versus text switched off when the scene leaves: the printer's state
// reset, no current message, both engines' text layers cleared.
void VsTextOff();
// The results' winner name line: the player's name, or the line cleared for
// -1 (vs_entry_texts.cpp).
void VsShowWinnerName(int player);
// The join screen's name rows of players 1-3 cleared from the lower text map.
void VsClearJoinRows();
// The lobby heap made current (the previous one answered), and restored.
void* vs_lobby_heap_enter();
void vs_lobby_heap_leave(void* previous);

// Declared by their callers elsewhere too: both screens set up for the versus
// menu, the link's sync round asked for and arrived (vs_entry_helpers.cpp),
// the object slots reset for n players.
void VsSetupDisplay();
void VsRequestSync();
bool VsSyncArrived();
void ResetObjectSlots(int n);
